/*
 * Times opening a file in a DocumentView, the wait for the first page's first pixmap, and
 * relayouts on resize. It opens through openInView, sets the view up as a new tab would, shows it,
 * and pumps events until firstPageState reports the first page's visible tiles as painted or
 * failed. Pixmaps are read from the tile itself or from the shared tile cache. The view is then
 * resized back and forth in fit-to-width mode, and times and the growth in resident memory are
 * printed as JSON.
 */
#include "bench/OpenBench.h"

#include "bench/BenchSupport.h"
#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QJsonObject>
#include <QTimer>

namespace bench {

namespace {

// The tiles the first paint shows: the page's one tile, or with tiling those in view.
QList<const tesserin::TileItem*> shownTiles(const tesserin::PageItem* item)
{
    QList<const tesserin::TileItem*> tiles;
    for (const tesserin::TileItem* tile : item->tileItems()) {
        // Without tiling every tile counts; with tiling only exposed ones do.
        if (!item->useTiling() || item->isExposed(tile)) {
            tiles.append(tile);
        }
    }
    return tiles;
}

// The size of what the tile paints: its own pixmap, or one in the cache (where a prefetch that ran
// before the first paint leaves it); empty while it has none.
QSize pixmapSize(const tesserin::TileItem* tile)
{
    if (!tile->pixmap().isNull()) {
        return tile->pixmap().size();
    }
    const tesserin::TileItem::CacheObject* object =
        tesserin::TileItem::pixmapCache().object(tile->pixmapKey());
    // Looked up by the tile's key. No cache entry gives an empty size, which counts as not painted
    // yet.
    return object != nullptr ? object->pixmap.size() : QSize();
}

enum class FirstPage
{
    Pending,
    Shown,
    Failed,
};

FirstPage firstPageState(const tesserin::PageItem* item)
{
    const QList<const tesserin::TileItem*> tiles = shownTiles(item);
    // A page with no tiles to show yet is still waiting.
    if (tiles.isEmpty()) {
        return FirstPage::Pending;
    }
    for (const tesserin::TileItem* tile : tiles) {
        // Tiles are checked in order and the first verdict wins. If an earlier tile still has no
        // pixmap and a later one failed, the result is Pending.
        if (tile->renderFailed()) {
            return FirstPage::Failed;
        }
        if (pixmapSize(tile).isEmpty()) {
            return FirstPage::Pending;
        }
    }
    return FirstPage::Shown;
}

} // namespace

int runOpen(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--width"), QStringLiteral("--height"),
                                        QStringLiteral("--scale"), QStringLiteral("--resizes"),
                                        QStringLiteral("--password")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(QStringLiteral(
            "usage: open FILE [--width W] [--height H] [--scale F] [--resizes N] [--password P]"));
    }
    bool widthOk = false, heightOk = false, scaleOk = false, resizesOk = false;
    const int width =
        optionValue(arguments, QStringLiteral("--width"), QStringLiteral("1000")).toInt(&widthOk);
    const int height =
        optionValue(arguments, QStringLiteral("--height"), QStringLiteral("800")).toInt(&heightOk);
    const double scale =
        optionValue(arguments, QStringLiteral("--scale"), QStringLiteral("1")).toDouble(&scaleOk);
    const int resizes =
        optionValue(arguments, QStringLiteral("--resizes"), QStringLiteral("5")).toInt(&resizesOk);
    if (!widthOk || !heightOk || width < 100 || height < 100) {
        return fail(QStringLiteral("--width and --height need sizes of at least 100"));
    }
    if (!scaleOk || scale <= 0.0 || !resizesOk || resizes < 1) {
        return fail(QStringLiteral("--scale needs a positive number and --resizes a count of at least 1"));
    }

    tesserin::DocumentView view;
    view.resize(width, height);
    // Read after the window is sized but before the open, so the difference covers only the open.
    const qint64 memoryBefore = currentMemoryBytes();

    QElapsedTimer timer;
    timer.start();
    const QString error =
        openInView(view, filePath, optionValue(arguments, QStringLiteral("--password"), QString()));
    if (!error.isEmpty()) {
        return fail(error);
    }
    const double openMs = elapsedMs(timer);
    const qint64 memoryAfterOpen = currentMemoryBytes();
    const int pages = view.numberOfPages();

    // What a new tab does after the open, with the zoom asked for.
    view.setContinuousMode(true);
    view.setLayoutMode(tesserin::SinglePageMode);
    view.setScaleFactor(scale);
    view.setScaleMode(tesserin::ScaleFactorMode);

    // Restarted before show, so firstPixmapMs starts at the show and leaves out the open.
    timer.restart();
    view.show();
    tesserin::PageItem* first = pageItemAt(view.scene(), 0);
    if (first == nullptr) {
        return fail(QStringLiteral("no page item"));
    }
    // A heartbeat, so that a render that never finishes ends the wait instead of hanging it.
    QTimer heartbeat;
    // A timeout every 100 ms wakes processEvents, so the loop re-checks the two-minute limit even
    // when no other event arrives.
    heartbeat.start(100);
    FirstPage state = FirstPage::Pending;
    // WaitForMoreEvents sleeps until an event arrives instead of spinning.
    while ((state = firstPageState(first)) == FirstPage::Pending && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double firstPixmapMs = elapsedMs(timer);
    if (state == FirstPage::Failed) {
        return fail(QStringLiteral("the first page could not be rendered"));
    }
    if (state == FirstPage::Pending) {
        return fail(QStringLiteral("the first page got no pixmap within two minutes"));
    }
    // Reached only in the Shown state, which needs at least one shown tile, so constFirst has an
    // element.
    const QSize firstPixmapSize = pixmapSize(shownTiles(first).constFirst());

    // A relayout: every page item gets new render parameters and a new place.
    view.setScaleMode(tesserin::FitToPageWidthMode);
    QList<double> resizeMs;
    for (int round = 0; round < resizes; ++round) {
        timer.restart();
        // Sizes alternate so every round is a change: with width 1000, rounds get 1100, 1000, 1100
        // and so on.
        view.resize(round % 2 == 0 ? width + 100 : width, height);
        // A window's new size arrives through the event loop; that pass also repaints.
        QCoreApplication::processEvents();
        resizeMs.append(elapsedMs(timer));
    }

    // dpi is logical dpi times scale times pixel ratio: 96 at scale 1.5 and ratio 2 gives 288.
    // openToFirstPixmapMs adds the two phases, and bytesPerPage divides the open's memory growth
    // by the page count.
    printJson(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("open")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("pages"), pages},
        {QStringLiteral("viewport"), QStringLiteral("%1x%2").arg(width).arg(height)},
        {QStringLiteral("dpi"), view.logicalDpiX() * scale * view.devicePixelRatioF()},
        {QStringLiteral("openMs"), openMs},
        {QStringLiteral("firstPixmapMs"), firstPixmapMs},
        {QStringLiteral("openToFirstPixmapMs"), openMs + firstPixmapMs},
        {QStringLiteral("firstPixmapSize"),
         QStringLiteral("%1x%2").arg(firstPixmapSize.width()).arg(firstPixmapSize.height())},
        {QStringLiteral("relayoutMedianMs"), median(resizeMs)},
        {QStringLiteral("openMemoryBytes"), memoryAfterOpen - memoryBefore},
        {QStringLiteral("bytesPerPage"), pages > 0 ? double(memoryAfterOpen - memoryBefore) / pages : 0.0},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    });
    return 0;
}

} // namespace bench
