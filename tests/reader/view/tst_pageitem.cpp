#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Link.h"
#include "reader/core/Settings.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTransform>

#include <memory>
#include <utility>

using tesserin::PageItem;
using tesserin::RenderParameters;
using tesserin::Rotation;
using tesserin::TileItem;
using testsupport::FakePage;
using testsupport::FakePageState;
using testsupport::PoolGuard;
using testsupport::RenderGate;

// Default settings: no tiling.
class tst_PageItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tesserin::Settings::instance(); }

    void cleanup() { viewtest::settle(); }

    // The page is turned first and scaled afterwards; after a quarter turn the rectangle lies left
    // of or above the origin, and the single tile covers it from its top-left corner.
    void transformAndBoundingRect_data()
    {
        QTest::addColumn<QSizeF>("pageSize");
        QTest::addColumn<qreal>("scaleFactor");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("boundingRect");
        QTest::addColumn<QPointF>("mappedPoint");
        QTest::addColumn<QSizeF>("displayedSize");

        const QSizeF page(100, 200);
        QTest::newRow("0") << page << 2.0 << 0 << QRectF(0, 0, 200, 400) << QPointF(20, 40)
                           << QSizeF(200, 400);
        QTest::newRow("90") << page << 2.0 << 1 << QRectF(-400, 0, 400, 200) << QPointF(-40, 20)
                            << QSizeF(400, 200);
        QTest::newRow("180") << page << 2.0 << 2 << QRectF(-200, -400, 200, 400) << QPointF(-20, -40)
                             << QSizeF(200, 400);
        QTest::newRow("270") << page << 2.0 << 3 << QRectF(0, -200, 400, 200) << QPointF(40, -20)
                             << QSizeF(400, 200);
        QTest::newRow("fractions rounded") << QSizeF(100.4, 200.6) << 1.0 << 0 << QRectF(0, 0, 100, 201)
                                           << QPointF(10, 20) << QSizeF(100.4 * 2, 200.6 * 2);
    }

    void transformAndBoundingRect()
    {
        QFETCH(QSizeF, pageSize);
        QFETCH(qreal, scaleFactor);
        QFETCH(int, rotation);
        QFETCH(QRectF, boundingRect);
        QFETCH(QPointF, mappedPoint);
        QFETCH(QSizeF, displayedSize);

        auto state = std::make_shared<FakePageState>();
        state->size = pageSize;
        FakePage page(state);
        PageItem item(&page, 0);
        RenderParameters parameters;
        parameters.setScaleFactor(scaleFactor);
        parameters.setRotation(static_cast<Rotation>(rotation));
        item.setRenderParameters(parameters);

        QCOMPARE(item.uncroppedBoundingRect(), boundingRect);
        QCOMPARE(item.boundingRect(), boundingRect);
        QCOMPARE(item.transform().map(QPointF(10, 20)), mappedPoint);
        QCOMPARE(item.normalizedTransform().map(QPointF(0.1, 0.1)),
                 item.transform().map(QPointF(pageSize.width() * 0.1, pageSize.height() * 0.1)));
        QCOMPARE(item.tileItems().size(), 1);
        QCOMPARE(item.tileItems().first()->rect(),
                 QRect(0, 0, int(boundingRect.width()), int(boundingRect.height())));

        // Neither scale factor nor device pixel ratio enters the displayed size.
        RenderParameters asked = parameters;
        asked.setResolution(144, 144);
        asked.setDevicePixelRatio(3.0);
        QCOMPARE(item.displayedSize(asked), displayedSize);
    }

    // Equal parameters (scale within qFuzzyCompare) change nothing; flags alone keep the
    // geometry; a rotation drops the selection; the TrimMargins bit switches clipping.
    void setRenderParameters()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(100, 100);
        state->renderFunction = [](qreal, qreal, Rotation, const QRect& rect) {
            QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter(&image).fillRect(QRect(10, 10, 80, 80), Qt::black);
            return image;
        };
        FakePage page(state);
        PageItem item(&page, 0, PageItem::ThumbnailMode);
        QSignalSpy cropRectChanged(&item, &PageItem::cropRectChanged);

        RenderParameters trimmed;
        trimmed.setFlag(tesserin::TrimMargins);
        item.setRenderParameters(trimmed);
        QVERIFY(item.flags().testFlag(QGraphicsItem::ItemClipsToShape));
        viewtest::paintItem(item);
        viewtest::settle();
        QCOMPARE(cropRectChanged.count(), 1);
        QCOMPARE(item.cropRect(), QRectF(0.09, 0.09, 0.81, 0.81));
        QCOMPARE(item.boundingRect(), QRectF(9, 9, 81, 81));
        viewtest::paintItem(item);
        TileItem* tile = item.tileItems().first();
        QVERIFY(TileItem::pixmapCache().contains(tile->pixmapKey()));

        RenderParameters same = trimmed;
        same.setScaleFactor(1.0 + 1e-15);
        item.setRenderParameters(same);
        QVERIFY(item.renderParameters().sharesRecordWith(trimmed));
        QVERIFY(!item.cropRect().isNull());

        item.setCharacterSelection(2, 1);
        QVERIFY(item.hasCharacterSelection());
        RenderParameters scaled = trimmed;
        scaled.setScaleFactor(2.0);
        item.setRenderParameters(scaled);
        QVERIFY2(!item.cropRect().isNull(), "a change of scale keeps the crop");
        QVERIFY(item.hasCharacterSelection());
        QCOMPARE(item.uncroppedBoundingRect(), QRectF(0, 0, 200, 200));

        RenderParameters inverted = scaled;
        inverted.setFlag(tesserin::InvertColors);
        item.setRenderParameters(inverted);
        QVERIFY(item.cropRect().isNull());
        QCOMPARE(item.uncroppedBoundingRect(), QRectF(0, 0, 200, 200));
        QVERIFY(item.hasCharacterSelection());

        RenderParameters turned = inverted;
        turned.setRotation(tesserin::RotateBy90);
        turned.setFlag(tesserin::TrimMargins, false);
        item.setRenderParameters(turned);
        QVERIFY(!item.hasCharacterSelection());
        QCOMPARE(item.uncroppedBoundingRect(), QRectF(-200, 0, 200, 200));
        QVERIFY(!item.flags().testFlag(QGraphicsItem::ItemClipsToShape));
    }

    // With tiling off a page is one pixmap, unless the pixmap cache could not hold that pixmap
    // (its size bounded to 64-256 MiB): then it is tiled and renders only what is seen. A prefetch
    // renders a page of up to half that and loads the links of any page but a thumbnail. No tile
    // passes 4096 device pixels a side at any ratio: a page too large for the largest grid is
    // drawn at the largest extent and fails its render. Thumbnails stay whole.
    void pixelBound_data()
    {
        QTest::addColumn<QSizeF>("pageSize");
        QTest::addColumn<qreal>("scaleFactor");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("paintMode");
        QTest::addColumn<int>("cacheSize"); // KiB
        QTest::addColumn<bool>("tiled");
        QTest::addColumn<int>("prefetchRenders");
        QTest::addColumn<bool>("rendered");

        const QSizeF letter(612, 792);
        const QSizeF largest(14400, 14400);
        const int cache = 131072;
        // 816 x 1056 pixels at 100%; 3840 pixels wide is 76 MB.
        const qreal fitTo3840 = 3840.0 / 816;
        QTest::newRow("letter") << letter << 1.0 << 1.0 << 0 << cache << false << 1 << true;
        QTest::newRow("letter at 200%, ratio 2") << letter << 2.0 << 2.0 << 0 << cache << false << 1 << true;
        QTest::newRow("letter fitted to 3840 pixels")
            << letter << fitTo3840 << 1.0 << 0 << cache << false << 0 << true;
        QTest::newRow("letter at 300%, ratio 2") << letter << 3.0 << 2.0 << 0 << cache << false << 0 << true;
        QTest::newRow("letter at 4x, ratio 2") << letter << 4.0 << 2.0 << 0 << cache << true << 0 << true;
        // The cache's size, within 64 MiB and 256 MiB.
        QTest::newRow("letter at 300%, ratio 2, cache of 64 MiB")
            << letter << 3.0 << 2.0 << 0 << 65536 << true << 0 << true;
        QTest::newRow("letter at 200%, ratio 2, cache of 16 MiB")
            << letter << 2.0 << 2.0 << 0 << 16384 << false << 0 << true;
        QTest::newRow("letter at 500%, ratio 2, cache of 1 GiB")
            << letter << 5.0 << 2.0 << 0 << 1048576 << true << 0 << true;
        QTest::newRow("14,400 points") << largest << 1.0 << 1.0 << 0 << cache << true << 0 << true;
        QTest::newRow("14,400 points, presentation")
            << largest << 1.0 << 1.0 << 1 << cache << true << 0 << true;
        QTest::newRow("14,400 points, thumbnail")
            << largest << 0.01 << 1.0 << 2 << cache << false << 1 << true;
        // Beyond 256 tiles of 4096 device pixels a side.
        QTest::newRow("14,400 points at 5000%, ratio 2")
            << largest << 50.0 << 2.0 << 0 << cache << true << 0 << false;
        QTest::newRow("14,400 points at 5000%, ratio 1.5")
            << largest << 50.0 << 1.5 << 0 << cache << true << 0 << false;
        // Drawn as a thin line of the largest extent.
        QTest::newRow("three billion points tall")
            << QSizeF(612, 3e9) << 1.0 << 1.0 << 0 << cache << false << 0 << false;
        QTest::newRow("four billion points a side")
            << QSizeF(4e9, 4e9) << 1.0 << 1.0 << 0 << cache << true << 0 << false;
        // A page without width: nothing to render, nothing to divide by.
        QTest::newRow("width not a number")
            << QSizeF(qQNaN(), 792) << 1.0 << 1.0 << 0 << cache << false << 1 << false;
    }

    void pixelBound()
    {
        QFETCH(QSizeF, pageSize);
        QFETCH(qreal, scaleFactor);
        QFETCH(qreal, ratio);
        QFETCH(int, paintMode);
        QFETCH(int, cacheSize);
        QFETCH(bool, tiled);
        QFETCH(int, prefetchRenders);
        QFETCH(bool, rendered);

        int& configuredCacheSize = tesserin::Settings::instance()->pageItem().cacheSize;
        const int defaultCacheSize = std::exchange(configuredCacheSize, cacheSize);
        const auto restoreCacheSize = qScopeGuard([&] { configuredCacheSize = defaultCacheSize; });
        auto state = std::make_shared<FakePageState>();
        state->size = pageSize;
        FakePage page(state);
        PageItem item(&page, 0, static_cast<PageItem::PaintMode>(paintMode));
        RenderParameters parameters;
        parameters.setResolution(96, 96);
        parameters.setScaleFactor(scaleFactor);
        parameters.setDevicePixelRatio(ratio);
        item.setRenderParameters(parameters);

        QCOMPARE(item.useTiling(), tiled);
        QVERIFY(item.boundingRect().width() <= PageItem::kMaximumPageExtent);
        QVERIFY(item.boundingRect().height() <= PageItem::kMaximumPageExtent);
        QVERIFY(item.tileItems().size() <= PageItem::kMaximumTilesPerSide * PageItem::kMaximumTilesPerSide);
        for (const TileItem* tile : item.tileItems()) {
            // What the render asks for.
            const QRect device = QTransform::fromScale(ratio, ratio).mapRect(tile->rect());
            if (tiled) {
                QVERIFY2(qMax(device.width(), device.height()) <= PageItem::kMaximumTileSide,
                         qPrintable(QStringLiteral("a tile of %1 x %2 device pixels")
                                        .arg(device.width())
                                        .arg(device.height())));
            } else {
                QVERIFY(qint64(device.width()) * device.height() * 4 <= PageItem::maximumPixmapBytes());
            }
        }

        // A prefetch loads the links even of a page that it does not render.
        QCOMPARE(item.startRender(true), prefetchRenders);
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), paintMode == PageItem::ThumbnailMode ? 0 : 1);

        // The page's top-left corner in view: its first tile renders, or fails.
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        for (int paint = 0; paint < 2; ++paint) {
            QPainter painter(&image);
            painter.translate(-item.uncroppedBoundingRect().topLeft());
            QStyleOptionGraphicsItem option;
            option.exposedRect = QRectF(item.uncroppedBoundingRect().topLeft(), QSizeF(100, 100));
            item.paint(&painter, &option, nullptr);
            painter.end();
            viewtest::settle();
        }
        const TileItem* first = item.tileItems().first();
        QCOMPARE(!first->pixmap().isNull() || TileItem::pixmapCache().contains(first->pixmapKey()), rendered);
        QCOMPARE(first->renderFailed(), !rendered);
    }

    // The order is built once per rotation: zooming keeps it, its indices and the copied text,
    // while hits arrive in the item coordinates of the moment. A turn drops order and selection.
    void readingOrderAcrossZoomAndRotation()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(200, 100);
        const QString words = QStringLiteral("ab cd");
        qreal x = 20;
        for (const QChar c : words) {
            tesserin::Model::Character character;
            character.text = c;
            character.real = c != QLatin1Char(' ');
            character.box = character.real ? QRectF(x, 40, 18, 10) : QRectF();
            x += character.real ? 20 : 0; // apart by more than the hit tolerance
            state->characters.append(character);
        }
        FakePage page(state);
        PageItem item(&page, 0);
        const auto centreOf = [&](int index) {
            return item.transform()
                .mapRect(item.buildReadingOrder().orderedCharacters.at(index).box)
                .center();
        };

        QCOMPARE(item.orderedCharacterCount(), 5);
        const int hitAtOne = item.characterIndexAt(centreOf(3), false);
        QCOMPARE(hitAtOne, 3);
        item.setCharacterSelection(0, 4);
        QCOMPARE(item.orderedSelectedText(), QStringLiteral("ab cd"));

        for (const qreal zoom : {1.5, 2.0, 4.0}) {
            RenderParameters parameters = item.renderParameters();
            parameters.setScaleFactor(zoom);
            item.setRenderParameters(parameters);
            QCOMPARE(item.orderedCharacterCount(), 5);
            QCOMPARE(item.characterIndexAt(centreOf(3), false), 3);
            QCOMPARE(item.characterIndexAt(centreOf(0), true), 0);
            QVERIFY(item.hasCharacterSelection());
            QCOMPARE(item.orderedSelectedText(), QStringLiteral("ab cd"));
        }

        RenderParameters turned = item.renderParameters();
        turned.setRotation(tesserin::RotateBy90);
        item.setRenderParameters(turned);
        QVERIFY(!item.hasCharacterSelection());
        QCOMPARE(item.orderedCharacterCount(), 5);
        // The rebuilt order hits the glyph where it now lies on screen.
        QCOMPARE(item.characterIndexAt(centreOf(3), false), 3);

        // The text cursor shows exactly where a press would start a selection.
        QGraphicsScene scene;
        scene.addItem(&item);
        const auto hoverAt = [&](const QPointF& pos) {
            QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
            event.setPos(pos);
            event.setScenePos(item.mapToScene(pos));
            scene.sendEvent(&item, &event);
        };
        hoverAt(centreOf(3));
        QVERIFY(item.hasCursor());
        QCOMPARE(item.cursor().shape(), Qt::IBeamCursor);
        hoverAt(item.boundingRect().center() + QPointF(150, 0));
        QVERIFY(!item.hasCursor());
        scene.removeItem(&item);
    }

    // The links are loaded once, on the pool, and become the item's only when the watcher
    // reports on the GUI thread.
    void loadingRunsOnceAndPublishesOnGuiThread()
    {
        auto state = std::make_shared<FakePageState>();
        state->links = {tesserin::Model::Link(QPainterPath(), 2), tesserin::Model::Link(QPainterPath(), 3)};
        FakePage page(state);
        PageItem item(&page, 0);

        item.startRender(true);
        item.startRender(false);
        viewtest::paintItem(item);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(state->linksCount.load(), 1);
        QVERIFY(item.links().isEmpty());

        QCoreApplication::sendPostedEvents();
        QCOMPARE(item.links().size(), 2);
        QCOMPARE(item.links().at(1)->page, 3);

        item.refresh();
        item.startRender();
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), 1);
    }

    void noLoadingForThumbnails()
    {
        auto state = std::make_shared<FakePageState>();
        FakePage page(state);
        PageItem item(&page, 0, PageItem::ThumbnailMode);
        item.startRender(true);
        viewtest::paintItem(item);
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), 0);
        QVERIFY(!item.isLoadingInteractiveElements());
    }

    // The item is destroyed while the job is inside Model::Page::links: the destructor waits and
    // deletes what the job made.
    void destroyedWhileLoading()
    {
        auto state = std::make_shared<FakePageState>();
        state->links = {tesserin::Model::Link(QPainterPath(), 2)};
        state->linksGate = std::make_shared<RenderGate>();
        state->linksGate->close();
        FakePage page(state);
        auto item = std::make_unique<PageItem>(&page, 0);
        const PoolGuard pool(0, {state->linksGate});
        item->startRender(true);
        QVERIFY(state->linksGate->waitForWaiting(1));
        QVERIFY(item->isLoadingInteractiveElements());

        testsupport::releaseWhenBlocked([&item] { item.reset(); },
                                        [gate = state->linksGate] { gate->open(); });
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), 1);
    }

    // An item destroyed while its job still waits in the pool's queue skips the job.
    void destroyedBeforeLoadingStarts()
    {
        auto blockingState = std::make_shared<FakePageState>();
        blockingState->gate = std::make_shared<RenderGate>();
        blockingState->gate->close();
        FakePage blockingPage(blockingState);
        PageItem blocking(&blockingPage, 0, PageItem::ThumbnailMode);
        auto state = std::make_shared<FakePageState>();
        FakePage page(state);
        std::unique_ptr<PageItem> item;
        // One thread, held by the blocking render: the job below can only wait in the queue.
        const PoolGuard pool(1, {blockingState->gate});
        QCOMPARE(blocking.startRender(), 1);
        QVERIFY(blockingState->gate->waitForWaiting(1));

        item = std::make_unique<PageItem>(&page, 1);
        item->startRender();
        QVERIFY(item->isLoadingInteractiveElements());
        item.reset();

        blockingState->gate->open();
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), 0);
        QCOMPARE(state->renderCount.load(), 0);
    }
};

PAGEMOOR_TEST_MAIN(tst_PageItem)
#include "tst_pageitem.moc"
