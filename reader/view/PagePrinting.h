#pragma once

#include <QtGlobal>

class QPainter;

namespace tesserin {

namespace Model {
class Page;
} // namespace Model

// A page printed at the printer's resolution is rendered in bands of at most this many bytes, so a
// large page at 1200 dpi (half a gigabyte in one piece) never has to fit in memory at once.
constexpr qint64 kPrintBandBytes = 32 * 1024 * 1024;

// Draws the whole page, without rotation or render flags, at resolutionX x resolutionY from the
// painter's origin, in horizontal bands of at most bandBytes each. False when the page has no
// size or a band cannot be rendered: a blank page must not pass for a printed one.
bool printPageInBands(QPainter& painter, const Model::Page& page, qreal resolutionX, qreal resolutionY,
                      qint64 bandBytes = kPrintBandBytes);

} // namespace tesserin
