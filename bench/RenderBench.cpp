/*
 * Renders every page of a document through page items and measures the work. It opens the document
 * with a page item per page at the requested resolution. It installs ReportWatcher as an event
 * filter on the render dispatcher, then starts renders and spins the event loop until each started
 * render has reported. A second pass over the same items shows how many pages the pixmap cache
 * still held. With --second, each pass clears the cache first: once to render the second document
 * alone, then to render both documents together.
 */
#include "bench/RenderBench.h"

#include "bench/BenchSupport.h"
#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "reader/view/PageItem.h"
#include "reader/view/RenderTaskDispatcher.h"
#include "reader/view/TileItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QJsonObject>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace bench {

namespace {

using tesserin::PageItem;
using tesserin::RenderTaskDispatcher;

// One open document with a page item per page. Members are destroyed in reverse order: the items
// (which wait for their renders) before the pages, the pages before the document.
struct OpenDocument
{
    std::unique_ptr<tesserin::Model::Document> document;
    // Each PageItem keeps the raw pointer from here, so a page must stay in this vector for as
    // long as its item exists.
    std::vector<std::unique_ptr<tesserin::Model::Page>> pages;
    // An item's index is the page's index in the document, which differs from its position here
    // once a page has been skipped.
    std::vector<std::unique_ptr<PageItem>> items;
};

// Looks at every report the dispatcher receives before it hands it on: counts them, notes the
// first finished render and writes the images of the documents asked for.
class ReportWatcher : public QObject
{
public:
    // The filter only observes. Returning the base result lets the dispatcher still handle every
    // event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Cancellations count as reports too, so renderAll's wait still ends when a render is
        // canceled rather than finished.
        if (event->type() == RenderTaskDispatcher::finishedEventType()) {
            auto* finished = static_cast<tesserin::RenderTaskFinishedEvent*>(event);
            ++reports;
            // This is set by the first report after restart, including a failed one, because it is
            // recorded before the image is checked.
            if (firstFinishedMs < 0.0) {
                firstFinishedMs = elapsedMs(clock);
            }
            if (finished->image.isNull()) {
                // restart does not reset this count, so it totals failures over every pass.
                ++failedRenders;
            } else if (!pngDir.isEmpty()) {
                // Only each page's first tile is in the map. Reports from any other tile find -1
                // and write nothing.
                const int index = pngPageIndex.value(finished->parent, -1);
                if (index >= 0) {
                    // Page index 0 is written as page-1.png.
                    finished->image.save(pngDir + QStringLiteral("/page-%1.png").arg(index + 1));
                }
            }
        } else if (event->type() == RenderTaskDispatcher::canceledEventType()) {
            ++reports;
        }
        return QObject::eventFilter(watched, event);
    }

    // This resets the per-pass counters and the clock before a pass. failedRenders is left
    // running.
    void restart()
    {
        reports = 0;
        firstFinishedMs = -1.0;
        clock.start();
    }

    QElapsedTimer clock;
    int reports = 0;
    int failedRenders = 0;
    double firstFinishedMs = -1.0;
    QString pngDir;
    QHash<const tesserin::RenderTaskParent*, int> pngPageIndex;
};

// This fills result in place, and error must point to a string. A page that cannot be read is
// skipped, so there can be fewer items than the document has pages.
bool open(const QString& filePath, int dpi, OpenDocument& result, QString* error)
{
    result.document.reset(tesserin::PdfDocumentFactory::instance()->loadDocument(filePath));
    if (!result.document) {
        *error = QStringLiteral("cannot open %1").arg(filePath);
        return false;
    }
    if (result.document->isLocked()) {
        *error = QStringLiteral("%1 is locked").arg(filePath);
        return false;
    }
    tesserin::RenderParameters parameters;
    parameters.setResolution(dpi, dpi);
    for (int index = 0; index < result.document->numberOfPages(); ++index) {
        std::unique_ptr<tesserin::Model::Page> page(result.document->page(index));
        if (!page) {
            continue;
        }
        // The item gets page.get(). Moving the unique_ptr into result.pages afterwards keeps the
        // same pointer, so the item's page stays valid.
        auto item = std::make_unique<PageItem>(page.get(), index, PageItem::DefaultMode);
        item->setRenderParameters(parameters);
        result.pages.push_back(std::move(page));
        result.items.push_back(std::move(item));
    }
    return true;
}

// Prefetches every page of the documents and runs the event loop until each started render has
// reported. Returns the number of renders started; pages already cached start none.
int renderAll(const QList<OpenDocument*>& documents, ReportWatcher& watcher)
{
    // Restarting before any render starts makes the clock cover the whole pass, from the first
    // start to the last report.
    watcher.restart();
    int started = 0;
    for (OpenDocument* document : documents) {
        for (const auto& item : document->items) {
            started += item->startRender(true);
        }
    }
    // If every page was cached, nothing was started and the loop does not run.
    while (watcher.reports < started) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return started;
}

} // namespace

