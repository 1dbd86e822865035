/*
 * Mirrors the expanded state of each item into the model under m_expansionRole and reads it back.
 * The view's expanded and collapsed signals record each toggle as it happens. restoreExpansion
 * replays the stored state over a model. The bulk expand and collapse methods walk level by level
 * through setExpandedBelow.
 */
#include "reader/view/TreeView.h"

#include <QAbstractItemModel>

#include <limits>

namespace tesserin {

TreeView::TreeView(int expansionRole, QWidget* parent) : QTreeView(parent), m_expansionRole(expansionRole)
{
    connect(this, &QTreeView::expanded, this, &TreeView::onExpanded);
    connect(this, &QTreeView::collapsed, this, &TreeView::onCollapsed);
}

void TreeView::restoreExpansion(const QModelIndex& index)
{
    const QAbstractItemModel* itemModel = model();
    if (itemModel == nullptr) {
        return;
    }
    // The invisible root (an invalid index) has no role to read, and the walk still descends below
    // an item whose role is false, so its descendants keep their stored state.
    if (index.isValid() && itemModel->data(index, m_expansionRole).toBool()) {
        expand(index);
    }
    for (int row = 0, rows = itemModel->rowCount(index); row < rows; ++row) {
        restoreExpansion(itemModel->index(row, 0, index));
    }
}

void TreeView::expandAbove(const QModelIndex& child)
{
    for (QModelIndex index = child.parent(); index.isValid(); index = index.parent()) {
        expand(index);
    }
}

void TreeView::expandAll()
{
    // A toLevel of the int maximum means no depth limit, and fromLevel 0 starts at the top-level
    // items.
    setExpandedBelow(QModelIndex(), 0, 0, std::numeric_limits<int>::max(), true);
}

void TreeView::collapseAll()
{
    setExpandedBelow(QModelIndex(), 0, 0, std::numeric_limits<int>::max(), false);
}

int TreeView::expandedDepth(const QModelIndex& index)
{
    const QAbstractItemModel* itemModel = model();
    // For a root whose one top-level item is expanded and has only leaf children, each leaf gives
    // 0, the item 1 and the root 2; with that item collapsed the root gives 1.
    if (itemModel == nullptr || itemModel->rowCount(index) == 0 || (index.isValid() && !isExpanded(index))) {
        return 0;
    }
    int depth = 0;
    for (int row = 0, rows = itemModel->rowCount(index); row < rows; ++row) {
        depth = qMax(depth, expandedDepth(itemModel->index(row, 0, index)));
    }
    return depth + 1;
}

void TreeView::expandToDepth(int depth)
{
    // Levels count from 0 at the top-level items, so depth 2 expands levels 0 and 1; depth 0 gives
    // toLevel -1 and changes nothing.
    setExpandedBelow(QModelIndex(), 0, 0, depth - 1, true);
}

void TreeView::collapseFromDepth(int depth)
{
    // collapseFromDepth(1) leaves the top-level items as they are and collapses every level below
    // them.
    setExpandedBelow(QModelIndex(), 0, depth, std::numeric_limits<int>::max(), false);
}

void TreeView::onExpanded(const QModelIndex& index)
{
    model()->setData(index, true, m_expansionRole);
}

void TreeView::onCollapsed(const QModelIndex& index)
{
    model()->setData(index, false, m_expansionRole);
}

// Expands or collapses the items from fromLevel to toLevel below parent, which sits at level - 1.
// The role is written for each item, since expand() and collapse() report only a change.
void TreeView::setExpandedBelow(const QModelIndex& parent, int level, int fromLevel, int toLevel,
                                bool expanded)
{
    QAbstractItemModel* itemModel = model();
    // Stops the recursion once the walk passes toLevel.
    if (itemModel == nullptr || level > toLevel) {
        return;
    }
    for (int row = 0, rows = itemModel->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = itemModel->index(row, 0, parent);
        // Leaves are skipped because they cannot expand, and levels above fromLevel are walked
        // through unchanged.
        if (level >= fromLevel && itemModel->hasChildren(index)) {
            setExpanded(index, expanded);
            itemModel->setData(index, expanded, m_expansionRole);
        }
        setExpandedBelow(index, level + 1, fromLevel, toLevel, expanded);
    }
}

} // namespace tesserin
