/*
 * Turns a page's characters into a reading order, then serves hit tests, copied text, selection
 * painting and a diagnostic log from that order. computeReadingOrder runs a fixed pipeline. It
 * collects boxed characters under the page rotation and sorts them top-down. It groups them into
 * visual lines by vertical centre and cuts each line into fragments at wide gaps. It looks for a
 * two-column split, assigns or cuts fragments by column, and flattens the ordered fragments into
 * orderedCharacters with inclusive ReadingOrderLine ranges. The build works in the rotated,
 * unscaled space, while the hit test and selection rectangles map the stored page-point boxes
 * through the item's current transform. Apart from the returned ReadingOrder, the only state is
 * the function-local flag that replaces the log once per process.
 */
#include "reader/view/ReadingOrder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tesserin {

namespace {

// Alpha 95 of 255 keeps the selection translucent, so the glyphs beneath stay visible.
const QColor selectionColor(50, 110, 220, 95);

// Takes the list by value, so sorting leaves the caller's list untouched. For an even count it
// returns the upper of the two middle values, e.g. {1, 2, 5, 9} gives 5; an empty list gives 0.
qreal median(QList<qreal> values)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A box from the page is outside input: a non-finite coordinate would make every comparison of
// the sorts below meaningless, so such a glyph is treated like one without a box.
bool isFiniteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && std::isfinite(rect.right()) && std::isfinite(rect.bottom()) &&
           std::isfinite(rect.center().x()) && std::isfinite(rect.center().y());
}

// Inserted characters are not real, and a real glyph with a null box has no position either, so
// geometry code skips both.
bool hasBox(const Model::Character& character)
{
    return character.real && !character.box.isNull();
}

// Horizontal gap between two boxes; negative when they overlap horizontally.
qreal horizontalGap(const QRectF& a, const QRectF& b)
{
    if (a.right() < b.left()) {
        return b.left() - a.right();
    }
    if (b.right() < a.left()) {
        return a.left() - b.right();
    }
    // Overlapping boxes and boxes that merely touch both report -1, which is below every gap
    // threshold used by callers, so such glyphs never open a new fragment.
    return -1;
}

void sortCharactersTopDown(QList<ReadingOrderCharacter>& characters)
{
    // Orders by vertical centre, then left edge, then source index, so identical boxes keep the
    // page's own order and the result is deterministic. groupVisualLines relies on this top-down
    // order to grow lines one character at a time.
    std::stable_sort(characters.begin(), characters.end(),
                     [](const ReadingOrderCharacter& a, const ReadingOrderCharacter& b) {
                         const qreal ay = a.mappedBox.center().y();
                         const qreal by = b.mappedBox.center().y();
                         if (ay != by) {
                             return ay < by;
                         }
                         if (a.mappedBox.left() != b.mappedBox.left()) {
                             return a.mappedBox.left() < b.mappedBox.left();
                         }
                         return a.sourceIndex < b.sourceIndex;
                     });
}

void sortLineCharactersLeftToRight(QList<ReadingOrderCharacter>& characters)
{
    // Vertical position is ignored because the characters already share one visual line; the
    // source index settles equal left edges.
    std::stable_sort(characters.begin(), characters.end(),
                     [](const ReadingOrderCharacter& a, const ReadingOrderCharacter& b) {
                         if (a.mappedBox.left() != b.mappedBox.left()) {
                             return a.mappedBox.left() < b.mappedBox.left();
                         }
                         return a.sourceIndex < b.sourceIndex;
                     });
}

// Sorts the bounds of the fragments of one visual line: only their bounds are compared.
void sortFragmentsByLeft(QList<QRectF>& bounds)
{
    std::stable_sort(bounds.begin(), bounds.end(),
                     [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
}

void sortFragmentsByLineThenLeft(QList<VisualFragment>& fragments)
{
    // Used both without a split and within each column group. Line indices from groupVisualLines
    // already run top to bottom, so this yields top-to-bottom, then left-to-right reading.
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const VisualFragment& a, const VisualFragment& b) {
                         if (a.line != b.line) {
                             return a.line < b.line;
                         }
                         return a.bounds.left() < b.bounds.left();
                     });
}

