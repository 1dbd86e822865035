#pragma once

#include "reader/core/Section.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>

namespace tesserin {

class DocumentView;

// The table of contents of the view's document: one row per section, the children of a row being
// the section's children, two columns (title, page label). Every index carries the address of the
// section list that holds its row. Lives on the GUI thread, a child of its view.
class OutlineModel : public QAbstractItemModel
{
public:
    // Also answered by FallbackOutlineModel, except the file name and the expansion.
    enum Role
    {
        LinkPageRole = Qt::UserRole + 1,
        LinkLeftRole,
        LinkTopRole,
        LinkFileNameRole,
        ExpansionRole
    };

    OutlineModel(const Model::Outline& outline, DocumentView* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only ExpansionRole can be set; no dataChanged() is emitted.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Collect and apply the expanded entries of any outline model by their chain of titles, so the
    // state survives a reload of the document. Both walk the tree below index (with key as the
    // chain above it) without recursion.
    static void saveExpansion(const QAbstractItemModel* model, QSet<QByteArray>& keys,
                              const QModelIndex& index, QByteArray key);
    static void restoreExpansion(QAbstractItemModel* model, const QSet<QByteArray>& keys,
                                 const QModelIndex& index, QByteArray key);

private:
    static QByteArray pathKey(const QAbstractItemModel* model, const QModelIndex& index);

    const Model::Section& section(const QModelIndex& index) const;
    const DocumentView* view() const;

    // Never modified after construction, so the addresses of its lists stay valid.
    const Model::Outline m_outline;
    // For every children list: the list that holds its section, and the section's row there.
    QHash<const Model::Outline*, QPair<const Model::Outline*, int>> m_parents;
    QSet<const Model::Section*> m_expanded;
};

} // namespace tesserin
