/*
 * Tests the shared SearchModel: one top-level row per DocumentView that has hits, with one child
 * row per hit, sorted by page and then by the order the page search returned. The tests cover
 * inserting hits, the roles of both row kinds, finding the next or previous hit with wrap-around,
 * and clearing a single view. They also cover surrounding text, which is fetched lazily: a read
 * returns an empty string and starts a bounded job, and when the job finishes it announces its row
 * with dataChanged. The three views in s_views are created once and shared by every test.
 * cleanup() runs after each test, clears all three views and fails the test if any row or text job
 * is left behind.
 */
#include "reader/view/SearchModel.h"
#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Page.h"
#include "reader/core/TextBoxCache.h"

#include <QAbstractItemModelTester>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>

using namespace tesserin;

namespace {

// Three views ordered by address, as the model orders its rows; views 1 and 2 show search.pdf.
std::array<DocumentView*, 3> s_views{};

DocumentView* fakeView(int n)
{
    // Maps the 1-based number n to a view, so n must be 1 to 3; at() throws std::out_of_range for
    // any other value.
    return s_views.at(n - 1);
}

// Each rect is 5 by 5 at the given x, and the i-th one sits at y = 10 * i. For example, hits(3, 1)
// gives rects at (1,0), (1,10) and (1,20). Tests pass the page number as x so that a hit shows
// which page it was inserted for.
QList<QRectF> hits(int count, qreal x = 0)
{
    QList<QRectF> list;
    for (int i = 0; i < count; ++i) {
        list.append(QRectF(x, 10 * i, 5, 5));
    }
    return list;
}

// The first "needle" of search.pdf, shifted by a hair for each further hit so each is its own.
QList<QRectF> textHits(int count)
{
    QList<QRectF> list;
    for (int i = 0; i < count; ++i) {
        // For example, textHits(3) gives x values of 144, 144.001 and 144.002, with the same y and
        // size.
        list.append(QRectF(144 + i * 0.001, 84.452, 43.2, 9.432));
    }
    return list;
}

} // namespace

