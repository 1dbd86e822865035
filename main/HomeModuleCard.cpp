/*
 * A clickable card that paints its module's icon, an optional badge, its name, its description and
 * a hover arrow itself. The icon is loaded from a resource path built from the id. Enter and leave
 * events set the hover flag and repaint, which switches the outline colour and shows the arrow. A
 * left-button release inside the card runs the handler given to setClickHandler.
 */
#include "main/HomeModuleCard.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Both radii are in pixels (AbsoluteSize), not percentages of the rectangle.
void drawRoundedRect(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
}

// Keeps the painter's font family and changes only its size and weight; a weight of 700 casts to
// bold.
void usePainterFont(QPainter& painter, int pointSize, int weight)
{
    QFont font = painter.font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Weight(weight));
    painter.setFont(font);
}

} // namespace

HomeModuleCard::HomeModuleCard(const QString& id, const QString& name, const QString& description,
                               const QString& badge, QWidget* parent)
    : QFrame(parent), id(id), name(name), description(description),
      icon(QStringLiteral(":/img/%1_btn_icon.png").arg(id)), badge(badge)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(210, 190);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::NoFocus);
    // What a screen reader says for a card that paints its texts itself.
    setAccessibleName(name);
    setAccessibleDescription(description);
}

void HomeModuleCard::setClickHandler(std::function<void()> handler)
{
    clickHandler = std::move(handler);
}

void HomeModuleCard::setBadge(const QString& text)
{
    // The same text again skips the repaint.
    if (text == badge) {
        return;
    }
    badge = text;
    update();
}

void HomeModuleCard::enterEvent(QEnterEvent* event)
{
    hovered = true;
    update();
    QFrame::enterEvent(event);
}

void HomeModuleCard::leaveEvent(QEvent* event)
{
    hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void HomeModuleCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press inside that is released outside the card does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clickHandler) {
        // The handler may run a modal dialog; a copy keeps it alive should it replace itself.
        const std::function<void()> handler = clickHandler;
        handler();
    }
    QWidget::mouseReleaseEvent(event);
}

void HomeModuleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    const QColor outline = hovered ? QColor(37, 99, 235, 120) : QColor(203, 213, 225, 210);
    painter.setPen(QPen(outline, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    // Inset by a pixel so the one-pixel outline is not clipped at the edges, with one more pixel
    // at the bottom.
    drawRoundedRect(painter, QRectF(rect().adjusted(1, 1, -1, -2)), 18);

    const QRectF tile(20, 20, 48, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 250, 252, 255));
    drawRoundedRect(painter, tile, 14);

    if (!icon.isNull()) {
        // The icon fits a 40 x 40 area inside the 48-pixel tile. It is scaled in device pixels (80
        // x 80 at ratio 2) and centred by its device-independent size, so a non-square icon stays
        // centred.
        const QRectF inner = tile.adjusted(4, 4, -4, -4);
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled =
            icon.scaled((inner.size() * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        const QSizeF drawn = scaled.deviceIndependentSize();
        painter.drawPixmap(
            QPointF(inner.center().x() - drawn.width() / 2, inner.center().y() - drawn.height() / 2), scaled);
    }

    if (!badge.isEmpty()) {
        usePainterFont(painter, 11, 700);
        // Anchored to the right edge: a card 300 wide puts the badge at x 234, ending 21 pixels
        // from the edge.
        const QRectF badgeRect(width() - 66, 32, 45, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 241, 242, 255));
        drawRoundedRect(painter, badgeRect, 11);
        painter.setPen(QColor(225, 29, 72, 255));
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }

    usePainterFont(painter, 16, 700);
    painter.setPen(QColor(30, 41, 59, 255));
    painter.drawText(QRectF(20, 82, width() - 40, 28), Qt::AlignLeft | Qt::AlignVCenter, name);

    usePainterFont(painter, 12, 400);
    painter.setPen(QColor(100, 116, 139, 255));
    painter.drawText(QRectF(20, 108, width() - 52, 65), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     description);

    if (hovered) {
        usePainterFont(painter, 18, 400);
        painter.setPen(QColor(37, 99, 235, 255));
        // A 20 x 22 box 16 pixels in from the right and bottom: at 300 x 190 it starts at (264,
        // 152).
        painter.drawText(QRectF(width() - 36, height() - 38, 20, 22), Qt::AlignCenter,
                         QStringLiteral("\u2192"));
    }
}
