/*
 * Pure geometry for frameless windows: which edges a cursor is near, both in Qt's inclusive
 * rectangles and in the window system's one-past-the-end ones. It also computes how dragging edges
 * resizes a window within its limits, and where a window goes when it is dragged out of the
 * maximised state or centred. No function keeps state.
 */
#include "platform/WindowFrameGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A cursor this close to an edge or closer (in pixels) grabs it.
constexpr int kEdgeGrip = 3;
// The native border is never thinner than this, so a zero borderWidth still leaves a grip.
constexpr int kMinimumNativeBorder = 4;
constexpr int kDragOutTopOffset = 10;

// When low is above high the result is low, because max is applied last.
int clampTo(int value, int low, int high)
{
    return std::max(low, std::min(high, value));
}

} // namespace

EdgeHit edgesNearCursor(const QRect& frame, const QPoint& cursor)
{
    const bool top = std::abs(cursor.y() - frame.top()) <= kEdgeGrip;
    const bool left = std::abs(cursor.x() - frame.left()) <= kEdgeGrip;
    const bool bottom = std::abs(cursor.y() - frame.bottom()) <= kEdgeGrip;
    const bool right = std::abs(cursor.x() - frame.right()) <= kEdgeGrip;

    // Corners are checked first: frame (0,0)-(99,99) with the cursor at (2,1) is within 3 pixels
    // of both top and left, which gives 5 and the diagonal cursor.
    if (top && left) {
        return {ResizeEdgeTop | ResizeEdgeLeft, Qt::SizeFDiagCursor};
    }
    if (bottom && left) {
        return {ResizeEdgeBottom | ResizeEdgeLeft, Qt::SizeBDiagCursor};
    }
    if (top && right) {
        return {ResizeEdgeTop | ResizeEdgeRight, Qt::SizeBDiagCursor};
    }
    if (bottom && right) {
        return {ResizeEdgeBottom | ResizeEdgeRight, Qt::SizeFDiagCursor};
    }
    if (top) {
        return {ResizeEdgeTop, Qt::SizeVerCursor};
    }
    if (left) {
        return {ResizeEdgeLeft, Qt::SizeHorCursor};
    }
    if (bottom) {
        return {ResizeEdgeBottom, Qt::SizeVerCursor};
    }
    if (right) {
        return {ResizeEdgeRight, Qt::SizeHorCursor};
    }
    return {};
}

NativeHitTestCode nativeBorderHitTest(int left, int top, int right, int bottom, const QPoint& cursor,
                                      int borderWidth)
{
    const int border = std::max(borderWidth, kMinimumNativeBorder);
    const int x = cursor.x();
    const int y = cursor.y();
    // With left 0, right 100 and border 4, x from 0 to 3 is the left strip and x from 97 to 100 is
    // the right one.
    const bool onLeft = left <= x && x < left + border;
    const bool onRight = right - border < x && x <= right;
    const bool onTop = top <= y && y < top + border;
    const bool onBottom = bottom - border < y && y <= bottom;

    if (onTop && onLeft) {
        return NativeHitTopLeft;
    }
    if (onTop && onRight) {
        return NativeHitTopRight;
    }
    if (onBottom && onLeft) {
        return NativeHitBottomLeft;
    }
    if (onBottom && onRight) {
        return NativeHitBottomRight;
    }
    if (onLeft) {
        return NativeHitLeft;
    }
    if (onRight) {
        return NativeHitRight;
    }
    if (onTop) {
        return NativeHitTop;
    }
    if (onBottom) {
        return NativeHitBottom;
    }
    return NativeHitNowhere;
}

QRect resizedGeometry(const QRect& start, int edges, const QPoint& delta, const QSize& minimum,
                      const QSize& maximum)
{
    QRect result = start;
    if (minimum.height() != maximum.height()) {
        if (edges & ResizeEdgeTop) {
            // The bottom stays put and the top is clamped so that the height stays within
            // [minimum, maximum]. With top 100, bottom 399, maximum 500 and delta.y -250, the raw
            // top of -150 is clamped to 399 - 500 + 1 = -100.
            result.setTop(clampTo(start.top() + delta.y(), start.bottom() - maximum.height() + 1,
                                  start.bottom() - minimum.height() + 1));
        } else if (edges & ResizeEdgeBottom) {
            result.setBottom(clampTo(start.bottom() + delta.y(), start.top() + minimum.height() - 1,
                                     start.top() + maximum.height() - 1));
        }
    }
    if (minimum.width() != maximum.width()) {
        if (edges & ResizeEdgeLeft) {
            result.setLeft(clampTo(start.left() + delta.x(), start.right() - maximum.width() + 1,
                                   start.right() - minimum.width() + 1));
        } else if (edges & ResizeEdgeRight) {
            result.setRight(clampTo(start.right() + delta.x(), start.left() + minimum.width() - 1,
                                    start.left() + maximum.width() - 1));
        }
    }
    return result;
}

QPoint dragOutPosition(const QPoint& cursor, double ratio, int restoredWidth)
{
    // Cursor x 960, ratio 0.5 and restoredWidth 800 put the left edge at 960 - 400 = 560; int()
    // truncates the product.
    return {cursor.x() - int(restoredWidth * ratio), cursor.y() - kDragOutTopOffset};
}

QPoint centredPosition(const QRect& available, const QSize& size)
{
    // A window larger than the area gets a negative offset, which the max below pins to the edge:
    // an area at x 0 with width 800 and a window 1000 wide give -100, then 0.
    const int x = available.x() + (available.width() - size.width()) / 2;
    const int y = available.y() + (available.height() - size.height()) / 2;
    return {std::max(x, available.left()), std::max(y, available.top())};
}
