#include "reader/view/DocumentView.h"
#include "reader/view/SearchModel.h"
#include "reader/view/SearchTask.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>

#include <memory>

using namespace tesserin;

namespace {

// Far more than these steps take, far less than a heavy page takes to render or to search.
const int kPromptMs = 3000;

void setParallelSearch(bool parallel)
{
    testsupport::readerStore()->setValue(QStringLiteral("documentView/parallelSearchExecution"), parallel);
}

// The view's highlight of the current hit: the one rectangle item of the scene with an effect.
QGraphicsRectItem* highlightItem(DocumentView& view)
{
    const QList<QGraphicsItem*> items = view.scene()->items();
    for (QGraphicsItem* item : items) {
        auto* rectItem = dynamic_cast<QGraphicsRectItem*>(item);
        if (rectItem && rectItem->graphicsEffect()) {
            return rectItem;
        }
    }
    return nullptr;
}

QList<int> firstArguments(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy) {
        values.append(arguments.first().toInt());
    }
    return values;
}

QModelIndex hit(DocumentView& view, int row)
{
    SearchModel* model = SearchModel::instance();
    return model->index(row, 0, model->indexOfView(&view));
}

// Takes a step that ends or replaces the view's search: "close" deletes the view, "open" opens
// other, "refresh" reloads the file, "clear" cancels the search as clearing the search box does,
// and "search" looks for query instead. Answers how long it took, or -1 when opening failed.
qint64 timeStep(std::unique_ptr<DocumentView>& view, const QString& step, const QString& other,
                const QString& query)
{
    QElapsedTimer clock;
    clock.start();
    if (step == QLatin1String("close")) {
        view.reset();
    } else if (step == QLatin1String("open")) {
        if (!view->open(testsupport::fixturePath(other))) {
            return -1;
        }
    } else if (step == QLatin1String("refresh")) {
        if (!view->refresh()) {
            return -1;
        }
    } else if (step == QLatin1String("clear")) {
        view->cancelSearch();
        view->clearResults();
    } else {
        view->startSearch(query);
    }
    return clock.elapsed();
}

} // namespace

