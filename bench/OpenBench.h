#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench open FILE [--width W] [--height H] [--scale F] [--resizes N]
// Opens FILE in a document view of W x H (hidden while it opens, as a new tab's view is), shows it
// at the scale factor F in continuous single-page mode and reports the time to open, the time
// until the first visible page has its pixmap, the cost of a relayout (a resize in fit-to-width
// mode), the memory the open took per page and the peak memory.
int runOpen(const QStringList& arguments);

} // namespace bench