QList<ReadingOrderCharacter> collectCharacters(const QList<Model::Character>& characters,
                                               const QTransform& rotation, QRectF& textBounds)
{
    QList<ReadingOrderCharacter> collected;
    collected.reserve(characters.size());
    QRectF lastRealBox;
    bool haveLastRealBox = false;
    // A character without a usable box inherits the mapped box of the previous real glyph, so an
    // inserted space stays beside the word it follows. Characters before the first real glyph have
    // no box to borrow and are dropped.
    for (int j = 0; j < characters.size(); ++j) {
        const Model::Character& character = characters.at(j);
        ReadingOrderCharacter entry{character.text, character.box, character.real, QRectF(), j};
        QRectF mapped;
        if (hasBox(character)) {
            // Normalised because a quarter or three-quarter turn swaps the extents and can make
            // them negative; the stored box must have positive width and height.
            mapped = rotation.mapRect(character.box).normalized();
            if (!isFiniteRect(character.box) || !isFiniteRect(mapped)) {
                // A blanked box sends the character into the borrowing branch below, so a glyph
                // with a non-finite coordinate is handled like an inserted space.
                entry.box = QRectF();
            }
        }
        if (hasBox(character) && !entry.box.isNull()) {
            entry.mappedBox = mapped;
            // textBounds grows only from finite real boxes, so it is the bounding box of all real
            // text and stays null on a page without any.
            textBounds = textBounds.united(mapped);
            lastRealBox = mapped;
            haveLastRealBox = true;
        } else if (haveLastRealBox) {
            entry.mappedBox = lastRealBox;
        } else {
            continue;
        }
        collected.append(entry);
    }
    return collected;
}

QList<VisualLine> groupVisualLines(QList<ReadingOrderCharacter>&& sorted)
{
    QList<VisualLine> lines;
    // Relies on top-down input: each character is compared only with the latest line and joins it
    // when the vertical centres differ by at most 0.7 of the taller of its box and the line's
    // anchor. Example: anchor height 10 at centre y 100 and a glyph 8 high at centre 106 give 7 >=
    // 6, so the glyph joins; at centre 108 it opens a new line.
    for (ReadingOrderCharacter& character : sorted) {
        if (!lines.isEmpty()) {
            VisualLine& line = lines.last();
            const qreal h = std::max(character.mappedBox.height(), line.anchorRect.height());
            // Measured against the anchor rather than the growing bounds, so tall glyphs or
            // subscripts that widen the line do not move the reference centre.
            if (0.7 * h >= std::abs(line.anchorRect.center().y() - character.mappedBox.center().y())) {
                line.bounds = line.bounds.united(character.mappedBox);
                line.characters.append(std::move(character));
                continue;
            }
        }
        // A new line starts with the character's box as both its anchor and its bounds.
        VisualLine line{{}, character.mappedBox, character.mappedBox};
        line.characters.append(std::move(character));
        lines.append(std::move(line));
    }
    return lines;
}

QString visualLogEntry(const VisualFragment& fragment, int number, qreal threshold)
{
    return QStringLiteral("VISUAL line=%1 fragment=%2 threshold=%3 rect=(%4) text=\"%5\"")
        .arg(QString::number(fragment.line), QString::number(number), QString::number(threshold, 'f', 2),
             formatRectForLog(fragment.bounds), normalizeTextForLog(fragment.characters));
}

QString orderLogEntry(const VisualFragment& fragment, int line, int first, int last)
{
    return QStringLiteral("ORDER column=%1 line=%2 range=%3-%4 rect=(%5) text=\"%6\"")
        .arg(QString::number(fragment.column), QString::number(line), QString::number(first),
             QString::number(last), formatRectForLog(fragment.bounds),
             normalizeTextForLog(fragment.characters));
}

// Sorts each line left to right, then cuts it wherever the next glyph lies further than the line's
// own threshold from the fragment built so far. Fragments come out in line order, and left to
// right within a line.
QList<VisualFragment> buildFragments(QList<VisualLine>& lines, QStringList* visualEntries)
{
    QList<VisualFragment> fragments;
    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        VisualLine& line = lines[lineIndex];
        sortLineCharactersLeftToRight(line.characters);
        const qreal threshold = lineFragmentGap(line.characters);
        VisualFragment fragment;
        int number = 0;
        // Logs the finished fragment before moving it, because the move leaves fragment empty.
        // number counts fragments within the current line only.
        const auto close = [&]() {
            if (visualEntries) {
                visualEntries->append(visualLogEntry(fragment, number, threshold));
            }
            fragments.append(std::move(fragment));
            fragment = VisualFragment();
            ++number;
        };
        for (ReadingOrderCharacter& character : line.characters) {
            // Measured from the fragment's whole bounds rather than from the last glyph, so an
            // earlier glyph that reaches further right still closes the gap.
            if (!fragment.characters.isEmpty() &&
                horizontalGap(fragment.bounds, character.mappedBox) > threshold) {
                close();
            }
            fragment.line = lineIndex;
            fragment.bounds = fragment.bounds.united(character.mappedBox);
            fragment.characters.append(std::move(character));
        }
        // The characters were moved into fragments above. Each VisualLine keeps only its anchor
        // and bounds; the caller still logs the number of lines.
        line.characters.clear(); // moved into the fragments
        if (!fragment.characters.isEmpty()) {
            close();
        }
    }
    return fragments;
}

