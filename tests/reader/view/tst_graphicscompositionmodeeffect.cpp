/*
 * Paints a yellow square with a multiply composition effect over a scene filled with a background
 * colour. The test then checks two pixels: the one inside the square must be the per-channel
 * product of yellow and the background, and the one outside must be the background unchanged.
 */
#include "reader/view/GraphicsCompositionModeEffect.h"
#include "tests/support/TestEnvironment.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

using tesserin::GraphicsCompositionModeEffect;

class tst_GraphicsCompositionModeEffect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A yellow highlight over a page: it tints white paper and leaves black text black.
    void multipliesIntoTheBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("over white") << QColor(Qt::white) << QColor(Qt::yellow);
        QTest::newRow("over black") << QColor(Qt::black) << QColor(Qt::black);
        // Multiply scales each channel: grey 128 with yellow's red 255, green 255 and blue 0 gives
        // 128, 128 and 0.
        QTest::newRow("over grey") << QColor(128, 128, 128) << QColor(128, 128, 0);
    }

    void multipliesIntoTheBackground()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, expected);

        QGraphicsScene scene(0, 0, 40, 40);
        scene.setBackgroundBrush(background);
        auto* highlight = new QGraphicsRectItem(10, 10, 20, 20);
        highlight->setBrush(QColor(Qt::yellow));
        highlight->setPen(Qt::NoPen);
        highlight->setGraphicsEffect(new GraphicsCompositionModeEffect(QPainter::CompositionMode_Multiply));
        scene.addItem(highlight);

        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A transparent start means every pixel comes from the scene's render.
        image.fill(Qt::transparent);
        {
            // The painter is scoped so it ends before the image's pixels are read.
            QPainter painter(&image);
            scene.render(&painter, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
        }

        QCOMPARE(QColor(image.pixel(20, 20)), expected);
        // The point (2, 2) lies outside the square, which spans 10 to 30.
        QCOMPARE(QColor(image.pixel(2, 2)), background);
    }
};

PAGEMOOR_TEST_MAIN(tst_GraphicsCompositionModeEffect)
#include "tst_graphicscompositionmodeeffect.moc"
