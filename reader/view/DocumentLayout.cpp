/*
 * Implements the row arithmetic and scene placement of the four page layouts. The base class
 * fetches the settings object when the first layout is constructed, then reads the page spacing,
 * the prefetch distance and the pages per row from it on each call; fromLayoutMode picks the
 * subclass for a mode. Each subclass works out where neighbouring rows begin and which pages to
 * prefetch from 1-based page numbers, and which 0-based index begins and ends a row. prepareLayout
 * then places the items row by row and widens the caller's left, right and height bounds as it
 * goes. TwoPagesWithCoverPageLayout keeps TwoPagesLayout's stepping and placement and changes only
 * which indices pair up.
 */
#include "reader/view/DocumentLayout.h"

#include "reader/view/PageItem.h"

#include "reader/core/Settings.h"

namespace tesserin {

// Shared by every layout and set by the first constructor; the static helpers below dereference
// it, so they need at least one layout to have been built.
Settings* DocumentLayout::s_settings = nullptr;

DocumentLayout::DocumentLayout()
{
    if (s_settings == nullptr) {
        s_settings = Settings::instance();
    }
}

qreal DocumentLayout::pageSpacing()
{
    return s_settings->documentView().pageSpacing;
}

int DocumentLayout::prefetchDistance()
{
    return s_settings->documentView().prefetchDistance;
}

int DocumentLayout::pagesPerRow()
{
    // A stored 0 or a negative count would divide by zero or run rows backwards.
    return qMax(1, s_settings->documentView().pagesPerRow);
}

// Spacing is taken off above and below: a 600 px viewport with spacing 5 leaves 590.
qreal DocumentLayout::visibleHeight(int viewportHeight) const
{
    return qMax(0.0, viewportHeight - 2.0 * pageSpacing());
}

// Any value not named in the switch falls through to the single-page layout, as SinglePageMode
// does.
std::unique_ptr<DocumentLayout> DocumentLayout::fromLayoutMode(LayoutMode layoutMode)
{
    switch (layoutMode) {
    case TwoPagesMode:
        return std::make_unique<TwoPagesLayout>();
    case TwoPagesWithCoverPageMode:
        return std::make_unique<TwoPagesWithCoverPageLayout>();
    case MultiplePagesMode:
        return std::make_unique<MultiplePagesLayout>();
    case SinglePageMode:
        break;
    }
    return std::make_unique<SinglePageLayout>();
}

// Two cases. For a viewport more than twice the page's height the short-page rule applies;
// otherwise the page counts once it fills half the viewport, e.g. 500 of a 1000 px viewport.
bool DocumentLayout::isCurrentPageVisible(const QRectF& visibleRect, const QRectF& pageRect)
{
    const qreal visibleHeight = visibleRect.intersected(pageRect).height();
    const qreal pageHeight = pageRect.height();

    // Example: a 1000 px viewport and a 300 px page need at least 150 of the page visible, with
    // its top no more than 150 above or below the viewport's top.
    if (visibleRect.height() > 2.0 * pageHeight) {
        // A short page: at least half of it visible, its top near the viewport's top.
        const qreal delta = pageRect.top() - visibleRect.top();
        return visibleHeight >= 0.5 * pageHeight && -0.5 * pageHeight <= delta && delta < 0.5 * pageHeight;
    }
    return visibleHeight >= 0.5 * visibleRect.height();
}

// One page per row.

int SinglePageLayout::currentPage(int page) const
{
    return page;
}

int SinglePageLayout::previousPage(int page) const
{
    // Clamped at page 1, so stepping back from the first page stays there.
    return qMax(page - 1, 1);
}

int SinglePageLayout::nextPage(int page, int count) const
{
    // Clamped at count, so stepping on from the last page stays there.
    return qMin(page + 1, count);
}

QPair<int, int> SinglePageLayout::prefetchRange(int page, int count) const
{
    const int distance = prefetchDistance();
    // The window leans forward: page 10 with distance 4 spans 8 to 14, clipped to 1 and count.
    return qMakePair(qMax(page - distance / 2, 1), qMin(page + distance, count));
}

int SinglePageLayout::leftIndex(int index) const
{
    return index;
}

int SinglePageLayout::rightIndex(int index, int count) const
{
    Q_UNUSED(count);
    return index;
}

qreal SinglePageLayout::visibleWidth(int viewportWidth) const
{
    // Besides spacing on both sides, 6 px are kept free: an 800 px viewport with spacing 5 gives
    // 784.
    return qMax(0.0, viewportWidth - 6 - 2.0 * pageSpacing());
}

void SinglePageLayout::prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left,
                                     qreal& right, qreal& height)
{
    Q_UNUSED(rightToLeft);
    const qreal spacing = pageSpacing();

    for (PageItem* item : items) {
        const QRectF rect = item->boundingRect();
        // Each page is centred on x = 0; subtracting the rect's own left and top puts its centre
        // on the axis and its top on the running height.
        item->setPos(-rect.left() - 0.5 * rect.width(), height - rect.top());

        left = qMin(left, -0.5 * rect.width() - spacing);
        right = qMax(right, 0.5 * rect.width() + spacing);
        height += rect.height() + spacing;
    }
}

