/*
 * Tests SearchTask runs over FakeDocument pages. The tests check the page order, which starts at a
 * 1-based beginAtPage and wraps around, and the progress percentages. They also check that
 * cancelling mid-run, sequential or parallel, reports a prefix of that order, and that each run
 * gets its own generation number. Pages builds the fake pages, each with one hit whose x equals
 * its index. Each test starts a task, waits for it, and then checks the signals it recorded,
 * either through spies or through direct-connection lambdas that run on the reporting thread.
 */
#include "reader/view/SearchTask.h"
#include "tests/support/FakeDocument.h"
#include "tests/support/PoolGuard.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

using namespace tesserin;
using testsupport::FakeDocument;

namespace {

// Pages whose hits carry their own index in x, so reports can be told apart.
struct Pages
{
    // searchDelayMs makes each page search take that long, so parallel searches overlap.
    explicit Pages(int count, int searchDelayMs = 0) : document(count)
    {
        for (int i = 0; i < count; ++i) {
            document.pageState(i)->searchResults = {QRectF(i, 0, 10, 10)};
            document.pageState(i)->searchDelayMs = searchDelayMs;
            pages.append(document.page(i));
        }
    }
    // Pages owns the page objects it got from document.page() and deletes them.
    ~Pages() { qDeleteAll(pages); }

    FakeDocument document;
    QList<Model::Page*> pages;
};

} // namespace

