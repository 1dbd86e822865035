#pragma once

#include <QPainterPath>
#include <QString>

#include <limits>

namespace tesserin {
namespace Model {

// A link target. Internal links have a page and an empty urlOrFileName; external ones name a web
// address, a file to launch (page -1) or another document (its target page).
struct Link
{
    QPainterPath boundary; // normalised page coordinates; empty in outline entries
    int page = -1;         // 1-based target page, -1 when the target has no page
    qreal left = std::numeric_limits<qreal>::quiet_NaN(); // fraction of the width, NaN keeps the position
    qreal top = std::numeric_limits<qreal>::quiet_NaN();  // fraction of the height, NaN keeps the position
    QString urlOrFileName;

    Link() = default;
    Link(const QPainterPath& boundary, int page, qreal left = std::numeric_limits<qreal>::quiet_NaN(),
         qreal top = std::numeric_limits<qreal>::quiet_NaN())
        : boundary(boundary), page(page), left(left), top(top)
    {
    }
    Link(const QPainterPath& boundary, const QString& url, int page = -1)
        : boundary(boundary), page(page), urlOrFileName(url)
    {
    }
};

} // namespace Model
} // namespace tesserin
