/*
 * Keeps a page's render settings in one implicitly shared record. Getters read the record through
 * the const pointer. Each setter writes through the non-const QSharedDataPointer, which first
 * copies the record when another RenderParameters still shares it. Copy, assignment and
 * destruction are defaulted here, where the record type is complete, so they only adjust the
 * shared count. Equality tries the cheap pointer comparison before comparing fields.
 */
#include "reader/view/RenderParameters.h"

#include <QSharedData>
#include <QtGlobal>

namespace tesserin {

class RenderParametersData : public QSharedData
{
public:
    int resolutionX = 72;
    int resolutionY = 72;
    qreal devicePixelRatio = 1.0;
    qreal scaleFactor = 1.0;
    Rotation rotation = RotateBy0;
    RenderFlags flags;
};

RenderParameters::RenderParameters() : d(new RenderParametersData) {}

RenderParameters::RenderParameters(const RenderParameters& other) = default;
RenderParameters& RenderParameters::operator=(const RenderParameters& other) = default;
RenderParameters::~RenderParameters() = default;

const RenderParameters& RenderParameters::defaults()
{
    // Built on the first call. Copying it only raises the shared count, so every task that was
    // reset to the defaults points at this same record, and sharesRecordWith() between their
    // parameters is true.
    static const RenderParameters parameters;
    return parameters;
}

int RenderParameters::resolutionX() const
{
    return d->resolutionX;
}

int RenderParameters::resolutionY() const
{
    return d->resolutionY;
}

void RenderParameters::setResolution(int resolutionX, int resolutionY)
{
    d->resolutionX = resolutionX;
    d->resolutionY = resolutionY;
}

qreal RenderParameters::devicePixelRatio() const
{
    return d->devicePixelRatio;
}

void RenderParameters::setDevicePixelRatio(qreal devicePixelRatio)
{
    d->devicePixelRatio = devicePixelRatio;
}

qreal RenderParameters::scaleFactor() const
{
    return d->scaleFactor;
}

void RenderParameters::setScaleFactor(qreal scaleFactor)
{
    d->scaleFactor = scaleFactor;
}

Rotation RenderParameters::rotation() const
{
    return d->rotation;
}

void RenderParameters::setRotation(Rotation rotation)
{
    d->rotation = rotation;
}

RenderFlags RenderParameters::flags() const
{
    return d->flags;
}

void RenderParameters::setFlags(RenderFlags flags)
{
    d->flags = flags;
}

void RenderParameters::setFlag(RenderFlag flag, bool on)
{
    d->flags.setFlag(flag, on);
}

bool RenderParameters::resolutionDiffers(const RenderParameters& other) const
{
    // Only the fields that decide the pixel size of the render count here; rotation and flags are
    // left to operator==. With both ratios at 1.0, 72 against 96 dpi in X already returns true on
    // the first test.
    return d->resolutionX != other.d->resolutionX || d->resolutionY != other.d->resolutionY ||
           !qFuzzyCompare(d->devicePixelRatio, other.d->devicePixelRatio) ||
           !qFuzzyCompare(d->scaleFactor, other.d->scaleFactor);
}

bool RenderParameters::sharesRecordWith(const RenderParameters& other) const
{
    return d.constData() == other.d.constData();
}

bool RenderParameters::operator==(const RenderParameters& other) const
{
    // One record means identical values, so this skips every field comparison, including the two
    // fuzzy ones.
    if (sharesRecordWith(other)) {
        return true;
    }
    return !resolutionDiffers(other) && d->rotation == other.d->rotation && d->flags == other.d->flags;
}

} // namespace tesserin