class tst_SearchTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageOrderAndProgress_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("beginAtPage");
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<QList<int>>("progress");

        // The task starts at page 3 of 5, which is index 2, and wraps. Progress is 100 * k / 5 for
        // the k-th report.
        QTest::newRow("from page 3 of 5")
            << 5 << 3 << false << QList<int>{2, 3, 4, 0, 1} << QList<int>{20, 40, 60, 80, 100};
        // 100 * 1 / 3 truncates to 33, and 100 * 2 / 3 to 66.
        QTest::newRow("three pages") << 3 << 1 << false << QList<int>{0, 1, 2} << QList<int>{33, 66, 100};
        QTest::newRow("from the last page")
            << 4 << 4 << false << QList<int>{3, 0, 1, 2} << QList<int>{25, 50, 75, 100};
        QTest::newRow("parallel keeps the order")
            << 5 << 3 << true << QList<int>{2, 3, 4, 0, 1} << QList<int>{20, 40, 60, 80, 100};
    }

    void pageOrderAndProgress()
    {
        QFETCH(int, count);
        QFETCH(int, beginAtPage);
        QFETCH(bool, parallel);
        QFETCH(QList<int>, indices);
        QFETCH(QList<int>, progress);

        // Parallel runs get a 5 ms delay per page, so that pages finish out of order while reports
        // still follow page order.
        Pages pages(count, parallel ? 5 : 0);
        SearchTask task;
        QSignalSpy results(&task, &SearchTask::resultsReady);
        QSignalSpy progressed(&task, &SearchTask::progressChanged);
        QSignalSpy finished(&task, &SearchTask::runFinished);
        task.start(pages.pages, QStringLiteral("x"), false, false, beginAtPage, parallel);
        // The run may have finished before wait() is called, so a count of one also passes.
        QVERIFY(finished.wait(10000) || finished.count() == 1);
        QVERIFY(task.wait(10000));

        QList<int> reportedIndices;
        for (const QList<QVariant>& arguments : results) {
            const int index = arguments.at(0).toInt();
            reportedIndices.append(index);
            // Each report carries the hits of the page it names.
            QCOMPARE(arguments.at(1).value<QList<QRectF>>(), QList<QRectF>({QRectF(index, 0, 10, 10)}));
            QCOMPARE(arguments.at(2).toInt(), task.generation());
        }
        QList<int> reportedProgress;
        for (const QList<QVariant>& arguments : progressed) {
            reportedProgress.append(arguments.at(0).toInt());
        }
        QCOMPARE(reportedIndices, indices);
        QCOMPARE(reportedProgress, progress);
        // Progress reads 0 again once the run has ended.
        QCOMPARE(task.progress(), 0);
        QVERIFY(!task.wasCanceled());
    }

    void cancelledParallelRunReportsAPrefixAndWaitsForItsSearches()
    {
        Pages pages(60, 20);
        // Fewer threads than pages, also on a machine with sixty cores or more.
        const testsupport::PoolGuard pool(4);
        // Declared before the task, which waits for its run when it goes: a run still reporting
        // then writes into a list that is still there.
        QList<int> reported;
        SearchTask task;
        connect(
            &task, &SearchTask::resultsReady, &task,
            [&](int index, const QList<QRectF>&, int) {
                reported.append(index);
                if (reported.size() == 3) {
                    // With DirectConnection, cancel() runs on the reporting thread, in the middle
                    // of the parallel run.
                    task.cancel();
                }
            },
            Qt::DirectConnection);
        // beginAtPage 10 makes index 9 the first page reported.
        task.start(pages.pages, QStringLiteral("x"), false, false, 10, true);
        QVERIFY(task.wait(20000));

        QVERIFY(task.wasCanceled());
        QVERIFY2(reported.size() >= 3 && reported.size() < 60, qPrintable(QString::number(reported.size())));
        for (int i = 0; i < reported.size(); ++i) {
            // The reports form an unbroken stretch of the run order 9, 10, … wrapping modulo 60.
            QCOMPARE(reported.at(i), (9 + i) % 60);
        }
        // Once the run has ended no page search is still going on.
        int searches = 0;
        int finishedSearches = 0;
        for (int i = 0; i < 60; ++i) {
            searches += pages.document.pageState(i)->searchCount;
            finishedSearches += pages.document.pageState(i)->finishedSearchCount;
        }
        // Every page search that started also finished before wait() returned.
        QCOMPARE(finishedSearches, searches);
        // Cancelling kept some pages from ever being searched.
        QVERIFY(searches < 60);
    }

    void cancelBetweenPages()
    {
        Pages pages(20, 10);
        QList<int> reported; // before the task, as above
        SearchTask task;
        connect(
            &task, &SearchTask::resultsReady, &task,
            [&](int index, const QList<QRectF>&, int) {
                reported.append(index);
                // Cancelling on the first report, in a sequential run started at page 1.
                task.cancel();
            },
            Qt::DirectConnection);
        task.start(pages.pages, QStringLiteral("x"), false, false, 1, false);
        QVERIFY(task.wait(10000));
        // The page already begun is finished and reported; no other page starts.
        QCOMPARE(reported, QList<int>({0}));
        // Page index 1 was never searched.
        QCOMPARE(pages.document.pageState(1)->searchCount.load(), 0);
    }

    void everyRunHasItsOwnGeneration()
    {
        Pages pages(2);
        SearchTask task;
        QSignalSpy finished(&task, &SearchTask::runFinished);
        // The first run uses matchCase true and wholeWords false, and the second reverses both.
        task.start(pages.pages, QStringLiteral("x"), true, false);
        QVERIFY(task.wait(10000));
        const int first = task.generation();
        task.start(pages.pages, QStringLiteral("y"), false, true);
        QVERIFY(task.wait(10000));
        // Each start increases the generation by one, and text and flags reflect the latest run.
        QCOMPARE(task.generation(), first + 1);
        QCOMPARE(task.text(), QStringLiteral("y"));
        QCOMPARE(task.matchCase(), false);
        QCOMPARE(task.wholeWords(), true);
        QTRY_COMPARE(finished.count(), 2);
        // Each runFinished carries the generation of the run that ended.
        QCOMPARE(finished.at(0).at(0).toInt(), first);
        QCOMPARE(finished.at(1).at(0).toInt(), first + 1);
    }
};

PAGEMOOR_TEST_MAIN(tst_SearchTask)
#include "tst_searchtask.moc"
