#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace tesserin {
namespace Model {

// A link or outline destination's left or top as a fraction of the page, or NaN when the
// destination keeps the current position on that axis. Shared by links and the outline.
inline qreal destinationFraction(bool changes, double value)
{
    return changes ? std::clamp(value, 0.0, 1.0) : std::numeric_limits<qreal>::quiet_NaN();
}

} // namespace Model
} // namespace tesserin
