/*
 * Paints its source item through the composition mode fixed at construction.
 */
#include "reader/view/GraphicsCompositionModeEffect.h"

namespace tesserin {

GraphicsCompositionModeEffect::GraphicsCompositionModeEffect(QPainter::CompositionMode compositionMode,
                                                             QObject* parent)
    : QGraphicsEffect(parent), m_compositionMode(compositionMode)
{
}

void GraphicsCompositionModeEffect::draw(QPainter* painter)
{
    // Saved and restored so that the mode does not carry over to whatever the painter draws after
    // this item.
    painter->save();
    painter->setCompositionMode(m_compositionMode);
    drawSource(painter);
    painter->restore();
}

} // namespace tesserin