ColumnSplit findColumnSplit(const QList<VisualFragment>& fragments, const QRectF& textBounds, qreal m)
{
    ColumnSplit split;
    split.medianHeight = m;
    split.bandTop = textBounds.top();
    split.bandBottom = textBounds.bottom();
    const qreal width = textBounds.width();
    // Without a positive text width and glyph height no split can be judged, and the negated test
    // also rejects NaN. The result then has found false and uses the text bounds as its band.
    if (!(width > 0 && m > 0)) {
        return split;
    }
    // The gutter must be at least 2.5 percent of the text width and at least 1.2 median glyph
    // heights. Example: text 500 wide with median height 10 needs max(12.5, 12) = 12.5.
    const qreal needed = std::max(0.025 * width, 1.2 * m);
    QList<qreal> candidates;
    QList<QRectF> remembered;
    // Fragments arrive grouped by line, so each run of equal line numbers is one visual line. Only
    // lines with two or more fragments can show a gutter.
    for (int start = 0; start < fragments.size();) {
        int end = start + 1;
        while (end < fragments.size() && fragments.at(end).line == fragments.at(start).line) {
            ++end;
        }
        if (end - start >= 2) {
            QList<QRectF> run;
            run.reserve(end - start);
            for (int i = start; i < end; ++i) {
                run.append(fragments.at(i).bounds);
            }
            sortFragmentsByLeft(run);
            for (int i = 1; i < run.size(); ++i) {
                const QRectF& f = run.at(i - 1);
                const QRectF& e = run.at(i);
                // Both neighbours must be at least 30 percent of the text width, so short labels
                // or numbers beside the text do not suggest columns. The candidate is the middle
                // of the gap.
                if (e.left() - f.right() >= needed && f.width() >= 0.3 * width && e.width() >= 0.3 * width) {
                    candidates.append((f.right() + e.left()) * 0.5);
                    remembered.append(f);
                    remembered.append(e);
                }
            }
        }
        start = end;
    }
    // Fewer than three qualifying gaps, counted over all lines together, are not taken as two
    // columns.
    if (candidates.size() < 3) {
        return split;
    }
    split.found = true;
    // The median gutter midpoint resists one odd line. The band spans every fragment that produced
    // a candidate, which limits where assignFragmentColumn will cut straddling fragments.
    split.x = median(candidates);
    split.bandTop = remembered.first().top();
    split.bandBottom = remembered.first().bottom();
    for (const QRectF& rect : std::as_const(remembered)) {
        split.bandTop = std::min(split.bandTop, rect.top());
        split.bandBottom = std::max(split.bandBottom, rect.bottom());
    }
    return split;
}

QList<VisualFragment> finalOrder(QList<VisualFragment> assigned, const ColumnSplit& split)
{
    if (!split.found) {
        sortFragmentsByLineThenLeft(assigned);
        return assigned;
    }
    QList<VisualFragment> groups[4]; // spanning above the band, column 0, column 1, other spanning
    for (VisualFragment& fragment : assigned) {
        // A non-spanning fragment goes to group 1 unless its column is 1, so the whole left column
        // is read before the right one.
        int group = fragment.column == 1 ? 2 : 1;
        if (fragment.spansColumns) {
            // A spanning fragment lying wholly above the band, such as a title, is read first. Any
            // other spanning fragment, between or below the columns, is read after both columns.
            group = split.bandTop > fragment.bounds.bottom() ? 0 : 3;
        }
        groups[group].append(std::move(fragment));
    }
    QList<VisualFragment> ordered;
    // Moving elements out leaves assigned at its full size, so this reserves room for every
    // fragment.
    ordered.reserve(assigned.size());
    for (QList<VisualFragment>& group : groups) {
        sortFragmentsByLineThenLeft(group);
        ordered.append(std::move(group));
    }
    return ordered;
}

