#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench order FILE [--text-out FILE] [--pages N]
// Builds the reading order of every page and measures it beside Poppler's own text extraction;
// --text-out writes each page's text as a whole-page selection copies it, pages separated by a
// form feed.
int runOrder(const QStringList& arguments);

} // namespace bench
