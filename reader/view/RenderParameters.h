#pragma once

#include "reader/core/Global.h"

#include <QSharedDataPointer>

namespace tesserin {

class RenderParametersData;

// How a page is rendered: resolution, device pixel ratio, zoom, rotation and render flags. Copies
// share one record until one of them is written, so page items and idle render tasks can hold
// them cheaply.
class RenderParameters
{
public:
    RenderParameters();
    RenderParameters(const RenderParameters& other);
    RenderParameters& operator=(const RenderParameters& other);
    ~RenderParameters();

    // The process-wide record with the default values; every idle render task holds it.
    static const RenderParameters& defaults();

    int resolutionX() const;
    int resolutionY() const;
    void setResolution(int resolutionX, int resolutionY);

    qreal devicePixelRatio() const;
    void setDevicePixelRatio(qreal devicePixelRatio);

    qreal scaleFactor() const;
    void setScaleFactor(qreal scaleFactor);

    Rotation rotation() const;
    void setRotation(Rotation rotation);

    RenderFlags flags() const;
    void setFlags(RenderFlags flags);
    void setFlag(RenderFlag flag, bool on = true);

    // Resolution, rotation and flags compare exactly; device pixel ratio and scale factor within
    // qFuzzyCompare, so that a zoom that differs only in its last bits does not re-render.
    bool operator==(const RenderParameters& other) const;
    bool operator!=(const RenderParameters& other) const { return !operator==(other); }

    bool resolutionDiffers(const RenderParameters& other) const;
    bool sharesRecordWith(const RenderParameters& other) const;

private:
    QSharedDataPointer<RenderParametersData> d;
};

} // namespace tesserin
