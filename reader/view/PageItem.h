#pragma once

#include "reader/view/ReadingOrder.h"
#include "reader/view/RenderParameters.h"

#include "reader/core/Global.h"

#include <QFutureWatcher>
#include <QGraphicsObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTransform>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace tesserin {

namespace Model {
class Annotation;
class FormField;
struct Link;
class Page;
} // namespace Model

class DocumentJob;
class TileItem;

// One page of a document in a graphics scene: turns the render parameters into a transform, cuts
// the page into render tiles, loads the page's links, annotations and form fields in the
// background and paints the page with its decorations. GUI thread only, except the loading job.
// The page is not owned; the owner deletes the page item before the page.
class PageItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum PaintMode
    {
        DefaultMode = 0,
        PresentationMode = 1,
        ThumbnailMode = 2
    };

    PageItem(Model::Page* page, int index, PaintMode paintMode = DefaultMode,
             QGraphicsItem* parent = nullptr);
    ~PageItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    Model::Page* page() const { return m_page; }
    int index() const { return m_index; }
    PaintMode paintMode() const { return m_paintMode; }
    const QSizeF& size() const { return m_size; }
    const QRectF& cropRect() const { return m_cropRect; }
    const QTransform& transform() const { return m_transform; }
    const QTransform& normalizedTransform() const { return m_normalizedTransform; }
    const QRectF& uncroppedBoundingRect() const { return m_uncroppedBoundingRect; }

    const RenderParameters& renderParameters() const { return m_renderParameters; }
    void setRenderParameters(const RenderParameters& renderParameters);

    // The page's size at the given resolution, without scale factor or device pixel ratio.
    QSizeF displayedSize(const RenderParameters& renderParameters) const;

    const QList<QRectF>& highlights() const { return m_highlights; }
    void setHighlights(const QList<QRectF>& highlights);

    RubberBandMode rubberBandMode() const { return m_rubberBandMode; }
    void setRubberBandMode(RubberBandMode rubberBandMode);

    // Empty until the loading job has handed them over on the GUI thread.
    const QList<Model::Link*>& links() const { return m_links; }
    const QList<Model::Annotation*>& annotations() const { return m_annotations; }
    const QList<Model::FormField*>& formFields() const { return m_formFields; }
    bool isLoadingInteractiveElements() const;
    // An annotation or form-field editor is shown on the page and takes the keys.
    bool hasEditingOverlay() const { return !m_annotationOverlay.isEmpty() || !m_formFieldOverlay.isEmpty(); }
    // A press without modifiers at pos (item coordinates) would follow a link or open an editor,
    // which is what the pointing hand over it promises.
    bool hasInteractiveElementAt(const QPointF& pos) const;

    // No tile is rendered into more device pixels a side than this, and a tile grid has at most
    // kMaximumTilesPerSide tiles a side.
    static constexpr int kMaximumTileSide = 4096;
    static constexpr int kMaximumTilesPerSide = 256;
    // The longest side, in pixels of the view, that a page is laid out with at a device pixel
    // ratio of 1; at a higher ratio it is smaller by the ratio (maximumPageExtent), so that the
    // largest grid of the largest tiles still covers the page. A hostile page can be billions of
    // points long: beyond this it is drawn at this size, and its render fails.
    static constexpr int kMaximumPageExtent = kMaximumTilesPerSide * kMaximumTileSide;
    static int maximumPageExtent(qreal devicePixelRatio);
    // The longest tile side in pixels of the view at the ratio.
    static int maximumTileSide(qreal devicePixelRatio);

    // A page whose pixmap would take more than the pixmap cache holds ("pageItem/cacheSize",
    // bounded by these) is rendered through its tile grid, only where it is visible, whatever the
    // tiling setting: the cache could not keep it, and the render's memory grows with it. A
    // prefetch renders a page only up to half of that, so that it cannot evict the page in view.
    static constexpr qint64 kMinimumPixmapBytes = qint64(64) << 20;
    static constexpr qint64 kMaximumPixmapBytes = qint64(256) << 20;
    static qint64 maximumPixmapBytes();

    // For the tiles.
    bool useTiling() const { return m_tiled; }
    // False for a page beyond maximumPageExtent: its tiles fail instead of rendering.
    bool isRenderable() const { return !m_oversized; }
    bool isExposed(const TileItem* tileItem) const;
    bool hasExposedTileItems() const { return !m_exposedTileItems.isEmpty(); }
    const QList<TileItem*>& tileItems() const { return m_tileItems; }
    void updateCropRect();
    void startLoadInteractiveElements();

    // How long the GUI thread may spend to get a page's text itself, waiting for the document
    // included: enough for the render of an ordinary page to end and its text to be read, far
    // below a page that takes seconds.
    static constexpr int kTextReadLimitMs = 250;

    // Reading order and character selection. The GUI thread never waits for the document behind
    // a render, nor reads a page whose text takes long to extract: when the page's text cannot be
    // had at once, it is fetched in the background and the order stays empty (and invalid) until
    // it has arrived.
    const ReadingOrder& buildReadingOrder();
    // Fetches the page's text in the background, never on this thread, and builds the order once
    // it has arrived; nothing when the order is built or its text is being fetched.
    void prewarmReadingOrder();
    int orderedCharacterCount();
    int characterIndexAt(const QPointF& pos, bool nearest);
    void setCharacterSelection(int a, int b);
    void clearCharacterSelection();
    bool hasCharacterSelection() const;
    QString orderedSelectedText();
    void paintCharacterSelection(QPainter* painter);

