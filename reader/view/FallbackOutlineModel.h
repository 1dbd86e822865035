#pragma once

#include <QAbstractTableModel>

namespace tesserin {

class DocumentView;

// The outline of a document without one: a row per page ("Page %1" and the page label), answering
// the link page, left and top roles of OutlineModel. Reads its parent view; GUI thread only.
class FallbackOutlineModel : public QAbstractTableModel
{
public:
    explicit FallbackOutlineModel(DocumentView* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const DocumentView* view() const;
};

} // namespace tesserin
