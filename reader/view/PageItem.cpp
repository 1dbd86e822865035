/*
 * Shows one document page as a graphics item. It lays the page out under the current render
 * parameters and splits its pixels among tile items that render them. On top of the tiles it draws
 * link and field outlines, search highlights, the text selection and the rubber band. Links,
 * annotations and form fields are built by a background job into a staging set, and the item takes
 * them over when the job's watcher reports the end. The page's characters are fetched the same way
 * for the reading order behind text selection. The mouse and hover handlers find elements under
 * the pointer, open editor proxies over annotations and fields, and run the rubber band modes.
 */
#include "reader/view/PageItem.h"

#include "reader/view/DocumentJob.h"
#include "reader/view/TileItem.h"

#include "reader/core/Annotation.h"
#include "reader/core/FormField.h"
#include "reader/core/Link.h"
#include "reader/core/Page.h"
#include "reader/core/Settings.h"

#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>
#include <QToolTip>
#include <QtMath>

#include <cmath>

namespace tesserin {

namespace {

// Below the tile renders (2 visible, 1 prefetch) of the same pool.
const int kLoadInteractiveElementsPriority = 0;
// With the prefetch renders: after the visible page's renders, before the loading jobs.
const int kFetchTextPriority = 1;

} // namespace

// Deletes the staged objects and empties the lists, so a second call deletes nothing.
void PageItem::InteractiveElements::deleteAll()
{
    qDeleteAll(links);
    links.clear();
    qDeleteAll(annotations);
    annotations.clear();
    qDeleteAll(formFields);
    formFields.clear();
}

namespace {

// A size the page item can compute with: a negative or not finite side (a broken page box) is 0.
QSizeF sanitizedSize(const QSizeF& size)
{
    // Example: a width of -3 or NaN becomes 0, and a width of 612 stays 612.
    const auto side = [](qreal value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; };
    return QSizeF(side(size.width()), side(size.height()));
}

} // namespace

PageItem::PageItem(Model::Page* page, int index, PaintMode paintMode, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_page(page), m_size(sanitizedSize(page->size())), m_index(index),
      m_paintMode(paintMode)
{
    // Hover events drive the cursor and tool tip changes in hoverMoveEvent.
    setAcceptHoverEvents(true);
    // The tile grid decides on tiling and makes the tiles.
    updateTransform();
}

PageItem::~PageItem()
{
    // m_stopFetchingText is what the stop callback handed to the fetch returns, so setting it lets
    // cancelAndWait end a read already under way.
    if (m_textWatcher) {
        // Poppler stops reading the page between its operations.
        m_stopFetchingText = true;
        // The wait matters: the job writes m_fetchedCharacters and reads m_page through this item.
        m_textJob->cancelAndWait();
        delete m_textWatcher;
        m_textWatcher = nullptr;
    }
    if (m_loadWatcher) {
        // A job still queued is taken back instead of being waited for.
        m_loadJob->cancelAndWait();
        delete m_loadWatcher;
        m_loadWatcher = nullptr;
    }

    // The editors point into the annotations and form fields deleted below, so every proxy goes
    // first: those shown and those hidden earlier that still wait for their deferred deletion.
    deleteOverlayProxies(m_annotationOverlay, false);
    deleteOverlayProxies(m_formFieldOverlay, false);
    // Proxies still among the children are deleted here too. qgraphicsitem_cast gives null for any
    // other child, and deleting null does nothing.
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        delete qgraphicsitem_cast<QGraphicsProxyWidget*>(child);
    }

    TileItem::dropCachedPixmaps(this);

    // Staged elements that the load job built but never handed over go along with those already
    // taken over.
    m_loadedElements.deleteAll();
    qDeleteAll(m_links);
    qDeleteAll(m_annotations);
    qDeleteAll(m_formFields);

    // Tiles wait for their renders, those dropped from the grid included: the page may be deleted
    // right after this item, unless the owner set a RenderTask::WaitLimit and keeps it longer.
    const QList<TileItem*> tileItems = std::exchange(m_tileItems, {});
    qDeleteAll(tileItems);
    const QSet<TileItem*> droppedTileItems = std::exchange(m_droppedTileItems, {});
    qDeleteAll(droppedTileItems);
}

QRectF PageItem::boundingRect() const
{
    // With no crop the rect is the full page. With a crop, the crop's fractions scale into the
    // full rect. Example: a 600 x 800 rect at (0,0) with crop (0.1, 0.05, 0.8, 0.9) gives (60, 40,
    // 480, 720).
    if (m_cropRect.isNull()) {
        return m_uncroppedBoundingRect;
    }
    const QRectF& r = m_uncroppedBoundingRect;
    return QRectF(r.left() + m_cropRect.left() * r.width(), r.top() + m_cropRect.top() * r.height(),
                  m_cropRect.width() * r.width(), m_cropRect.height() * r.height());
}

bool PageItem::isExposed(const TileItem* tileItem) const
{
    // The const_cast only lets the pointer be looked up in a set of non-const pointers.
    return m_exposedTileItems.contains(const_cast<TileItem*>(tileItem));
}

bool PageItem::isLoadingInteractiveElements() const
{
    // True from the start of the job until the watcher reports its end. The watcher is kept
    // afterwards, so an item loads its elements at most once.
    return m_loadWatcher && !m_loadWatcher->isFinished();
}

void PageItem::setRenderParameters(const RenderParameters& renderParameters)
{
    if (m_renderParameters == renderParameters) {
        return;
    }

    const bool resolutionChanged = m_renderParameters.resolutionDiffers(renderParameters);
    const bool rotationChanged = m_renderParameters.rotation() != renderParameters.rotation();
    const bool flagsChanged = m_renderParameters.flags() != renderParameters.flags();
    // A zoom alone lets the refresh below keep the old pixmaps on screen. A new rotation or new
    // flags discard them and the crop as well.
    const bool trimMarginsChanged =
        m_renderParameters.flags().testFlag(TrimMargins) != renderParameters.flags().testFlag(TrimMargins);

    // Before the parameters change, so that the tiles can still find their old renders.
    refresh(!rotationChanged && !flagsChanged, false);

    // Only from here on are the new parameters in effect; the branches below work with them.
    m_renderParameters = renderParameters;

    if (rotationChanged) {
        // A rotation invalidates the reading order, which is built in rotated space, and with it
        // the character indices of the selection.
        m_readingOrder.clear();
        clearCharacterSelection();
        // prepareGeometryChange must come before updateTransform, which changes the bounding rect.
        prepareGeometryChange();
        updateTransform();
    } else if (resolutionChanged) {
        prepareGeometryChange();
        updateTransform();
    }

    if (trimMarginsChanged) {
        // With margins trimmed, painting is clipped to the item's shape, which follows the cropped
        // boundingRect.
        setFlag(QGraphicsItem::ItemClipsToShape, renderParameters.flags().testFlag(TrimMargins));
    }
}

QSizeF PageItem::displayedSize(const RenderParameters& renderParameters) const
{
    qreal cropWidth = 1.0;
    qreal cropHeight = 1.0;
    // The crop is used only while rotation and flags match those it was found under.
    if (!m_cropRect.isNull() && renderParameters.rotation() == m_renderParameters.rotation() &&
        renderParameters.flags() == m_renderParameters.flags()) {
        cropWidth = m_cropRect.width();
        cropHeight = m_cropRect.height();
    }

    // Points become pixels at 72 points an inch. Example: a 612 x 792 page at 144 dpi is 1224 x
    // 1584, or 1584 x 1224 when turned by 90 degrees.
    const qreal resolutionX = renderParameters.resolutionX() / 72.0;
    const qreal resolutionY = renderParameters.resolutionY() / 72.0;
    switch (renderParameters.rotation()) {
    case RotateBy90:
    case RotateBy270:
        return QSizeF(m_size.height() * resolutionX * cropHeight, m_size.width() * resolutionY * cropWidth);
    default:
        return QSizeF(m_size.width() * resolutionX * cropWidth, m_size.height() * resolutionY * cropHeight);
    }
}

void PageItem::setHighlights(const QList<QRectF>& highlights)
{
    m_highlights = highlights;
    update();
}

void PageItem::setRubberBandMode(RubberBandMode rubberBandMode)
{
    // Values outside the enum's range are ignored, and so is the mode already set.
    if (rubberBandMode < ModifiersMode || rubberBandMode > ZoomToSelectionMode ||
        rubberBandMode == m_rubberBandMode) {
        return;
    }
    m_rubberBandMode = rubberBandMode;
    // Only ModifiersMode gives the cursor back to hovering; any other mode shows a cross until its
    // band ends.
    if (m_rubberBandMode == ModifiersMode) {
        unsetCursor();
    } else {
        setCursor(Qt::CrossCursor);
    }
}

void PageItem::refresh(bool keepObsoletePixmaps, bool dropCachedPixmaps)
{
    // The tiles refresh first and keep their old pixmaps on screen only when asked to.
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        tileItem->refresh(keepObsoletePixmaps);
    }