// The scale from the scale-free space to item coordinates: the item's transform without its
// rotation. Quarter turns are exact, so the inverse is exact too.
QTransform scaleOf(const QTransform& itemTransform, Rotation rotation)
{
    return readingOrderRotation(rotation).inverted() * itemTransform;
}

QRectF mapToItem(const QTransform& transform, const QRectF& rect)
{
    return transform.mapRect(rect).normalized();
}

int clampedIndex(int index, int count)
{
    // Called only after an empty order has returned early, so count is at least 1.
    return std::clamp(index, 0, count - 1);
}

} // namespace

// The rotation is about the origin, so after a turn of 90, 180 or 270 degrees the coordinates can
// be negative.
QTransform readingOrderRotation(Rotation rotation)
{
    QTransform transform;
    switch (rotation) {
    case RotateBy90:
        transform.rotate(90);
        break;
    case RotateBy180:
        transform.rotate(180);
        break;
    case RotateBy270:
        transform.rotate(270);
        break;
    case RotateBy0:
        break;
    }
    return transform;
}

ReadingOrder computeReadingOrder(const QList<Model::Character>& characters, Rotation rotation, int pageNumber)
{
    const bool logging = readingOrderLogEnabled();
    QStringList visualEntries;
    QStringList orderEntries;

    QRectF textBounds;
    QList<ReadingOrderCharacter> collected =
        collectCharacters(characters, readingOrderRotation(rotation), textBounds);
    sortCharactersTopDown(collected);
    // Counted before the move into groupVisualLines empties collected.
    const int collectedCount = collected.size();
    // Only real glyphs count, so the boxes that inserted characters borrow do not weigh the
    // median.
    const qreal medianHeight = medianCharacterHeight(collected);
    QList<VisualLine> visualLines = groupVisualLines(std::move(collected));
    // Log entries are formatted only when logging is on; otherwise null is passed and
    // buildFragments skips the formatting.
    QList<VisualFragment> fragments = buildFragments(visualLines, logging ? &visualEntries : nullptr);

    ReadingOrder order;
    const ColumnSplit split = findColumnSplit(fragments, textBounds, medianHeight);
    QList<VisualFragment> assigned;
    assigned.reserve(fragments.size());
    for (VisualFragment& fragment : fragments) {
        // A fragment crossing the split inside the band can come back as several pieces, so one
        // fragment may add more than one entry.
        assigned.append(assignFragmentColumn(std::move(fragment), split));
    }
    if (split.found) {
        // Each column's rectangle is the union of its fragments, widened by 6 units on both sides
        // so that line hit tests beside the text edge still reach the column. A column without
        // fragments stays null, and the widening skips it.
        order.columns = {QRectF(), QRectF()};
        for (const VisualFragment& fragment : std::as_const(assigned)) {
            if (fragment.column == 0 || fragment.column == 1) {
                order.columns[fragment.column] = order.columns.at(fragment.column).united(fragment.bounds);
            }
        }
        for (QRectF& column : order.columns) {
            if (!column.isNull()) {
                column.adjust(-6, 0, 6, 0);
            }
        }
    } else if (collectedCount > 0) {
        // Without a split the whole text forms one column; a page with no collected characters
        // keeps no column at all.
        order.columns = {textBounds};
    }

    const int assignedCount = assigned.size();
    order.orderedCharacters.reserve(collectedCount);
    for (const VisualFragment& fragment : finalOrder(std::move(assigned), split)) {
        const int first = order.orderedCharacters.size();
        for (const ReadingOrderCharacter& character : fragment.characters) {
            order.orderedCharacters.append(Model::Character{character.text, character.box, character.real});
        }
        const int last = order.orderedCharacters.size() - 1;
        // Every fragment built holds at least one character, so each one yields a line. The
        // inclusive ranges follow one another without gaps across orderedCharacters.
        if (last >= first) {
            order.lines.append(ReadingOrderLine{fragment.bounds, first, last, fragment.column});
        }
        if (logging) {
            orderEntries.append(orderLogEntry(fragment, order.lines.size() - 1, first, last));
        }
    }

    if (logging) {
        // The columns are not reordered, so the logged column order is simply their indices.
        QList<int> columnOrder;
        for (int i = 0; i < order.columns.size(); ++i) {
            columnOrder.append(i);
        }
        writeReadingOrderLog(pageNumber, characters.size(), collectedCount, visualLines.size(), assignedCount,
                             order.columns, columnOrder, visualEntries, orderEntries);
    }
    // Set even for an empty order, which tells a built page without text apart from a cleared
    // order.
    order.valid = true;
    return order;
}

