#pragma once

#include <QTabWidget>

namespace tesserin {

// A tab widget over a TabBar: relays drag requests and context menus over tabs, shows its bar only
// when there is more than one tab unless told otherwise, and steps through its tabs in a circle.
class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    enum TabBarPolicy
    {
        TabBarAsNeeded = 0,
        TabBarAlwaysOn = 1,
        TabBarAlwaysOff = 2
    };
    Q_ENUM(TabBarPolicy)

    explicit TabWidget(QWidget* parent = nullptr);

    TabBarPolicy tabBarPolicy() const { return m_tabBarPolicy; }
    void setTabBarPolicy(TabBarPolicy tabBarPolicy);

    // Whether the tabs share the bar's length evenly.
    bool spreadTabs() const { return m_spreadTabs; }
    void setSpreadTabs(bool spreadTabs);

Q_SIGNALS:
    void tabDragRequested(int index);
    void tabContextMenuRequested(const QPoint& globalPos, int index);

public Q_SLOTS:
    void previousTab();
    void nextTab();

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

protected Q_SLOTS:
    void onTabBarCustomContextMenuRequested(const QPoint& pos);

private:
    void updateTabBarVisibility();

    TabBarPolicy m_tabBarPolicy = TabBarAsNeeded;
    bool m_spreadTabs = false;
};

} // namespace tesserin
