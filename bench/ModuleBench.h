#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench module FILE [--size-mb N] [--runs N]
// FILE is the stand-in setup package template (tests/fixtures/modules/setup-package.sh). A
// loopback HTTP server on a thread of its own serves it padded to N MB (default 5) as the pst
// module's package; per run (default 3) a module installer downloads, checks and runs it, and a
// module launcher starts the installed module with a file. Reports medians of the time from the
// request until the module's program runs, and of the download's time and throughput beside
// curl (or Python's urllib when curl is missing) fetching the same file from the same server.
int runModule(const QStringList& arguments);

} // namespace bench
