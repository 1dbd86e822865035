/*
 * Renders the first page of a PDF fixture through a PageItem placed in a QGraphicsScene. It then
 * checks, pixel by pixel, that the scene shows the same image the page renders directly at the
 * matching resolution, rotation and colour flags. Rendering in the scene is asynchronous: the
 * first paint starts the render, viewtest::settle waits for it, and a second paint draws the
 * finished result. The rows vary rotation, zoom and inversion, so each transform is compared
 * against the direct render.
 */
#include "reader/view/PageItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"

#include <QGraphicsScene>

#include <memory>

using tesserin::PageItem;
using tesserin::RenderParameters;

// A real page through the whole pipeline: page item, tile, render task on the pool, dispatcher,
// cache, painted by a scene. The scene must show exactly what the page renders by itself.
class tst_RenderPipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Creates the Settings singleton before any test touches the rendering code.
    void initTestCase() { tesserin::Settings::instance(); }

    void sceneShowsThePageRender_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<qreal>("scaleFactor");
        QTest::addColumn<int>("flags");

        QTest::newRow("upright") << 0 << 1.0 << 0;
        QTest::newRow("quarter turn, zoomed") << 1 << 1.5 << 0;
        QTest::newRow("upside down, inverted") << 2 << 0.75 << int(tesserin::InvertColors);
    }

    void sceneShowsThePageRender()
    {
        QFETCH(int, rotation);
        QFETCH(qreal, scaleFactor);
        QFETCH(int, flags);

        // Both document and page are held by unique_ptr, so they are freed when the test returns,
        // even after a failed check.
        std::unique_ptr<tesserin::Model::Document> document(
            tesserin::PdfDocumentFactory::instance()->loadDocument(
                testsupport::fixturePath(QStringLiteral("links.pdf"))));
        QVERIFY(document);
        std::unique_ptr<tesserin::Model::Page> page(document->page(0));
        QVERIFY(page);

        QImage expected;
        {
            QGraphicsScene scene;
            auto* item = new PageItem(page.get(), 0);
            scene.addItem(item);
            RenderParameters parameters;
            parameters.setScaleFactor(scaleFactor);
            parameters.setRotation(static_cast<tesserin::Rotation>(rotation));
            parameters.setFlags(tesserin::RenderFlags(flags));
            item->setRenderParameters(parameters);

            // The target image takes the size of the item's scene bounds, so after a quarter turn
            // its width and height follow the rotated page.
            const QRectF area = item->sceneBoundingRect();
            QImage shown(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            const auto paintScene = [&] {
                shown.fill(Qt::transparent);
                QPainter painter(&shown);
                scene.render(&painter, QRectF(QPointF(), area.size()), area);
            };
            // The first paint finds nothing cached yet and only starts the render; the image it
            // draws is discarded.
            paintScene(); // starts the render
            viewtest::settle();
            paintScene(); // paints the result

            // The expected image is the page's own render at 72 dpi times the scale, which matches
            // the default RenderParameters resolution of 72. Inversion is applied by hand because
            // page->render takes no flags.
            expected = page->render(72.0 * scaleFactor, 72.0 * scaleFactor,
                                    static_cast<tesserin::Rotation>(rotation), QRect());
            QVERIFY(!expected.isNull());
            if (flags & tesserin::InvertColors) {
                expected.invertPixels();
            }
            // A size mismatch here means the item scaled or rotated differently from the direct
            // render.
            QCOMPARE(shown.size(), expected.size());

            // The frame of the page is drawn over its outermost pixels; compare the rest.
            const QImage reference = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The pixel just inside the corner is taken as the paper colour, which assumes the
            // page margin is blank there.
            const QRgb paper = reference.pixel(1, 1);
            int differing = 0;
            int content = 0;
            for (int y = 1; y < shown.height() - 1; ++y) {
                for (int x = 1; x < shown.width() - 1; ++x) {
                    differing += shown.pixel(x, y) != reference.pixel(x, y);
                    content += reference.pixel(x, y) != paper;
                }
            }
            // This guards against a blank render, where the two images would match trivially.
            QVERIFY2(content > 1000, "the page shows next to nothing: the comparison would prove little");
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
            delete item;
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_RenderPipeline)
#include "tst_renderpipeline.moc"
