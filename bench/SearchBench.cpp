/*
 * Measures one search through a file the way a tab runs it, with Consumer standing in for a result
 * list that reads hit texts. runSearch writes the parallel-search flag into the viewer settings
 * store before the view exists, opens the file and connects the model's signals. rowsInserted and
 * dataChanged schedule a single-shot rebuild timer, the first row inserted under this view's
 * parent stamps the first-hit time, and searchFinished stamps the search time. The event loop is
 * pumped until the model settles, then the bare page search and optionally pdftotext are timed,
 * and one JSON object is printed.
 */
#include "bench/SearchBench.h"

#include "bench/BenchSupport.h"
#include "reader/view/DocumentView.h"
#include "reader/view/SearchModel.h"

#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/SettingsStores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace bench {

namespace {

// Asks the hit rows that a result list shows at its top for their texts after each change.
struct Consumer
{
    // Only the first 40 rows are read, as a list would show them at its top, so rows further down
    // never ask for their texts.
    static constexpr int rowsInView = 40;

    // Row count under the view's parent at the last pass; the loop compares it with the live count
    // to find rows inserted after that pass.
    int rows = 0;
    // How many of the rows read in the last pass had a matched or a surrounding text; for example,
    // 40 read with 25 answered gives 25.
    int filled = 0;
    int rebuilds = 0;
    // Reading a row's data can queue a text job, and while the last pass did so the model cannot
    // count as settled.
    bool startedJobs = false;

    // Reads both text roles for at most rowsInView rows, and compares the job count before and
    // after to tell whether the reads started jobs.
    void rebuild(tesserin::DocumentView* view)
    {
        tesserin::SearchModel* model = tesserin::SearchModel::instance();
        const QModelIndex parent = model->indexOfView(view);
        const int jobsBefore = model->numberOfTextJobs();
        rows = model->rowCount(parent);
        filled = 0;
        for (int row = 0; row < qMin(rows, rowsInView); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QString matched = index.data(tesserin::SearchModel::MatchedTextRole).toString();
            const QString surrounding = index.data(tesserin::SearchModel::SurroundingTextRole).toString();
            filled += matched.isEmpty() && surrounding.isEmpty() ? 0 : 1;
        }
        startedJobs = model->numberOfTextJobs() > jobsBefore;
        ++rebuilds;
    }
};

} // namespace

