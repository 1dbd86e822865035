#include "reader/view/PageItem.h"

#include "reader/view/TileItem.h"

#include "reader/core/Annotation.h"
#include "reader/core/FormField.h"
#include "reader/core/Link.h"
#include "reader/core/Page.h"
#include "reader/core/Settings.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtMath>

#include <cmath>

namespace tesserin {

namespace {

// Below the tile renders (2 visible, 1 prefetch) of the same pool.
const int kLoadInteractiveElementsPriority = 0;

} // namespace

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
    const auto side = [](qreal value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; };
    return QSizeF(side(size.width()), side(size.height()));
}

} // namespace

PageItem::PageItem(Model::Page* page, int index, PaintMode paintMode, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_page(page), m_size(sanitizedSize(page->size())), m_index(index),
      m_paintMode(paintMode)
{
    setAcceptHoverEvents(true);
    // The tile grid decides on tiling and makes the tiles.
    updateTransform();
}

PageItem::~PageItem()
{
    if (m_loadWatcher) {
        // A job still queued is skipped instead of being run here on the GUI thread.
        m_loadWatcher->cancel();
        m_loadWatcher->waitForFinished();
        delete m_loadWatcher;
        m_loadWatcher = nullptr;
    }

    hideAnnotationOverlay(false);
    hideFormFieldOverlay(false);

    TileItem::dropCachedPixmaps(this);

    m_loadedElements.deleteAll();
    qDeleteAll(m_links);
    qDeleteAll(m_annotations);
    qDeleteAll(m_formFields);

    // Tiles wait for their renders, those dropped from the grid included: the page may be deleted
    // right after this item.
    const QList<TileItem*> tileItems = std::exchange(m_tileItems, {});
    qDeleteAll(tileItems);
    const QSet<TileItem*> droppedTileItems = std::exchange(m_droppedTileItems, {});
    qDeleteAll(droppedTileItems);
}

QRectF PageItem::boundingRect() const
{
    if (m_cropRect.isNull()) {
        return m_uncroppedBoundingRect;
    }
    const QRectF& r = m_uncroppedBoundingRect;
    return QRectF(r.left() + m_cropRect.left() * r.width(), r.top() + m_cropRect.top() * r.height(),
                  m_cropRect.width() * r.width(), m_cropRect.height() * r.height());
}

bool PageItem::isExposed(const TileItem* tileItem) const
{
    return m_exposedTileItems.contains(const_cast<TileItem*>(tileItem));
}

bool PageItem::isLoadingInteractiveElements() const
{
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
    const bool trimMarginsChanged =
        m_renderParameters.flags().testFlag(TrimMargins) != renderParameters.flags().testFlag(TrimMargins);

    // Before the parameters change, so that the tiles can still find their old renders.
    refresh(!rotationChanged && !flagsChanged, false);

    m_renderParameters = renderParameters;

    if (rotationChanged) {
        m_readingOrder.clear();
        clearCharacterSelection();
        prepareGeometryChange();
        updateTransform();
    } else if (resolutionChanged) {
        prepareGeometryChange();
        updateTransform();
    }

    if (trimMarginsChanged) {
        setFlag(QGraphicsItem::ItemClipsToShape, renderParameters.flags().testFlag(TrimMargins));
    }
}

QSizeF PageItem::displayedSize(const RenderParameters& renderParameters) const
{
    qreal cropWidth = 1.0;
    qreal cropHeight = 1.0;
    if (!m_cropRect.isNull() && renderParameters.rotation() == m_renderParameters.rotation() &&
        renderParameters.flags() == m_renderParameters.flags()) {
        cropWidth = m_cropRect.width();
        cropHeight = m_cropRect.height();
    }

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
    if (rubberBandMode < ModifiersMode || rubberBandMode > ZoomToSelectionMode ||
        rubberBandMode == m_rubberBandMode) {
        return;
    }
    m_rubberBandMode = rubberBandMode;
    if (m_rubberBandMode == ModifiersMode) {
        unsetCursor();
    } else {
        setCursor(Qt::CrossCursor);
    }
}

void PageItem::refresh(bool keepObsoletePixmaps, bool dropCachedPixmaps)
{
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        tileItem->refresh(keepObsoletePixmaps);
    }

    if (!keepObsoletePixmaps) {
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
    // Prefetching renders every tile: a page beyond one pixmap's bound is rendered only where it
    // is seen.
    if (prefetch && devicePixelCount() > qreal(kMaximumPixmapPixels)) {
        return 0;
    }
    int started = 0;
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        started += tileItem->startRender(prefetch);
    }
    return started;
}

