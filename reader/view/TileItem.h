#pragma once

#include "reader/view/RenderTask.h"
#include "reader/view/RenderTaskParent.h"

#include <QByteArray>
#include <QCache>
#include <QPixmap>
#include <QRect>
#include <QRectF>

#include <memory>

class QPainter;

namespace tesserin {

class PageItem;

// One render tile of a page item: a rectangle of the page in render pixels with its own render
// task and its pixmaps. The page item paints it; everything here runs on the GUI thread except the
// embedded task's run().
class TileItem : public RenderTaskParent
{
public:
    struct CacheKey
    {
        const PageItem* item = nullptr;
        QByteArray parameterBytes;

        bool operator==(const CacheKey& other) const
        {
            return item == other.item && parameterBytes == other.parameterBytes;
        }
    };

    struct CacheObject
    {
        QPixmap pixmap;
        QRectF cropRect;
    };

    // Costs are in KiB.
    using PixmapCache = QCache<CacheKey, CacheObject>;

    explicit TileItem(PageItem* parent);
    ~TileItem() override;

    TileItem(const TileItem&) = delete;
    TileItem& operator=(const TileItem&) = delete;

    const QRect& rect() const { return m_rect; }
    void setRect(const QRect& rect) { m_rect = rect; }
    const QRectF& cropRect() const { return m_cropRect; }

    // Paints the tile moved by topLeft; true when it painted its final state.
    bool paint(QPainter* painter, const QPointF& topLeft);

    // 1 when a render was started, else 0.
    int startRender(bool prefetch = false);
    void cancelRender();
    // Forgets the current render; called before the page item changes its parameters.
    void refresh(bool keepObsoletePixmaps = false);
    // Deletes the tile once its render task is idle.
    void deleteAfterRender();
    // Drops the own pixmap while the cache holds a copy of it.
    void releaseCachedPixmap();
    // Drops the own pixmap without touching the cache (the tile's rect is about to change).
    void dropPixmap();

    static void dropCachedPixmaps(const PageItem* item);

    void on_finished(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                     const QImage& image, const QRectF& cropRect, int generation) override;
    void on_canceled() override;

    // State, for the page item and for tests.
    const QPixmap& pixmap() const { return m_pixmap; }
    const QPixmap& obsoletePixmap() const { return m_obsoletePixmap; }
    bool renderFailed() const { return m_renderFailed; }
    bool pixmapInCache() const { return m_pixmapInCache; }
    bool isRenderRunning() const { return m_renderTask->isRunning(); }
    bool isPendingDelete() const { return m_pendingDelete; }

    CacheKey pixmapKey() const;
    static CacheKey cacheKey(const PageItem* item, const RenderParameters& renderParameters,
                             const QRect& rect);
    static PixmapCache& pixmapCache();
    static qint64 cacheCost(const QPixmap& pixmap);

private:
    QPixmap takePixmap();
    void setCropRect(const QRectF& cropRect);
    void updatePageItem();
    static void paintProgressIndicator(QPainter* painter, const QRectF& area);

    PageItem* m_pageItem;
    QRect m_rect;
    QRectF m_cropRect;
    bool m_renderFailed = false;
    QPixmap m_pixmap;
    QPixmap m_obsoletePixmap;
    // The own pixmap has been offered to the cache. It stays set when the cache evicts the pixmap
    // while the tile still holds it, so the tile keeps its copy instead of evicting a neighbour.
    bool m_pixmapInCache = false;
    bool m_pendingDelete = false;
    // Raised by refresh: a result started before it is stale even when parameters and rect match.
    int m_generation = 0;
    // Owned; on its own heap block, so that a render which outlives the tile can keep it.
    std::unique_ptr<RenderTask> m_renderTask;
};

size_t qHash(const TileItem::CacheKey& key, size_t seed = 0);

} // namespace tesserin
