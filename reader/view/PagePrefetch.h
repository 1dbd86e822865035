#pragma once

#include <QList>
#include <QPair>

namespace tesserin {

class PageItem;

// Renders ahead into the pixmap cache: the items of currentPage up to the range's last page, then
// back down to its first, until as many renders were started as the range has pages (a page that
// is cached or rendering starts nothing). Pages are 1-based and lie within pageItems. Returns the
// number of renders started.
int prefetchPageItems(const QList<PageItem*>& pageItems, int currentPage, const QPair<int, int>& range);

} // namespace tesserin
