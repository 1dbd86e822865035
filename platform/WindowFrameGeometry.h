#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// The geometry a frameless window needs to move and resize itself: which edges a point is near,
// how a drag of those edges changes the window, and where the window goes when it appears or is
// dragged out of the maximised state. Pure functions, the same on every platform.

// Edges of a window, combined as bits: top-left is Top | Left (5), bottom-right 10.
enum ResizeEdge
{
    ResizeEdgeTop = 1,
    ResizeEdgeBottom = 2,
    ResizeEdgeLeft = 4,
    ResizeEdgeRight = 8,
};

struct EdgeHit
{
    int edges = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};

// The edges of frame (QRect: right() and bottom() are the last pixel inside) within 3 pixels of
// cursor, with the cursor shape for them. Corners win over single edges; none gives 0 and the
// arrow.
EdgeHit edgesNearCursor(const QRect& frame, const QPoint& cursor);

// Answers of the window system's hit test for the border of a frameless window.
enum NativeHitTestCode
{
    NativeHitNowhere = 0, // not on the border: the ordinary hit test decides
    NativeHitLeft = 10,
    NativeHitRight = 11,
    NativeHitTop = 12,
    NativeHitTopLeft = 13,
    NativeHitTopRight = 14,
    NativeHitBottom = 15,
    NativeHitBottomLeft = 16,
    NativeHitBottomRight = 17,
};

// The hit-test answer for a cursor over the window rectangle as the window system gives it (right
// and bottom one past the last pixel; a point on them still counts as the border). The border is
// borderWidth pixels wide, and never narrower than 4.
NativeHitTestCode nativeBorderHitTest(int left, int top, int right, int bottom, const QPoint& cursor,
                                      int borderWidth);

// The geometry after dragging the given edges of start by delta, holding the moved edge where
// the size would leave [minimum, maximum] and the opposite edge where it was. Top wins over
// Bottom and Left over Right; a dimension whose minimum equals its maximum is not resized.
QRect resizedGeometry(const QRect& start, int edges, const QPoint& delta, const QSize& minimum,
                      const QSize& maximum);

// Where a window restored to restoredWidth goes when its maximised title bar is dragged from the
// point cursor: the cursor keeps its relative horizontal place (ratio of the maximised width) and
// sits 10 pixels below the top edge.
QPoint dragOutPosition(const QPoint& cursor, double ratio, int restoredWidth);

// Top-left corner of a window of size centred in the available area, never left of or above it.
QPoint centredPosition(const QRect& available, const QSize& size);
