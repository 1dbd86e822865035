#pragma once

#include "reader/view/PrintOptions.h"

#include "reader/core/Global.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QFileSystemWatcher;
class QGraphicsRectItem;
class QPrinter;
class QTimer;

namespace tesserin {

namespace Model {
class Document;
class Page;
} // namespace Model

class DocumentLayout;
class PageItem;
class PresentationView;
class RenderParameters;
class SearchTask;
class ThumbnailItem;

// Shows one open document: a scene of page items placed by a page layout, a second scene of
// thumbnails for the side panel, and the outline and properties models. Owns the document, its
// pages, the items and the search thread; it stops the search and deletes the items (and with them
// their render tasks) before it deletes the pages. GUI thread only.
class DocumentView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit DocumentView(QWidget* parent = nullptr);
    ~DocumentView() override;

    // A page and the viewport's top-left corner inside that page's full rectangle, as fractions of
    // its width and height.
    struct JumpPosition
    {
        int page = -1;
        qreal left = 0.0;
        qreal top = 0.0;
    };

    int numberOfPages() const { return pages.count(); }
    int currentPage() const { return m_currentPage; }
    const QFileInfo& fileInfo() const { return m_fileInfo; }
    const QList<ThumbnailItem*>& thumbnailItems() const { return m_thumbnailItems; }
    QGraphicsScene* thumbnailsScene() const { return m_thumbnailsScene; }
    // The outline (an OutlineModel, or a FallbackOutlineModel for a document without one) and the
    // properties (a PropertiesModel) of the open document; null before the first open. Replaced by
    // every open and refresh. The outline is read from the document when it is first asked for:
    // resolving its destinations is a good part of opening a long manual.
    QAbstractItemModel* outlineModel() const;
    QAbstractItemModel* propertiesModel() const { return m_propertiesModel.get(); }

    // The document's own title when it has one (and the setting allows it), else the file name
    // without its suffix.
    QString title() const;
    // The page's own label unless it is just its number; otherwise the number in the view's locale
    // without group separators.
    QString pageLabelFromNumber(int number) const;

    bool continuousMode() const { return m_continuousMode; }
    void setContinuousMode(bool continuousMode);
    LayoutMode layoutMode() const;
    void setLayoutMode(LayoutMode layoutMode);
    bool rightToLeftMode() const { return m_rightToLeftMode; }
    ScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(ScaleMode scaleMode);
    qreal scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(qreal scaleFactor);
    Rotation rotation() const { return m_rotation; }
    tesserin::RenderFlags renderFlags() const { return m_renderFlags; }
    RubberBandMode rubberBandMode() const { return m_rubberBandMode; }
    void setRubberBandMode(RubberBandMode rubberBandMode);

    // Asked for the password of a locked document in place of the dialog, once per open or refresh:
    // for callers without a user, such as the benchmarks. A null text counts as a cancelled prompt.
    using PasswordPrompt = std::function<QString(const QString& filePath)>;
    void setPasswordPrompt(const PasswordPrompt& passwordPrompt) { m_passwordPrompt = passwordPrompt; }

    void setThumbnailsOrientation(Qt::Orientation thumbnailsOrientation);
    void setThumbnailsViewportSize(const QSize& thumbnailsViewportSize);

    QString searchText() const;
    bool searchWasCanceled() const;
    bool searchMatchCase() const;
    bool searchWholeWords() const;
    int searchProgress() const;
    bool hasSearchResults();
    // Whether some page has text. Known once a search has run to its end; before that only the
    // first maximumSearchableTextPages pages are read, on the calling thread.
    bool hasSearchableText() const;
    static constexpr int maximumSearchableTextPages = 16;
    // The text under rect and a band around it on page; called from the search model's pool jobs.
    QPair<QString, QString> surroundingText(int page, const QRectF& rect) const;
    // surroundingText(), unless shouldAbort answers true while the page's text is read or waited
    // for (a render holds the document): then nothing.
    std::optional<QPair<QString, QString>> trySurroundingText(int page, const QRectF& rect,
                                                              const std::function<bool()>& shouldAbort) const;

Q_SIGNALS:
    void documentChanged();
    void documentModified();

    void numberOfPagesChanged(int numberOfPages);
    void currentPageChanged(int currentPage, bool trackChange = false);

    void canJumpChanged(bool backward, bool forward);

