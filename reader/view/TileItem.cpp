#include "reader/view/TileItem.h"

#include "reader/view/PageItem.h"

#include "reader/core/Settings.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace tesserin {

namespace {

// The cache's pixmaps are released with the application object, before the platform goes away.
void clearPixmapCache()
{
    TileItem::pixmapCache().clear();
}

} // namespace

size_t qHash(const TileItem::CacheKey& key, size_t seed)
{
    return qHashMulti(seed, key.item, key.parameterBytes);
}

TileItem::PixmapCache& TileItem::pixmapCache()
{
    static PixmapCache cache;
    static const bool clearedWithApplication = [] {
        qAddPostRoutine(clearPixmapCache);
        return true;
    }();
    Q_UNUSED(clearedWithApplication);
    return cache;
}

qint64 TileItem::cacheCost(const QPixmap& pixmap)
{
    // Bits to KiB in 64 bits: a large pixmap overflows int.
    const qint64 cost = qint64(pixmap.depth()) * pixmap.width() * pixmap.height() / 8192;
    return qMax<qint64>(cost, 1);
}

TileItem::CacheKey TileItem::cacheKey(const PageItem* item, const RenderParameters& renderParameters,
                                      const QRect& rect)
{
    CacheKey key;
    key.item = item;
    QDataStream stream(&key.parameterBytes, QIODevice::WriteOnly);
    stream << qint32(renderParameters.resolutionX()) << qint32(renderParameters.resolutionY())
           << double(renderParameters.devicePixelRatio()) << double(renderParameters.scaleFactor())
           << qint32(renderParameters.rotation()) << qint32(renderParameters.flags().toInt()) << rect;
    return key;
}

TileItem::TileItem(PageItem* parent)
    : m_pageItem(parent), m_renderTask(std::make_unique<RenderTask>(parent->page(), this))
{
    pixmapCache().setMaxCost(Settings::instance()->pageItem().cacheSize);
}

TileItem::~TileItem()
{
    m_renderTask->cancel(true);
    // A task that is only queued is taken back instead of waiting until a pool thread ran it.
    m_renderTask->tryTakeBack();
    // A cancelled render stops between Poppler's drawing operations; one that Poppler does not
    // stop (a single huge image) goes on alone once the owner's wait limit has passed, and the
    // owner keeps the page until it ends.
    if (!m_renderTask->wait(RenderTask::waitDeadline())) {
        m_renderTask.release()->detach();
    }
    m_pageItem->forgetDroppedTileItem(this);
}

TileItem::CacheKey TileItem::pixmapKey() const
{
    return cacheKey(m_pageItem, m_pageItem->renderParameters(), m_rect);
}

bool TileItem::paint(QPainter* painter, const QPointF& topLeft)
{
    const QPixmap pixmap = takePixmap();
    if (!pixmap.isNull()) {
        painter->drawPixmap(m_rect.topLeft() + topLeft, pixmap);
        return true;
    }

    const QRectF area = QRectF(m_rect).translated(topLeft);
    if (!m_obsoletePixmap.isNull()) {
        painter->drawPixmap(area, m_obsoletePixmap, QRectF());
        return false;
    }

    if (m_renderFailed) {
        const qreal side = qMin(0.1 * m_rect.height(), 0.1 * m_rect.width());
        const QRect iconRect(int(m_rect.left() + topLeft.x() + 0.01 * m_rect.width()),
                             int(m_rect.top() + topLeft.y() + 0.01 * m_rect.height()), int(side), int(side));
        Settings::instance()->pageItem().errorIcon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal,
                                                         QIcon::Off);
        return true;
    }

    paintProgressIndicator(painter, area);
    PageItem* pageItem = m_pageItem;
    QTimer::singleShot(100, pageItem, [pageItem] { pageItem->update(); });
    return false;
}

void TileItem::paintProgressIndicator(QPainter* painter, const QRectF& area)
{
    const int extent = int(qMin(area.width(), area.height()));
    if (extent < 1) {
        return;
    }
    const int side = qMin(qMax(qMin(extent / 5, 36), 12), extent);
    const qreal innerRadius = side * 0.5 * 0.45;
    const qreal outerRadius = side * 0.5 * 0.85;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(area.center());
    painter->rotate(((QDateTime::currentMSecsSinceEpoch() / 100) % 12) * 30.0);

    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidth(qMax(2, side / 12));
    for (int spoke = 0; spoke < 12; ++spoke) {
        pen.setColor(QColor(80, 80, 80, 40 + 16 * spoke));
        painter->setPen(pen);
        painter->drawLine(QPointF(0.0, -innerRadius), QPointF(0.0, -outerRadius));
        painter->rotate(30.0);
    }
    painter->restore();
}

