#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Settings.h"

#include <memory>

using tesserin::PageItem;
using tesserin::RenderParameters;
using tesserin::TileItem;
using testsupport::FakePage;
using testsupport::FakePageState;
using testsupport::PoolGuard;
using testsupport::RenderGate;

// Tiling on with the default tile size of 1024, obsolete pixmaps kept on zoom.
class tst_PageItemTiling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        viewtest::writeReaderSettings({{QStringLiteral("pageItem/useTiling"), true},
                                       {QStringLiteral("pageItem/keepObsoletePixmaps"), true}});
        QVERIFY(tesserin::Settings::instance()->pageItem().useTiling);
        QCOMPARE(tesserin::Settings::instance()->pageItem().tileSize, 1024);
    }

    void cleanup() { viewtest::settle(); }

    // Pages at 72 dpi, so that the bounding rectangle has the page's size in points; at a device
    // pixel ratio of 2 a tile has at most 2048 of them a side (4096 device pixels).
    void tileGrid_data()
    {
        QTest::addColumn<QSizeF>("pageSize");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("tileSize");
        QTest::addColumn<QSize>("lastTileSize");

        QTest::newRow("1700x2200") << QSizeF(1700, 2200) << 1.0 << 3 << 3 << QSize(567, 734)
                                   << QSize(566, 732);
        QTest::newRow("8 times, not more")
            << QSizeF(8192, 4096) << 1.0 << 8 << 8 << QSize(1024, 512) << QSize(1024, 512);
        QTest::newRow("beyond 8 times: doubled")
            << QSizeF(8193, 4096) << 1.0 << 5 << 5 << QSize(1639, 820) << QSize(1637, 816);
        QTest::newRow("beyond 16 times: quadrupled")
            << QSizeF(16385, 4000) << 1.0 << 5 << 5 << QSize(3277, 800) << QSize(3277, 800);
        QTest::newRow("beyond 16 times, ratio 2")
            << QSizeF(16385, 4000) << 2.0 << 9 << 9 << QSize(1821, 445) << QSize(1817, 440);
        QTest::newRow("small page") << QSizeF(300, 200) << 1.0 << 1 << 1 << QSize(300, 200)
                                    << QSize(300, 200);
        QTest::newRow("hair-thin page")
            << QSizeF(1, 3000) << 1.0 << 1 << 3 << QSize(1, 1000) << QSize(1, 1000);
    }

    void tileGrid()
    {
        QFETCH(QSizeF, pageSize);
        QFETCH(qreal, ratio);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QSize, tileSize);
        QFETCH(QSize, lastTileSize);

        auto state = std::make_shared<FakePageState>();
        state->size = pageSize;
        FakePage page(state);
        PageItem item(&page, 0);
        RenderParameters parameters;
        parameters.setDevicePixelRatio(ratio);
        item.setRenderParameters(parameters);

        const QList<TileItem*>& tiles = item.tileItems();
        QCOMPARE(tiles.size(), columns * rows);
        QCOMPARE(tiles.first()->rect(), QRect(QPoint(0, 0), tileSize));
        if (rows > 1) {
            QCOMPARE(tiles.at(1)->rect().topLeft(), QPoint(0, tileSize.height()));
        }
        if (columns > 1) {
            QCOMPARE(tiles.at(rows)->rect().topLeft(), QPoint(tileSize.width(), 0));
        }
        QCOMPARE(
            tiles.last()->rect(),
            QRect(QPoint((columns - 1) * tileSize.width(), (rows - 1) * tileSize.height()), lastTileSize));
        QVERIFY(item.flags().testFlag(QGraphicsItem::ItemUsesExtendedStyleOption));
    }

    void quarterTurnLaysTilesFromTopLeft()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(1700, 2200);
        FakePage page(state);
        PageItem item(&page, 0);
        RenderParameters turned;
        turned.setRotation(tesserin::RotateBy90);
        item.setRenderParameters(turned);
        QCOMPARE(item.uncroppedBoundingRect(), QRectF(-2200, 0, 2200, 1700));
        QCOMPARE(item.tileItems().size(), 9);
        QCOMPARE(item.tileItems().first()->rect(), QRect(0, 0, 734, 567));
    }

    // Only exposed tiles render; a tile that leaves the exposed area is cancelled and drops its
    // pixmaps, and painting it again renders it anew.
    void exposedTilesOnly()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(1700, 2200);
        FakePage page(state);
        PageItem item(&page, 0);
        TileItem* first = item.tileItems().first();
        const QRectF firstArea(first->rect());

        viewtest::paintItem(item, firstArea);
        viewtest::settle();
        QCOMPARE(state->renderCount.load(), 1);
        QVERIFY(item.isExposed(first));
        QVERIFY(!first->pixmap().isNull());

        viewtest::paintItem(item, QRectF(item.tileItems().last()->rect()));
        QVERIFY(!item.isExposed(first));
        QVERIFY(first->pixmap().isNull());
        viewtest::settle();
        QCOMPARE(state->renderCount.load(), 2);
    }

    // A zoom keeps the old render as obsolete pixmap; a change of rotation or flags drops it.
    void setRenderParametersKeepsOrDropsPixmaps_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("obsoleteKept");

        QTest::newRow("scale") << QStringLiteral("scale") << true;
        QTest::newRow("rotation") << QStringLiteral("rotation") << false;
        QTest::newRow("flags") << QStringLiteral("flags") << false;
    }

    void setRenderParametersKeepsOrDropsPixmaps()
    {
        QFETCH(QString, change);
        QFETCH(bool, obsoleteKept);

        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(300, 300);
        FakePage page(state);
        PageItem item(&page, 0);
        TileItem* tile = item.tileItems().first();
        viewtest::paintItem(item);
        viewtest::settle();
        viewtest::paintItem(item);
        QVERIFY(TileItem::pixmapCache().contains(tile->pixmapKey()));

        RenderParameters parameters;
        if (change == QLatin1String("scale")) {
            parameters.setScaleFactor(1.5);
        } else if (change == QLatin1String("rotation")) {
            parameters.setRotation(tesserin::RotateBy180);
        } else {
            parameters.setFlag(tesserin::ConvertToGrayscale);
        }
        item.setRenderParameters(parameters);
        QCOMPARE(!tile->obsoletePixmap().isNull(), obsoleteKept);
        QVERIFY(tile->pixmap().isNull());

        // The obsolete pixmap shows until the new render arrives, then goes.
        viewtest::paintItem(item);
        viewtest::settle();
        QVERIFY(tile->obsoletePixmap().isNull());
        QVERIFY(!tile->pixmap().isNull());
        QCOMPARE(state->renderCount.load(), 2);
    }

    // Tiles dropped by a shrinking grid may still render; deleting the item waits for them too, so
    // the page can be deleted right after it.
    void droppedTilesWaitedForOnDeletion()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(1700, 2200);
        // Holds the renders of the last column, which the smaller grid drops.
        auto gate = std::make_shared<RenderGate>();
        gate->close();
        state->renderFunction = [gate](qreal, qreal, tesserin::Rotation, const QRect& rect) {
            if (rect.left() >= 1134) {
                gate->pass();
            }
            QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        auto page = std::make_unique<FakePage>(state);
        auto item = std::make_unique<PageItem>(page.get(), 0, PageItem::PresentationMode);
        // Every tile renders at once, whatever the machine's number of cores.
        const PoolGuard pool(9, {gate});
        QCOMPARE(item->startRender(), 9);
        QVERIFY(gate->waitForWaiting(3));
        // Only the held renders are left, so the deletion below can only wait for them.
        QTRY_COMPARE(state->finishedRenderCount.load(), 6);

        RenderParameters smaller;
        smaller.setScaleFactor(0.5);
        item->setRenderParameters(smaller);
        QCOMPARE(item->tileItems().size(), 4);

        testsupport::releaseWhenBlocked([&item] { item.reset(); }, [&gate] { gate->open(); });
        QCOMPARE(state->finishedRenderCount.load(), 9);
        page.reset(); // a render still running would now use a deleted page
        viewtest::settle();
    }
};

PAGEMOOR_TEST_MAIN(tst_PageItemTiling)
#include "tst_pageitem_tiling.moc"
