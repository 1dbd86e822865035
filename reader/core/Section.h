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

// The most entries an outline keeps, in document order; the rest are left out. Entries may share
// their children: two siblings that both name the same first child pass Poppler's loop checks,
// which look only at ancestors and earlier siblings, so a file of a few kilobytes describes a tree
// of 2^levels entries. Tables of contents of long manuals run to thousands of entries, far below
// the cap, which bounds the conversion (Poppler parses every entry from the file: about a second
// for the whole cap) and the memory of every model built over it.
constexpr int kMaximumOutlineEntries = 50000;

struct Section
{
    QString title;
    Link link;
    Outline children;
};

} // namespace Model
} // namespace tesserin
