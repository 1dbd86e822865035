#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench render FILE [--dpi N] [--png-dir DIR] [--second FILE]
// Renders every page of FILE through page items, their tiles and render tasks on the global thread
// pool, with the results going through the dispatcher into the pixmap cache, as the document view
// prefetches. Reports pages per second, the time to the first finished page, the cache hit rate of
// a second pass and the peak memory; --png-dir writes page-N.png (N from 1); --second also renders
// a second document alone and then both at once.
int runRender(const QStringList& arguments);

} // namespace bench