    void continuousModeChanged(bool continuousMode);
    void layoutModeChanged(tesserin::LayoutMode layoutMode);
    void rightToLeftModeChanged(bool rightToLeftMode);
    void scaleModeChanged(tesserin::ScaleMode scaleMode);
    void scaleFactorChanged(qreal scaleFactor);
    void rotationChanged(tesserin::Rotation rotation);

    void linkClicked(int page);
    void linkClicked(bool newTab, const QString& filePath, int page);

    void renderFlagsChanged(tesserin::RenderFlags renderFlags);

    void invertColorsChanged(bool invertColors);
    void convertToGrayscaleChanged(bool convertToGrayscale);
    void trimMarginsChanged(bool trimMargins);
    void compositionModeChanged(tesserin::CompositionMode compositionMode);

    void highlightAllChanged(bool highlightAll);
    void rubberBandModeChanged(tesserin::RubberBandMode rubberBandMode);

    void searchFinished();
    void searchProgressChanged(int progress);

public Q_SLOTS:
    bool open(const QString& filePath);
    bool refresh();
    bool save(const QString& filePath, bool withChanges);
    bool print(QPrinter* printer, const tesserin::PrintOptions& printOptions);
    bool print(QPrinter* printer);

    void show();

    void copy();

    void previousPage();
    void nextPage();
    void firstPage();
    void lastPage();

    void jumpToPage(int page, bool trackChange = true,
                    qreal newLeft = std::numeric_limits<qreal>::quiet_NaN(),
                    qreal newTop = std::numeric_limits<qreal>::quiet_NaN());

    bool canJumpBackward() const;
    void jumpBackward();

    bool canJumpForward() const;
    void jumpForward();

    void temporaryHighlight(int page, const QRectF& highlight);

    void startSearch(const QString& text, bool matchCase = false, bool wholeWords = false);
    void cancelSearch();
    void clearResults();

    void findPrevious();
    void findNext();
    void findResult(const QModelIndex& index);

    void zoomIn();
    void zoomOut();
    void originalSize();

    void rotateLeft();
    void rotateRight();
    void rotatePageLeft(int page);
    void rotatePageRight(int page);

    void startPresentation();

protected Q_SLOTS:
    void onVerticalScrollBarValueChanged();

    void onAutoRefreshTimeout();
    void onPrefetchTimeout();
    void onTextPrewarmTimeout();

    void onTemporaryHighlightTimeout();

    void onPagesCropRectChanged();
    void onThumbnailsCropRectChanged();

    void onPagesLinkClicked(bool newTab, int page, qreal left, qreal top);
    void onPagesLinkClicked(bool newTab, const QString& fileName, int page);
    void onPagesLinkClicked(const QString& url);

    void onPagesRubberBandFinished();

    void onPagesZoomToSelection(int page, const QRectF& rect);
    void onPagesOpenInSourceEditor(int page, QPointF pos);

    void onPagesWasModified();

    void onSearchTaskProgressChanged(int progress, int generation);
    void onSearchTaskResultsReady(int index, const QList<QRectF>& results, int generation);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The steps open and refresh share. A reload keeps the file, the position, the jump history
    // and the outline's expansion; an open starts anew and applies the document's layout wishes.
    bool load(const QString& filePath, bool reload);
    // The document at filePath with all its pages, checked; null (and nothing left over) on failure.
    std::unique_ptr<Model::Document> loadDocument(const QString& filePath, QList<Model::Page*>& pages);
    bool checkDocument(const QString& filePath, Model::Document* document, QList<Model::Page*>& pages);

    void prepareDocument(std::unique_ptr<Model::Document> document, const QList<Model::Page*>& pages);
    // Stops the search and the renders, drops the search results and deletes every page item,
    // thumbnail item and page, then the document: the one place they go.
    void deleteDocument();
    // Cancels the search and waits briefly for its run to end. A run that Poppler holds inside one
    // page's search is detached instead and the view takes a fresh task, so that closing, opening,
    // refreshing or searching again never waits for it; its pages stay until it has ended.
    void endSearch();
    SearchTask* createSearchTask();
    void preparePages();
    void prepareThumbnails();
    void prepareBackground();
    void applyDocumentPageLayout();
    void adjustScrollBarPolicy();

