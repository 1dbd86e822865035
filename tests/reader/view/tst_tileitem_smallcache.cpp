#include "reader/view/TileItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Settings.h"

using tesserin::PageItem;
using tesserin::TileItem;
using testsupport::FakePage;
using testsupport::FakePageState;

// Tiling on with tiles of 128 pixels (64 KiB each) and a pixmap cache of 100 KiB: one tile fits.
class tst_TileItemSmallCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        viewtest::writeReaderSettings({{QStringLiteral("pageItem/cacheSize"), QStringLiteral("100K")},
                                       {QStringLiteral("pageItem/useTiling"), true},
                                       {QStringLiteral("pageItem/tileSize"), 128}});
        QCOMPARE(tesserin::Settings::instance()->pageItem().cacheSize, 100);
        QVERIFY(tesserin::Settings::instance()->pageItem().useTiling);
    }

    // Four exposed tiles, room for one: every paint inserts and evicts. The tiles keep the copies
    // the cache lost, so repeated paints settle instead of re-rendering for ever.
    void exposedTilesLargerThanCacheRenderOnce()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(256, 256);
        FakePage page(state);
        PageItem item(&page, 0, PageItem::DefaultMode);
        QCOMPARE(item.tileItems().size(), 4);

        for (int cycle = 0; cycle < 10; ++cycle) {
            viewtest::paintItem(item);
            viewtest::settle();
        }

        QCOMPARE(state->renderCount.load(), 4);
        int cached = 0;
        for (TileItem* tile : item.tileItems()) {
            if (TileItem::pixmapCache().contains(tile->pixmapKey())) {
                ++cached;
                QVERIFY(tile->pixmap().isNull());
            } else {
                QVERIFY(!tile->pixmap().isNull());
            }
        }
        QCOMPARE(cached, 1);
    }

    // A render that costs more than the whole cache is never cached: a visible tile paints its own
    // pixmap without rendering again; a refused prefetch result is lost.
    void insertLargerThanCache_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::newRow("visible") << false;
        QTest::newRow("prefetch") << true;
    }

    void insertLargerThanCache()
    {
        QFETCH(bool, prefetch);
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(200, 200); // 156 KiB, thumbnails are never tiled
        FakePage page(state);
        PageItem item(&page, 0, PageItem::ThumbnailMode);
        TileItem* tile = item.tileItems().first();
        QVERIFY(TileItem::cacheCost(QPixmap(200, 200)) > 100);

        if (prefetch) {
            QCOMPARE(item.startRender(true), 1);
            viewtest::settle();
            QVERIFY(tile->pixmap().isNull());
        } else {
            for (int cycle = 0; cycle < 3; ++cycle) {
                viewtest::paintItem(item);
                viewtest::settle();
            }
            QVERIFY(!tile->pixmap().isNull());
            QVERIFY(!tile->pixmapInCache());
        }
        QVERIFY(!TileItem::pixmapCache().contains(tile->pixmapKey()));
        QCOMPARE(state->renderCount.load(), 1);
        QVERIFY(TileItem::pixmapCache().totalCost() <= 100);
    }
};

PAGEMOOR_TEST_MAIN(tst_TileItemSmallCache)
#include "tst_tileitem_smallcache.moc"
