#pragma once

#include <QPoint>
#include <QTabBar>

namespace tesserin {

// A tab bar on which a middle click closes a tab and a Shift+drag asks to move a tab out; its tabs
// share the bar's length evenly when its TabWidget asks for it.
class TabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TabBar(QWidget* parent = nullptr);

Q_SIGNALS:
    void tabDragRequested(int index);

protected:
    QSize tabSizeHint(int index) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_dragIndex = -1;
    QPoint m_dragPos;
};

} // namespace tesserin
