/*
 * Gives each tab at least an even share of the bar when the parent TabWidget spreads its tabs. A
 * middle click closes a tab, and a Shift+left press dragged at least the start-drag distance emits
 * tabDragRequested instead of the bar's own dragging.
 */
#include "reader/view/TabBar.h"

#include "reader/view/TabWidget.h"

#include <QApplication>
#include <QMouseEvent>

namespace tesserin {

TabBar::TabBar(QWidget* parent) : QTabBar(parent) {}

QSize TabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);

    const auto* tabWidget = qobject_cast<const TabWidget*>(parentWidget());
    if (tabWidget == nullptr || !tabWidget->spreadTabs() || count() == 0) {
        return size;
    }
    switch (shape()) {
    case QTabBar::RoundedWest:
    case QTabBar::RoundedEast:
    case QTabBar::TriangularWest:
    case QTabBar::TriangularEast:
        // Vertical shapes share the height: a bar 400 px tall with 4 tabs gives each tab at least
        // 100 px, and a larger hint is kept.
        size.setHeight(qMax(size.height(), height() / count()));
        break;
    default:
        size.setWidth(qMax(size.width(), width() / count()));
        break;
    }
    return size;
}

void TabBar::mousePressEvent(QMouseEvent* event)
{
    const int index = tabAt(event->position().toPoint());

    if (event->button() == Qt::MiddleButton && index != -1) {
        emit tabCloseRequested(index);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier && index != -1) {
        m_dragIndex = index;
        m_dragPos = event->position().toPoint();
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TabBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragIndex != -1) {
        if ((event->position().toPoint() - m_dragPos).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Clearing the index before emitting makes one press request the move only once; later
            // moves go to the base class.
            const int index = std::exchange(m_dragIndex, -1);
            emit tabDragRequested(index);
        }
        event->accept();
        return;
    }
    QTabBar::mouseMoveEvent(event);
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragIndex = -1;
    QTabBar::mouseReleaseEvent(event);
}

} // namespace tesserin