void PageItem::cancelRender()
{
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

    // Laid out no larger than the view can represent: such a page is shown at that size and
    // fails its render (its tiles would otherwise overflow every int they are measured in).
    const QRectF rect = m_transform.mapRect(QRectF(QPointF(), m_size));
    const qreal longerSide = qMax(rect.width(), rect.height());
    m_oversized = !(longerSide <= kMaximumPageExtent);
    if (m_oversized) {
        const qreal factor = std::isfinite(longerSide) ? kMaximumPageExtent / longerSide : 0.0;
        m_transform *= QTransform::fromScale(factor, factor);
    }

    m_normalizedTransform = m_transform;
    m_normalizedTransform.scale(m_size.width(), m_size.height());

    m_uncroppedBoundingRect = m_transform.mapRect(QRectF(QPointF(), m_size));
    m_uncroppedBoundingRect.setWidth(std::round(m_uncroppedBoundingRect.width()));
    m_uncroppedBoundingRect.setHeight(std::round(m_uncroppedBoundingRect.height()));

    updateTileGrid();

    updateAnnotationOverlay();
    updateFormFieldOverlay();
}

qreal PageItem::devicePixelCount() const
{
    const qreal ratio = m_renderParameters.devicePixelRatio();
    return m_uncroppedBoundingRect.width() * m_uncroppedBoundingRect.height() * ratio * ratio;
}

void PageItem::resizeTileList(int count)
{
    if (count == m_tileItems.count()) {
        return;
    }
    while (m_tileItems.count() > count) {
        TileItem* tileItem = m_tileItems.takeLast();
        m_droppedTileItems.insert(tileItem);
        tileItem->deleteAfterRender();
    }
    while (m_tileItems.count() < count) {
        m_tileItems.append(new TileItem(this));
    }
    for (TileItem* tileItem : std::as_const(m_tileItems)) {
        tileItem->dropPixmap();
    }
}

void PageItem::updateTileGrid()
{
    const qreal width = m_uncroppedBoundingRect.width();
    const qreal height = m_uncroppedBoundingRect.height();

    m_tiled = m_paintMode != ThumbnailMode && (Settings::instance()->pageItem().useTiling ||
                                               devicePixelCount() > qreal(kMaximumPixmapPixels));
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, m_tiled);

    if (!m_tiled) {
        resizeTileList(1);
        m_exposedTileItems.clear();
        m_tileItems.first()->setRect(QRect(0, 0, int(width), int(height)));
        return;
    }

    int tileSize = Settings::instance()->pageItem().tileSize;
    const qreal longerSide = qMax(width, height);
    if (longerSide > 16 * tileSize) {
        tileSize *= 4;
    } else if (longerSide > 8 * tileSize) {
        tileSize *= 2;
    }
    // No tile larger than one pixmap may be, and at most 256 tiles a side (which wins): a page at
    // the largest extent still has a grid of bounded size.
    const qreal ratio = qMax(m_renderParameters.devicePixelRatio(), 1.0);
    tileSize = qMin(tileSize, int(4096 / ratio));
    tileSize = qMax(tileSize, qCeil(longerSide / 256));

    // At least one pixel and one tile in each direction, so that a page with a very thin or an
    // empty side still gets a grid instead of a division by zero.
    const qreal nominalWidth = qMax(1, width < height ? int(tileSize * width / height) : tileSize);
    const qreal nominalHeight = qMax(1, width > height ? int(tileSize * height / width) : tileSize);
    const int columns = qMax(1, qCeil(width / nominalWidth));
    const int rows = qMax(1, qCeil(height / nominalHeight));
    const int tileWidth = qCeil(width / columns);
    const int tileHeight = qCeil(height / rows);

    resizeTileList(columns * rows);
    m_exposedTileItems.clear();

    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int tileItemWidth = column < columns - 1 ? tileWidth : int(width) - column * tileWidth;
            const int tileItemHeight = row < rows - 1 ? tileHeight : int(height) - row * tileHeight;
            m_tileItems.at(column * rows + row)
                ->setRect(QRect(column * tileWidth, row * tileHeight, tileItemWidth, tileItemHeight));
        }
    }
}

