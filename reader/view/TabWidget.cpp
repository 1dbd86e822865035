/*
 * Installs a TabBar whose context menu requests and drag requests are relayed as this widget's
 * signals, the menu with a global position and the tab index. The bar's visibility follows the
 * policy and is updated on every insert, removal and policy change.
 */
#include "reader/view/TabWidget.h"

#include "reader/view/TabBar.h"

namespace tesserin {

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent)
{
    auto* bar = new TabBar(this);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    setTabBar(bar);

    connect(bar, &TabBar::tabDragRequested, this, &TabWidget::tabDragRequested);
    connect(bar, &QWidget::customContextMenuRequested, this, &TabWidget::onTabBarCustomContextMenuRequested);

    // With no tabs yet, the default policy hides the bar.
    updateTabBarVisibility();
}

void TabWidget::setTabBarPolicy(TabBarPolicy tabBarPolicy)
{
    m_tabBarPolicy = tabBarPolicy;
    updateTabBarVisibility();
}

void TabWidget::setSpreadTabs(bool spreadTabs)
{
    if (m_spreadTabs != spreadTabs) {
        m_spreadTabs = spreadTabs;
        // The bar asks its tabs for their sizes again.
        tabBar()->setIconSize(tabBar()->iconSize());
        tabBar()->updateGeometry();
    }
}

void TabWidget::previousTab()
{
    if (count() > 0) {
        // Adding count() - 1 before the modulo keeps the result non-negative: with 3 tabs, index 0
        // goes to (0 + 2) % 3 = 2, the last tab.
        setCurrentIndex((currentIndex() + count() - 1) % count());
    }
}

void TabWidget::nextTab()
{
    if (count() > 0) {
        setCurrentIndex((currentIndex() + 1) % count());
    }
}

void TabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    updateTabBarVisibility();
}

void TabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    updateTabBarVisibility();
}

void TabWidget::onTabBarCustomContextMenuRequested(const QPoint& pos)
{
    const int index = tabBar()->tabAt(pos);
    if (index != -1) {
        emit tabContextMenuRequested(tabBar()->mapToGlobal(pos), index);
    }
}

void TabWidget::updateTabBarVisibility()
{
    switch (m_tabBarPolicy) {
    case TabBarAlwaysOn:
        tabBar()->setVisible(true);
        break;
    case TabBarAlwaysOff:
        tabBar()->setVisible(false);
        break;
    case TabBarAsNeeded:
        // One tab hides the bar, two show it.
        tabBar()->setVisible(count() > 1);
        break;
    }
}

} // namespace tesserin
