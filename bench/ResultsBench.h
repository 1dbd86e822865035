#pragma once

#include <QStringList>

namespace bench {

// results FILE [--word W] [--width W] [--height H] [--no-pdftotext] [--password P]
int runResults(const QStringList& arguments);

} // namespace bench
