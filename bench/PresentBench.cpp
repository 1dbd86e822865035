#include "bench/PresentBench.h"

#include "bench/BenchSupport.h"
#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "reader/view/PageItem.h"
#include "reader/view/PresentationView.h"
#include "reader/view/TileItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QJsonObject>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

namespace bench {

namespace {

using tesserin::PageItem;
using tesserin::PresentationView;
using tesserin::TileItem;

// A render that never finishes ends the measurement instead of hanging it.
const qint64 kTurnTimeoutMs = 120000;

PageItem* currentItem(const PresentationView& presentation)
{
    return pageItemAt(presentation.scene(), presentation.currentPage() - 1);
}

// Every tile of the item can be painted from its final pixmap, its own or the cache's.
bool hasFullPixmap(const PageItem* item)
{
    if (item == nullptr || item->tileItems().isEmpty()) {
        return false;
    }
    for (const TileItem* tile : item->tileItems()) {
        if (tile->pixmap().isNull() && !TileItem::pixmapCache().contains(tile->pixmapKey())) {
            return false;
        }
    }
    return true;
}

// A tile of the item whose render failed: the page will never be complete.
bool hasFailedTile(const PageItem* item)
{
    if (item == nullptr) {
        return false;
    }
    for (const TileItem* tile : item->tileItems()) {
        if (tile->renderFailed()) {
            return true;
        }
    }
    return false;
}

const double kTurnTimedOut = -1.0;
const double kTurnFailed = -2.0;

// Runs the event loop until the current page has its full pixmap, then paints it: milliseconds
// since timer started, kTurnFailed as soon as a render of the page failed, or kTurnTimedOut.
double waitForFullPage(PresentationView& presentation, const QElapsedTimer& timer)
{
    QTimer heartbeat;
    heartbeat.start(50);
    while (!hasFullPixmap(currentItem(presentation))) {
        if (hasFailedTile(currentItem(presentation))) {
            return kTurnFailed;
        }
        if (timer.elapsed() > kTurnTimeoutMs) {
            return kTurnTimedOut;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    presentation.viewport()->repaint();
    return elapsedMs(timer);
}

// Lets the prefetch timer fire and its renders end, and hands their results to the tiles.
void settlePrefetch()
{
    QElapsedTimer idle;
    idle.start();
    QTimer heartbeat;
    heartbeat.start(20);
    while (idle.elapsed() < 300 || QThreadPool::globalInstance()->activeThreadCount() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

struct TurnFigures
{
    QList<double> turnMs;
    int readyAtPress = 0; // turns whose page was cached before its key press
    bool timedOut = false;
    bool renderFailed = false;

    // Records the outcome of one wait; false when the turns end there.
    bool record(double ms)
    {
        timedOut = ms == kTurnTimedOut;
        renderFailed = ms == kTurnFailed;
        return !timedOut && !renderFailed;
    }
};

// Shows a presentation of pages, waits for its first page, then turns count pages with Space.
TurnFigures turnPages(const QList<tesserin::Model::Page*>& pages, const QSize& size, int count, bool prefetch,
                      qreal* resolution)
{
    tesserin::Settings::instance()->documentView().prefetch = prefetch;
    TileItem::pixmapCache().clear();

    TurnFigures figures;
    PresentationView presentation(pages);
    // A window of the size asked for instead of the whole screen.
    presentation.setWindowState(Qt::WindowNoState);
    presentation.resize(size);
    QElapsedTimer timer;
    timer.start();
    presentation.show();
    if (!figures.record(waitForFullPage(presentation, timer))) {
        return figures;
    }
    if (resolution != nullptr) {
        const tesserin::RenderParameters& parameters = currentItem(presentation)->renderParameters();
        *resolution = parameters.resolutionX() * parameters.scaleFactor() * parameters.devicePixelRatio();
    }

    for (int turn = 1; turn < count; ++turn) {
        if (prefetch) {
            settlePrefetch();
        }
        // The page after the current one, as the key press will find it.
        if (hasFullPixmap(pageItemAt(presentation.scene(), presentation.currentPage()))) {
            ++figures.readyAtPress;
        }

        timer.restart();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(&presentation, &press);
        const double ms = waitForFullPage(presentation, timer);
        if (!figures.record(ms)) {
            break;
        }
        figures.turnMs.append(ms);
    }
    return figures;
}

} // namespace

int runPresent(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--width"), QStringLiteral("--height"),
                                        QStringLiteral("--pages"), QStringLiteral("--pdftoppm-runs")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(
            QStringLiteral("usage: present FILE [--width W] [--height H] [--pages N] [--pdftoppm-runs N]"));
    }
    bool widthOk = false, heightOk = false, pagesOk = false, runsOk = false;
    const int width =
        optionValue(arguments, QStringLiteral("--width"), QStringLiteral("1600")).toInt(&widthOk);
    const int height =
        optionValue(arguments, QStringLiteral("--height"), QStringLiteral("1000")).toInt(&heightOk);
    const int pageLimit =
        optionValue(arguments, QStringLiteral("--pages"), QStringLiteral("0")).toInt(&pagesOk);
    const int pdftoppmRuns =
        optionValue(arguments, QStringLiteral("--pdftoppm-runs"), QStringLiteral("3")).toInt(&runsOk);
    if (!widthOk || !heightOk || width < 100 || height < 100) {
        return fail(QStringLiteral("--width and --height need sizes of at least 100"));
    }
    if (!pagesOk || pageLimit < 0 || !runsOk || pdftoppmRuns < 0) {
        return fail(QStringLiteral("--pages and --pdftoppm-runs need counts"));
    }

    const std::unique_ptr<tesserin::Model::Document> document(
        tesserin::PdfDocumentFactory::instance()->loadDocument(filePath));
    if (!document || document->isLocked() || document->numberOfPages() < 1) {
        return fail(QStringLiteral("cannot open %1").arg(filePath));
    }
    // The pages outlive the presentations, which wait for their renders when they go.
    std::vector<std::unique_ptr<tesserin::Model::Page>> ownedPages;
    QList<tesserin::Model::Page*> pages;
    for (int index = 0; index < document->numberOfPages(); ++index) {
        tesserin::Model::Page* page = document->page(index);
        if (page == nullptr) {
            return fail(QStringLiteral("page %1 of %2 cannot be read").arg(index + 1).arg(filePath));
        }
        ownedPages.emplace_back(page);
        pages.append(page);
    }
    const int count = pageLimit > 0 ? qMin(pageLimit, int(pages.count())) : int(pages.count());
    const QSize size(width, height);

    qreal resolution = 0.0;
    const TurnFigures cold = turnPages(pages, size, count, false, &resolution);
    if (cold.renderFailed) {
        return fail(QStringLiteral("a page could not be rendered"));
    }
    const TurnFigures prefetched = turnPages(pages, size, count, true, nullptr);
    if (prefetched.renderFailed) {
        return fail(QStringLiteral("a page could not be rendered"));
    }
    if (cold.timedOut || prefetched.timedOut) {
        return fail(QStringLiteral("a page got no pixmap within two minutes"));
    }

    // pdftoppm renders the first page at the resolution the presentation rendered it.
    const int dpi = qRound(resolution);
    QList<double> pdftoppm;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QTemporaryDir outputDir;
    for (int run = 0; run < pdftoppmRuns && !program.isEmpty() && outputDir.isValid(); ++run) {
        const double ms = externalToolMs(
            program, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                      QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), filePath,
                      outputDir.filePath(QStringLiteral("page"))});
        if (ms < 0.0) {
            break;
        }
        pdftoppm.append(ms);
    }

    printJson(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("present")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("documentPages"), int(pages.count())},
        {QStringLiteral("pages"), count},
        {QStringLiteral("turns"), int(cold.turnMs.count())},
        {QStringLiteral("viewport"), QStringLiteral("%1x%2").arg(width).arg(height)},
        {QStringLiteral("dpi"), resolution},
        {QStringLiteral("coldMedianMs"), median(cold.turnMs)},
        {QStringLiteral("coldWorstMs"), worst(cold.turnMs)},
        {QStringLiteral("prefetchedMedianMs"), median(prefetched.turnMs)},
        {QStringLiteral("prefetchedWorstMs"), worst(prefetched.turnMs)},
        {QStringLiteral("prefetchedReadyAtPress"), prefetched.readyAtPress},
        {QStringLiteral("pdftoppmDpi"), dpi},
        {QStringLiteral("pdftoppmMedianMs"), pdftoppm.isEmpty() ? -1.0 : median(pdftoppm)},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    });
    return 0;
}

} // namespace bench
