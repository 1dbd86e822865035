#include "reader/view/DocumentJob.h"
#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"
#include "reader/view/WorkLanes.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"

#include "reader/core/Settings.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using tesserin::PageItem;
using tesserin::WorkLanes;
using testsupport::FakePage;
using testsupport::FakePageState;
using testsupport::PoolGuard;
using testsupport::RenderGate;

namespace {

// The pages of one document: they share one lock, and their renders and links pass its gates (the
// render gate starts closed).
struct GatedDocument
{
    explicit GatedDocument(int pageCount)
    {
        renderGate->close();
        for (int index = 0; index < pageCount; ++index) {
            auto state = std::make_shared<FakePageState>();
            state->documentLock = lock;
            state->gate = renderGate;
            state->linksGate = linksGate;
            states.push_back(state);
            pages.push_back(std::make_unique<FakePage>(state));
        }
    }

    int renders() const
    {
        int count = 0;
        for (const auto& state : states) {
            count += state->renderCount;
        }
        return count;
    }

    const void* key() const { return lock.get(); }

    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
    std::shared_ptr<RenderGate> renderGate = std::make_shared<RenderGate>();
    std::shared_ptr<RenderGate> linksGate = std::make_shared<RenderGate>();
    std::vector<std::shared_ptr<FakePageState>> states;
    std::vector<std::unique_ptr<FakePage>> pages;
};

bool isCached(const PageItem& item)
{
    return tesserin::TileItem::pixmapCache().contains(item.tileItems().constFirst()->pixmapKey());
}

// The names of the jobs in the order they used their document; pool threads add to it.
class RunOrder
{
public:
    void add(const QString& name)
    {
        QMutexLocker locker(&m_mutex);
        m_names.append(name);
    }

