#pragma once

#include <QStringList>

namespace bench {

// pagemoor-bench images FILE [--out DIR]
// Extracts every image of FILE as the "Extract images" command does, into DIR/pagemoor, and the
// same with `pdfimages -png` into DIR/pdfimages; checks the images found against
// `pdfimages -list` (count and sizes of the images and stencil masks it lists).
int runImages(const QStringList& arguments);

} // namespace bench
