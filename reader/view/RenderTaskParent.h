#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

namespace tesserin {

class RenderParameters;

// Receives the results of the render task it embeds. The dispatcher calls it on the GUI thread,
// and only while it is alive.
class RenderTaskParent
{
public:
    virtual ~RenderTaskParent();

    // generation is the value the render was started with: a receiver that moved on since then
    // can tell a late result from a current one even when parameters and rect still match.
    virtual void on_finished(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                             const QImage& image, const QRectF& cropRect, int generation) = 0;
    virtual void on_canceled() = 0;
};

} // namespace tesserin
