#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench search FILE [--word W] [--parallel] [--rebuild-ms N] [--no-texts] [--no-pdftotext]
// Searches W through FILE as a tab does: a document view (offscreen) starts the search at its
// first page and the event loop runs until the search has finished. A consumer that stands for
// the result list asks every hit row for its matched and surrounding texts, again after each
// change of the model (coalesced by a single-shot timer of N ms, 0 by default), until the model
// settles: the run has ended, no text job is in flight and a pass over the rows starts none.
// Reports the hits (in all and per page), pages per second, the time to the first hit, the time
// until the model settles and how many rows then have their texts, Poppler's page search alone
// over the same pages, and pdftotext on the same file in the same run.
int runSearch(const QStringList& arguments);

} // namespace bench
