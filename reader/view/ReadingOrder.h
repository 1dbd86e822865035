#pragma once

#include "reader/core/Character.h"
#include "reader/core/Global.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTransform>

class QPainter;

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
    QList<Model::Character> orderedCharacters; // boxes in page points, as the page reports them
    QList<ReadingOrderLine> lines;
    QList<QRectF> columns; // empty, one (no split) or two (left and right column)
    bool valid = false;

    void clear()
    {
        orderedCharacters.clear();
        lines.clear();
        columns.clear();
        valid = false;
    }
};

// Coordinates. The order is built in the scale-free space: page points turned by the page's
// rotation alone (readingOrderRotation), which is exactly the page item's space at 72 dpi and
// scale 1. A page item's transform turns first and scales afterwards, so the scale-free space
// reaches the item's coordinates of the moment through a pure scale. Building there makes the
// order, its indices and the copied text the same at every zoom level; the build's thresholds
// (gaps, band margins, the widening of columns) are measured in that space. Hit tests and
// selection painting instead take the item's current transform, because their tolerances are
// distances of the pointer on screen and have to stay the same whatever the zoom.

// The rotation-only part of a page item's transform: page points to the scale-free space.
QTransform readingOrderRotation(Rotation rotation);

// Builds the order of a page's characters (as Model::Page::characters lists them) under the
// page's rotation. With the reading-order log switched on, the build is reported for pageNumber
// (1-based). Characters whose box has a non-finite coordinate count as characters without a box.
ReadingOrder computeReadingOrder(const QList<Model::Character>& characters, Rotation rotation,
                                 int pageNumber);

// Index into orderedCharacters for pos in item coordinates, or -1. itemTransform maps page
// points to item coordinates and must be the rotation of the build followed by a scale.
// Without nearest only a glyph within 6 units to the side or 8 units above or below is hit: the
// glyph under pos, else the one nearest to it. With nearest, when no glyph is that close, the
// nearest line and in it the nearest glyph are taken.
int readingOrderIndexAt(const ReadingOrder& order, Rotation rotation, const QTransform& itemTransform,
                        const QPointF& pos, bool nearest);

// The text of orderedCharacters[first..last] (clamped to the order), words joined by one space.
QString joinCharacterRange(const ReadingOrder& order, Rotation rotation, int first, int last);

// The text of the selection [selectionStart, selectionEnd], fragments separated by "\n", and by
// "\n\n" where a paragraph gap lies between two fragments of one column. Empty without a
// selection (selectionStart < 0 or selectionEnd < selectionStart).
QString readingOrderSelectedText(const ReadingOrder& order, Rotation rotation, int selectionStart,
                                 int selectionEnd);

// The selection's rectangles in item coordinates, one per fragment met by it, grown by 1.
QList<QRectF> readingOrderSelectionRects(const ReadingOrder& order, const QTransform& itemTransform,
                                         int selectionStart, int selectionEnd);

// Paints readingOrderSelectionRects with the selection colour; the painter's state is kept.
void paintReadingOrderSelection(QPainter* painter, const ReadingOrder& order, const QTransform& itemTransform,
                                int selectionStart, int selectionEnd);

// Engine records and steps of computeReadingOrder, public so that each step can be checked.

struct ReadingOrderCharacter
{
    QString text;
    QRectF box; // page points; null for an inserted space
    bool real = false;
    QRectF mappedBox; // scale-free; borrowed from the last real glyph before it when it has no box
    int sourceIndex = -1;
};

struct VisualLine
{
    QList<ReadingOrderCharacter> characters;
    QRectF anchorRect; // mappedBox of the character that opened the line
    QRectF bounds;
};

struct VisualFragment
{
    QList<ReadingOrderCharacter> characters; // left to right
    QRectF bounds;
    int line = -1;
    int column = -1; // 0 left, 1 right, -1 across both or not yet assigned
    bool spansColumns = false;
};

// Where the page splits into two columns, and the vertical band that the columns occupy.
struct ColumnSplit
{
    bool found = false;
    qreal x = 0;
    qreal bandTop = 0;
    qreal bandBottom = 0;
    qreal medianHeight = 0;
};

// Gap threshold of a visual line whose characters are in left-to-right order.
qreal lineFragmentGap(const QList<ReadingOrderCharacter>& lineCharacters);

// Median mappedBox height of the real characters with a box; 0 when there are none.
qreal medianCharacterHeight(const QList<ReadingOrderCharacter>& characters);

// Cuts a fragment into runs of characters whose centres lie on the same side of x.
QList<VisualFragment> splitFragmentAt(const VisualFragment& fragment, qreal x);

// The fragment with its column assigned, or its pieces when it crosses the split inside the band.
QList<VisualFragment> assignFragmentColumn(VisualFragment fragment, const ColumnSplit& split);

// Union of the mappedBoxes of the real characters with a box among characters[first..last].
QRectF unitedRect(const QList<ReadingOrderCharacter>& characters, int first, int last);

// The reading-order log, switched on by PAGEMOOR_TEXT_ORDER_LOG (read anew at every call).
bool readingOrderLogEnabled();
QString readingOrderLogPath();

// Appends one page's report to the log; the first report of the process replaces the old file.
// Returns false when logging is off or the file cannot be opened safely (nothing is written then).
bool writeReadingOrderLog(int pageNumber, int sourceCount, int collectedCount, int visualLineCount,
                          int fragmentCount, const QList<QRectF>& columns, const QList<int>& columnOrder,
                          const QStringList& visualEntries, const QStringList& orderEntries);

QString formatRectForLog(const QRectF& rect);
QString normalizeTextForLog(const QList<ReadingOrderCharacter>& characters);

} // namespace tesserin