qreal lineFragmentGap(const QList<ReadingOrderCharacter>& lineCharacters)
{
    qreal maxHeight = 0;
    QList<qreal> gaps;
    for (int i = 0; i < lineCharacters.size(); ++i) {
        const QRectF& current = lineCharacters.at(i).mappedBox;
        maxHeight = std::max(maxHeight, current.height());
        if (i > 0) {
            const qreal gap = horizontalGap(lineCharacters.at(i - 1).mappedBox, current);
            if (gap > 0.5) {
                gaps.append(gap);
            }
        }
    }
    return std::max(3 * median(gaps), 1.2 * maxHeight);
}

qreal medianCharacterHeight(const QList<ReadingOrderCharacter>& characters)
{
    QList<qreal> heights;
    for (const ReadingOrderCharacter& character : characters) {
        if (character.real && !character.mappedBox.isNull()) {
            heights.append(character.mappedBox.height());
        }
    }
    return median(heights);
}

QRectF unitedRect(const QList<ReadingOrderCharacter>& characters, int first, int last)
{
    QRectF rect;
    // first is clamped to 0 and last to the list, so out-of-range bounds give the union of what
    // exists, or a null rectangle.
    for (int i = std::max(first, 0); i <= last && i < characters.size(); ++i) {
        const ReadingOrderCharacter& character = characters.at(i);
        // A non-real character's box is borrowed from another glyph, possibly one in another
        // piece, so it is left out and a piece's bounds come only from its own glyphs.
        if (character.real && !character.mappedBox.isNull()) {
            rect = rect.united(character.mappedBox);
        }
    }
    return rect;
}

QList<VisualFragment> splitFragmentAt(const VisualFragment& fragment, qreal x)
{
    QList<VisualFragment> pieces;
    const QList<ReadingOrderCharacter>& characters = fragment.characters;
    for (int start = 0; start < characters.size();) {
        // A centre exactly at x counts as right, as in assignFragmentColumn. An inserted character
        // lands on the side of the glyph whose box it borrowed. Example: centres 10, 20, 60 and 70
        // with x = 40 give two pieces, in columns 0 and 1.
        const bool left = x > characters.at(start).mappedBox.center().x();
        int end = start + 1;
        while (end < characters.size() && (x > characters.at(end).mappedBox.center().x()) == left) {
            ++end;
        }
        VisualFragment piece;
        piece.characters = characters.mid(start, end - start);
        piece.bounds = unitedRect(characters, start, end - 1);
        piece.line = fragment.line;
        piece.column = left ? 0 : 1;
        piece.spansColumns = false;
        pieces.append(piece);
        start = end;
    }
    return pieces;
}

QList<VisualFragment> assignFragmentColumn(VisualFragment fragment, const ColumnSplit& split)
{
    if (!split.found) {
        fragment.column = 0;
        fragment.spansColumns = false;
        return {std::move(fragment)};
    }
    const QRectF bounds = fragment.bounds;
    // Strictly across x: a fragment whose edge only touches the split does not straddle it.
    const bool straddles = bounds.left() < split.x && bounds.right() > split.x;
    if (straddles) {
        const qreal centreY = bounds.center().y();
        const qreal margin = 2 * split.medianHeight;
        // The band is widened by two median glyph heights, so a fragment just above or below the
        // column region is still cut at the split. Example: band 100 to 700 with median 10 accepts
        // centres from 80 to 720.
        if (centreY >= split.bandTop - margin && centreY <= split.bandBottom + margin) {
            const QList<VisualFragment> pieces = splitFragmentAt(fragment, split.x);
            // One piece means every centre lies on one side although the bounds cross x. Such a
            // fragment, like any straddling fragment outside the band, stays whole and is marked
            // as spanning.
            if (pieces.size() > 1) {
                return pieces;
            }
        }
        fragment.column = -1;
        fragment.spansColumns = true;
        return {std::move(fragment)};
    }
    // Decided by the centre; a centre exactly at the split goes to the right column.
    fragment.column = split.x <= bounds.center().x() ? 1 : 0;
    fragment.spansColumns = false;
    return {std::move(fragment)};
}

