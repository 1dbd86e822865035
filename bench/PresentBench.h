#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench present FILE [--width W] [--height H] [--pages N] [--pdftoppm-runs N]
// Turns the pages of FILE in a presentation view of W x H (default 1600 x 1000, the pages fitted)
// with Space, twice: once with prefetching off, so that every page renders after its key press,
// and once with prefetching on, each key pressed after the prefetch of the page before has
// settled. Reports the time from a key press to the new page painted from its full pixmap (median
// and worst over the first N pages, or all), and beside it pdftoppm rendering one page at the
// same resolution (median of its runs, default 3, process start included).
int runPresent(const QStringList& arguments);

} // namespace bench
