/*
 * Defines the render-result receiver interface's virtual destructor out of line.
 */
#include "reader/view/RenderTaskParent.h"

namespace tesserin {

RenderTaskParent::~RenderTaskParent() = default;

} // namespace tesserin