int readingOrderIndexAt(const ReadingOrder& order, Rotation rotation, const QTransform& itemTransform,
                        const QPointF& pos, bool nearest)
{
    const QList<Model::Character>& characters = order.orderedCharacters;
    if (characters.isEmpty()) {
        return -1;
    }
    // A point within 6 units beside or 8 above or below a glyph hits. Set lines and neighbouring
    // glyphs stand closer than that, so the point may lie within reach of several glyphs: the glyph
    // under it wins, else the nearest one, the earlier in reading order on a tie. This runs on
    // every hover move over text, hence one pass and no allocation.
    int hit = -1;
    qreal hitDistance = std::numeric_limits<qreal>::max();
    for (int i = 0; i < characters.size(); ++i) {
        if (!hasBox(characters.at(i))) {
            continue;
        }
        const QRectF box = mapToItem(itemTransform, characters.at(i).box);
        if (!box.adjusted(-6, -8, 6, 8).contains(pos)) {
            continue;
        }
        if (box.contains(pos)) {
            return i;
        }
        // Zero on an axis where pos lies within the box's extent, so the distance is to the
        // nearest edge or corner.
        const qreal dx = std::max({box.left() - pos.x(), pos.x() - box.right(), qreal(0)});
        const qreal dy = std::max({box.top() - pos.y(), pos.y() - box.bottom(), qreal(0)});
        // Squared distances rank the same as distances, so no square root is taken.
        const qreal distance = dx * dx + dy * dy;
        if (distance < hitDistance) {
            hit = i;
            hitDistance = distance;
        }
    }
    if (hit >= 0) {
        return hit;
    }
    if (!nearest || order.lines.isEmpty()) {
        return -1;
    }

    // The tolerances below are pointer distances, so they apply in item units at the current scale.
    const QTransform scale = scaleOf(itemTransform, rotation);
    int best = -1;
    QRectF bestRect;
    qreal bestDy = std::numeric_limits<qreal>::max();
    qreal bestDx = std::numeric_limits<qreal>::max();
    for (int i = 0; i < order.lines.size(); ++i) {
        const ReadingOrderLine& line = order.lines.at(i);
        // Line and column rectangles are scale-free and pass through the scale alone, whereas
        // character boxes are page points and go through itemTransform.
        const QRectF rect = mapToItem(scale, line.rect);
        const qreal h = rect.height();
        // A line is a candidate when pos lies within 0.9 of its height, but at least 8 units,
        // above or below it.
        const qreal tv = std::max(0.9 * h, 8.0);
        if (rect.top() - tv > pos.y() || pos.y() > rect.bottom() + tv) {
            continue;
        }
        // Horizontally the whole column is the reference, so a point in a short line's empty end
        // or the column margin still finds the line. The tolerance is half the line height, but at
        // least 6 units.
        QRectF reference = rect;
        if (line.column >= 0 && line.column < order.columns.size() &&
            !order.columns.at(line.column).isNull()) {
            reference = mapToItem(scale, order.columns.at(line.column));
        }
        const qreal th = std::max(0.5 * h, 6.0);
        if (reference.left() - th > pos.x() || pos.x() > reference.right() + th) {
            continue;
        }
        const qreal dy = std::abs(pos.y() - rect.center().y());
        qreal dx = 0;
        if (pos.x() < reference.left()) {
            dx = reference.left() - pos.x();
        } else if (pos.x() > reference.right()) {
            dx = pos.x() - reference.right();
        }
        // Lines are ranked by vertical distance from their centre. When two are fuzzily equal, the
        // one horizontally closer to its reference wins.
        if (qFuzzyCompare(dy, bestDy) ? dx < bestDx : dy < bestDy) {
            best = i;
            bestRect = rect;
            bestDy = dy;
            bestDx = dx;
        }
    }
    if (best < 0) {
        return -1;
    }

    const ReadingOrderLine& line = order.lines.at(best);
    const int first = clampedIndex(line.firstIndex, characters.size());
    const int last = clampedIndex(line.lastIndex, characters.size());
    // Beyond the line's own rectangle, the line's first or last character is taken, so a press in
    // the margin reaches to the line's edge.
    if (pos.x() <= bestRect.left()) {
        return first;
    }
    if (pos.x() >= bestRect.right()) {
        return last;
    }
    // Inside the line, the glyph whose centre is horizontally nearest wins. If no glyph in the
    // range has a box, the first index is returned.
    int result = first;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (int i = first; i <= last; ++i) {
        if (!hasBox(characters.at(i))) {
            continue;
        }
        const qreal distance =
            std::abs(mapToItem(itemTransform, characters.at(i).box).center().x() - pos.x());
        if (distance < bestDistance) {
            bestDistance = distance;
            result = i;
        }
    }
    return result;
}

