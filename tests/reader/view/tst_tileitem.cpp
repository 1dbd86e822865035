#include "reader/view/TileItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Settings.h"

#include <atomic>
#include <memory>

using tesserin::PageItem;
using tesserin::RenderParameters;
using tesserin::TileItem;
using testsupport::FakePage;
using testsupport::FakePageState;
using testsupport::RenderGate;

// Default settings: no tiling, so every page item has exactly one tile, and the cache is large.
class tst_TileItem : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<FakePageState> m_state;
    std::unique_ptr<FakePage> m_page;
    std::unique_ptr<PageItem> m_item;

    TileItem* tile() const { return m_item->tileItems().first(); }

private Q_SLOTS:
    void initTestCase() { tesserin::Settings::instance(); }

    void init()
    {
        m_state = std::make_shared<FakePageState>();
        m_state->size = QSizeF(40, 30);
        m_state->gate = std::make_shared<RenderGate>();
        m_page = std::make_unique<FakePage>(m_state);
        m_item = std::make_unique<PageItem>(m_page.get(), 0, PageItem::ThumbnailMode);
    }

    void cleanup()
    {
        m_state->gate->open();
        m_item.reset();
        m_page.reset();
        viewtest::settle();
    }

    void exactCacheKeyVersusFuzzyEquality()
    {
        RenderParameters a;
        a.setScaleFactor(1.5);
        RenderParameters b;
        b.setScaleFactor(1.5 + 1e-15);
        QVERIFY(a == b);

        const QRect rect(0, 0, 10, 10);
        QVERIFY(TileItem::cacheKey(m_item.get(), a, rect) ==
                TileItem::cacheKey(m_item.get(), RenderParameters(a), rect));
        QVERIFY(!(TileItem::cacheKey(m_item.get(), a, rect) == TileItem::cacheKey(m_item.get(), b, rect)));
        QVERIFY(!(TileItem::cacheKey(m_item.get(), a, rect) == TileItem::cacheKey(nullptr, a, rect)));
        QVERIFY(!(TileItem::cacheKey(m_item.get(), a, rect) ==
                  TileItem::cacheKey(m_item.get(), a, rect.translated(1, 0))));
    }

    void cacheCostIs64Bit()
    {
        QCOMPARE(TileItem::cacheCost(QPixmap()), qint64(1));
        QCOMPARE(TileItem::cacheCost(QPixmap(64, 32)), qint64(8));
    }

    // First paint starts the render; the result becomes the tile's own pixmap; the next paint
    // hands it to the cache and the tile drops its copy once the paint is complete.
    void paintRendersThenCaches()
    {
        viewtest::paintItem(*m_item);
        viewtest::settle();
        QCOMPARE(m_state->renderCount.load(), 1);
        QVERIFY(!tile()->pixmap().isNull());
        QVERIFY(!TileItem::pixmapCache().contains(tile()->pixmapKey()));

        viewtest::paintItem(*m_item);
        QVERIFY(tile()->pixmap().isNull());
        QVERIFY(TileItem::pixmapCache().contains(tile()->pixmapKey()));

        viewtest::paintItem(*m_item);
        viewtest::settle();
        QCOMPARE(m_state->renderCount.load(), 1);
    }

    // A prefetch cancelled normally still fills the cache; a visible render cancelled normally is
    // dropped.
    void cancelledNormally_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::newRow("prefetch") << true;
        QTest::newRow("visible render") << false;
    }

    void cancelledNormally()
    {
        QFETCH(bool, prefetch);
        m_state->gate->close();
        QCOMPARE(m_item->startRender(prefetch), 1);
        QVERIFY(m_state->gate->waitForWaiting(1));
        m_item->cancelRender();
        m_state->gate->open();
        viewtest::settle();

        QCOMPARE(TileItem::pixmapCache().contains(tile()->pixmapKey()), prefetch);
        QVERIFY(tile()->pixmap().isNull());
        QVERIFY(!tile()->renderFailed());
    }

    void prefetchOfCachedTileStartsNothing()
    {
        QCOMPARE(m_item->startRender(true), 1);
        viewtest::settle();
        QCOMPARE(m_item->startRender(true), 0);
        QCOMPARE(m_state->renderCount.load(), 1);
    }

    // A null image, or one of another size than asked for (what Poppler answers when it cannot
    // allocate the page), marks the tile failed until the next refresh.
    void failedRender_data()
    {
        QTest::addColumn<bool>("tiny");
        QTest::newRow("null image") << false;
        QTest::newRow("1x1 image") << true;
    }

    void failedRender()
    {
        QFETCH(bool, tiny);
        if (tiny) {
            m_state->renderFunction = [](qreal, qreal, tesserin::Rotation, const QRect&) {
                QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                return image;
            };
        } else {
            m_state->renderFails = true;
        }

        viewtest::paintItem(*m_item);
        viewtest::settle();
        QVERIFY(tile()->renderFailed());
        QVERIFY(tile()->pixmap().isNull());
        QCOMPARE(m_item->startRender(), 0);
        viewtest::paintItem(*m_item);
        viewtest::settle();
        QCOMPARE(m_state->renderCount.load(), 1);

        m_item->refresh();
        QVERIFY(!tile()->renderFailed());
        QCOMPARE(m_item->startRender(), 1);
    }

    // A result that was already posted when the item refreshed with unchanged parameters (an
    // annotation edit, for example) must not be taken for the render started afterwards.
    void resultFromBeforeRefreshIsDropped()
    {
        m_state->renderFunction = [state = m_state.get()](qreal, qreal, tesserin::Rotation,
                                                          const QRect& rect) {
            QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(state->renderCount == 1 ? Qt::red : Qt::green);
            return image;
        };

        QCOMPARE(m_item->startRender(), 1);
        QThreadPool::globalInstance()->waitForDone(); // posted, not delivered

        m_item->refresh();
        m_state->gate->close();
        QCOMPARE(m_item->startRender(), 1);
        QVERIFY(m_state->gate->waitForWaiting(1));
        QCoreApplication::sendPostedEvents();
        QVERIFY2(tile()->pixmap().isNull(), "the stale red render was accepted");

        m_state->gate->open();
        viewtest::settle();
        QCOMPARE(tile()->pixmap().toImage().pixel(0, 0), QColor(Qt::green).rgb());
    }

    // Deleting the item while a render runs waits for it; the render's report is dropped, also
    // for a new item that reuses the memory.
    void itemDeletedMidRender()
    {
        m_state->gate->close();
        QCOMPARE(m_item->startRender(), 1);
        QVERIFY(m_state->gate->waitForWaiting(1));

        testsupport::releaseWhenBlocked([this] { m_item.reset(); }, [gate = m_state->gate] { gate->open(); });
        m_item = std::make_unique<PageItem>(m_page.get(), 0, PageItem::ThumbnailMode);
        QCoreApplication::sendPostedEvents();
        QVERIFY(tile()->pixmap().isNull());
        QVERIFY(!TileItem::pixmapCache().contains(tile()->pixmapKey()));
    }

    // Under a wait limit the deletion leaves a render that does not stop running on its own: it
    // reports to nobody, and whoever keeps the page hears when it has let go of it.
    void itemDeletedUnderWaitLimitLeavesRenderRunning()
    {
        const testsupport::PoolGuard pool(0, {m_state->gate});
        m_state->gate->close();
        QCOMPARE(m_item->startRender(), 1);
        QVERIFY(m_state->gate->waitForWaiting(1));

        std::atomic<bool> released{false};
        {
            const tesserin::RenderTask::WaitLimit limit{QDeadlineTimer(0)};
            m_item.reset();
        }
        QCOMPARE(m_state->gate->waiting(), 1); // the deletion did not wait for it
        tesserin::RenderTask::whenRendersEnd({m_page.get()}, [&released] { released = true; });
        QVERIFY(!released.load());

        m_state->gate->open();
        QTRY_VERIFY(released.load());
        QCOMPARE(m_state->finishedRenderCount.load(), 1);
        m_item = std::make_unique<PageItem>(m_page.get(), 0, PageItem::ThumbnailMode);
        QCoreApplication::sendPostedEvents();
        QVERIFY(tile()->pixmap().isNull());

        // Nothing left running: the page is free at once.
        bool freeAtOnce = false;
        tesserin::RenderTask::whenRendersEnd({m_page.get()}, [&freeAtOnce] { freeAtOnce = true; });
        QVERIFY(freeAtOnce);
    }

    // A tile whose task only waits in the pool's queue is taken back when the item goes, instead
    // of blocking the GUI thread until a pool thread has run it.
    void queuedRenderTakenBackOnDeletion()
    {
        // One thread, held by the first render: the second can only wait in the queue.
        const testsupport::PoolGuard pool(1, {m_state->gate});
        m_state->gate->close();
        QCOMPARE(m_item->startRender(), 1);
        QVERIFY(m_state->gate->waitForWaiting(1));

        auto queuedState = std::make_shared<FakePageState>();
        FakePage queuedPage(queuedState);
        auto queuedItem = std::make_unique<PageItem>(&queuedPage, 1, PageItem::ThumbnailMode);
        QCOMPARE(queuedItem->startRender(), 1);
        queuedItem.reset();

        m_state->gate->open();
        viewtest::settle();
        QCOMPARE(queuedState->renderCount.load(), 0);
    }

    void dropCachedPixmapsOfOneItem()
    {
        auto otherState = std::make_shared<FakePageState>();
        FakePage otherPage(otherState);
        PageItem other(&otherPage, 1, PageItem::ThumbnailMode);
        m_item->startRender(true);
        other.startRender(true);
        viewtest::settle();

        TileItem::dropCachedPixmaps(m_item.get());
        QVERIFY(!TileItem::pixmapCache().contains(tile()->pixmapKey()));
        QVERIFY(TileItem::pixmapCache().contains(other.tileItems().first()->pixmapKey()));
    }
};

PAGEMOOR_TEST_MAIN(tst_TileItem)
#include "tst_tileitem.moc"
