#pragma once

#include <QStringList>

// pagemoor-bench startup FILE [--runs N]: starts the built program with the PDF file FILE in a
// home folder of its own and reports, as medians over N runs (5 by default):
// - first_window_ms: from the start of the process until its first window, the home page, is shown;
// - first_open_ms: from the start of the process until FILE is open in a tab of the viewer page;
// - handover_exit_ms: from the start of a second process with a copy of FILE (a document the
//   running one has no tab for) until it has handed the copy over and exited;
// - handover_open_ms: from the start of that second process until the copy is open in a tab of
//   the running one.
int runStartupBench(const QStringList& arguments);