    QStringList names() const
    {
        QMutexLocker locker(&m_mutex);
        return m_names;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
};

} // namespace

class tst_WorkLanes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tesserin::Settings::instance(); }

    // Renders of a busy document wait off the pool, so the other document renders at the same time
    // and a loading job gets a thread; a page item whose renders wait goes without waiting for them,
    // and the lane hands the document on until every render has run.
    void documentsShareThePool_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::newRow("visible renders") << false;
        QTest::newRow("prefetches") << true;
    }

    void documentsShareThePool()
    {
        QFETCH(bool, prefetch);
        const int pageCount = 6;
        GatedDocument first(pageCount);
        GatedDocument second(pageCount);
        GatedDocument third(1);
        // Thumbnails load no links: the lanes hold renders only.
        std::vector<std::unique_ptr<PageItem>> firstItems, secondItems;
        for (int index = 0; index < pageCount; ++index) {
            firstItems.push_back(
                std::make_unique<PageItem>(first.pages.at(index).get(), index, PageItem::ThumbnailMode));
            secondItems.push_back(
                std::make_unique<PageItem>(second.pages.at(index).get(), index, PageItem::ThumbnailMode));
        }
        third.linksGate->close();
        PageItem loadingItem(third.pages.front().get(), 0);
        // Fewer threads than the first document has renders: blocked on its lock they would take all.
        PoolGuard guard(4, {first.renderGate, first.linksGate, second.renderGate, second.linksGate,
                            third.renderGate, third.linksGate});

        for (const auto& item : firstItems) {
            QCOMPARE(item->startRender(prefetch), 1);
        }
        for (const auto& item : secondItems) {
            QCOMPARE(item->startRender(prefetch), 1);
        }
        QVERIFY(first.renderGate->waitForWaiting(1));
        QVERIFY(second.renderGate->waitForWaiting(1));
        // Every other render of a document waits in its lane, none on the pool.
        QTRY_COMPARE(WorkLanes::instance().parkedCount(first.key()), pageCount - 1);
        QTRY_COMPARE(WorkLanes::instance().parkedCount(second.key()), pageCount - 1);
        QCOMPARE(first.renders(), 1);
        QCOMPARE(second.renders(), 1);

        // A loading job of a third document runs meanwhile.
        loadingItem.startLoadInteractiveElements();
        QVERIFY(third.linksGate->waitForWaiting(1));
        third.linksGate->open();
        QTRY_VERIFY(!loadingItem.isLoadingInteractiveElements());

        // Deleting an item whose render waits takes it back instead of waiting for its turn.
        std::atomic<bool> deleted{false}, releasedBeforeDeleted{false};
        testsupport::releaseWhenBlocked(
            [&] {
                firstItems.back().reset();
                deleted = true;
            },
            [&] {
                if (!deleted.load()) {
                    releasedBeforeDeleted = true;
                    first.renderGate->open();
                }
            });
        QVERIFY(!releasedBeforeDeleted.load());
        QCOMPARE(WorkLanes::instance().parkedCount(first.key()), pageCount - 2);

        first.renderGate->open();
        second.renderGate->open();
        viewtest::settle();
        QTRY_COMPARE(first.renders(), pageCount - 1);
        QTRY_COMPARE(second.renders(), pageCount);
        QCOMPARE(WorkLanes::instance().parkedCount(first.key()), 0);
        QCOMPARE(WorkLanes::instance().parkedCount(second.key()), 0);
        firstItems.pop_back();
        for (const auto* items : {&firstItems, &secondItems}) {
            for (const auto& item : *items) {
                if (prefetch) {
                    QVERIFY(isCached(*item));
                } else {
                    QVERIFY(!item->tileItems().constFirst()->pixmap().isNull());
                }
            }
        }
    }

    // While the document is busy its jobs park; when it is free again they get it by priority,
    // whatever the order they came in: the visible render, then the prefetch, then the loading
    // of links, notes and fields.
    void parkedJobsRunInPriorityOrder_data()
    {
        QTest::addColumn<QStringList>("startOrder");
        QTest::newRow("lowest first") << QStringList{"loading", "prefetch", "visible"};
        QTest::newRow("highest first") << QStringList{"visible", "prefetch", "loading"};
        QTest::newRow("mixed") << QStringList{"prefetch", "loading", "visible"};
    }

    void parkedJobsRunInPriorityOrder()
    {
        QFETCH(QStringList, startOrder);
        // Page 0 holds the document; pages 1 to 3 are the visible render, the prefetch and the
        // loading job.
        GatedDocument document(4);
        const auto order = std::make_shared<RunOrder>();
        const auto renderAs = [order](const QString& name) {
            return [order, name](qreal, qreal, tesserin::Rotation, const QRect& rect) {
                order->add(name);
                QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                return image;
            };
        };
        document.states.at(1)->renderFunction = renderAs(QStringLiteral("visible"));
        document.states.at(2)->renderFunction = renderAs(QStringLiteral("prefetch"));
        document.states.at(3)->annotations = [order] {
            order->add(QStringLiteral("loading"));
            return QList<tesserin::Model::Annotation*>();
        };
        const auto thumbnail = [&document](int index) {
            return std::make_unique<PageItem>(document.pages.at(index).get(), index, PageItem::ThumbnailMode);
        };
        const auto holding = thumbnail(0);
        const auto visible = thumbnail(1);
        const auto prefetched = thumbnail(2);
        PageItem loading(document.pages.at(3).get(), 3);
        const PoolGuard guard(2, {document.renderGate, document.linksGate});

        QCOMPARE(holding->startRender(), 1);
        QVERIFY(document.renderGate->waitForWaiting(1));
        for (const QString& job : std::as_const(startOrder)) {
            if (job == QLatin1String("visible")) {
                QCOMPARE(visible->startRender(false), 1);
            } else if (job == QLatin1String("prefetch")) {
                QCOMPARE(prefetched->startRender(true), 1);
            } else {
                loading.startLoadInteractiveElements();
            }
        }
        QTRY_COMPARE(WorkLanes::instance().parkedCount(document.key()), 3);

        document.renderGate->open();
        QTRY_COMPARE(order->names().size(), 3);
        QCOMPARE(order->names(), (QStringList{"visible", "prefetch", "loading"}));
        viewtest::settle();
    }

    // A job taken back before it began (its item deleted) passes the document on to the jobs
    // parked behind it: when the lane had been handed to it while it waited for a pool thread, and
    // when they parked only to let it, queued at a higher priority, go first.
    void takenBackJobPassesDocumentOn_data()
    {
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("handed the document, waiting for a thread") << true;
        QTest::newRow("queued above the parked job") << false;
    }

    void takenBackJobPassesDocumentOn()
    {
        QFETCH(bool, handedOn);
        // Page 0 holds the document, page 1 is taken back, page 2's prefetch waits behind it. The
        // other two documents each hold one of the pool's two threads, so that the render taken
        // back stays in the pool's queue.
        GatedDocument document(3);
        GatedDocument second(1);
        GatedDocument third(1);
        const auto thumbnail = [](GatedDocument& owner, int index) {
            return std::make_unique<PageItem>(owner.pages.at(index).get(), index, PageItem::ThumbnailMode);
        };
        const auto holding = thumbnail(document, 0);
        auto takenBack = thumbnail(document, 1);
        const auto prefetched = thumbnail(document, 2);
        const auto secondItem = thumbnail(second, 0);
        const auto thirdItem = thumbnail(third, 0);
        const PoolGuard guard(2, {document.renderGate, second.renderGate, third.renderGate});

        QCOMPARE(holding->startRender(), 1);
        QVERIFY(document.renderGate->waitForWaiting(1));
        QCOMPARE(prefetched->startRender(true), 1);
        QTRY_COMPARE(WorkLanes::instance().parkedCount(document.key()), 1);
        if (handedOn) {
            QCOMPARE(takenBack->startRender(), 1);
            QTRY_COMPARE(WorkLanes::instance().parkedCount(document.key()), 2);
        }
        QCOMPARE(secondItem->startRender(), 1);
        QVERIFY(second.renderGate->waitForWaiting(1));
        // No thread left: this render waits in the pool's queue, and takes the next free thread.
        QCOMPARE(thirdItem->startRender(), 1);
        if (!handedOn) {
            QCOMPARE(takenBack->startRender(), 1);
        }

        // The holder leaves: the document goes to the render taken back below, or stays free for
        // it while the prefetch stays parked. Its thread goes on to the third document's render.
        document.renderGate->open();
        QVERIFY(third.renderGate->waitForWaiting(1));
        QCOMPARE(WorkLanes::instance().parkedCount(document.key()), 1);

        takenBack.reset();
        QCOMPARE(WorkLanes::instance().parkedCount(document.key()), 0);
        second.renderGate->open();
        QTRY_VERIFY(isCached(*prefetched));
        QCOMPARE(document.states.at(1)->renderCount.load(), 0);
        third.renderGate->open();
        viewtest::settle();
    }

    // A job cancelled while a pool thread has taken it off the queue but not yet come to the lane
    // is taken back as soon as it parks there: closing its page never waits for the job that holds
    // the document, a long render perhaps.
    void cancelOnTheWayToTheLane()
    {
        const int holdMs = 10000;
        const QMutex document;
        QSemaphore holding;
        QSemaphore letGo;
        tesserin::DocumentJob holder(&document, 1, [&] {
            holding.release();
            letGo.tryAcquire(1, holdMs);
        });
        holder.start();
        QVERIFY(holding.tryAcquire(1, holdMs));

        QSemaphore onItsWay;
        QSemaphore goOn;
        tesserin::DocumentJob::setBeforeEnterHookForTest([&] {
            onItsWay.release();
            goOn.tryAcquire(1, holdMs);
        });
        std::atomic<bool> ran{false};
        tesserin::DocumentJob job(&document, 1, [&] { ran = true; });
        job.start();
        QVERIFY(onItsWay.tryAcquire(1, holdMs));
        tesserin::DocumentJob::setBeforeEnterHookForTest({});

        // The job goes on to its lane while this thread cancels it.
        std::thread goer([&] {
            QThread::msleep(100);
            goOn.release();
        });
        QElapsedTimer clock;
        clock.start();
        job.cancelAndWait();
        const qint64 elapsed = clock.elapsed();
        goer.join();
        letGo.release();
        holder.cancelAndWait();

        QVERIFY(!ran);
        QVERIFY2(elapsed < holdMs / 2, qPrintable(QStringLiteral("the cancel took %1 ms").arg(elapsed)));
    }
};

QTEST_MAIN(tst_WorkLanes)
#include "tst_worklanes.moc"
