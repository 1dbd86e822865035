#include "reader/view/OutlineModel.h"

#include "reader/view/DocumentView.h"

namespace tesserin {

OutlineModel::OutlineModel(const Model::Outline& outline, DocumentView* parent)
    : QAbstractItemModel(parent), m_outline(outline)
{
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    const Model::Outline* list = parent.isValid() ? &section(parent).children : &m_outline;
    return createIndex(row, column, const_cast<Model::Outline*>(list));
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalPointer() == &m_outline) {
        return QModelIndex();
    }
    return findParent(m_outline, child.internalPointer());
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return m_outline.count();
    }
    // Only the first column has children, as item views and proxies expect.
    return parent.column() == 0 ? section(parent).children.count() : 0;
}

int OutlineModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return 2;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const Model::Section& entry = section(index);

    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            return entry.title;
        }
        if (index.column() == 1) {
            return view()->pageLabelFromNumber(entry.link.page);
        }
        return QVariant();
    case LinkPageRole:
        return entry.link.page;
    case LinkLeftRole:
        return entry.link.left;
    case LinkTopRole:
        return entry.link.top;
    case LinkFileNameRole:
        return entry.link.urlOrFileName;
    case ExpansionRole:
        return m_expanded.contains(&entry);
    default:
        return QVariant();
    }
}

bool OutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != ExpansionRole) {
        return false;
    }
    if (value.toBool()) {
        m_expanded.insert(&section(index));
    } else {
        m_expanded.remove(&section(index));
    }
    return true;
}

void OutlineModel::saveExpansion(const QAbstractItemModel* model, QSet<QByteArray>& keys,
                                 const QModelIndex& index, QByteArray key)
{
    key += pathKey(model, index);
    if (model->data(index, ExpansionRole).toBool()) {
        keys.insert(key);
    }
    for (int row = 0, count = model->rowCount(index); row < count; ++row) {
        saveExpansion(model, keys, model->index(row, 0, index), key);
    }
}

void OutlineModel::restoreExpansion(QAbstractItemModel* model, const QSet<QByteArray>& keys,
                                    const QModelIndex& index, QByteArray key)
{
    key += pathKey(model, index);
    if (keys.contains(key)) {
        model->setData(index, true, ExpansionRole);
    }
    for (int row = 0, count = model->rowCount(index); row < count; ++row) {
        restoreExpansion(model, keys, model->index(row, 0, index), key);
    }
}

QByteArray OutlineModel::pathKey(const QAbstractItemModel* model, const QModelIndex& index)
{
    QByteArray key = model->data(index.siblingAtColumn(0), Qt::DisplayRole).toByteArray();
    key.append('\0');
    return key;
}

const Model::Section& OutlineModel::section(const QModelIndex& index) const
{
    return static_cast<const Model::Outline*>(index.internalPointer())->at(index.row());
}

QModelIndex OutlineModel::findParent(const Model::Outline& list, const void* children) const
{
    for (int row = 0; row < list.count(); ++row) {
        if (&list.at(row).children == children) {
            return createIndex(row, 0, const_cast<Model::Outline*>(&list));
        }
    }
    for (const Model::Section& entry : list) {
        const QModelIndex parent = findParent(entry.children, children);
        if (parent.isValid()) {
            return parent;
        }
    }
    return QModelIndex();
}

const DocumentView* OutlineModel::view() const
{
    return static_cast<const DocumentView*>(QObject::parent());
}

} // namespace tesserin