    if (!keepObsoletePixmaps) {
        // Dropping the crop changes boundingRect, hence prepareGeometryChange first.
        prepareGeometryChange();
        m_cropRect = QRectF();
    }

    if (dropCachedPixmaps) {
        TileItem::dropCachedPixmaps(this);
    }

    update();
}

int PageItem::startRender(bool prefetch)
{
    // A prefetch renders the whole page into the pixmap cache, where a page of more than half of
    // it would push out the page in view. Its links, notes and fields are still loaded, so that
    // they work as soon as the page is seen.
    if (prefetch && pixmapBytes() > qreal(maximumPixmapBytes() / 2)) {
        startLoadInteractiveElements();
        return 0;
    }
    int started = 0;
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        // Adds up what each tile reports as started, giving the caller a count of renders begun.
        started += tileItem->startRender(prefetch);
    }
    return started;
}

void PageItem::cancelRender()
{
    // When tiled, only exposed tiles can be rendering, and the set is emptied so that the next
    // paint rebuilds it. Untiled, the one tile is cancelled.
    if (useTiling()) {
        for (TileItem* tileItem : std::as_const(m_exposedTileItems)) {
            tileItem->cancelRender();
        }
        m_exposedTileItems.clear();
    } else if (!m_tileItems.isEmpty()) {
        m_tileItems.first()->cancelRender();
    }
}

void PageItem::updateTransform()
{
    m_transform.reset();
    // Pixels per point times the scale factor, with the rotation applied after the scaling.
    // Example: 96 dpi at factor 1.5 scales by 2.
    m_transform.scale(m_renderParameters.resolutionX() * m_renderParameters.scaleFactor() / 72.0,
                      m_renderParameters.resolutionY() * m_renderParameters.scaleFactor() / 72.0);

    switch (m_renderParameters.rotation()) {
    case RotateBy90:
        m_transform.rotate(90.0);
        break;
    case RotateBy180:
        m_transform.rotate(180.0);
        break;
    case RotateBy270:
        m_transform.rotate(270.0);
        break;
    default:
        break;
    }

    // Laid out no larger than the largest tile grid covers: such a page is shown at that size and
    // fails its render (its tiles would otherwise pass their bound, or overflow every int they
    // are measured in).
    const QRectF rect = m_transform.mapRect(QRectF(QPointF(), m_size));
    const qreal longerSide = qMax(rect.width(), rect.height());
    const int maximumExtent = maximumPageExtent(m_renderParameters.devicePixelRatio());
    // Written as a negated <= so that a NaN side also counts as oversized.
    m_oversized = !(longerSide <= maximumExtent);
    if (m_oversized) {
        // Example: a 30000-pixel side against an extent of 24000 scales by 0.8. A side that is not
        // finite gets 0 instead of a division by it.
        const qreal factor = std::isfinite(longerSide) ? maximumExtent / longerSide : 0.0;
        m_transform *= QTransform::fromScale(factor, factor);
    }

    // The normalized transform maps coordinates given in fractions of the page, as links,
    // annotations and fields are given, onto the item.
    m_normalizedTransform = m_transform;
    m_normalizedTransform.scale(m_size.width(), m_size.height());

    m_uncroppedBoundingRect = m_transform.mapRect(QRectF(QPointF(), m_size));
    // Only the size is rounded, not the origin, so that tile rects cover whole pixels.
    m_uncroppedBoundingRect.setWidth(std::round(m_uncroppedBoundingRect.width()));
    m_uncroppedBoundingRect.setHeight(std::round(m_uncroppedBoundingRect.height()));

    // The tile grid and both overlays depend on the new rect, so they are updated after it.
    updateTileGrid();

    updateAnnotationOverlay();
    updateFormFieldOverlay();
}

int PageItem::maximumTileSide(qreal devicePixelRatio)
{
    // A ratio below 1 (or not a number) renders no more pixels than the view has.
    const qreal ratio = devicePixelRatio > 1.0 ? devicePixelRatio : 1.0;
    // Example: were the bound 4096, a ratio of 2 would give 2048. qMax keeps at least 1.
    return qMax(1, int(kMaximumTileSide / ratio));
}

