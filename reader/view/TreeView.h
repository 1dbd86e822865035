#pragma once

#include <QTreeView>

namespace tesserin {

// A tree view that keeps the expansion of its items in the model under a bool role, so that a
// model rebuilt from the same data can be shown expanded as before (restoreExpansion).
class TreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TreeView(int expansionRole = Qt::UserRole, QWidget* parent = nullptr);

    int expansionRole() const { return m_expansionRole; }

public Q_SLOTS:
    // Expands every item of the subtree below index whose role says it was expanded.
    void restoreExpansion(const QModelIndex& index = QModelIndex());

    // Expands every ancestor of index, so that it can be seen.
    void expandAbove(const QModelIndex& child);

    void expandAll();
    void collapseAll();

    // How many levels below index are expanded all the way down one branch (0 for a collapsed or
    // childless item).
    int expandedDepth(const QModelIndex& index);

    // Expands every item above the given depth (depth 1: the top-level items).
    void expandToDepth(int depth);
    // Collapses every item at or below the given depth (depth 0: the top-level items).
    void collapseFromDepth(int depth);

protected Q_SLOTS:
    void onExpanded(const QModelIndex& index);
    void onCollapsed(const QModelIndex& index);

private:
    void setExpandedBelow(const QModelIndex& parent, int level, int fromLevel, int toLevel, bool expanded);

    int m_expansionRole;
};

} // namespace tesserin
