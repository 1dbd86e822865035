#include "reader/view/PagePrefetch.h"

#include "reader/view/PageItem.h"

namespace tesserin {

int prefetchPageItems(const QList<PageItem*>& pageItems, int currentPage, const QPair<int, int>& range)
{
    const int first = qMax(range.first, 1);
    const int last = qMin(range.second, int(pageItems.count()));
    if (currentPage < 1 || currentPage > pageItems.count()) {
        return 0;
    }
    const int target = last - first + 1;
    int started = 0;
    for (int page = currentPage; page <= last && started < target; ++page) {
        started += pageItems.at(page - 1)->startRender(true);
    }
    // The current page was handled going forward. Visiting it again could start its render a
    // second time: a render that has just finished no longer counts as running, while its result
    // still waits in the event queue; the second render would then take the place of the page
    // at the far end of the range.
    for (int page = currentPage - 1; page >= first && started < target; --page) {
        started += pageItems.at(page - 1)->startRender(true);
    }
    return started;
}

} // namespace tesserin