int PageItem::maximumPageExtent(qreal devicePixelRatio)
{
    // The tiles a side times the tile side: the longest page side the grid can cover.
    return kMaximumTilesPerSide * maximumTileSide(devicePixelRatio);
}

qint64 PageItem::maximumPixmapBytes()
{
    // cacheSize is taken in KiB. The result is clamped between the two bounds.
    const qint64 cacheBytes = qint64(Settings::instance()->pageItem().cacheSize) * 1024;
    return qBound(kMinimumPixmapBytes, cacheBytes, kMaximumPixmapBytes);
}

qreal PageItem::pixmapBytes() const
{
    // 32 bits a pixel, as the renderer delivers them and the cache counts them.
    const qreal ratio = m_renderParameters.devicePixelRatio();
    // Example: 1000 x 1400 at ratio 2 is 5,600,000 device pixels, or 22,400,000 bytes.
    return m_uncroppedBoundingRect.width() * m_uncroppedBoundingRect.height() * ratio * ratio * 4;
}

void PageItem::resizeTileList(int count)
{
    if (count == m_tileItems.count()) {
        return;
    }
    // Dropped tiles may still be rendering. They go to deleteAfterRender and are remembered in
    // m_droppedTileItems, which the destructor deletes.
    while (m_tileItems.count() > count) {
        TileItem* tileItem = m_tileItems.takeLast();
        m_droppedTileItems.insert(tileItem);
        tileItem->deleteAfterRender();
    }
    while (m_tileItems.count() < count) {
        m_tileItems.append(new TileItem(this));
    }
    // Every tile's pixmap is dropped, since a new count gives each tile a new rect.
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        tileItem->dropPixmap();
    }
}

void PageItem::updateTileGrid()
{
    const qreal width = m_uncroppedBoundingRect.width();
    const qreal height = m_uncroppedBoundingRect.height();

    // Thumbnails are never tiled. Other pages are tiled when the setting asks for it or when the
    // page would exceed the pixmap budget.
    m_tiled = m_paintMode != ThumbnailMode &&
              (Settings::instance()->pageItem().useTiling || pixmapBytes() > qreal(maximumPixmapBytes()));
    // The extended style option fills exposedRect, which paintPageBackground uses to pick the
    // exposed tiles.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, m_tiled);

    if (!m_tiled) {
        resizeTileList(1);
        m_exposedTileItems.clear();
        // Untiled, one tile covers the whole page, its size cut to ints.
        m_tileItems.first()->setRect(QRect(0, 0, int(width), int(height)));
        return;
    }

    int tileSize = Settings::instance()->pageItem().tileSize;
    const qreal longerSide = qMax(width, height);
    // Long pages get coarser tiles. With a setting of 512, a 5000-pixel side (over 4096) gets
    // 1024, and a 9000-pixel side (over 8192) gets 2048.
    if (longerSide > 16 * tileSize) {
        tileSize *= 4;
    } else if (longerSide > 8 * tileSize) {
        tileSize *= 2;
    }
    // No tile larger than its bound in device pixels, and at most 256 tiles a side: a page at the
    // largest extent still has a grid of bounded size. The extent is bounded so that both hold.
    tileSize = qMin(tileSize, maximumTileSide(m_renderParameters.devicePixelRatio()));
    // Raised where needed so that the longer side takes no more than kMaximumTilesPerSide tiles;
    // this bound wins over the one above.
    tileSize = qMax(tileSize, qCeil(longerSide / kMaximumTilesPerSide));

    // At least one pixel and one tile in each direction, so that a page with a very thin or an
    // empty side still gets a grid instead of a division by zero.
    const qreal nominalWidth = qMax(1, width < height ? int(tileSize * width / height) : tileSize);
    const qreal nominalHeight = qMax(1, width > height ? int(tileSize * height / width) : tileSize);
    // Continuing the example: ceil(1000 / 256) = 4 columns and ceil(2000 / 512) = 4 rows, so the
    // tiles are 250 x 500.
    const int columns = qMax(1, qCeil(width / nominalWidth));
    const int rows = qMax(1, qCeil(height / nominalHeight));
    // The page is spread evenly over the counted tiles, rounding up.
    const int tileWidth = qCeil(width / columns);
    const int tileHeight = qCeil(height / rows);

    resizeTileList(columns * rows);
    m_exposedTileItems.clear();

    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            // The last column and row take what is left, so the grid ends at the page's int size.
            // Example: a width of 1001 in 4 columns of 251 leaves 248.
            const int tileItemWidth = column < columns - 1 ? tileWidth : int(width) - column * tileWidth;
            const int tileItemHeight = row < rows - 1 ? tileHeight : int(height) - row * tileHeight;
            // Tiles are stored column by column, at index column * rows + row.
            m_tileItems.at(column * rows + row)
                ->setRect(QRect(column * tileWidth, row * tileHeight, tileItemWidth, tileItemHeight));
        }
    }
}

void PageItem::updateCropRect()
{
    QRectF cropRect;

    // Untiled, the crop is the one tile's. Tiled, each tile's crop (in fractions of the tile)
    // becomes fractions of the page, and the results are united.
    if (!useTiling()) {
        if (!m_tileItems.isEmpty()) {
            cropRect = m_tileItems.first()->cropRect();
        }
    } else {
        const qreal width = m_uncroppedBoundingRect.width();
        const qreal height = m_uncroppedBoundingRect.height();
        for (const TileItem* tileItem : std::as_const(m_tileItems)) {
            const QRect& rect = tileItem->rect();
            const QRectF& crop = tileItem->cropRect();
            // A single tile still without a crop leaves the page without one, so the crop is set
            // only once every tile knows its own.
            if (crop.isNull()) {
                cropRect = QRectF();
                break;
            }
            // Example: a tile at x 500, 500 wide, on a 1000-wide page, with crop left 0.2 and
            // width 0.6, gives left 0.6 and width 0.3.
            const QRectF tileCrop((rect.left() + crop.left() * rect.width()) / width,
                                  (rect.top() + crop.top() * rect.height()) / height,
                                  crop.width() * rect.width() / width,
                                  crop.height() * rect.height() / height);
            cropRect = cropRect.isNull() ? tileCrop : cropRect.united(tileCrop);
        }
    }

    // The crop is set once: an existing one stays until refresh clears it, and finding none
    // changes nothing.
    if (!m_cropRect.isNull() || cropRect.isNull()) {
        return;
    }

    prepareGeometryChange();
    m_cropRect = cropRect;
    emit cropRectChanged();
}