int TileItem::startRender(bool prefetch)
{
    // The render is queued before the loading job, so that it has the document first: the links
    // of a page of contents take longer to resolve than the page takes to render.
    int started = 0;
    m_renderFailed = m_renderFailed || !m_pageItem->isRenderable();
    if (!m_renderFailed && !m_renderTask->isRunning() && !(prefetch && pixmapCache().contains(pixmapKey()))) {
        m_renderTask->start(m_pageItem->renderParameters(), m_rect, prefetch, m_generation);
        started = 1;
    }
    m_pageItem->startLoadInteractiveElements();
    return started;
}

void TileItem::cancelRender()
{
    m_renderTask->cancel(false);
    m_pixmap = QPixmap();
    m_obsoletePixmap = QPixmap();
    m_pixmapInCache = false;
}

void TileItem::refresh(bool keepObsoletePixmaps)
{
    if (keepObsoletePixmaps && Settings::instance()->pageItem().keepObsoletePixmaps) {
        if (const CacheObject* object = pixmapCache().object(pixmapKey())) {
            m_obsoletePixmap = object->pixmap;
        }
    } else {
        m_obsoletePixmap = QPixmap();
    }

    if (!keepObsoletePixmaps) {
        m_cropRect = QRectF();
    }

    ++m_generation;
    m_renderTask->cancel(true);
    m_renderFailed = false;
    m_pixmap = QPixmap();
    m_pixmapInCache = false;
}

void TileItem::deleteAfterRender()
{
    m_renderTask->cancel(true);
    if (m_renderTask->tryTakeBack() || !m_renderTask->isRunning()) {
        m_renderTask->deleteParentLater();
    } else {
        m_pendingDelete = true;
    }
}

void TileItem::releaseCachedPixmap()
{
    // Only while the cache still holds the key: a later insert of the same paint may have evicted
    // it, and dropping the copy then would re-render the tile on every paint without end.
    if (m_pixmapInCache && !m_pixmap.isNull() && pixmapCache().contains(pixmapKey())) {
        m_pixmap = QPixmap();
        m_pixmapInCache = false;
    }
}

void TileItem::dropPixmap()
{
    m_pixmap = QPixmap();
    m_pixmapInCache = false;
}

void TileItem::dropCachedPixmaps(const PageItem* item)
{
    PixmapCache& cache = pixmapCache();
    const QList<CacheKey> keys = cache.keys();
    for (const CacheKey& key : keys) {
        if (key.item == item) {
            cache.remove(key);
        }
    }
}

void TileItem::on_finished(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                           const QImage& image, const QRectF& cropRect, int generation)
{
    if (!m_pendingDelete && generation == m_generation &&
        renderParameters == m_pageItem->renderParameters() && rect == m_rect) {
        m_obsoletePixmap = QPixmap();
        const RenderTask::WasCanceled canceled = m_renderTask->wasCanceled();

        if (image.isNull()) {
            m_renderFailed = true;
        } else if (prefetch && canceled != RenderTask::CanceledForcibly) {
            const QPixmap pixmap = QPixmap::fromImage(image);
            pixmapCache().insert(pixmapKey(), new CacheObject{pixmap, cropRect}, cacheCost(pixmap));
            setCropRect(cropRect);
        } else if (canceled == RenderTask::NotCanceled) {
            m_pixmap = QPixmap::fromImage(image);
            m_pixmapInCache = false;
            setCropRect(cropRect);
        }
    }

    updatePageItem();
}

void TileItem::on_canceled()
{
    updatePageItem();
}

void TileItem::updatePageItem()
{
    if (m_pendingDelete) {
        m_renderTask->deleteParentLater();
        return;
    }
    if (m_pageItem->useTiling() && !m_pageItem->isExposed(this)) {
        return;
    }
    m_pageItem->update();
}

void TileItem::setCropRect(const QRectF& cropRect)
{
    if (m_pageItem->renderParameters().flags().testFlag(TrimMargins) && m_cropRect.isNull() &&
        !cropRect.isNull()) {
        m_cropRect = cropRect;
        m_pageItem->updateCropRect();
    }
}

QPixmap TileItem::takePixmap()
{
    PixmapCache& cache = pixmapCache();
    const CacheKey key = pixmapKey();

    if (const CacheObject* object = cache.object(key)) {
        m_obsoletePixmap = QPixmap();
        setCropRect(object->cropRect);
        return object->pixmap;
    }

    if (m_pixmap.isNull()) {
        m_renderFailed = m_renderFailed || !m_pageItem->isRenderable();
        if (!m_renderFailed && !m_renderTask->isRunning()) {
            m_renderTask->start(m_pageItem->renderParameters(), m_rect, false, m_generation);
        }
        m_pageItem->startLoadInteractiveElements();
        return QPixmap();
    }

    // Offered once: a copy the cache has evicted since is kept and painted from the tile, since
    // putting it back would only evict a neighbour of the same paint.
    if (!m_pixmapInCache) {
        m_pixmapInCache = cache.insert(key, new CacheObject{m_pixmap, m_cropRect}, cacheCost(m_pixmap));
    }
    return m_pixmap;
}

} // namespace tesserin