// Two pages per row.

int TwoPagesLayout::currentPage(int page) const
{
    return page;
}

int TwoPagesLayout::previousPage(int page) const
{
    // leftIndex works on the 0-based index, so its result minus one is the 1-based page two before
    // the row's first: page 4 (index 3) gives leftIndex 2, then page 1, the start of row (1, 2).
    return qMax(leftIndex(page - 1) - 1, 1);
}

int TwoPagesLayout::nextPage(int page, int count) const
{
    // Index of the row's last page plus 2 is the next row's first page: page 3 (index 2) has right
    // index 3, giving page 5.
    return qMin(rightIndex(page - 1, count) + 2, count);
}

QPair<int, int> TwoPagesLayout::prefetchRange(int page, int count) const
{
    const int distance = prefetchDistance();
    // Page 10 with distance 4 spans 6 to 19, twice as far forward as back plus one for the row's
    // partner.
    return qMakePair(qMax(page - distance, 1), qMin(page + 2 * distance + 1, count));
}

int TwoPagesLayout::leftIndex(int index) const
{
    // Even indices start a row: index 3 belongs to the row starting at 2.
    return index % 2 == 0 ? index : index - 1;
}

int TwoPagesLayout::rightIndex(int index, int count) const
{
    // Clamped to the last index, so an odd page count leaves the final page alone in its row.
    return qMin(index % 2 != 0 ? index : index + 1, count - 1);
}

qreal TwoPagesLayout::visibleWidth(int viewportWidth) const
{
    // Two pages share the width with three spacings: 800 px and spacing 5 give (800 - 6 - 15) / 2
    // = 389.5.
    return qMax(0.0, (viewportWidth - 6 - 3.0 * pageSpacing()) / 2.0);
}

void TwoPagesLayout::prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left, qreal& right,
                                   qreal& height)
{
    const qreal spacing = pageSpacing();
    const int count = items.count();
    qreal rowHeight = 0.0;

    for (int index = 0; index < count; ++index) {
        PageItem* item = items.at(index);
        const QRectF rect = item->boundingRect();
        // The first page of a row goes on the reading side of the centre line, the second opposite.
        const bool first = leftIndex(index) == index;
        // first is the row's first index; XOR with rightToLeft puts it on the right in
        // right-to-left reading.
        const bool onLeftSide = first != rightToLeft;

        if (onLeftSide) {
            // A left-side page ends half a spacing left of the centre line; the bound keeps a
            // further spacing beyond it.
            item->setPos(-rect.left() - rect.width() - 0.5 * spacing, height - rect.top());
            left = qMin(left, -rect.width() - 1.5 * spacing);
        } else {
            item->setPos(0.5 * spacing - rect.left(), height - rect.top());
            right = qMax(right, rect.width() + 1.5 * spacing);
        }

        if (first) {
            rowHeight = rect.height();
            // A first page that also ends its row stands alone: it advances the height itself and
            // widens right by half a spacing so the empty right half still has a margin.
            if (index == rightIndex(index, count)) {
                right = qMax(right, 0.5 * spacing);
                height += rect.height() + spacing;
            }
        } else {
            // The row advances by the taller of its two pages plus one spacing.
            height += qMax(rect.height(), rowHeight) + spacing;
        }
    }
}