void PageItem::startLoadInteractiveElements()
{
    // Thumbnails load no elements. An existing watcher means a load has already started, finished
    // or not.
    if (m_paintMode == ThumbnailMode || m_loadWatcher) {
        return;
    }

    m_loadWatcher = new QFutureWatcher<void>(this);
    connect(m_loadWatcher, &QFutureWatcher<void>::finished, this,
            &PageItem::onLoadInteractiveElementsFinished);

    // The item's thread is taken here, on its own thread, for the job to move the new objects to
    // it.
    QThread* itemThread = thread();
    m_loadJob = std::make_unique<DocumentJob>(m_page->lockKey(), kLoadInteractiveElementsPriority,
                                              [this, itemThread] { loadInteractiveElements(itemThread); });
    m_loadWatcher->setFuture(m_loadJob->start());
}

void PageItem::loadInteractiveElements(QThread* itemThread)
{
    // Pool thread. Everything is built into m_loadedElements, which the GUI thread does not touch
    // until the watcher has reported the end of the job.
    InteractiveElements& elements = m_loadedElements;

    elements.links = m_page->links();

    // Presentations keep links only; no annotations or form fields are loaded.
    if (m_paintMode == PresentationMode) {
        return;
    }

    elements.annotations = m_page->annotations();
    for (Model::Annotation* annotation : std::as_const(elements.annotations)) {
        // Moved to the item's thread, where the item uses and deletes them. A change to any of
        // them is passed on as the item's wasModified.
        annotation->moveToThread(itemThread);
        connect(annotation, &Model::Annotation::wasModified, this, &PageItem::wasModified);
    }

    elements.formFields = m_page->formFields();
    for (Model::FormField* formField : std::as_const(elements.formFields)) {
        formField->moveToThread(itemThread);
        connect(formField, &Model::FormField::wasModified, this, &PageItem::wasModified);
    }
}

void PageItem::onLoadInteractiveElementsFinished()
{
    // The lists become the item's at this one moment on the GUI thread.
    m_links = std::exchange(m_loadedElements.links, {});
    m_annotations = std::exchange(m_loadedElements.annotations, {});
    m_formFields = std::exchange(m_loadedElements.formFields, {});

    // A repaint shows the outlines of the new links and fields.
    update();
}

void PageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    paintPageBackground(painter, option);

    if (readingOrderLogEnabled()) {
        buildReadingOrder();
    }

    const Settings::PageItem& settings = Settings::instance()->pageItem();

    if (settings.decorateLinks && m_paintMode != PresentationMode && !m_links.isEmpty()) {
        painter->save();
        // Link boundaries are in page fractions, so the normalized transform is added. A pen of
        // width 0 draws a one-pixel line at any zoom.
        painter->setTransform(m_normalizedTransform, true);
        painter->setPen(QPen(Qt::red, 0.0));
        for (const Model::Link* link : std::as_const(m_links)) {
            painter->drawPath(link->boundary);
        }
        painter->restore();
    }

    if (settings.decorateFormFields && m_paintMode != PresentationMode && !m_formFields.isEmpty()) {
        painter->save();
        painter->setTransform(m_normalizedTransform, true);
        painter->setPen(QPen(Qt::blue, 0.0));
        for (const Model::FormField* formField : std::as_const(m_formFields)) {
            painter->drawRect(formField->boundary());
        }
        painter->restore();
    }

    // Highlights and selection paint over the outlines, and the rubber band comes last, over
    // everything.
    paintHighlights(painter);
    paintCharacterSelection(painter);

    if (!m_rubberBand.isNull()) {
        painter->save();
        painter->setPen(QPen(Qt::white, 0.0, Qt::DashLine));
        // Difference mode with a white pen inverts what lies beneath, so the band shows on light
        // and dark pages alike.
        painter->setCompositionMode(QPainter::CompositionMode_Difference);
        painter->drawRect(m_rubberBand);
        painter->restore();
    }
}

void PageItem::paintPageBackground(QPainter* painter, const QStyleOptionGraphicsItem* option)
{
    const Settings::PageItem& settings = Settings::instance()->pageItem();
    const bool decorate = settings.decoratePages && m_paintMode != PresentationMode;

    if (decorate) {
        QColor paperColor = settings.paperColor;
        // With inverted colours the paper is inverted too: each RGB channel is flipped and alpha
        // stays opaque, so white becomes black.
        if (m_renderParameters.flags().testFlag(InvertColors)) {
            paperColor.setRgb(~paperColor.rgb() | 0xff000000u);
        }
        painter->fillRect(m_uncroppedBoundingRect, paperColor);
    }

    const QPointF topLeft = m_uncroppedBoundingRect.topLeft();

    if (useTiling()) {
        // exposedRect is in item coordinates; moving it by -topLeft puts it in tile coordinates.
        // Without an option no tile counts as exposed.
        const QRectF exposedRect = option ? option->exposedRect.translated(-topLeft) : QRectF();
        for (TileItem* tileItem : std::as_const(m_tileItems)) {
            if (exposedRect.intersects(QRectF(tileItem->rect()))) {
                m_exposedTileItems.insert(tileItem);
            } else if (m_exposedTileItems.remove(tileItem)) {
                tileItem->cancelRender();
            }
        }

        // Stays true only if every exposed tile's paint returned true, and only then are their
        // cached pixmaps released.
        bool allFinal = true;
        for (TileItem* tileItem : std::as_const(m_tileItems)) {
            if (m_exposedTileItems.contains(tileItem)) {
                allFinal &= tileItem->paint(painter, topLeft);
            }
        }
        if (allFinal) {
            for (TileItem* tileItem : std::as_const(m_exposedTileItems)) {
                tileItem->releaseCachedPixmap();
            }
        }
    } else if (!m_tileItems.isEmpty()) {
        TileItem* tileItem = m_tileItems.first();
        if (tileItem->paint(painter, topLeft)) {
            tileItem->releaseCachedPixmap();
        }
    }

    if (decorate) {
        painter->save();
        // Clipping is off so that the frame still shows when the item clips to its trimmed shape.
        painter->setClipping(false);
        painter->setPen(QPen(Qt::lightGray, 1.0));
        // With margins trimmed the frame goes round the cropped rect, otherwise round the whole
        // page.
        painter->drawRect(m_renderParameters.flags().testFlag(TrimMargins) ? boundingRect()
                                                                           : m_uncroppedBoundingRect);
        painter->restore();
    }
}