Q_SIGNALS:
    void cropRectChanged();

    void linkClicked(bool newTab, int page, qreal left = std::numeric_limits<qreal>::quiet_NaN(),
                     qreal top = std::numeric_limits<qreal>::quiet_NaN());
    void linkClicked(bool newTab, const QString& fileName, int page);
    void linkClicked(const QString& url);

    void rubberBandStarted();
    void rubberBandFinished();

    void zoomToSelection(int page, const QRectF& rect);
    void openInSourceEditor(int page, QPointF pos);

    void wasModified();

public Q_SLOTS:
    void refresh(bool keepObsoletePixmaps = false, bool dropCachedPixmaps = false);
    int startRender(bool prefetch = false);
    void cancelRender();

    void showAnnotationOverlay(tesserin::Model::Annotation* selectedAnnotation);
    void hideAnnotationOverlay(bool deleteLater = true);
    void updateAnnotationOverlay();

    void showFormFieldOverlay(tesserin::Model::FormField* selectedFormField);
    void hideFormFieldOverlay(bool deleteLater = true);
    void updateFormFieldOverlay();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private Q_SLOTS:
    void onLoadInteractiveElementsFinished();
    void onTextFetched();

private:
    friend class TileItem;

    // What the loading job builds on its pool thread; handed over on the GUI thread.
    struct InteractiveElements
    {
        QList<Model::Link*> links;
        QList<Model::Annotation*> annotations;
        QList<Model::FormField*> formFields;

        void deleteAll();
    };

    void updateTransform();
    void updateTileGrid();
    // Keeps count tiles: those beyond it are deleted once their renders end, missing ones are
    // made; the tiles' own pixmaps are dropped when the count changes.
    void resizeTileList(int count);
    // The page as one pixmap at the current parameters, in bytes.
    qreal pixmapBytes() const;
    void loadInteractiveElements(QThread* itemThread);
    void startFetchingText();

    // The first element whose boundary contains pos (item coordinates); for links the first one
    // that a press there follows in this paint mode.
    const Model::Link* linkAt(const QPointF& pos) const;
    Model::Annotation* annotationAt(const QPointF& pos) const;
    Model::FormField* formFieldAt(const QPointF& pos) const;
    bool followsLink(const Model::Link& link) const;
    // Shows text as the tip at the event's screen position, or hides the tip when text is empty.
    void setHoverToolTip(const QGraphicsSceneHoverEvent* event, const QString& text);

    void copyTextMenu(const QPoint& screenPos);
    void addAnnotationMenu(const QPoint& screenPos);
    void removeAnnotation(Model::Annotation* annotation);

    template <typename Element>
    void showOverlay(QMap<Element*, QGraphicsProxyWidget*>& overlay, const QList<Element*>& elements,
                     Element* selected, bool allElements);
    template <typename Element>
    void createOverlayProxy(QMap<Element*, QGraphicsProxyWidget*>& overlay, Element* element);
    // Takes the proxies out of the map and deletes them; false when there were none.
    template <typename Element>
    static bool deleteOverlayProxies(QMap<Element*, QGraphicsProxyWidget*>& overlay, bool deleteLater);
    void setOverlayGeometry(Model::Annotation* annotation, QGraphicsProxyWidget* proxy)
    {
        setAnnotationOverlayGeometry(annotation, proxy);
    }
    void setOverlayGeometry(Model::FormField* formField, QGraphicsProxyWidget* proxy)
    {
        setFormFieldOverlayGeometry(formField, proxy);
    }
    void hideOverlay(Model::Annotation*) { hideAnnotationOverlay(); }
    void hideOverlay(Model::FormField*) { hideFormFieldOverlay(); }
    void setAnnotationOverlayGeometry(Model::Annotation* annotation, QGraphicsProxyWidget* proxy);
    void setFormFieldOverlayGeometry(Model::FormField* formField, QGraphicsProxyWidget* proxy);

    void paintPageBackground(QPainter* painter, const QStyleOptionGraphicsItem* option);
    void paintHighlights(QPainter* painter);

    // A tile dropped from a shrinking grid and deleted by the dispatcher tells its item here.
    void forgetDroppedTileItem(TileItem* tileItem) { m_droppedTileItems.remove(tileItem); }

    Model::Page* m_page;
    QSizeF m_size;
    bool m_tiled = false;
    bool m_oversized = false;
    QRectF m_cropRect;
    int m_index;
    PaintMode m_paintMode;
    QList<QRectF> m_highlights;

    QFutureWatcher<void>* m_loadWatcher = nullptr;
    std::unique_ptr<DocumentJob> m_loadJob; // the job m_loadWatcher watches
    InteractiveElements m_loadedElements;   // written by the job only, until its watcher finished
    QList<Model::Link*> m_links;
    QList<Model::Annotation*> m_annotations;
    QList<Model::FormField*> m_formFields;

    RubberBandMode m_rubberBandMode = ModifiersMode;
    QRectF m_rubberBand;

    ReadingOrder m_readingOrder;
    QFutureWatcher<void>* m_textWatcher = nullptr;
    std::unique_ptr<DocumentJob> m_textJob; // the job m_textWatcher watches
    std::atomic<bool> m_stopFetchingText{false};
    bool m_textUnavailable = false; // the last try on this thread gave up; the fetch is under way
    // Written by the text job only, until its watcher finished.
    std::optional<QList<Model::Character>> m_fetchedCharacters;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;

    QMap<Model::Annotation*, QGraphicsProxyWidget*> m_annotationOverlay;
    QMap<Model::FormField*, QGraphicsProxyWidget*> m_formFieldOverlay;

    RenderParameters m_renderParameters;
    QTransform m_transform;
    QTransform m_normalizedTransform;
    QRectF m_uncroppedBoundingRect;

    QList<TileItem*> m_tileItems;
    QSet<TileItem*> m_exposedTileItems;
    // Tiles that left the grid but may still render; waited for in the destructor.
    QSet<TileItem*> m_droppedTileItems;
};

} // namespace tesserin
