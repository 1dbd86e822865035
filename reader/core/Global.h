/*
 * Shared option enumerations for scaling, page layout, rotation, rubber-band action and colour
 * composition, plus a combinable set of render flags; Q_NAMESPACE with Q_ENUM_NS and Q_FLAG_NS
 * registers them with Qt's meta-object system, so their keys can be read as text through
 * QMetaEnum.
 */
#pragma once

#include <QFlags>
#include <QMetaType>
#include <QObject>

namespace tesserin {
Q_NAMESPACE

enum ScaleMode
{
    ScaleFactorMode = 0,
    FitToPageWidthMode = 1,
    FitToPageSizeMode = 2
};
Q_ENUM_NS(ScaleMode)

enum LayoutMode
{
    SinglePageMode = 0,
    TwoPagesMode = 1,
    TwoPagesWithCoverPageMode = 2,
    MultiplePagesMode = 3
};
Q_ENUM_NS(LayoutMode)

// Clockwise quarter turns.
enum Rotation
{
    RotateBy0 = 0,
    RotateBy90 = 1,
    RotateBy180 = 2,
    RotateBy270 = 3
};
Q_ENUM_NS(Rotation)

enum RubberBandMode
{
    ModifiersMode = 0,
    CopyToClipboardMode = 1,
    AddAnnotationMode = 2,
    ZoomToSelectionMode = 3
};
Q_ENUM_NS(RubberBandMode)

enum CompositionMode
{
    DefaultCompositionMode = 0,
    DarkenWithPaperColorMode = 1,
    LightenWithPaperColorMode = 2
};
Q_ENUM_NS(CompositionMode)

enum RenderFlag
{
    // Each flag is a distinct bit, so several combine in one RenderFlags value; for example
    // InvertColors | TrimMargins is 0x05.
    InvertColors = 0x01,
    ConvertToGrayscale = 0x02,
    TrimMargins = 0x04,
    DarkenWithPaperColor = 0x08,
    LightenWithPaperColor = 0x10
};
Q_DECLARE_FLAGS(RenderFlags, RenderFlag)
Q_FLAG_NS(RenderFlags)

} // namespace tesserin

Q_DECLARE_OPERATORS_FOR_FLAGS(tesserin::RenderFlags)
