#pragma once

#include "reader/core/Character.h"

#include <QList>
#include <QRectF>

namespace tesserin {

// One fragment of the final reading order: the inclusive range [firstIndex, lastIndex] of
// ReadingOrder::orderedCharacters, its rectangle and its column (0 left, 1 right, -1 across both).
struct ReadingOrderLine
{
    QRectF rect;
    int firstIndex = -1;
    int lastIndex = -1;
    int column = -1;
};

// The cached reading order of one page, kept by its page item until the page's rotation changes.
// All geometry is scale-free: page points turned by the page's rotation. Users scale it to the
// item's coordinates of the moment, so the order and selection indices never change with zoom.
struct ReadingOrder
{
    QList<Model::Character> orderedCharacters;  // boxes in page points, as the page reports them
    QList<ReadingOrderLine> lines;
    QList<QRectF> columns;  // empty, one (no split) or two (left and right column)
    bool valid = false;

    void clear()
    {
        orderedCharacters.clear();
        lines.clear();
        columns.clear();
        valid = false;
    }
};

} // namespace tesserin
