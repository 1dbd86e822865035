#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench core FILE [--dpi N] [--word W] [--pages N]
// Opens FILE through the PDF document factory and, page by page, renders the whole page through
// Model::Page::render, extracts its text and searches it for a word.
int runCore(const QStringList& arguments);

} // namespace bench
