/*
 * Adds a "+" square to the tab bar and turns left presses on it into addTabRequested instead of
 * tab selection. paintEvent draws the standard tabs first, then the square, and records where it
 * drew it. Mouse move and leave keep the hover flag up to date and repaint only the square.
 */
#include "reader/workspace/BrowserTabBar.h"

#include <QMouseEvent>
#include <QPainter>

BrowserTabBar::BrowserTabBar(QWidget* parent) : QTabBar(parent)
{
    // Without tracking, move events come only while a button is held, and hovering could not be
    // seen.
    setAttribute(Qt::WA_MouseTracking);
    setExpanding(true);
    setElideMode(Qt::ElideMiddle);
}

QRect BrowserTabBar::addButtonRect() const
{
    if (count() == 0) {
        // With a bar 30 pixels high this gives a 20 by 20 square at (5, 5).
        return QRect(5, 5, height() - 10, height() - 10);
    }
    const QRect lastTab = tabRect(count() - 1);
    const int side = lastTab.height();
    // QRect::right() is left + width - 1, hence +1 to start just past the last tab.
    return QRect(lastTab.right() + 1, (height() - side) / 2, side, side - 1);
}

QSize BrowserTabBar::tabSizeHint(int index) const
{
    QSize hint = QTabBar::tabSizeHint(index);
    const int n = count();
    // One square of the bar's height is kept back for the button. Example: width 600, height 30
    // and 3 tabs give 570 / 3 = 190, bounded to 180.
    const int available = width() - hint.height();
    if (n > 0 && available > 0) {
        hint.setWidth(qBound(18, available / n, 180));
    }
    return hint;
}

void BrowserTabBar::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect rect = addButtonRect();
    // Recorded here for mousePressEvent.
    lastAddButtonRect = rect;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(addButtonHovered ? "#E7EDF3" : "#e6e6e6"));
    painter.drawRect(rect);

    painter.setPen(QPen(QColor("#0e0f0f"), 1));
    const QPoint c = rect.center();
    painter.drawLine(c.x() - 6, c.y(), c.x() + 6, c.y());
    painter.drawLine(c.x(), c.y() - 6, c.x(), c.y() + 6);
}

void BrowserTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && lastAddButtonRect.contains(event->position().toPoint())) {
        Q_EMIT addTabRequested();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void BrowserTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const QRect rect = addButtonRect();
    const bool hovered = rect.contains(event->position().toPoint());
    if (hovered != addButtonHovered) {
        addButtonHovered = hovered;
        // Repaints just the square, not the tabs.
        update(rect);
    }
    QTabBar::mouseMoveEvent(event);
}

void BrowserTabBar::leaveEvent(QEvent* /*event*/)
{
    if (addButtonHovered) {
        addButtonHovered = false;
        update(addButtonRect());
    }
}
