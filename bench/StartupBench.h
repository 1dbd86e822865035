#pragma once

#include <QStringList>

// pagemoor-bench startup FILE [--runs N]: starts the built program with FILE in a home folder of
// its own and reports, as medians over N runs (5 by default):
// - first_window_ms: from the start of the process until FILE reaches the launcher's openFile,
//   which happens in the event loop's first pass, right after the window has been shown;
// - handover_exit_ms: from the start of a second process with FILE until it has handed FILE to
//   the running one and exited;
// - handover_open_ms: from the start of that second process until the running one has opened FILE.
int runStartupBench(const QStringList& arguments);