void PageItem::paintHighlights(QPainter* painter)
{
    if (m_highlights.isEmpty()) {
        return;
    }
    const QColor highlightColor = Settings::instance()->pageItem().highlightColor;
    painter->save();
    // Highlights are in the same units as the page size, not fractions, so m_transform maps them,
    // not the normalized transform.
    painter->setTransform(m_transform, true);
    painter->setPen(QPen(highlightColor, 0.0));
    painter->setBrush(QBrush(highlightColor));
    // Multiply darkens the page under the highlight rather than covering its text.
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const QRectF& highlight : std::as_const(m_highlights)) {
        // Normalized so that a rect given with a negative width or height is still drawn.
        painter->drawRect(highlight.normalized());
    }
    painter->restore();
}

// The order is built in a scale-free space (page points turned by the page's rotation) and scaled
// to the item's coordinates of the moment when used, so a zoom keeps the order and the indices.
const ReadingOrder& PageItem::buildReadingOrder()
{
    // Once the text could not be had in time, later calls do not wait again until the background
    // fetch has brought it: a pointer moving over a page that renders for seconds stays smooth.
    if (m_readingOrder.valid || m_textUnavailable) {
        // A valid order is reused. After a time-out the last result is returned unchanged until
        // onTextFetched clears the flag.
        return m_readingOrder;
    }
    const std::optional<QList<Model::Character>> characters =
        m_page->tryCharacters(QDeadlineTimer(kTextReadLimitMs));
    if (characters) {
        m_readingOrder = computeReadingOrder(*characters, m_renderParameters.rotation(), m_index + 1);
    } else {
        // On time-out the characters are fetched in the background, and this flag stops any
        // further waiting meanwhile.
        m_textUnavailable = true;
        startFetchingText();
    }
    return m_readingOrder;
}

void PageItem::prewarmReadingOrder()
{
    // Fetches the text ahead of use, so the first selection need not wait. startFetchingText runs
    // at most one fetch at a time.
    if (!m_readingOrder.valid) {
        startFetchingText();
    }
}

void PageItem::startFetchingText()
{
    // A live watcher means a fetch is under way; a second is not started.
    if (m_textWatcher) {
        return;
    }
    m_textWatcher = new QFutureWatcher<void>(this);
    connect(m_textWatcher, &QFutureWatcher<void>::finished, this, &PageItem::onTextFetched);
    // Cleared on the GUI thread before the job that writes it starts.
    m_fetchedCharacters.reset();
    m_textJob = std::make_unique<DocumentJob>(m_page->lockKey(), kFetchTextPriority, [this] {
        // Pool thread; the GUI thread reads the result once the watcher has reported the end.
        m_fetchedCharacters = m_page->tryCharacters(QDeadlineTimer(QDeadlineTimer::Forever),
                                                    [this] { return m_stopFetchingText.load(); });
    });
    m_textWatcher->setFuture(m_textJob->start());
}

void PageItem::onTextFetched()
{
    // deleteLater, since this runs inside a signal of that watcher.
    m_textWatcher->deleteLater();
    m_textWatcher = nullptr;
    m_textJob.reset();
    // Cleared even when the fetch brought nothing, so that a later buildReadingOrder tries again.
    m_textUnavailable = false;
    const std::optional<QList<Model::Character>> characters =
        std::exchange(m_fetchedCharacters, std::nullopt);
    // A reading order built meanwhile by a direct read is kept, not rebuilt.
    if (characters && !m_readingOrder.valid) {
        m_readingOrder = computeReadingOrder(*characters, m_renderParameters.rotation(), m_index + 1);
    }
}

int PageItem::orderedCharacterCount()
{
    return buildReadingOrder().orderedCharacters.size();
}

int PageItem::characterIndexAt(const QPointF& pos, bool nearest)
{
    return readingOrderIndexAt(buildReadingOrder(), m_renderParameters.rotation(), m_transform, pos, nearest);
}

void PageItem::setCharacterSelection(int a, int b)
{
    // The ends may come in either order: (9, 3) is stored as 3 to 9.
    const int start = qMin(a, b);
    const int end = qMax(a, b);
    if (start == m_selectionStart && end == m_selectionEnd) {
        return;
    }
    m_selectionStart = start;
    m_selectionEnd = end;
    update();
}

void PageItem::clearCharacterSelection()
{
    if (!hasCharacterSelection()) {
        return;
    }
    m_selectionStart = -1;
    m_selectionEnd = -1;
    update();
}

bool PageItem::hasCharacterSelection() const
{
    // -1 in both fields means no selection.
    return m_selectionStart >= 0 && m_selectionEnd >= m_selectionStart;
}

QString PageItem::orderedSelectedText()
{
    if (!hasCharacterSelection()) {
        return QString();
    }
    return readingOrderSelectedText(buildReadingOrder(), m_renderParameters.rotation(), m_selectionStart,
                                    m_selectionEnd);
}

void PageItem::paintCharacterSelection(QPainter* painter)
{
    if (!hasCharacterSelection()) {
        return;
    }
    paintReadingOrderSelection(painter, buildReadingOrder(), m_transform, m_selectionStart, m_selectionEnd);
}

// Links, annotations and form fields under the pointer.

bool PageItem::followsLink(const Model::Link& link) const
{
    // In a presentation only the document's own pages are reachable.
    if (link.page != -1 && (link.urlOrFileName.isNull() || m_paintMode != PresentationMode)) {
        return true;
    }
    return !link.urlOrFileName.isNull() && m_paintMode != PresentationMode;
}

const Model::Link* PageItem::linkAt(const QPointF& pos) const
{
    for (const Model::Link* link : m_links) {
        // The boundary path is in page fractions and is mapped to item coordinates before the
        // test. The first match in list order wins.
        if (m_normalizedTransform.map(link->boundary).contains(pos) && followsLink(*link)) {
            return link;
        }
    }
    return nullptr;
}

Model::Annotation* PageItem::annotationAt(const QPointF& pos) const
{
    for (Model::Annotation* annotation : m_annotations) {
        // Same test with rectangles; where annotations overlap, the first in the list wins.
        if (m_normalizedTransform.mapRect(annotation->boundary()).contains(pos)) {
            return annotation;
        }
    }
    return nullptr;
}

Model::FormField* PageItem::formFieldAt(const QPointF& pos) const
{
    for (Model::FormField* formField : m_formFields) {
        if (m_normalizedTransform.mapRect(formField->boundary()).contains(pos)) {
            return formField;
        }
    }
    return nullptr;
}