int runRender(const QStringList& arguments)
{
    const QString usage = QStringLiteral("usage: render FILE [--dpi N] [--png-dir DIR] [--second FILE]");
    const QStringList optionsWithValues{QStringLiteral("--dpi"), QStringLiteral("--png-dir"),
                                        QStringLiteral("--second")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(usage);
    }
    bool ok = false;
    const int dpi = optionValue(arguments, QStringLiteral("--dpi"), QStringLiteral("150")).toInt(&ok);
    if (!ok || dpi <= 0) {
        return fail(QStringLiteral("--dpi needs a positive whole number"));
    }
    const QString pngDir = optionValue(arguments, QStringLiteral("--png-dir"));
    // The check fails when --png-dir is given without a value or its folder cannot be made. mkpath
    // also succeeds when the folder already exists.
    if (hasOption(arguments, QStringLiteral("--png-dir")) && (pngDir.isEmpty() || !QDir().mkpath(pngDir))) {
        return fail(QStringLiteral("cannot create the folder given with --png-dir"));
    }
    const QString secondPath = optionValue(arguments, QStringLiteral("--second"));
    // A --second given without a path is treated as a usage error.
    if (hasOption(arguments, QStringLiteral("--second")) && secondPath.isEmpty()) {
        return fail(usage);
    }

    tesserin::Settings::instance();
    QString error;
    OpenDocument first;
    if (!open(filePath, dpi, first, &error)) {
        return fail(error);
    }
    // This counts the pages that were read, not numberOfPages.
    const int pages = int(first.items.size());

    ReportWatcher watcher;
    watcher.pngDir = pngDir;
    if (!pngDir.isEmpty()) {
        for (const auto& item : first.items) {
            watcher.pngPageIndex.insert(item->tileItems().first(), item->index());
        }
    }
    RenderTaskDispatcher::instance()->installEventFilter(&watcher);

    renderAll({&first}, watcher);
    // Both figures are read before the next renderAll restarts the clock and clears
    // firstFinishedMs.
    const double totalMs = elapsedMs(watcher.clock);
    const double firstFinishedMs = watcher.firstFinishedMs;

    // Second pass: the pages the cache still holds start no render.
    const int rendered = renderAll({&first}, watcher);
    const double secondPassMs = elapsedMs(watcher.clock);
    // For example, 40 pages with 10 renders started in the second pass gives (40 - 10) / 40 =
    // 0.75.
    const double hitRate = pages > 0 ? double(pages - rendered) / pages : 0.0;

    QJsonObject result{
        {QStringLiteral("pages"), pages},
        {QStringLiteral("dpi"), dpi},
        {QStringLiteral("totalMs"), totalMs},
        {QStringLiteral("pagesPerSecond"), totalMs > 0.0 ? pages * 1000.0 / totalMs : 0.0},
        {QStringLiteral("firstPageMs"), firstFinishedMs},
        {QStringLiteral("secondPassHitRate"), hitRate},
        {QStringLiteral("secondPassMs"), secondPassMs},
        {QStringLiteral("cacheSizeKiB"), tesserin::Settings::instance()->pageItem().cacheSize},
        {QStringLiteral("threads"), QThreadPool::globalInstance()->maxThreadCount()},
    };

    if (!secondPath.isEmpty()) {
        // This is scoped to the block, so the second document's items and pages are destroyed when
        // it ends.
        OpenDocument second;
        if (!open(secondPath, dpi, second, &error)) {
            return fail(error);
        }
        // With the folder cleared, the passes below write no images. Otherwise the combined pass
        // would overwrite the first document's PNGs.
        watcher.pngDir.clear();

        // Clearing the cache makes the second document render cold, as the first did in its first
        // pass.
        tesserin::TileItem::pixmapCache().clear();
        renderAll({&second}, watcher);
        const double secondAloneMs = elapsedMs(watcher.clock);

        tesserin::TileItem::pixmapCache().clear();
        // The cache is cleared again so both documents render from scratch and compete for the
        // same thread pool.
        renderAll({&first, &second}, watcher);
        const double bothMs = elapsedMs(watcher.clock);

        result.insert(QStringLiteral("secondPages"), int(second.items.size()));
        result.insert(QStringLiteral("secondAloneMs"), secondAloneMs);
        result.insert(QStringLiteral("bothMs"), bothMs);
        // For example, 12000 ms together against 8000 + 6000 ms alone gives about 0.86. A value
        // below 1 means rendering together took less than the two runs alone added up.
        result.insert(QStringLiteral("bothOverSumOfAlone"), bothMs / (totalMs + secondAloneMs));
    }

    RenderTaskDispatcher::instance()->removeEventFilter(&watcher);
    // This is the total of failed renders over every pass, the optional ones included.
    result.insert(QStringLiteral("failedRenders"), watcher.failedRenders);
    result.insert(QStringLiteral("peakMemoryBytes"), double(peakMemoryBytes()));
    printJson(result);
    return 0;
}

} // namespace bench
