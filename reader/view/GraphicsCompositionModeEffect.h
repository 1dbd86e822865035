#pragma once

#include <QGraphicsEffect>
#include <QPainter>

namespace tesserin {

// Draws its item with a fixed composition mode, so the search highlight multiplies its colour into
// the page instead of covering the text.
class GraphicsCompositionModeEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    GraphicsCompositionModeEffect(QPainter::CompositionMode compositionMode, QObject* parent = nullptr);

protected:
    void draw(QPainter* painter) override;

private:
    QPainter::CompositionMode m_compositionMode;
};

} // namespace tesserin
