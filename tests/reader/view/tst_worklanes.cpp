#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"
#include "reader/view/WorkLanes.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"

#include "reader/core/Settings.h"

#include <QtTest>

#include <memory>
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
};

QTEST_MAIN(tst_WorkLanes)
#include "tst_worklanes.moc"