bool PageItem::hasInteractiveElementAt(const QPointF& pos) const
{
    // Thumbnails have no interactive elements, and presentations only links.
    if (m_paintMode == ThumbnailMode) {
        return false;
    }
    if (linkAt(pos) != nullptr) {
        return true;
    }
    return m_paintMode != PresentationMode && (annotationAt(pos) != nullptr || formFieldAt(pos) != nullptr);
}

// Editor overlays.

void PageItem::showAnnotationOverlay(Model::Annotation* selectedAnnotation)
{
    const bool allAnnotations = Settings::instance()->pageItem().annotationOverlay();
    // With the all-annotations setting every editor stays open together. Otherwise the previous
    // editor goes at once, before the new one opens.
    if (!allAnnotations) {
        hideAnnotationOverlay(false);
    }
    showOverlay(m_annotationOverlay, m_annotations, selectedAnnotation, allAnnotations);
}

void PageItem::hideAnnotationOverlay(bool deleteLater)
{
    if (deleteOverlayProxies(m_annotationOverlay, deleteLater)) {
        // Only when editors were there: the crop and cached pixmaps are dropped, so the page
        // renders anew with whatever the editors changed.
        refresh(false, true);
    }
}

void PageItem::updateAnnotationOverlay()
{
    for (auto it = m_annotationOverlay.cbegin(); it != m_annotationOverlay.cend(); ++it) {
        // Called from updateTransform, so open editors follow a new zoom or rotation.
        setAnnotationOverlayGeometry(it.key(), it.value());
    }
}

void PageItem::showFormFieldOverlay(Model::FormField* selectedFormField)
{
    const bool allFormFields = Settings::instance()->pageItem().formFieldOverlay();
    if (!allFormFields) {
        hideFormFieldOverlay(false);
    }
    showOverlay(m_formFieldOverlay, m_formFields, selectedFormField, allFormFields);
}

void PageItem::hideFormFieldOverlay(bool deleteLater)
{
    if (deleteOverlayProxies(m_formFieldOverlay, deleteLater)) {
        refresh(false, true);
    }
}

void PageItem::updateFormFieldOverlay()
{
    for (auto it = m_formFieldOverlay.cbegin(); it != m_formFieldOverlay.cend(); ++it) {
        setFormFieldOverlayGeometry(it.key(), it.value());
    }
}

template <typename Element>
void PageItem::showOverlay(QMap<Element*, QGraphicsProxyWidget*>& overlay, const QList<Element*>& elements,
                           Element* selected, bool allElements)
{
    if (allElements) {
        for (Element* element : elements) {
            // Editors already open are kept; only missing ones are made.
            if (!overlay.contains(element)) {
                createOverlayProxy(overlay, element);
            }
        }
    } else {
        // In single mode both callers empty the map first, so the selected element gets a new
        // proxy.
        createOverlayProxy(overlay, selected);
    }

    // Focus goes to the selected element's editor, if createWidget gave it one.
    if (QGraphicsProxyWidget* proxy = overlay.value(selected)) {
        proxy->widget()->setFocus(Qt::OtherFocusReason);
    }
}

template <typename Element>
void PageItem::createOverlayProxy(QMap<Element*, QGraphicsProxyWidget*>& overlay, Element* element)
{
    QWidget* widget = element->createWidget();
    if (widget == nullptr) {
        return;
    }
    // An opaque background keeps the page from showing through the editor.
    widget->setAutoFillBackground(true);

    auto* proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(widget);
    // The editor takes the place it is given, even where that is smaller than it would like.
    proxy->setMinimumSize(0.0, 0.0);
    overlay.insert(element, proxy);
    setOverlayGeometry(element, proxy);

    // An editor hides itself to end the editing (Escape, Return, a picked entry).
    connect(proxy, &QGraphicsObject::visibleChanged, this, [this, element] { hideOverlay(element); });
}

template <typename Element>
bool PageItem::deleteOverlayProxies(QMap<Element*, QGraphicsProxyWidget*>& overlay, bool deleteLater)
{
    // The map is taken out first, so the member is already empty while the proxies go. The return
    // value tells whether any editor was open.
    const QMap<Element*, QGraphicsProxyWidget*> proxies = std::exchange(overlay, {});
    for (QGraphicsProxyWidget* proxy : proxies) {
        if (deleteLater) {
            proxy->deleteLater();
        } else {
            delete proxy;
        }
    }
    return !proxies.isEmpty();
}

// Centred on the annotation at the editor's preferred size, kept 2 units inside the page.
void PageItem::setAnnotationOverlayGeometry(Model::Annotation* annotation, QGraphicsProxyWidget* proxy)
{
    const QRectF& page = m_uncroppedBoundingRect;
    const QPointF centre = m_normalizedTransform.mapRect(annotation->boundary()).center();
    const QSizeF preferred = proxy->preferredSize();

    // Example: a 200-wide editor centred at x 50 on a page starting at 0 starts at 2 instead of
    // -50.
    const qreal left = qMax(page.left() + 2.0, centre.x() - preferred.width() / 2.0);
    const qreal top = qMax(page.top() + 2.0, centre.y() - preferred.height() / 2.0);
    // Clipped 2 units inside the right and bottom edges, and never negative when the editor starts
    // beyond them.
    const qreal width = qMax(0.0, qMin(page.right() - 2.0 - left, preferred.width()));
    const qreal height = qMax(0.0, qMin(page.bottom() - 2.0 - top, preferred.height()));
    proxy->setGeometry(QRectF(left, top, width, height));
}

// Over the field with a margin of 2, turned and zoomed with the page.
void PageItem::setFormFieldOverlayGeometry(Model::FormField* formField, QGraphicsProxyWidget* proxy)
{
    const QRectF rect = m_normalizedTransform.mapRect(formField->boundary());
    qreal x = rect.x();
    qreal y = rect.y();
    qreal width = rect.width();
    qreal height = rect.height();

    qreal angle = 0.0;
    switch (m_renderParameters.rotation()) {
    // The proxy turns about its top-left corner, so under 90 degrees that corner moves to the
    // field's right edge, and width and height swap.
    case RotateBy90:
        angle = 90.0;
        x += width;
        std::swap(width, height);
        break;
    case RotateBy180:
        angle = 180.0;
        x += width;
        y += height;
        break;
    case RotateBy270:
        angle = 270.0;
        y += height;
        std::swap(width, height);
        break;
    default:
        break;
    }

    const qreal scaleFactor = m_renderParameters.scaleFactor();
    proxy->setRotation(angle);
    // Scaled like the page, so the geometry below is given in unscaled units: the mapped size
    // divided by the scale factor.
    proxy->setScale(scaleFactor);
    proxy->setGeometry(QRectF(x - 2.0, y - 2.0, width / scaleFactor + 2.0, height / scaleFactor + 2.0));
}