class tst_SearchModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (DocumentView*& view : s_views) {
            view = new DocumentView;
        }
        // After sorting, fakeView(n) is the view in row n - 1 whenever all three views have
        // results, and viewsAreOrderedAndClearedSeparately relies on this.
        std::sort(s_views.begin(), s_views.end(), std::less<DocumentView*>());
        // Only views 1 and 2 open a document. View 3 only serves as the owner of a row.
        for (int n = 1; n <= 2; ++n) {
            QVERIFY(fakeView(n)->open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        }
    }

    // Deletes the three views created in initTestCase.
    void cleanupTestCase() { qDeleteAll(s_views); }

    void cleanup()
    {
        // QtTest calls cleanup after every test function, so each test starts from an empty
        // singleton model.
        for (int n = 1; n <= 3; ++n) {
            SearchModel::instance()->clearResults(fakeView(n));
        }
        QCOMPARE(SearchModel::instance()->rowCount(), 0);
        QCOMPARE(SearchModel::instance()->numberOfTextJobs(), 0);
    }

    void resultsEndUpInPageOrder()
    {
        SearchModel* model = SearchModel::instance();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DocumentView* view = fakeView(2);
        // Pages are inserted out of order (3, 4, 5, 1, 2), and page 5 gets an empty list. The
        // child count is therefore 2 + 1 + 0 + 3 + 1 = 7.
        model->insertResults(view, 3, hits(2, 3));
        model->insertResults(view, 4, hits(1, 4));
        model->insertResults(view, 5, {});
        model->insertResults(view, 1, hits(3, 1));
        model->insertResults(view, 2, hits(1, 2));

        const QModelIndex row = model->indexOfView(view);
        QVERIFY(row.isValid());
        QCOMPARE(model->rowCount(row), 7);
        QList<int> pages;
        for (int i = 0; i < 7; ++i) {
            const QModelIndex hit = model->index(i, 0, row);
            pages.append(hit.data(SearchModel::PageRole).toInt());
            // hits() put the page number into x, so each child's rect must still agree with its
            // PageRole.
            QCOMPARE(hit.data(SearchModel::RectRole).toRectF().x(), qreal(pages.last()));
            QCOMPARE(model->parent(hit), row);
        }
        QCOMPARE(pages, QList<int>({1, 1, 1, 2, 3, 3, 4}));
        // Within a page, the order the page search returned.
        QCOMPARE(model->index(1, 0, row).data(SearchModel::RectRole).toRectF().y(), 10.0);
        // The view row's CountRole is the total number of hits across all pages.
        QCOMPARE(row.data(SearchModel::CountRole).toLongLong(), 7);
        // Column 1 of a hit row shows its page number; the first hit is on page 1.
        QCOMPARE(model->index(0, 1, row).data().toInt(), 1);
        QCOMPARE(model->index(0, 0, row).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<b>3</b> occurrences on page <b>1</b>"));
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), QStringLiteral("<b>7</b> occurrences"));
        QVERIFY(model->hasResultsOnPage(view, 3));
        // Page 5 received only an empty list, so it counts as having no results.
        QVERIFY(!model->hasResultsOnPage(view, 5));
    }

    void emptyResultsCreateNoRow()
    {
        SearchModel* model = SearchModel::instance();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        // An empty list for a view without a row inserts no row and emits no signal.
        model->insertResults(fakeView(1), 1, {});
        QCOMPARE(inserted.count(), 0);
        QVERIFY(!model->hasResults(fakeView(1)));
    }

    void viewsAreOrderedAndClearedSeparately()
    {
        SearchModel* model = SearchModel::instance();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Views are inserted in the order 3, 1, 2, but the rows come out ordered 1, 2, 3.
        model->insertResults(fakeView(3), 1, hits(1));
        model->insertResults(fakeView(1), 1, hits(2));
        model->insertResults(fakeView(2), 1, hits(3));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->viewForIndex(model->index(0, 0)), fakeView(1));
        QCOMPARE(model->viewForIndex(model->index(2, 0)), fakeView(3));

        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        model->clearResults(fakeView(2));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(!model->hasResults(fakeView(2)));
        QVERIFY(model->hasResults(fakeView(3)));
        // Clearing a view that has no row emits no rowsRemoved.
        model->clearResults(fakeView(2)); // nothing left to clear
        QCOMPARE(removed.count(), 1);
    }

    void findResult_data()
    {
        QTest::addColumn<QList<int>>("resultPages");
        QTest::addColumn<int>("currentRow"); // -1: no current result
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("expectedRow");

        const int next = SearchModel::FindNext;
        const int previous = SearchModel::FindPrevious;
        // On pages {1,2} with no current hit, searching forward from page 4 finds nothing later,
        // so it wraps to row 0.
        QTest::newRow("next wraps to the first page") << QList<int>{1, 2} << -1 << 4 << next << 0;
        // On pages {3,5}, searching backward from page 1 finds nothing earlier, so it wraps to the
        // last row, 1.
        QTest::newRow("previous wraps to the last page") << QList<int>{3, 5} << -1 << 1 << previous << 1;
        // With no current hit, the page itself counts. Rows 1 and 2 are on page 4, so previous
        // picks the last of them (row 2) and next picks the first (row 1).
        QTest::newRow("previous on a page with hits") << QList<int>{2, 4, 4, 6} << -1 << 4 << previous << 2;
        QTest::newRow("next on a page with hits") << QList<int>{2, 4, 4, 6} << -1 << 4 << next << 1;
        // With a current hit, the search moves from that row and currentPage plays no part. Row 2
        // plus next wraps to row 0.
        QTest::newRow("next from the last hit") << QList<int>{2, 4, 6} << 2 << 1 << next << 0;
        QTest::newRow("previous from the first hit") << QList<int>{2, 4, 6} << 0 << 1 << previous << 2;
        // Direction 7 is neither FindNext nor FindPrevious, and the expected result (row 0 to row
        // 1) is the same as for next.
        QTest::newRow("unknown direction searches forward") << QList<int>{2, 4, 6} << 0 << 1 << 7 << 1;
        QTest::newRow("no hits") << QList<int>{} << -1 << 1 << next << -1;
    }

    void findResult()
    {
        QFETCH(QList<int>, resultPages);
        QFETCH(int, currentRow);
        QFETCH(int, currentPage);
        QFETCH(int, direction);
        QFETCH(int, expectedRow);

        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        // One hit per page, and resultPages is already sorted, so each row index matches the
        // position in resultPages.
        for (int page : resultPages) {
            model->insertResults(view, page, hits(1));
        }
        const QModelIndex row = model->indexOfView(view);
        // A currentRow of -1 becomes an invalid persistent index, which means there is no current
        // result.
        const QPersistentModelIndex current = currentRow >= 0
                                                  ? QPersistentModelIndex(model->index(currentRow, 0, row))
                                                  : QPersistentModelIndex();
        const QPersistentModelIndex found =
            model->findResult(view, current, currentPage, SearchModel::FindDirection(direction));
        QCOMPARE(found.isValid() ? found.row() : -1, expectedRow);
        if (found.isValid()) {
            QCOMPARE(model->viewForIndex(found), view);
        }
    }

    void viewRolesComeFromTheView()
    {
        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        model->insertResults(view, 1, hits(2));
        const QModelIndex row = model->indexOfView(view);
        // The view row shows the view's title, and its progress is 0 when no search is running.
        QCOMPARE(row.data().toString(), view->title());
        QCOMPARE(row.data(SearchModel::ProgressRole).toInt(), 0);
        const QModelIndex hit = model->index(1, 0, row);
        // A hit row's text and match-case roles are read from its view, not stored per hit.
        QCOMPARE(hit.data(SearchModel::TextRole).toString(), view->searchText());
        QCOMPARE(hit.data(SearchModel::MatchCaseRole).toBool(), view->searchMatchCase());
        // CountRole exists only on view rows. Row 5 lies past the two hits, so it gives no data.
        QVERIFY(!hit.data(SearchModel::CountRole).isValid());
        QVERIFY(!model->index(5, 0, row).data(SearchModel::PageRole).isValid());
    }

    // The first 20 requests start jobs; the rest get empty texts until jobs finish and the rows
    // are asked again, as a result list does on dataChanged.
    void textJobsAreBounded()
    {
        SearchModel* model = SearchModel::instance();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        DocumentView* view = fakeView(1);
        // Twenty-five hits that all fall on the same word of page 1.
        model->insertResults(view, 1, textHits(25));
        const QModelIndex row = model->indexOfView(view);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        for (int i = 0; i < 25; ++i) {
            // A first read returns an empty text and requests a job, so all 25 reads come back
            // empty.
            QCOMPARE(model->index(i, 0, row).data(SearchModel::SurroundingTextRole).toString(), QString());
        }
        // Only maximumTextJobs of the 25 requests started a job.
        QCOMPARE(model->numberOfTextJobs(), SearchModel::maximumTextJobs);

        int filled = 0;
        // Each round waits for a dataChanged and then rereads all rows. Rereading a row that was
        // refused earlier requests its job again. The 100-round cap ends the loop if texts stop
        // arriving.
        for (int round = 0; round < 100 && filled < 25; ++round) {
            QTRY_VERIFY(!changed.isEmpty());
            changed.clear();
            filled = 0;
            for (int i = 0; i < 25; ++i) {
                // A row counts as filled once its matched text is no longer empty.
                filled +=
                    model->index(i, 0, row).data(SearchModel::MatchedTextRole).toString().isEmpty() ? 0 : 1;
            }
        }
        QCOMPARE(filled, 25);
        const QModelIndex first = model->index(0, 0, row);
        QCOMPARE(first.data(SearchModel::MatchedTextRole).toString(), QStringLiteral("needle"));
        QVERIFY2(
            first.data(SearchModel::SurroundingTextRole).toString().contains(QStringLiteral("first needle")),
            qPrintable(first.data(SearchModel::SurroundingTextRole).toString()));
        // Jobs finish on their own threads, so the count drops to zero only after a wait.
        QTRY_COMPARE(model->numberOfTextJobs(), 0);
    }

    // A reader that, as an item view does, reads a row when it shows it and again when dataChanged
    // names it gets every text, also those first refused at the job limit.
    void refusedRowsAreAnnouncedOnceAJobEnds()
    {
        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        const int count = SearchModel::maximumTextJobs + 5;
        model->insertResults(view, 1, textHits(count));
        const QModelIndex row = model->indexOfView(view);

        QSet<int> filled;
        const auto read = [&](int hit) {
            if (!model->index(hit, 0, row).data(SearchModel::MatchedTextRole).toString().isEmpty()) {
                filled.insert(hit);
            }
        };
        QObject reader;
        // The connection has reader as its context, so Qt removes it when reader goes out of scope
        // at the end of the test.
        connect(model, &QAbstractItemModel::dataChanged, &reader,
                [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    // Only child rows of this view's row are reread.
                    if (topLeft.parent() == row) {
                        for (int hit = topLeft.row(); hit <= bottomRight.row(); ++hit) {
                            read(hit);
                        }
                    }
                });
        // The first pass reads every row once. Only the first maximumTextJobs rows start a job;
        // the other 5 depend on a later dataChanged that names them.
        for (int hit = 0; hit < count; ++hit) {
            read(hit);
        }
        QCOMPARE(model->numberOfTextJobs(), SearchModel::maximumTextJobs);
        // Every row must end up filled, including the 5 refused at first. The timeout is raised to
        // 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(filled.size(), count, 30000);
        QTRY_COMPARE(model->numberOfTextJobs(), 0);
    }

    // A text that arrives announces its own row only; reading the cache starts nothing.
    void arrivingTextAnnouncesItsRow()
    {
        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        model->insertResults(view, 1, textHits(5));
        const QModelIndex row = model->indexOfView(view);
        const QModelIndex hit = model->index(3, 0, row);
        // cachedText only looks into the cache: it returns empty and starts no job.
        QVERIFY(model->cachedText(hit, SearchModel::SurroundingTextRole).isEmpty());
        QCOMPARE(model->numberOfTextJobs(), 0);

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // data() returns empty right away and starts the single job for this row.
        QCOMPARE(hit.data(SearchModel::SurroundingTextRole).toString(), QString());
        // Exactly one dataChanged is emitted, and both its corners are this hit's index.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), hit);
        QCOMPARE(changed.first().at(1).toModelIndex(), hit);
        QVERIFY(model->cachedText(hit, SearchModel::SurroundingTextRole)
                    .contains(QStringLiteral("first needle")));
        QCOMPARE(model->cachedText(hit, SearchModel::MatchedTextRole), QStringLiteral("needle"));
        // Row 2 was never read through data(), so nothing was fetched for it.
        QVERIFY(model->cachedText(model->index(2, 0, row), SearchModel::MatchedTextRole).isEmpty());
        QVERIFY(model->cachedText(row, SearchModel::MatchedTextRole).isEmpty()); // a view row
    }

    // Text jobs wait for their document while its search holds it; they must not take the threads
    // of the global pool, which renders and the GUI thread's painting need meanwhile.
    void textJobsLeaveTheGlobalPoolAlone()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore started;
        QSemaphore gate;
        const int threads = pool->maxThreadCount();
        // Occupies every thread of the global pool with a task that blocks on gate until the end
        // of the test.
        for (int i = 0; i < threads; ++i) {
            pool->start([&started, &gate] {
                started.release();
                gate.acquire();
            });
        }
        // Waits until all the blocking tasks are actually running, so the pool has no free thread
        // left.
        QVERIFY(started.tryAcquire(threads, 10000));

        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        model->insertResults(view, 1, textHits(1));
        const QModelIndex hit = model->index(0, 0, model->indexOfView(view));
        hit.data(SearchModel::MatchedTextRole);
        // The text still arrives while the global pool is fully blocked, so the job ran on some
        // other thread.
        QTRY_COMPARE(model->cachedText(hit, SearchModel::MatchedTextRole), QStringLiteral("needle"));
        // Releases the blocking tasks and waits for them, so the pool is back to normal for the
        // next tests.
        gate.release(threads);
        pool->waitForDone();
    }

    void clearingWaitsForTextJobs()
    {
        SearchModel* model = SearchModel::instance();
        DocumentView* view = fakeView(1);
        DocumentView* other = fakeView(2);
        model->insertResults(view, 1, textHits(15));
        model->insertResults(other, 1, textHits(5));
        const QModelIndex row = model->indexOfView(view);
        for (int i = 0; i < 15; ++i) {
            model->index(i, 0, row).data(SearchModel::MatchedTextRole);
        }
        for (int i = 0; i < 5; ++i) {
            model->index(i, 0, model->indexOfView(other)).data(SearchModel::MatchedTextRole);
        }
        // 15 + 5 = 20 jobs, the same number as the job limit stated in textJobsAreBounded.
        QCOMPARE(model->numberOfTextJobs(), 20);

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // Clearing takes out the 15 jobs of this view at once, before returning.
        model->clearResults(view);
        QCOMPARE(model->numberOfTextJobs(), 5); // the other view's jobs go on
        QVERIFY(!model->indexOfView(view).isValid());
        QTRY_COMPARE(model->numberOfTextJobs(), 0);
        // Every dataChanged emitted after the clear names a row of the other view.
        for (const QList<QVariant>& arguments : qAsConst(changed)) {
            QCOMPARE(model->viewForIndex(arguments.first().toModelIndex()), other);
        }

        // Nothing of the cleared view stayed in the cache: its texts are fetched anew.
        model->insertResults(view, 1, textHits(1));
        // fetchSurroundingText returns false when the text is not cached, and it starts a job. For
        // the other view it returns true, because its first hit's text was cached.
        QVERIFY(!model->fetchSurroundingText(view, SearchModel::SearchResult(1, textHits(1).first())));
        QCOMPARE(model->numberOfTextJobs(), 1);
        QVERIFY(model->fetchSurroundingText(other, SearchModel::SearchResult(1, textHits(1).first())));
    }

    // Clearing happens at every new search, open and refresh: the view's jobs that have not started
    // are dropped, not run, neither on the pool nor on the GUI thread, which runs a queued job it
    // waits for.
    void clearingDropsQueuedTextJobs()
    {
        SearchModel* model = SearchModel::instance();
        // Views of their own, so that no page of theirs has its text read yet.
        DocumentView busy;
        DocumentView view;
        QVERIFY(busy.open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        // Item 1 holds the page that insertResults later calls page 2.
        const tesserin::Model::Page* busyPage = viewtest::pageItemsOf(busy.scene()).at(1)->page();
        const tesserin::Model::Page* page = viewtest::pageItemsOf(view.scene()).at(1)->page();

        // Another thread holds the busy document's lock, as a long render does: the jobs for its
        // page take every thread of the text jobs and wait there, so the view's jobs queue.
        auto* lock = static_cast<QMutex*>(const_cast<void*>(busyPage->lockKey()));
        QSemaphore locked;
        QSemaphore release;
        // A thread that takes the busy document's lock and holds it until release is signalled.
        std::unique_ptr<QThread> holder(QThread::create([&] {
            lock->lock();
            locked.release();
            release.acquire();
            lock->unlock();
        }));
        holder->start();
        // However the test ends: the views wait for their jobs, which wait for the lock.
        auto unlockAtEnd = qScopeGuard([&] {
            release.release();
            holder->wait();
        });
        QVERIFY(locked.tryAcquire(1, 10000));
        const auto ask = [model](DocumentView* owner, int hits) {
            model->insertResults(owner, 2, textHits(hits));
            for (int hit = 0; hit < hits; ++hit) {
                model->index(hit, 0, model->indexOfView(owner)).data(SearchModel::MatchedTextRole);
            }
        };
        // textJobThreads jobs for the busy page, each blocked on the lock, so the view's 5 jobs
        // are left waiting in the queue.
        ask(&busy, SearchModel::textJobThreads);
        ask(&view, 5);
        QCOMPARE(model->numberOfTextJobs(), SearchModel::textJobThreads + 5);

        // Only the view's 5 queued jobs are dropped; the busy page's jobs stay counted.
        model->clearResults(&view);
        QCOMPARE(model->numberOfTextJobs(), SearchModel::textJobThreads);
        // The guard is dismissed so that the release and the join can be checked here with a
        // timeout.
        unlockAtEnd.dismiss();
        release.release();
        QVERIFY(holder->wait(10000));
        QTRY_COMPARE(model->numberOfTextJobs(), 0);

        tesserin::TextBoxList boxes;
        // Once the lock was freed, the busy page's jobs ran and stored its text boxes.
        QVERIFY(tesserin::TextBoxCache::instance()->lookUp(busyPage, &boxes)); // those jobs ran
        QVERIFY2(!tesserin::TextBoxCache::instance()->lookUp(page, &boxes), "a cleared job ran");
        // busy is not one of s_views, so cleanup() would not clear it; its row must be removed
        // here before the view is destroyed.
        model->clearResults(&busy);
    }
};

PAGEMOOR_TEST_MAIN(tst_SearchModel)
#include "tst_searchmodel.moc"