// Two pages per row after a cover page.

int TwoPagesWithCoverPageLayout::leftIndex(int index) const
{
    // Index 0 is the cover and forms a row of its own.
    if (index == 0) {
        return 0;
    }
    // After the cover, odd indices start rows: indices (1, 2) and (3, 4) are pages (2, 3) and (4,
    // 5).
    return index % 2 != 0 ? index : index - 1;
}

int TwoPagesWithCoverPageLayout::rightIndex(int index, int count) const
{
    // Even indices end rows, which makes index 0 both start and end of the cover's row.
    return qMin(index % 2 == 0 ? index : index + 1, count - 1);
}

// Several pages per row.

int MultiplePagesLayout::currentPage(int page) const
{
    // Rows start at pages 1, 1 + n, 1 + 2n: with 3 per row page 8 gives 8 - 1 = 7 and page 7 stays
    // 7.
    return page - (page - 1) % pagesPerRow();
}

int MultiplePagesLayout::previousPage(int page) const
{
    return qMax(page - pagesPerRow(), 1);
}

int MultiplePagesLayout::nextPage(int page, int count) const
{
    return qMin(page + pagesPerRow(), count);
}

QPair<int, int> MultiplePagesLayout::prefetchRange(int page, int count) const
{
    const int distance = prefetchDistance();
    const int perRow = pagesPerRow();
    // Page 7 with 3 per row and distance 4 spans max(7 - 6, 1) = 1 to 7 + 15 - 1 = 21, clipped to
    // count.
    return qMakePair(qMax(page - perRow * (distance / 2), 1),
                     qMin(page + perRow * (distance + 1) - 1, count));
}

int MultiplePagesLayout::leftIndex(int index) const
{
    // With 3 per row index 5 belongs to the row starting at index 3.
    return index - index % pagesPerRow();
}

int MultiplePagesLayout::rightIndex(int index, int count) const
{
    // Either the row's last index or, for a short last row, count - 1.
    return qMin(leftIndex(index) + pagesPerRow(), count) - 1;
}

qreal MultiplePagesLayout::visibleWidth(int viewportWidth) const
{
    const int perRow = pagesPerRow();
    // n pages share the width with n + 1 spacings: 800 px, 3 per row and spacing 5 give (800 - 6 -
    // 20) / 3 = 258.
    return qMax(0.0, (viewportWidth - 6 - (perRow + 1) * pageSpacing()) / perRow);
}

void MultiplePagesLayout::prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left,
                                        qreal& right, qreal& height)
{
    const qreal spacing = pageSpacing();
    const int count = items.count();
    qreal rowHeight = 0.0;

    // left runs along a left-to-right row and right along a right-to-left one.
    for (int index = 0; index < count; ++index) {
        PageItem* item = items.at(index);
        const QRectF rect = item->boundingRect();

        if (rightToLeft) {
            // In right-to-left order right is a cursor moving leftwards from 0, each page ending
            // one spacing before it.
            item->setPos(right - spacing - rect.left() - rect.width(), height - rect.top());
            right -= rect.width() + spacing;
        } else {
            item->setPos(left + spacing - rect.left(), height - rect.top());
            left += rect.width() + spacing;
        }

        rowHeight = qMax(rowHeight, rect.height());

        // At a row's end the cursor's reach becomes the bound on its side and the cursor returns
        // to 0: three 100 px pages with spacing 5, left to right, bring left to 315, right becomes
        // 320 and left goes back to 0.
        if (index == rightIndex(index, count)) {
            height += rowHeight + spacing;
            rowHeight = 0.0;

            if (rightToLeft) {
                left = qMin(left, right - spacing);
                right = 0.0;
            } else {
                right = qMax(right, left + spacing);
                left = 0.0;
            }
        }
    }
}

} // namespace tesserin
