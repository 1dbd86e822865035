/*
 * Exposes a copy of a section tree to item views and remembers which sections are expanded. The
 * constructor maps each non-empty children list to the list and row of the section that owns it,
 * so parent() can climb without back pointers in the sections. Every index carries, as its
 * internal pointer, the list that holds its row. Expansion is a set of section addresses written
 * only through setData. The static save and restore helpers carry it from one model to another by
 * keying each entry on its chain of column-0 texts.
 */
#include "reader/view/OutlineModel.h"

#include "reader/view/DocumentView.h"

namespace tesserin {

OutlineModel::OutlineModel(const Model::Outline& outline, DocumentView* parent)
    : QAbstractItemModel(parent), m_outline(outline)
{
    // The walk runs over the member copy, never the argument, so the stored addresses are those of
    // the lists this model keeps.
    QList<const Model::Outline*> lists{&m_outline};
    while (!lists.isEmpty()) {
        const Model::Outline* list = lists.takeLast();
        for (int row = 0; row < list->count(); ++row) {
            const Model::Outline* children = &list->at(row).children;
            if (!children->isEmpty()) {
                // Example: if the third top-level section has children, its children list maps to
                // (&m_outline, 2).
                m_parents.insert(children, qMakePair(list, row));
                lists.append(children);
            }
        }
    }
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    // A child row lives in its parent section's children list, so that list's address is the
    // pointer shared by every index under that parent.
    const Model::Outline* list = parent.isValid() ? &section(parent).children : &m_outline;
    return createIndex(row, column, const_cast<Model::Outline*>(list));
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return QModelIndex();
    }
    const auto found = m_parents.constFind(static_cast<const Model::Outline*>(child.internalPointer()));
    if (found == m_parents.constEnd()) {
        return QModelIndex(); // a top-level row
    }
    // The parent index is rebuilt from the list holding the parent section and that section's row
    // there, always in column 0.
    return createIndex(found->second, 0, const_cast<Model::Outline*>(found->first));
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
    // section() relies on the index coming from this model, its pointer naming a list that has
    // that row.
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
        // The expanded state is keyed by section address, so it belongs to this model's copy and
        // is lost with it. saveExpansion and restoreExpansion carry it over.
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
    // Setting true on an expanded entry, or false on a collapsed one, leaves the set as it was and
    // still returns true.
    if (value.toBool()) {
        m_expanded.insert(&section(index));
    } else {
        m_expanded.remove(&section(index));
    }
    return true;
}

namespace {

// Visits index and every entry below it, each with the chain of path keys from the root down to it.
template <typename Model, typename Visit>
void walkWithKeys(Model* model, const QModelIndex& index, const QByteArray& key,
                  QByteArray (*pathKey)(const QAbstractItemModel*, const QModelIndex&), Visit visit)
{
    QList<QPair<QModelIndex, QByteArray>> pending{qMakePair(index, key)};
    while (!pending.isEmpty()) {
        const QPair<QModelIndex, QByteArray> entry = pending.takeLast();
        const QModelIndex& current = entry.first;
        // Each key is the parent's key followed by this entry's own part. Example: an entry "B"
        // under "A" gets "A\0B\0", and its parent gets "A\0".
        const QByteArray currentKey = entry.second + pathKey(model, current);
        visit(current, currentKey);
        // Children are pushed from last to first, so takeLast pops them in row order and the walk
        // goes depth first in display order.
        for (int row = model->rowCount(current) - 1; row >= 0; --row) {
            pending.append(qMakePair(model->index(row, 0, current), currentKey));
        }
    }
}

} // namespace

void OutlineModel::saveExpansion(const QAbstractItemModel* model, QSet<QByteArray>& keys,
                                 const QModelIndex& index, QByteArray key)
{
    walkWithKeys(model, index, key, &OutlineModel::pathKey,
                 [model, &keys](const QModelIndex& current, const QByteArray& currentKey) {
                     if (model->data(current, ExpansionRole).toBool()) {
                         keys.insert(currentKey);
                     }
                 });
}

void OutlineModel::restoreExpansion(QAbstractItemModel* model, const QSet<QByteArray>& keys,
                                    const QModelIndex& index, QByteArray key)
{
    walkWithKeys(model, index, key, &OutlineModel::pathKey,
                 [model, &keys](const QModelIndex& current, const QByteArray& currentKey) {
                     if (keys.contains(currentKey)) {
                         model->setData(current, true, ExpansionRole);
                     }
                 });
}

QByteArray OutlineModel::pathKey(const QAbstractItemModel* model, const QModelIndex& index)
{
    // Keyed on the column-0 display text whatever column index is in: the title here, and "Page
    // %1" in FallbackOutlineModel.
    QByteArray key = model->data(index.siblingAtColumn(0), Qt::DisplayRole).toByteArray();
    // The NUL separator keeps "AB" followed by "C" apart from "A" followed by "BC".
    key.append('\0');
    return key;
}

const Model::Section& OutlineModel::section(const QModelIndex& index) const
{
    return static_cast<const Model::Outline*>(index.internalPointer())->at(index.row());
}

const DocumentView* OutlineModel::view() const
{
    return static_cast<const DocumentView*>(QObject::parent());
}

} // namespace tesserin