// Mouse and hover.

// The item carries the shown text as its own tool tip too: once the pointer rests, the view asks
// the scene for the tip of the item under it, and an item without one would have the tip hidden
// again a moment after it appeared. The tip belongs to the delivering widget, as the scene's does,
// so that the scene's answer keeps it in place.
void PageItem::setHoverToolTip(const QGraphicsSceneHoverEvent* event, const QString& text)
{
    // Set only when the text changes.
    if (toolTip() != text) {
        setToolTip(text);
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->screenPos(), text, event->widget());
    }
}

void PageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // In a band mode, or with a modifier held, hovering gives no feedback.
    if (m_rubberBandMode != ModifiersMode || event->modifiers() != Qt::NoModifier) {
        // Nothing is shown or hidden now, but a resting pointer must not bring back the tip of an
        // element it may have left.
        setToolTip(QString());
        return;
    }
    const QPointF pos = event->pos();

    if (const Model::Link* link = linkAt(pos)) {
        QString toolTip;
        // Example: a page link into another file reads "Go to page 3 of file 'x'.", and a link
        // with no page reads "Open 'x'.".
        if (link->page != -1) {
            toolTip = link->urlOrFileName.isNull()
                          ? tr("Go to page %1.").arg(link->page)
                          : tr("Go to page %1 of file '%2'.").arg(link->page).arg(link->urlOrFileName);
        } else {
            toolTip = tr("Open '%1'.").arg(link->urlOrFileName);
        }
        setCursor(Qt::PointingHandCursor);
        setHoverToolTip(event, toolTip);
        return;
    }

    // In a presentation only links react to the pointer.
    if (m_paintMode == PresentationMode) {
        unsetCursor();
        setHoverToolTip(event, QString());
        return;
    }

    if (const Model::Annotation* annotation = annotationAt(pos)) {
        setCursor(Qt::PointingHandCursor);
        setHoverToolTip(event, annotation->contents());
        return;
    }
    if (const Model::FormField* formField = formFieldAt(pos)) {
        setCursor(Qt::PointingHandCursor);
        setHoverToolTip(event, tr("Edit form field '%1'.").arg(formField->name()));
        return;
    }

    QWidget* widget = event->widget();
    // With nearest false, only a pointer directly over a character gets the text cursor. This may
    // build the reading order and wait up to its time limit.
    if (characterIndexAt(pos, false) >= 0) {
        setCursor(Qt::IBeamCursor);
        if (widget != nullptr) {
            widget->setCursor(Qt::IBeamCursor);
        }
    } else {
        unsetCursor();
        if (widget != nullptr) {
            widget->unsetCursor();
        }
    }
    setHoverToolTip(event, QString());
}

void PageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    // In a band mode the cross cursor stays.
    if (m_rubberBandMode == ModifiersMode) {
        unsetCursor();
    }
    setToolTip(QString());
    if (QWidget* widget = event->widget()) {
        widget->unsetCursor();
    }
    QGraphicsObject::hoverLeaveEvent(event);
}

void PageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const Settings::PageItem& settings = Settings::instance()->pageItem();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const Qt::MouseButtons buttons = event->buttons();
    const bool leftButton = event->button() == Qt::LeftButton;

    // A held modifier picks the band; copying wins over annotating, annotating over zooming.
    if (leftButton && m_paintMode != PresentationMode && m_rubberBandMode == ModifiersMode) {
        if (Settings::modifiersApply(settings.copyToClipboardModifiers(), modifiers, buttons)) {
            m_rubberBandMode = CopyToClipboardMode;
        } else if (Settings::modifiersApply(settings.addAnnotationModifiers(), modifiers, buttons)) {
            m_rubberBandMode = AddAnnotationMode;
        } else if (Settings::modifiersApply(settings.zoomToSelectionModifiers(), modifiers, buttons)) {
            m_rubberBandMode = ZoomToSelectionMode;
        }
        // A mode picked here lasts for this band only; mouseReleaseEvent sets ModifiersMode back.
        if (m_rubberBandMode != ModifiersMode) {
            setCursor(Qt::CrossCursor);
        }
    }

    // A mode set by the view takes any button. The invalid size marks a band that has not moved.
    if (m_rubberBandMode != ModifiersMode) {
        m_rubberBand = QRectF(event->pos(), QSizeF(-1.0, -1.0));
        emit rubberBandStarted();
        update();
        event->accept();
        return;
    }

    if (leftButton && m_paintMode != PresentationMode &&
        Settings::modifiersApply(settings.openInSourceEditorModifiers(), modifiers, buttons)) {
        // The page number counts from 1, and the position is mapped back into page units.
        emit openInSourceEditor(m_index + 1, m_transform.inverted().map(event->pos()));
        event->accept();
        return;
    }

    if (modifiers == Qt::NoModifier) {
        const QPointF pos = event->pos();
        const bool middleButton = event->button() == Qt::MiddleButton;

        // Left and middle clicks both follow links; whether it was the middle button is passed to
        // linkClicked.
        if (leftButton || middleButton) {
            if (const Model::Link* link = linkAt(pos)) {
                unsetCursor();
                if (link->page != -1) {
                    if (link->urlOrFileName.isNull()) {
                        emit linkClicked(middleButton, link->page, link->left, link->top);
                    } else {
                        emit linkClicked(middleButton, link->urlOrFileName, link->page);
                    }
                } else {
                    emit linkClicked(link->urlOrFileName);
                }
                event->accept();
                return;
            }
        }

        if (leftButton && m_paintMode != PresentationMode) {
            if (Model::Annotation* annotation = annotationAt(pos)) {
                unsetCursor();
                showAnnotationOverlay(annotation);
                event->accept();
                return;
            }
            // A left click away from any annotation closes the open annotation editors, with their
            // deletion deferred.
            hideAnnotationOverlay(true);

            if (Model::FormField* formField = formFieldAt(pos)) {
                unsetCursor();
                showFormFieldOverlay(formField);
                event->accept();
                return;
            }
            hideFormFieldOverlay(true);
        }
    }

    // Ignored, so the event goes on to other handlers.
    event->ignore();
}

void PageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Moves only count while a band is open and the pointer is on the page; outside it the band
    // keeps its last size.
    if (m_rubberBand.isNull() || !m_uncroppedBoundingRect.contains(event->pos())) {
        event->ignore();
        return;
    }

    QRectF rubberBand = m_rubberBand;
    rubberBand.setBottomRight(event->pos());
    // A move back onto the start point gives a null rect (0 x 0), and the previous band is kept.
    if (!rubberBand.isNull()) {
        m_rubberBand = rubberBand;
    }
    update();
    event->accept();
}

void PageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_rubberBand.isNull()) {
        event->ignore();
        return;
    }

    unsetCursor();
    // Normalized, since a band dragged up or left has a negative size.
    m_rubberBand = m_rubberBand.normalized();

    // The menus run event loops, in which the view may reload its document and delete this item.
    const QPointer<PageItem> guard(this);
    switch (m_rubberBandMode) {
    case CopyToClipboardMode:
        copyTextMenu(event->screenPos());
        break;
    case AddAnnotationMode:
        addAnnotationMenu(event->screenPos());
        break;
    case ZoomToSelectionMode:
        emit zoomToSelection(m_index + 1, m_normalizedTransform.inverted().mapRect(m_rubberBand));
        break;
    default:
        break;
    }
    event->accept();
    // If the item went during a menu, nothing of it is touched.
    if (guard.isNull()) {
        return;
    }

    // Any band mode, whether picked by modifiers or set by the view, ends here with its band.
    m_rubberBandMode = ModifiersMode;
    m_rubberBand = QRectF();
    emit rubberBandFinished();
    update();
}

void PageItem::copyTextMenu(const QPoint& screenPos)
{
    // The band is mapped from item pixels back to page units for the text query.
    const QString text = m_page->text(m_transform.inverted().mapRect(m_rubberBand));
    if (text.isEmpty()) {
        // Both entries would be hidden: no empty menu.
        return;
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    QMenu menu;
    const QAction* copyText = menu.addAction(tr("Copy &text"));
    QAction* selectText = menu.addAction(tr("&Select text"));
    // The selection entry shows only where the clipboard supports a selection.
    selectText->setVisible(clipboard->supportsSelection());

    const QAction* action = menu.exec(screenPos);
    if (action == copyText) {
        clipboard->setText(text, QClipboard::Clipboard);
    } else if (action == selectText) {
        clipboard->setText(text, QClipboard::Selection);
    }
}

void PageItem::addAnnotationMenu(const QPoint& screenPos)
{
    const QPointer<PageItem> guard(this);
    if (!m_page->canAddAndRemoveAnnotations() || guard.isNull()) {
        return;
    }

    QMenu menu;
    const QAction* addText = menu.addAction(tr("Add &text"));
    const QAction* addHighlight = menu.addAction(tr("Add &highlight"));
    const QAction* action = menu.exec(screenPos);
    if (guard.isNull() || (action != addText && action != addHighlight)) {
        return;
    }

    // The band in page fractions, the unit the annotation calls take.
    QRectF boundary = m_normalizedTransform.inverted().mapRect(m_rubberBand);
    const QColor color = Settings::instance()->pageItem().annotationColor();
    Model::Annotation* annotation = nullptr;
    if (action == addText) {
        // A note of 24 x 24 points at the band's top-left corner.
        boundary.setWidth(24.0 / m_size.width());
        boundary.setHeight(24.0 / m_size.height());
        annotation = m_page->addTextAnnotation(boundary, color);
    } else {
        annotation = m_page->addHighlightAnnotation(boundary, color);
    }
    if (annotation == nullptr) {
        return;
    }

    // The new annotation is taken on like the loaded ones and connected the same way.
    m_annotations.append(annotation);
    connect(annotation, &Model::Annotation::wasModified, this, &PageItem::wasModified);
    refresh(false, true);
    emit wasModified();
    if (action == addText) {
        showAnnotationOverlay(annotation);
    }
}

// The annotation leaves the list and the overlay together, so that no proxy stays behind keyed by
// an object that is about to go. The proxy goes first; its editor points into the annotation.
void PageItem::removeAnnotation(Model::Annotation* annotation)
{
    // removeAll also takes out any duplicate entries.
    m_annotations.removeAll(annotation);
    if (QGraphicsProxyWidget* proxy = m_annotationOverlay.take(annotation)) {
        proxy->deleteLater();
    }
    m_page->removeAnnotation(annotation);
    annotation->deleteLater();

    refresh(false, true);
    emit wasModified();
}

void PageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    const Settings::PageItem& settings = Settings::instance()->pageItem();
    const int bandModifiers = static_cast<int>(settings.copyToClipboardModifiers()) |
                              static_cast<int>(settings.addAnnotationModifiers());
    // When a right button is part of the copy or annotate modifiers, the mouse context menu is
    // swallowed so that the band can use that button.
    if (event->reason() == QGraphicsSceneContextMenuEvent::Mouse && (bandModifiers & Qt::RightButton) != 0) {
        event->accept();
        return;
    }
    if (m_paintMode == PresentationMode) {
        event->ignore();
        return;
    }

    const QPointF pos = event->pos();
    if (const Model::Link* link = linkAt(pos)) {
        unsetCursor();
        event->accept();
        // Page links get no menu, but the event is still taken.
        if (link->page != -1) {
            return;
        }

        // Kept apart from the link, which may be gone when the menu returns.
        const QString address = link->urlOrFileName;
        QClipboard* clipboard = QGuiApplication::clipboard();
        QMenu menu;
        const QAction* copyAddress = menu.addAction(tr("&Copy link address"));
        QAction* selectAddress = menu.addAction(tr("&Select link address"));
        selectAddress->setVisible(clipboard->supportsSelection());
        const QAction* action = menu.exec(event->screenPos());
        if (action == copyAddress) {
            clipboard->setText(address, QClipboard::Clipboard);
        } else if (action == selectAddress) {
            clipboard->setText(address, QClipboard::Selection);
        }
        return;
    }

    if (Model::Annotation* annotation = annotationAt(pos)) {
        unsetCursor();
        event->accept();

        const QPointer<PageItem> guard(this);
        if (!m_page->canAddAndRemoveAnnotations() || guard.isNull()) {
            return;
        }
        QMenu menu;
        const QAction* remove = menu.addAction(tr("&Remove annotation"));
        const QAction* action = menu.exec(event->screenPos());
        // The annotation must still be in the list, since the menu's event loop may have removed
        // it.
        if (!guard.isNull() && action == remove && m_annotations.contains(annotation)) {
            removeAnnotation(annotation);
        }
        return;
    }

    event->ignore();
}

} // namespace tesserin