// The document view's search operations against real documents.
class tst_DocumentViewSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A search left to end on its own deletes itself from the event loop; the last ones are
    // waited for here, so that none outlives the test.
    void cleanupTestCase() { QVERIFY(SearchTask::waitForDetached(QDeadlineTimer(60000))); }

    void parallel_data()
    {
        QTest::addColumn<bool>("parallel");
        QTest::newRow("page by page") << false;
        QTest::newRow("parallel") << true;
    }

    // The run begins at the current page, wraps to the first, and reports every page with its
    // progress in that order, in both modes.
    void pageOrderFromTheCurrentPage_data() { parallel_data(); }
    void pageOrderFromTheCurrentPage()
    {
        QFETCH(bool, parallel);
        setParallelSearch(parallel);
        DocumentView view;
        QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("pages-12.pdf"))));
        view.jumpToPage(10);
        QCOMPARE(view.currentPage(), 10);

        SearchModel* model = SearchModel::instance();
        QList<int> pages;
        // Goes with this function, so that the searches of later tests do not reach the lambda.
        const QObject receiver;
        connect(model, &QAbstractItemModel::rowsInserted, &receiver,
                [&](const QModelIndex& parent, int first) {
                    if (parent.isValid() && model->viewForIndex(parent) == &view) {
                        pages.append(model->index(first, 0, parent).data(SearchModel::PageRole).toInt());
                    }
                });
        QSignalSpy progress(&view, &DocumentView::searchProgressChanged);
        QSignalSpy finished(&view, &DocumentView::searchFinished);
        view.startSearch(QStringLiteral("Page"));
        QTRY_COMPARE(finished.count(), 1);
        disconnect(model, nullptr, &receiver, nullptr);

        QCOMPARE(pages, QList<int>({10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(firstArguments(progress), QList<int>({8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100}));
        QCOMPARE(view.searchProgress(), 0);
        QCOMPARE(hit(view, 0).data(SearchModel::PageRole).toInt(), 1); // kept in page order
    }

    // A run that ended but whose reports still wait in the event queue when the next search
    // starts: none of them may reach the model or the signals.
    void olderRunsLeaveNoTrace_data() { parallel_data(); }
    void olderRunsLeaveNoTrace()
    {
        QFETCH(bool, parallel);
        setParallelSearch(parallel);
        DocumentView view;
        QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        QSignalSpy finished(&view, &DocumentView::searchFinished);
        QSignalSpy progress(&view, &DocumentView::searchProgressChanged);

        view.startSearch(QStringLiteral("needle"));
        auto* task = view.findChild<SearchTask*>();
        QVERIFY(task);
        QVERIFY(task->wait(30000)); // reported, not yet delivered
        view.startSearch(QStringLiteral("haystack"));
        QTRY_COMPARE(finished.count(), 1);
        QCoreApplication::processEvents();

        QCOMPARE(finished.count(), 1);
        QCOMPARE(firstArguments(progress), QList<int>({50, 100}));
        SearchModel* model = SearchModel::instance();
        QCOMPARE(model->rowCount(model->indexOfView(&view)), 1);
        QCOMPARE(hit(view, 0).data(SearchModel::MatchedTextRole).toString(), QString()); // being fetched
        QTRY_COMPARE(hit(view, 0).data(SearchModel::MatchedTextRole).toString(), QStringLiteral("haystack"));
    }

    // The first hit at or after the current page is shown as it arrives; stepping moves the
    // highlight with wrap-around; clearing hides it.
    void highlightFollowsTheCurrentHit_data() { parallel_data(); }
    void highlightFollowsTheCurrentHit()
    {
        QFETCH(bool, parallel);
        setParallelSearch(parallel);
        DocumentView view;
        QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        QGraphicsRectItem* highlight = highlightItem(view);
        QVERIFY(highlight);
        QVERIFY(!highlight->isVisible());

        QSignalSpy finished(&view, &DocumentView::searchFinished);
        view.startSearch(QStringLiteral("needle"));
        QTRY_COMPARE(finished.count(), 1);
        SearchModel* model = SearchModel::instance();
        QCOMPARE(model->rowCount(model->indexOfView(&view)), 4);

        const auto shows = [&](int row) {
            return highlight->isVisible() &&
                   highlight->rect() == hit(view, row).data(SearchModel::RectRole).toRectF();
        };
        QVERIFY(shows(0));
        QCOMPARE(highlight->rect(), QRectF(144, 84.452, 43.2, 9.432));

        const QList<int> steps = {1, 1, 1, 1, -1, -1}; // +1 next, -1 previous
        const QList<int> rows = {1, 2, 3, 0, 3, 2};
        for (int i = 0; i < steps.size(); ++i) {
            if (steps.at(i) > 0) {
                view.findNext();
            } else {
                view.findPrevious();
            }
            QVERIFY2(shows(rows.at(i)), qPrintable(QStringLiteral("step %1").arg(i)));
        }

        view.findResult(hit(view, 1));
        QVERIFY(shows(1));
        view.findResult(QModelIndex()); // no page, no rectangle: nothing changes
        QVERIFY(shows(1));

        view.clearResults();
        QVERIFY(!highlight->isVisible());
        view.findNext(); // no hits left
        QVERIFY(!highlight->isVisible());
    }

    // The answer comes from the search thread once a run has ended, so asking never reads the
    // pages on the GUI thread then.
    void searchableText_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("expected");
        QTest::newRow("text, hits") << QStringLiteral("search.pdf") << QStringLiteral("needle") << true;
        QTest::newRow("text, no hits") << QStringLiteral("search.pdf") << QStringLiteral("zebra") << true;
        QTest::newRow("images only") << QStringLiteral("image-only.pdf") << QStringLiteral("zebra") << false;
    }

    void searchableText()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, word);
        QFETCH(bool, expected);
        setParallelSearch(false);
        DocumentView view;
        QVERIFY(view.open(testsupport::fixturePath(fixture)));
        QCOMPARE(view.hasSearchableText(), expected); // read here: a small document

        QSignalSpy finished(&view, &DocumentView::searchFinished);
        view.startSearch(word);
        QTRY_COMPARE(finished.count(), 1);
        auto* task = view.findChild<SearchTask*>();
        QCOMPARE(task->searchableText(), expected ? 1 : 0);
        QCOMPARE(view.hasSearchableText(), expected);
    }

    // A search that waits for the document while a heavy page's render holds it gives way at
    // once: closing the view, opening or reloading a file, clearing the search box and a new
    // search do not wait for the render, and once the render lets go the pool drains, as the end
    // of the program waits for it.
    void searchWaitingForARenderGivesWay_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("parallel");

        const QString rectangles = QStringLiteral("heavy-rectangles.pdf");
        const QString image = QStringLiteral("heavy-image.pdf");
        QTest::newRow("close, rectangles") << rectangles << "close" << false;
        QTest::newRow("close, image") << image << "close" << false;
        QTest::newRow("close, rectangles, parallel") << rectangles << "close" << true;
        QTest::newRow("close, image, parallel") << image << "close" << true;
        QTest::newRow("open") << rectangles << "open" << false;
        QTest::newRow("refresh") << image << "refresh" << false;
        QTest::newRow("clear the search") << rectangles << "clear" << false;
        QTest::newRow("clear the search, parallel") << image << "clear" << true;
        QTest::newRow("new search") << image << "search" << false;
    }

    void searchWaitingForARenderGivesWay()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, step);
        QFETCH(bool, parallel);
        setParallelSearch(parallel);
        viewtest::HeldRenders held;
        viewtest::SearchedPages searched;

        auto view = std::make_unique<DocumentView>();
        view->resize(600, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->open(testsupport::fixturePath(fixture)));
        QVERIFY(held.waitUntilHeld());
        view->startSearch(QStringLiteral("rectangles"));
        QVERIFY(searched.waitForNext());

        const qint64 elapsed = timeStep(view, step, QStringLiteral("search.pdf"), QStringLiteral("page"));
        QVERIFY(elapsed >= 0);
        if (step == QLatin1String("clear")) {
            QVERIFY(view->searchWasCanceled());
        }

        // The view goes before the render is let go: what it cancelled never draws.
        view.reset();
        held.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kPromptMs));
        QVERIFY2(elapsed < kPromptMs, qPrintable(QStringLiteral("%1 took %2 ms").arg(step).arg(elapsed)));
    }

    // A search that Poppler holds inside one page's search, which takes no abort, is left to end
    // on its own: closing the view, opening or reloading a file, clearing the search box and a new
    // search return at once; the pages it reads stay until it has ended, and nothing it still
    // reports reaches the view.
    void searchHeldInsideAPageGivesWay_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("parallel");
        QTest::newRow("close") << "close" << false;
        QTest::newRow("close, parallel") << "close" << true;
        QTest::newRow("open") << "open" << false;
        QTest::newRow("refresh") << "refresh" << true;
        QTest::newRow("clear the search") << "clear" << false;
        QTest::newRow("new search") << "search" << false;
        QTest::newRow("new search, parallel") << "search" << true;
    }

    void searchHeldInsideAPageGivesWay()
    {
        QFETCH(QString, step);
        QFETCH(bool, parallel);
        setParallelSearch(parallel);
        auto searched = std::make_unique<viewtest::SearchedPages>(viewtest::SearchedPages::HoldFirst);

        auto view = std::make_unique<DocumentView>();
        QVERIFY(view->open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        QSignalSpy finished(view.get(), &DocumentView::searchFinished);
        view->startSearch(QStringLiteral("needle"));
        QVERIFY(searched->waitForNext());

        const qint64 elapsed =
            timeStep(view, step, QStringLiteral("pages-12.pdf"), QStringLiteral("haystack"));
        QVERIFY(elapsed >= 0);
        QVERIFY2(elapsed < kPromptMs, qPrintable(QStringLiteral("%1 took %2 ms").arg(step).arg(elapsed)));

        searched.reset();
        QVERIFY(SearchTask::waitForDetached(QDeadlineTimer(kPromptMs)));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kPromptMs));
        QCoreApplication::processEvents();
        if (!view) {
            return;
        }
        SearchModel* model = SearchModel::instance();
        if (step == QLatin1String("search")) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(model->rowCount(model->indexOfView(view.get())), 1); // "haystack" only
            QCOMPARE(view->searchText(), QStringLiteral("haystack"));
        } else {
            QCOMPARE(finished.count(), 0);
            QCOMPARE(model->rowCount(model->indexOfView(view.get())), 0);
        }
        if (step == QLatin1String("clear")) {
            QVERIFY(view->searchWasCanceled());
            QCOMPARE(view->searchText(), QStringLiteral("needle"));
        }
    }

    // The result list's text jobs wait for their page while a render holds the document: closing
    // the view, opening another file and clearing the search stop them at once.
    void textJobsGiveWayToARender_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("close") << "close";
        QTest::newRow("open") << "open";
        QTest::newRow("clear the search") << "clear";
    }

    void textJobsGiveWayToARender()
    {
        QFETCH(QString, step);
        viewtest::HeldRenders held;
        auto view = std::make_unique<DocumentView>();
        view->resize(600, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->open(testsupport::fixturePath(QStringLiteral("search.pdf"))));
        QVERIFY(held.waitUntilHeld());

        // A hit on the second page, whose text nothing has read yet: its job waits for the render.
        SearchModel* model = SearchModel::instance();
        model->insertResults(view.get(), 2, {QRectF(72, 80, 60, 12)});
        const QModelIndex first = model->index(0, 0, model->indexOfView(view.get()));
        QCOMPARE(first.data(SearchModel::SurroundingTextRole).toString(), QString());
        QCOMPARE(model->numberOfTextJobs(), 1);
        QTest::qWait(100); // lets the job come to its wait; one still queued would never start

        const qint64 elapsed = timeStep(view, step, QStringLiteral("pages-12.pdf"), QString());
        QVERIFY(elapsed >= 0);
        QCOMPARE(model->numberOfTextJobs(), 0);

        view.reset();
        held.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kPromptMs));
        QVERIFY2(elapsed < kPromptMs, qPrintable(QStringLiteral("%1 took %2 ms").arg(step).arg(elapsed)));
    }
};

PAGEMOOR_TEST_MAIN(tst_DocumentViewSearch)
#include "tst_documentviewsearch.moc"
