#pragma once

#include "reader/core/Link.h"

#include <QList>
#include <QString>

namespace tesserin {
namespace Model {

struct Section;

// The outline tree, in document order; empty when the document has none.
using Outline = QList<Section>;

struct Section
{
    QString title;
    Link link;
    Outline children;
};

} // namespace Model
} // namespace tesserin
