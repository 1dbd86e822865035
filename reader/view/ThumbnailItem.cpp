/*
 * Paints the page item's own rendering squeezed 5 units inside the page bounds, centres the label
 * below it and rings the current thumbnail with a translucent rounded frame. The bounds grow to
 * hold frame and label, and a plain left or middle click emits linkClicked for the page.
 */
#include "reader/view/ThumbnailItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace tesserin {

ThumbnailItem::ThumbnailItem(Model::Page* page, const QString& text, int index, QGraphicsItem* parent)
    : PageItem(page, index, ThumbnailMode, parent), m_text(text)
{
    setAcceptHoverEvents(false);
    setToolTip(pageSizeToolTip(size()));
}

QString ThumbnailItem::pageSizeToolTip(const QSizeF& sizeInPoints)
{
    // 72 points per inch and 25.4 mm per inch: 595 x 842 points give 209.9 mm x 297.0 mm, within 1
    // mm of A4.
    const qreal width = sizeInPoints.width() / 72.0 * 25.4;
    const qreal height = sizeInPoints.height() / 72.0 * 25.4;
    const qreal longSide = qMax(width, height);
    const qreal shortSide = qMin(width, height);

    const auto matches = [longSide, shortSide](qreal paperLong, qreal paperShort) {
        return std::abs(longSide - paperLong) <= 1.0 && std::abs(shortSide - paperShort) <= 1.0;
    };

    QString paperName;
    if (matches(279.4, 215.9)) {
        paperName = QStringLiteral(" (Letter)");
    } else {
        qreal aLong = 1189.0, aShort = 841.0;
        qreal bLong = 1414.0, bShort = 1000.0;
        for (int i = 0; i <= 10; ++i) {
            if (matches(aLong, aShort)) {
                paperName = QStringLiteral(" (A%1)").arg(i);
                break;
            }
            if (matches(bLong, bShort)) {
                paperName = QStringLiteral(" (B%1)").arg(i);
                break;
            }
            // The old short side becomes the long side and the short side is divided by √2, so A0
            // 1189 x 841 becomes A1 841 x 594.7; sizes 0 to 10 are tried.
            aLong = std::exchange(aShort, aShort / M_SQRT2);
            bLong = std::exchange(bShort, bShort / M_SQRT2);
        }
    }

    return QStringLiteral("%1 mm x %2 mm%3").arg(width, 0, 'f', 1).arg(height, 0, 'f', 1).arg(paperName);
}

qreal ThumbnailItem::labelHeight() const
{
    return 2.0 * m_text.size().height();
}

void ThumbnailItem::setCurrent(bool current)
{
    if (m_current == current) {
        return;
    }
    m_current = current;
    update();
}

QRectF ThumbnailItem::boundingRect() const
{
    const QRectF rect = PageItem::boundingRect();
    const qreal textHeight = m_text.size().height();
    // Portrait pages get 8 units at the sides and 6 above, landscape the reverse, leaving room for
    // the frame; below come two label heights.
    if (rect.height() >= rect.width()) {
        return rect.adjusted(-8.0, -6.0, 8.0, 2.0 * textHeight + 6.0);
    }
    return rect.adjusted(-6.0, -8.0, 6.0, 2.0 * textHeight + 8.0);
}

void ThumbnailItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QRectF rect = PageItem::boundingRect();
    const QRectF inner = rect.adjusted(5.0, 5.0, -5.0, -5.0);

    painter->save();
    painter->setClipRect(inner, Qt::ReplaceClip);
    painter->translate(inner.center());
    // Skipped for an empty page rectangle, which would divide by zero.
    if (rect.width() > 0.0 && rect.height() > 0.0) {
        painter->scale(inner.width() / rect.width(), inner.height() / rect.height());
    }
    painter->translate(-rect.center());
    PageItem::paint(painter, option, widget);
    painter->restore();

    const QSizeF textSize = m_text.size();
    // The label starts half a text height below the shrunk page, centred across it.
    painter->drawStaticText(inner.bottomLeft() +
                                QPointF((inner.width() - textSize.width()) * 0.5, textSize.height() * 0.5),
                            m_text);

    if (m_current) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

        const QRectF frame = inner.height() >= inner.width() ? inner.adjusted(-8.0, -6.0, 8.0, 6.0)
                                                             : inner.adjusted(-6.0, -8.0, 6.0, 8.0);
        QPainterPath framePath;
        framePath.addRoundedRect(frame, 4.0, 4.0, Qt::AbsoluteSize);
        QPainterPath innerPath;
        innerPath.addRect(inner);
        // Only the ring between the rounded frame and the page rectangle is filled, leaving the
        // page uncovered.
        painter->fillPath(framePath.subtracted(innerPath), QColor(200, 200, 200, 100));
        painter->restore();
    }
}

void ThumbnailItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Any modifier, or another button such as the right one, leaves the event to other handlers.
    if (event->modifiers() != Qt::NoModifier ||
        (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)) {
        event->ignore();
        return;
    }
    // Page numbers are 1-based, hence index() + 1; the first argument is true only for the middle
    // button, and both coordinates are NaN.
    emit linkClicked(event->button() == Qt::MiddleButton, index() + 1,
                     std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::quiet_NaN());
    event->accept();
}

} // namespace tesserin