void PageItem::updateCropRect()
{
    QRectF cropRect;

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
            if (crop.isNull()) {
                cropRect = QRectF();
                break;
            }
            const QRectF tileCrop((rect.left() + crop.left() * rect.width()) / width,
                                  (rect.top() + crop.top() * rect.height()) / height,
                                  crop.width() * rect.width() / width,
                                  crop.height() * rect.height() / height);
            cropRect = cropRect.isNull() ? tileCrop : cropRect.united(tileCrop);
        }
    }

    if (!m_cropRect.isNull() || cropRect.isNull()) {
        return;
    }

    prepareGeometryChange();
    m_cropRect = cropRect;
    emit cropRectChanged();
}

void PageItem::startLoadInteractiveElements()
{
    if (m_paintMode == ThumbnailMode || m_loadWatcher) {
        return;
    }

    m_loadWatcher = new QFutureWatcher<void>(this);
    connect(m_loadWatcher, &QFutureWatcher<void>::finished, this,
            &PageItem::onLoadInteractiveElementsFinished);

    QThread* itemThread = thread();
    m_loadWatcher->setFuture(QtConcurrent::task([this, itemThread] { loadInteractiveElements(itemThread); })
                                 .onThreadPool(*QThreadPool::globalInstance())
                                 .withPriority(kLoadInteractiveElementsPriority)
                                 .spawn());
}

void PageItem::loadInteractiveElements(QThread* itemThread)
{
    // Pool thread. Everything is built into m_loadedElements, which the GUI thread does not touch
    // until the watcher has reported the end of the job.
    InteractiveElements& elements = m_loadedElements;

    elements.links = m_page->links();

    if (m_paintMode == PresentationMode) {
        return;
    }

    elements.annotations = m_page->annotations();
    for (Model::Annotation* annotation : std::as_const(elements.annotations)) {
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

    paintHighlights(painter);
    paintCharacterSelection(painter);

    if (!m_rubberBand.isNull()) {
        painter->save();
        painter->setPen(QPen(Qt::white, 0.0, Qt::DashLine));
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
        if (m_renderParameters.flags().testFlag(InvertColors)) {
            paperColor.setRgb(~paperColor.rgb() | 0xff000000u);
        }
        painter->fillRect(m_uncroppedBoundingRect, paperColor);
    }

    const QPointF topLeft = m_uncroppedBoundingRect.topLeft();

    if (useTiling()) {
        const QRectF exposedRect = option ? option->exposedRect.translated(-topLeft) : QRectF();
        for (TileItem* tileItem : std::as_const(m_tileItems)) {
            if (exposedRect.intersects(QRectF(tileItem->rect()))) {
                m_exposedTileItems.insert(tileItem);
            } else if (m_exposedTileItems.remove(tileItem)) {
                tileItem->cancelRender();
            }
        }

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
        painter->setClipping(false);
        painter->setPen(QPen(Qt::lightGray, 1.0));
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
    painter->setTransform(m_transform, true);
    painter->setPen(QPen(highlightColor, 0.0));
    painter->setBrush(QBrush(highlightColor));
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const QRectF& highlight : std::as_const(m_highlights)) {
        painter->drawRect(highlight.normalized());
    }
    painter->restore();
}

// The order is built in a scale-free space (page points turned by the page's rotation) and scaled
// to the item's coordinates of the moment when used, so a zoom keeps the order and the indices.
const ReadingOrder& PageItem::buildReadingOrder()
{
    if (!m_readingOrder.valid) {
        m_readingOrder =
            computeReadingOrder(m_page->characters(), m_renderParameters.rotation(), m_index + 1);
    }
    return m_readingOrder;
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

void PageItem::showAnnotationOverlay(Model::Annotation*) {}

void PageItem::hideAnnotationOverlay(bool) {}

void PageItem::updateAnnotationOverlay() {}

void PageItem::showFormFieldOverlay(Model::FormField*) {}

void PageItem::hideFormFieldOverlay(bool) {}

void PageItem::updateFormFieldOverlay() {}

void PageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The text cursor exactly where a press would start a selection. A band mode keeps its cross.
    if (m_paintMode == DefaultMode && m_rubberBandMode == ModifiersMode) {
        if (characterIndexAt(event->pos(), false) >= 0) {
            setCursor(Qt::IBeamCursor);
        } else {
            unsetCursor();
        }
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void PageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_rubberBandMode == ModifiersMode) {
        unsetCursor();
    }
    QGraphicsObject::hoverLeaveEvent(event);
}

void PageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->ignore();
}

void PageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    event->ignore();
}

void PageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->ignore();
}

void PageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->ignore();
}

} // namespace tesserin
