#pragma once

#include "reader/core/Link.h"

#include <QList>
#include <QString>

namespace tesserin {
namespace Model {

struct Section;

// The outline tree, in document order; empty when the document has none.
using Outline = QList<Section>;

// The deepest level an outline keeps (the top level is 1); entries below it are left out. Real
// tables of contents stay far above it, and copying or destroying an outline recurses as deep as
// it goes.
constexpr int kMaximumOutlineDepth = 64;

struct Section
{
    QString title;
    Link link;
    Outline children;
};

} // namespace Model
} // namespace tesserin