QString joinCharacterRange(const ReadingOrder& order, Rotation rotation, int first, int last)
{
    const QList<Model::Character>& characters = order.orderedCharacters;
    const QTransform turn = readingOrderRotation(rotation);
    QString text;
    bool pending = false;
    bool havePrevious = false;
    QRectF previous;
    for (int i = std::max(first, 0); i <= last && i < characters.size(); ++i) {
        const Model::Character& character = characters.at(i);
        // Whitespace characters are never copied themselves; they only request one space before
        // the next glyph.
        if (character.text.trimmed().isEmpty()) {
            pending = true;
            continue;
        }
        // A non-blank character without a box is dropped, because its spacing cannot be judged.
        if (!hasBox(character)) {
            continue;
        }
        // Measured in the scale-free space, so that a page scaled unevenly (different horizontal
        // and vertical resolutions) copies the same text at every zoom level.
        const QRectF r = mapToItem(turn, character.box);
        // A space goes in after pending whitespace, or when the gap exceeds 0.35 of the taller
        // box, and is never doubled. Example: boxes 10 high with a 4 unit gap give 4 > 3.5 and so
        // a space, while a 3 unit gap joins the letters.
        if (havePrevious &&
            (pending || r.left() - previous.right() > 0.35 * std::max(r.height(), previous.height())) &&
            !text.endsWith(QLatin1Char(' '))) {
            text.append(QLatin1Char(' '));
        }
        text.append(character.text);
        previous = r;
        havePrevious = true;
        pending = false;
    }
    // Only trailing spaces can remain, because no space is ever added before the first glyph.
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

QString readingOrderSelectedText(const ReadingOrder& order, Rotation rotation, int selectionStart,
                                 int selectionEnd)
{
    QString result;
    if (selectionStart < 0 || selectionEnd < selectionStart) {
        return result;
    }
    const ReadingOrderLine* previous = nullptr;
    for (const ReadingOrderLine& line : order.lines) {
        // Intersects the selection with each line's inclusive range. Lines are stored in reading
        // order, so the text follows the order of the indices.
        const int c = std::max(selectionStart, line.firstIndex);
        const int d = std::min(selectionEnd, line.lastIndex);
        if (d < c) {
            continue;
        }
        const QString text = joinCharacterRange(order, rotation, c, d);
        // A line with nothing to copy adds no separator either, and previous stays on the last
        // line that gave text.
        if (text.isEmpty()) {
            continue;
        }
        if (previous) {
            const bool paragraph = previous->column == line.column &&
                                   line.rect.top() - previous->rect.bottom() >
                                       1.8 * std::max(line.rect.height(), previous->rect.height());
            result.append(paragraph ? QStringLiteral("\n\n") : QStringLiteral("\n"));
        }
        result.append(text);
        previous = &line;
    }
    return result;
}

QList<QRectF> readingOrderSelectionRects(const ReadingOrder& order, const QTransform& itemTransform,
                                         int selectionStart, int selectionEnd)
{
    QList<QRectF> rects;
    if (selectionStart < 0 || selectionEnd < selectionStart) {
        return rects;
    }
    const QList<Model::Character>& characters = order.orderedCharacters;
    for (const ReadingOrderLine& line : order.lines) {
        // Also clamped to the character list, so indices beyond its end select nothing.
        const int c = std::max({selectionStart, line.firstIndex, 0});
        const int d = std::min({selectionEnd, line.lastIndex, int(characters.size()) - 1});
        QRectF united;
        for (int i = c; i <= d; ++i) {
            if (hasBox(characters.at(i))) {
                united = united.united(mapToItem(itemTransform, characters.at(i).box));
            }
        }
        if (!united.isNull()) {
            rects.append(united.adjusted(-1, -1, 1, 1));
        }
    }
    return rects;
}

void paintReadingOrderSelection(QPainter* painter, const ReadingOrder& order, const QTransform& itemTransform,
                                int selectionStart, int selectionEnd)
{
    const QList<QRectF> rects =
        readingOrderSelectionRects(order, itemTransform, selectionStart, selectionEnd);
    if (rects.isEmpty()) {
        return;
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(selectionColor);
    painter->drawRects(rects.constData(), rects.size());
    painter->restore();
}

// Any non-empty value other than "0" switches logging on.
bool readingOrderLogEnabled()
{
    const QByteArray value = qgetenv("PAGEMOOR_TEXT_ORDER_LOG");
    return !value.isEmpty() && value != "0";
}

QString readingOrderLogPath()
{
    const QByteArray value = qgetenv("PAGEMOOR_TEXT_ORDER_LOG");
    // "1" and an empty value select the default file in the temporary folder; any other value is
    // used as the path.
    if (value.isEmpty() || value == "1") {
        return QDir::tempPath() + QStringLiteral("/pagemoor_text_order.log");
    }
    return QString::fromLocal8Bit(value);
}

namespace {

// The default log lies in the shared temporary folder, where anyone can plant a link or a file
// under its name beforehand. The file is therefore opened without following a symbolic link and
// only kept when it is a regular file of our own; otherwise the report is skipped.
bool openLogFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    // O_NOFOLLOW makes open fail on a symbolic link, and O_NONBLOCK keeps a FIFO placed under the
    // name from blocking the open. Mode 0600 limits a newly created file to its owner.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat status;
    // Checked on the opened descriptor rather than on the path, so the file tested is the file
    // written.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    // With AutoCloseHandle the QFile owns fd once the open succeeds; on failure the descriptor is
    // closed here.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    // On other platforms the path is opened through QFile without these descriptor checks.
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
#endif
}

} // namespace

bool writeReadingOrderLog(int pageNumber, int sourceCount, int collectedCount, int visualLineCount,
                          int fragmentCount, const QList<QRectF>& columns, const QList<int>& columnOrder,
                          const QStringList& visualEntries, const QStringList& orderEntries)
{
    if (!readingOrderLogEnabled()) {
        return false;
    }
    const QString path = readingOrderLogPath();
    // The GUI thread alone writes the log, so a plain flag suffices.
    static bool replacedOldLog = false;
    // Only the first report of the process removes the previous log, so later pages of the same
    // run append to it.
    if (!replacedOldLog) {
        replacedOldLog = true;
        QFile::remove(path); // unlinks a symbolic link itself, never its target
    }
    QFile file;
    if (!openLogFile(file, path)) {
        return false;
    }

    QTextStream out(&file);
    out << "\n=== Text order page=" << pageNumber
        << " time=" << QDateTime::currentDateTime().toString(Qt::ISODate) << " sourceChars=" << sourceCount
        << " orderedChars=" << collectedCount << " visualLines=" << visualLineCount
        << " fragments=" << fragmentCount << " columns=" << columns.size() << " ===\n";
    for (int i = 0; i < columns.size(); ++i) {
        out << "COLUMN raw=" << i << " rect=(" << formatRectForLog(columns.at(i)) << ")\n";
    }
    out << "COLUMN_ORDER";
    for (int i = 0; i < columnOrder.size(); ++i) {
        // Two columns are printed as "0 -> 1".
        out << (i == 0 ? " " : " -> ") << columnOrder.at(i);
    }
    out << "\n";
    out << "-- visual fragments before column ordering --\n";
    for (const QString& entry : visualEntries) {
        out << entry << "\n";
    }
    out << "-- final character order used by selection/copy --\n";
    for (const QString& entry : orderEntries) {
        out << entry << "\n";
    }
    out.flush();
    // True only when every write and the explicit flush left the stream without error.
    return out.status() == QTextStream::Ok;
}

QString formatRectForLog(const QRectF& rect)
{
    return QStringLiteral("x=%1 y=%2 w=%3 h=%4")
        .arg(QString::number(rect.left(), 'f', 2), QString::number(rect.top(), 'f', 2),
             QString::number(rect.width(), 'f', 2), QString::number(rect.height(), 'f', 2));
}

// Collapses each run of whitespace, even across characters, into one space and trims the ends.
// After 240 characters it appends "..." and stops, which keeps each log line bounded.
QString normalizeTextForLog(const QList<ReadingOrderCharacter>& characters)
{
    QString text;
    bool inSpace = false;
    for (const ReadingOrderCharacter& character : characters) {
        for (const QChar c : character.text) {
            if (c.isSpace()) {
                if (inSpace) {
                    continue;
                }
                inSpace = true;
                text.append(QLatin1Char(' '));
            } else {
                inSpace = false;
                text.append(c);
            }
            if (text.size() >= 240) {
                text.append(QStringLiteral("..."));
                return text.trimmed();
            }
        }
    }
    return text.trimmed();
}

} // namespace tesserin