// Returns 0 after printing the figures, and the value of fail for bad options, a failed open or a
// model that does not settle.
int runSearch(const QStringList& arguments)
{
    // These options take a value, so positionalArgument can skip those values when it looks for
    // FILE.
    const QStringList optionsWithValues{QStringLiteral("--word"), QStringLiteral("--rebuild-ms"),
                                        QStringLiteral("--password")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(QStringLiteral("usage: search FILE [--word W] [--parallel] [--rebuild-ms N] [--no-texts] "
                                   "[--no-pdftotext] [--password P]"));
    }
    const QString password = optionValue(arguments, QStringLiteral("--password"), QString());
    const QString word = optionValue(arguments, QStringLiteral("--word"), QStringLiteral("needle"));
    const bool parallel = hasOption(arguments, QStringLiteral("--parallel"));
    bool ok = false;
    // A non-number fails toInt and is rejected below; the default 0 makes a scheduled rebuild run
    // as soon as the loop handles the timer.
    const int rebuildMs =
        optionValue(arguments, QStringLiteral("--rebuild-ms"), QStringLiteral("0")).toInt(&ok);
    if (!ok || rebuildMs < 0 || word.isEmpty()) {
        return fail(QStringLiteral("--rebuild-ms needs a count of at least 0 and --word a word"));
    }

    // Holds the pdftotext output and is checked up front, before any measurement is spent.
    QTemporaryDir textDir;
    if (!textDir.isValid()) {
        return fail(QStringLiteral("no temporary folder"));
    }
    // The view reads its search mode from the reader settings (the benchmark's own store).
    {
        // The store is destroyed at the end of the block, which writes the value out before the
        // view below is constructed and reads it.
        const std::unique_ptr<QSettings> settings(
            tesserin::SettingsStores::open(tesserin::SettingsStores::Viewer, nullptr));
        settings->setValue(QStringLiteral("documentView/parallelSearchExecution"), parallel);
    }

    tesserin::DocumentView view;
    view.resize(1000, 800);
    const QString error = openInView(view, filePath, password);
    if (!error.isEmpty()) {
        return fail(error);
    }
    const int pages = view.numberOfPages();
    tesserin::SearchModel* model = tesserin::SearchModel::instance();

    Consumer consumer;
    QTimer rebuildTimer;
    rebuildTimer.setSingleShot(true);
    rebuildTimer.setInterval(rebuildMs);
    QObject::connect(&rebuildTimer, &QTimer::timeout, &view, [&consumer, &view] { consumer.rebuild(&view); });
    // Starts the timer only when it is idle, so changes arriving within N ms share one pass; with
    // N = 50, ten insertions inside 50 ms cause one rebuild.
    const auto schedule = [&rebuildTimer] {
        if (!rebuildTimer.isActive()) {
            rebuildTimer.start();
        }
    };
    // Without the consumer, the search alone: no text job competes for the document.
    const bool texts = !hasOption(arguments, QStringLiteral("--no-texts"));
    if (texts) {
        // New hit rows and rows whose texts arrived later both need another pass.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &rebuildTimer, schedule);
        QObject::connect(model, &QAbstractItemModel::dataChanged, &rebuildTimer, schedule);
    }

    QElapsedTimer timer;
    double firstHitMs = -1.0;
    double searchMs = -1.0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &view, [&](const QModelIndex& parent) {
        // Rows inserted at the top level have an invalid parent and are ignored; only a hit row
        // under this view's own row counts.
        if (firstHitMs < 0.0 && parent.isValid() && model->viewForIndex(parent) == &view) {
            firstHitMs = elapsedMs(timer);
        }
    });
    QObject::connect(&view, &tesserin::DocumentView::searchFinished, &view,
                     [&] { searchMs = elapsedMs(timer); });

    timer.start();
    view.startSearch(word);
    // A heartbeat, so that the loop never sleeps past the end.
    QTimer heartbeat;
    // WaitForMoreEvents blocks until an event arrives; this 100 ms tick wakes the loop so the
    // settle test and the time limit are checked again.
    heartbeat.start(100);
    bool settled = false;
    // 1800000 ms is the 30 minutes named in the failure message.
    while (!settled && timer.elapsed() < 1800000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settled = searchMs >= 0.0 && !rebuildTimer.isActive() && model->numberOfTextJobs() == 0 &&
                  !consumer.startedJobs;
        // When the model has more rows than the last pass saw, for example 130 against 120, one
        // more pass runs here, and if it queued jobs the loop goes on.
        if (settled && texts && consumer.rows != model->rowCount(model->indexOfView(&view))) {
            consumer.rebuild(&view); // the rows inserted last have not been asked for yet
            settled = !consumer.startedJobs;
        }
    }
    const double settleMs = elapsedMs(timer);
    // Hits are the rows under this view's row in the shared model.
    const qint64 hits = model->rowCount(model->indexOfView(&view));
    if (!settled) {
        return fail(QStringLiteral("the model did not settle within 30 minutes"));
    }

    // Poppler's page search alone, page after page on this thread, for where the time goes.
    double popplerSearchMs = 0.0;
    {
        // A second, separate document, searched page by page on this thread; if it cannot be
        // loaded or unlocked, the time stays 0.
        std::unique_ptr<tesserin::Model::Document> document(
            tesserin::PdfDocumentFactory::instance()->loadDocument(filePath));
        if (document && document->isLocked()) {
            document->unlock(password);
        }
        if (document && !document->isLocked()) {
            timer.restart();
            for (int index = 0; index < document->numberOfPages(); ++index) {
                std::unique_ptr<tesserin::Model::Page> page(document->page(index));
                if (page) {
                    page->search(word, false, false);
                }
            }
            popplerSearchMs = elapsedMs(timer);
        }
    }

    // -1 marks that pdftotext was not run.
    const double toTextMs =
        hasOption(arguments, QStringLiteral("--no-pdftotext"))
            ? -1.0
            : pdftotextMs(filePath, password, textDir.filePath(QStringLiteral("text.txt")));

    // Ratios are guarded against zero; for example, 200 pages searched in 4000 ms give 50 pages
    // per second.
    QJsonObject result{
        {QStringLiteral("command"), QStringLiteral("search")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("word"), word},
        {QStringLiteral("parallel"), parallel},
        {QStringLiteral("pages"), pages},
        {QStringLiteral("hits"), hits},
        {QStringLiteral("hitsPerPage"), pages > 0 ? double(hits) / pages : 0.0},
        {QStringLiteral("searchMs"), searchMs},
        {QStringLiteral("pagesPerSecond"), searchMs > 0.0 ? pages * 1000.0 / searchMs : 0.0},
        {QStringLiteral("firstHitMs"), firstHitMs},
        {QStringLiteral("settleMs"), settleMs},
        {QStringLiteral("rebuilds"), consumer.rebuilds},
        {QStringLiteral("rowsWithTexts"), consumer.filled},
        {QStringLiteral("popplerSearchMs"), popplerSearchMs},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    };
    insertPdftotext(result, searchMs, toTextMs);
    printJson(result);
    return 0;
}

} // namespace bench