    // The view's resolution, device pixel ratio, scale, rotation and flags; pages and thumbnails
    // adjust their copies.
    RenderParameters baseRenderParameters() const;
    void prepareScene();
    void prepareView(qreal newLeft = 0.0, qreal newTop = 0.0, bool forceScroll = true, int scrollToPage = 0);
    void prepareThumbnailsScene();

    bool printDocument(QPrinter* printer, const PrintOptions& printOptions, int fromPage, int toPage);

    QPair<qreal, qreal> saveLeftAndTop() const;
    // (left, top) saved, scene prepared, view placed at the same position.
    void relayoutKeepingPosition();
    // Events for the hidden view every 64th page of a large document, so a long open stays alive.
    void processEventsWhileLoading(int count, int index);

    JumpPosition currentJumpPosition() const;
    // Jumps without a history entry of its own; the caller moved the entries between the lists.
    void jumpToPosition(const JumpPosition& position);

    void rotatePage(int page, int delta);
    void setRotation(Rotation rotation);

    void checkResult();
    void applyResult();
    void prepareHighlight(int index, const QRectF& rect);
    void setHighlightsOnPage(int index, const QList<QRectF>& highlights);

    QFileSystemWatcher* autoRefreshWatcher;
    QTimer* autoRefreshTimer;
    QTimer* prefetchTimer;
    QTimer* textPrewarmTimer;

    std::unique_ptr<Model::Document> document;
    QList<Model::Page*> pages; // owned, deleted by deleteDocument()

    QFileInfo m_fileInfo;
    bool wasModified = false;

    int m_currentPage = -1;

    QList<JumpPosition> backwardJumps;
    QList<JumpPosition> forwardJumps;

    std::unique_ptr<DocumentLayout> layout;

    bool m_continuousMode = false;
    bool m_rightToLeftMode = false;
    ScaleMode m_scaleMode = ScaleFactorMode;
    qreal m_scaleFactor = 1.0;
    Rotation m_rotation = RotateBy0;
    QList<int> pageRotations;

    tesserin::RenderFlags m_renderFlags;
    qreal lastDevicePixelRatio = 1.0;

    bool highlightAll = false;
    RubberBandMode m_rubberBandMode = ModifiersMode;

    QList<PageItem*> pageItems;             // owned, deleted by deleteDocument()
    QList<ThumbnailItem*> m_thumbnailItems; // owned, deleted by deleteDocument()

    QGraphicsRectItem* highlightItem;

    QSize thumbnailsViewportSize;
    Qt::Orientation thumbnailsOrientation = Qt::Vertical;

    QGraphicsScene* m_thumbnailsScene;

    // Children of the view, which they read, but deleted here: before the layout goes, and when
    // the next document replaces them.
    mutable std::unique_ptr<QAbstractItemModel> m_outlineModel; // made by outlineModel()
    std::unique_ptr<QAbstractItemModel> m_propertiesModel;

    bool centeringOnHighlight = false;
    QPersistentModelIndex currentResult;

    SearchTask* searchTask;
    QList<QPointer<SearchTask>> m_detachedSearches; // that still read the current pages

    bool selecting = false;
    int anchorPage = 0;
    int anchorIndex = -1;
    int focusPage = 0;
    int focusIndex = -1;

    // Moves to the previous or next row when the view is scrolled to that end; false otherwise.
    bool turnPageAtScrollEnd(bool backward);

    // The character under a viewport point: the first visible page item containing it is asked.
    struct CharacterHit
    {
        bool found = false;
        int page = 0;
        int index = -1;
    };
    CharacterHit characterIndexAt(const QPoint& viewportPos, bool nearest) const;
    // A press there goes to an editor, a link, an annotation or a form field, not to the text.
    bool pressBelongsToScene(const QPoint& viewportPos) const;
    bool hasCharacterSelection() const;
    void clearCharacterSelection();
    void startCharacterSelection(const CharacterHit& hit);
    void extendCharacterSelection(const QPoint& viewportPos);
    void copySelectedText();

    // Shows a link's target that would open a local file or start a program and asks whether to
    // open it.
    bool confirmOpenLocalTarget(const QString& target);

    // Set while a load or the print loop lets events through: a refresh then would replace the
    // pages under it.
    bool busy = false;

    // The presentation renders this view's pages: it is deleted at once, before they go.
    QPointer<PresentationView> presentation;
    void closePresentation();
    PasswordPrompt m_passwordPrompt;
};

} // namespace tesserin
