/*
 * Shows one document as a scene of page items, with a second scene of thumbnails, and drives
 * loading, layout, navigation, zoom, rotation, text selection, search, printing, saving and
 * presentation for it. load() reads the document and its pages. prepareDocument() then replaces
 * the previous document (deleteDocument cancels renders and the search, then hands the old pages
 * to whatever still runs on them) and rebuilds items and models. prepareScene(), prepareView() and
 * prepareThumbnailsScene() size, place and scroll the items, and most mode setters rerun that
 * chain. The layout object decides rows and page stepping, and the busy flag keeps a load or print
 * from overlapping another. Search runs in a SearchTask whose results reach the shared SearchModel
 * only if they carry the task's current generation.
 */
#include "reader/view/DocumentView.h"

#include "reader/view/DocumentLayout.h"
#include "reader/view/FallbackOutlineModel.h"
#include "reader/view/GraphicsCompositionModeEffect.h"
#include "reader/view/OutlineModel.h"
#include "reader/view/PageItem.h"
#include "reader/view/PagePrefetch.h"
#include "reader/view/PagePrinting.h"
#include "reader/view/PresentationView.h"
#include "reader/view/PropertiesModel.h"
#include "reader/view/RenderParameters.h"
#include "reader/view/RenderTask.h"
#include "reader/view/SearchModel.h"
#include "reader/view/SearchTask.h"
#include "reader/view/ThumbnailItem.h"

#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "reader/core/ShortcutHandler.h"

#include "services/NativeMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemWatcher>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace tesserin {

namespace {

// Singletons fetched by the first view constructed and then shared by every view and by this
// file's helpers.
Settings* s_settings = nullptr;
ShortcutHandler* s_shortcutHandler = nullptr;
SearchModel* s_searchModel = nullptr;

// How long deleting the pages' items waits for a render that goes on after being cancelled.
const int kRenderEndWaitMs = 250;
// How long a cancelled search is waited for before it is left to end on its own.
const int kSearchEndWaitMs = 250;

// The items of a document join their scene only once they all exist: every event round of a long
// load would otherwise let the scene walk all the items it has so far, which is quadratic in the
// page count.
template <typename Item> void addToScene(QGraphicsScene* scene, const QList<Item*>& items)
{
    // Called only after every item of the document exists.
    for (Item* item : items) {
        scene->addItem(item);
    }
}

} // namespace

DocumentView::DocumentView(QWidget* parent) : QGraphicsView(parent)
{
    // The null checks let only the first view fetch each singleton.
    if (s_settings == nullptr) {
        s_settings = Settings::instance();
    }
    if (s_shortcutHandler == nullptr) {
        s_shortcutHandler = ShortcutHandler::instance();
    }
    if (s_searchModel == nullptr) {
        s_searchModel = SearchModel::instance();
    }

    // Kept so that event() can notice a change of pixel ratio and lay the pages out again.
    lastDevicePixelRatio = devicePixelRatioF();

    // Both scenes go without Qt's BSP index. It splits a scene across and along by turns, and a
    // page spans its scene's width (a thumbnail row its height), so every split across copies each
    // page into both halves; moving all pages, as every relayout does, then costs quadratic time:
    // fit-to-width took 16 seconds on 25,000 pages and minutes on 100,000. Without an index a paint
    // looks at every item, which stays linear and cheap.
    setScene(new QGraphicsScene(this));
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);

    setFocusPolicy(Qt::WheelFocus);
    setAcceptDrops(false);
    // Dragging pans the view; mousePressEvent starts a text selection instead when a left press
    // lands on a character.
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MouseTracking);
    viewport()->setAttribute(Qt::WA_MouseTracking);

    // Thin, transparent scroll bars without arrow buttons or page areas; the handle darkens under
    // the pointer.
    setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0px; }"
        "QScrollBar::handle:vertical { background: rgba(120, 120, 120, 120); border-radius: 4px;"
        " min-height: 36px; }"
        "QScrollBar::handle:horizontal { background: rgba(120, 120, 120, 120); border-radius: 4px;"
        " min-width: 36px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover {"
        " background: rgba(90, 90, 90, 170); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
        " background: transparent; border: none; height: 0px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal,"
        " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {"
        " background: transparent; border: none; width: 0px; }"));

    // In continuous mode the current page is derived from the scroll position through this slot.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DocumentView::onVerticalScrollBarValueChanged);

    // A second scene holds the thumbnails, also without an index, for the same reason as the page
    // scene.
    m_thumbnailsScene = new QGraphicsScene(this);
    m_thumbnailsScene->setItemIndexMethod(QGraphicsScene::NoIndex);

    // One rectangle marks the current search result or a temporary highlight. Multiply composition
    // tints the page beneath it instead of hiding it; it is moved onto the page it marks and
    // stacked above that page.
    highlightItem = new QGraphicsRectItem();
    highlightItem->setGraphicsEffect(
        new GraphicsCompositionModeEffect(QPainter::CompositionMode_Multiply, this));
    highlightItem->setVisible(false);
    scene()->addItem(highlightItem);

    // Created through createSearchTask so its signals carry the generation filter.
    searchTask = createSearchTask();

    Settings::DocumentView& settings = s_settings->documentView();

    autoRefreshWatcher = new QFileSystemWatcher(this);
    autoRefreshTimer = new QTimer(this);
    autoRefreshTimer->setSingleShot(true);
    autoRefreshTimer->setInterval(settings.autoRefreshTimeout());
    // A file change only restarts a single-shot timer, so a burst of writes leads to one reload
    // after the timeout.
    connect(autoRefreshWatcher, &QFileSystemWatcher::fileChanged, autoRefreshTimer,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(autoRefreshTimer, &QTimer::timeout, this, &DocumentView::onAutoRefreshTimeout);

    prefetchTimer = new QTimer(this);
    prefetchTimer->setSingleShot(true);
    prefetchTimer->setInterval(settings.prefetchTimeout());
    const auto restartTimer = static_cast<void (QTimer::*)()>(&QTimer::start);
    // Every change to what is shown restarts the prefetch timer, so rendering ahead waits until
    // the user pauses.
    connect(this, &DocumentView::currentPageChanged, prefetchTimer, restartTimer);
    connect(this, &DocumentView::layoutModeChanged, prefetchTimer, restartTimer);
    connect(this, &DocumentView::scaleModeChanged, prefetchTimer, restartTimer);
    connect(this, &DocumentView::scaleFactorChanged, prefetchTimer, restartTimer);
    connect(this, &DocumentView::rotationChanged, prefetchTimer, restartTimer);
    connect(this, &DocumentView::renderFlagsChanged, prefetchTimer, restartTimer);
    connect(prefetchTimer, &QTimer::timeout, this, &DocumentView::onPrefetchTimeout);

    textPrewarmTimer = new QTimer(this);
    textPrewarmTimer->setSingleShot(true);
    // The current page's text is read 150 ms after it last changed, so paging quickly through a
    // document reads none of the pages passed over.
    textPrewarmTimer->setInterval(150);
    connect(this, &DocumentView::currentPageChanged, textPrewarmTimer, restartTimer);
    connect(textPrewarmTimer, &QTimer::timeout, this, &DocumentView::onTextPrewarmTimeout);

    // Modes start from the stored settings; rotation always starts at none.
    m_continuousMode = settings.continuousMode();
    layout = DocumentLayout::fromLayoutMode(settings.layoutMode());
    m_rightToLeftMode = settings.rightToLeftMode();
    m_scaleMode = settings.scaleMode();
    m_scaleFactor = settings.scaleFactor();
    m_rotation = RotateBy0;

    m_renderFlags.setFlag(InvertColors, settings.invertColors());
    m_renderFlags.setFlag(ConvertToGrayscale, settings.convertToGrayscale());
    m_renderFlags.setFlag(TrimMargins, settings.trimMargins());
    // Only the two paper-colour composition modes map to a render flag; any other mode adds none.
    switch (settings.compositionMode()) {
    case DarkenWithPaperColorMode:
        m_renderFlags |= DarkenWithPaperColor;
        break;
    case LightenWithPaperColorMode:
        m_renderFlags |= LightenWithPaperColor;
        break;
    default:
        break;
    }

    // Whether every result is drawn on its page, or only the current one by highlightItem.
    highlightAll = settings.highlightAll();
}

SearchTask* DocumentView::createSearchTask()
{
    // The task's signals carry the generation of their run: what a cancelled run queued before the
    // next start, or a task detached before this one, is dropped when it arrives.
    auto* task = new SearchTask(this);
    connect(task, &SearchTask::runFinished, this, [this](int generation) {
        // Compared with the task searchTask holds now, not with task, so a replaced task's finish
        // is ignored.
        if (generation == searchTask->generation()) {
            emit searchFinished();
        }
    });
    connect(task, &SearchTask::progressChanged, this, &DocumentView::onSearchTaskProgressChanged);
    connect(task, &SearchTask::resultsReady, this, &DocumentView::onSearchTaskResultsReady);
    return task;
}

void DocumentView::endSearch()
{
    // Cancels, then waits up to 250 ms for the run to end.
    searchTask->cancel();
    if (searchTask->wait(QDeadlineTimer(kSearchEndWaitMs))) {
        return;
    }
    // A search still running after the wait is detached and remembered, so that deleteDocument can
    // keep the pages alive for it; a new task takes its place and takes over from it.
    SearchTask* detached = searchTask;
    detached->detach();
    m_detachedSearches.append(detached);
    searchTask = createSearchTask();
    searchTask->takeOver(*detached);
}

DocumentView::~DocumentView()
{
    // The presentation's items render the pages too.
    {
        // While limit lives, the waits for renders during the presentation's deletion are bounded
        // by kRenderEndWaitMs.
        const RenderTask::WaitLimit limit{QDeadlineTimer(kRenderEndWaitMs)};
        closePresentation();
    }
    deleteDocument();
    // The properties and outline models, then the layout, go with the members.
}

void DocumentView::deleteDocument()
{
    // The search and the text jobs of its results read the pages, the render tasks of the items
    // render them: the pages go only once none of them uses them. The search is told first, so
    // that it gives up waiting for a render that holds the document; it is waited for only once
    // the renders are cancelled, so that neither holds the other up.
    searchTask->cancel();
    {
        // A cancelled render stops within Poppler's next drawing operations. One that Poppler
        // does not stop (a page drawing a single huge image) is left to end on its own after a
        // short wait, so that closing a tab or quitting never waits for it.
        const RenderTask::WaitLimit limit{QDeadlineTimer(kRenderEndWaitMs)};
        // Items go before the pages they draw; their renders are cancelled on the way.
        qDeleteAll(pageItems);
        pageItems.clear();
        qDeleteAll(m_thumbnailItems);
        m_thumbnailItems.clear();
    }
    endSearch();
    // Cleared once the search has ended or been detached, so results from it no longer refill the
    // model.
    s_searchModel->clearResults(this);

    // Pages, then the document, as soon as no render left running uses them: at once, unless
    // such a render still holds a page.
    struct Remains
    {
        QList<Model::Page*> pages;
        std::unique_ptr<Model::Document> document;

        ~Remains()
        {
            qDeleteAll(pages);
            document.reset();
        }
    };
    // The pages and the document move into a shared holder. Each detached search and the
    // render-end callback keep a reference, and the last to drop it deletes the pages and then the
    // document.
    auto remains = std::make_shared<Remains>();
    // std::exchange leaves the view's list empty, so nothing in the view reaches the old pages
    // afterwards.
    remains->pages = std::exchange(pages, {});
    remains->document = std::move(document);
    for (const QPointer<SearchTask>& detached : std::exchange(m_detachedSearches, {})) {
        if (detached) {
            detached->keepUntilEnded(remains);
        }
    }
    // Only the pages are handed over, to be matched against renders still running.
    const QList<const Model::Page*> usedPages(remains->pages.cbegin(), remains->pages.cend());
    RenderTask::whenRendersEnd(usedPages, [remains]() mutable { remains.reset(); });
}

QString DocumentView::title() const
{
    QString title;
    // With the document title as tab title, the properties model is searched for a row whose key
    // is "Title".
    if (s_settings->mainWindow().documentAsTabTitle() && m_propertiesModel) {
        for (int row = 0, count = m_propertiesModel->rowCount(); row < count; ++row) {
            const QString key = m_propertiesModel->index(row, 0).data().toString();
            if (key == QLatin1String("Title")) {
                title = m_propertiesModel->index(row, 1).data().toString();
                break;
            }
        }
    }
    // An empty or missing title falls back to the file's base name: "notes.draft.pdf" gives
    // "notes.draft".
    return title.isEmpty() ? m_fileInfo.completeBaseName() : title;
}

QString DocumentView::pageLabelFromNumber(int number) const
{
    if (number >= 1 && number <= pages.count()) {
        const QString label = pages.at(number - 1)->label();
        // A page's own label is used only if it differs from its number: label "iv" on page 4 is
        // shown, label "4" on page 4 is not.
        if (!label.isEmpty() && number != label.toInt()) {
            return label;
        }
    }
    QLocale locale = this->locale();
    // Without group separators page 1234 reads "1234", not "1,234".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

LayoutMode DocumentView::layoutMode() const
{
    return layout->layoutMode();
}

void DocumentView::setThumbnailsOrientation(Qt::Orientation thumbnailsOrientation)
{
    // Thumbnails are placed again only when the orientation really changes.
    if (this->thumbnailsOrientation != thumbnailsOrientation) {
        this->thumbnailsOrientation = thumbnailsOrientation;
        prepareThumbnailsScene();
    }
}

void DocumentView::setThumbnailsViewportSize(const QSize& thumbnailsViewportSize)
{
    // Thumbnails are placed again only when the size really changes.
    if (this->thumbnailsViewportSize != thumbnailsViewportSize) {
        this->thumbnailsViewportSize = thumbnailsViewportSize;
        prepareThumbnailsScene();
    }
}

// Opening and reloading.

bool DocumentView::open(const QString& filePath)
{
    return load(filePath, false);
}

bool DocumentView::refresh()
{
    // Reloads the file already open, keeping position and outline state.
    return load(m_fileInfo.filePath(), true);
}

bool DocumentView::load(const QString& filePath, bool reload)
{
    // A second load, or one during printing, is refused; busy stays set for the whole load and is
    // restored on every return.
    if (busy) {
        return false;
    }
    const QScopedValueRollback<bool> busyRollback(busy, true);

    // This local list shadows the member until prepareDocument replaces the member with it.
    QList<Model::Page*> pages;
    std::unique_ptr<Model::Document> document = loadDocument(filePath, pages);
    if (!document) {
        return false;
    }

    QPair<qreal, qreal> leftAndTop(0.0, 0.0);
    QSet<QByteArray> expandedKeys;
    // A reload keeps the position within the current page, the current page (clamped to the new
    // count) and the outline's expanded entries; a fresh open starts at page 1 with no jump
    // history.
    if (reload) {
        leftAndTop = saveLeftAndTop();
        m_currentPage = qMin(m_currentPage, pages.count());
        if (m_outlineModel) {
            OutlineModel::saveExpansion(m_outlineModel.get(), expandedKeys, QModelIndex(), QByteArray());
        }
    } else {
        m_fileInfo.setFile(filePath);
        m_currentPage = 1;
        backwardJumps.clear();
        forwardJumps.clear();
    }
    wasModified = false;

    // Replaces the old document, its items and its models with the new ones.
    prepareDocument(std::move(document), pages);
    if (reload) {
        if (!expandedKeys.isEmpty()) {
            OutlineModel::restoreExpansion(outlineModel(), expandedKeys, QModelIndex(), QByteArray());
        }
    } else {
        // Only a fresh open lets the document's preferred modes override the present ones and
        // resets the scroll-bar policy.
        applyDocumentPageLayout();
        adjustScrollBarPolicy();
    }
    // Items are sized and placed before prepareView scrolls to the saved fractions of the current
    // page.
    prepareScene();
    prepareView(leftAndTop.first, leftAndTop.second, true, 0);
    prepareThumbnailsScene();

    emit documentChanged();
    emit numberOfPagesChanged(numberOfPages());
    emit currentPageChanged(m_currentPage, false);
    // The mode signals go out only on a fresh open, since a reload keeps the modes.
    if (!reload) {
        emit canJumpChanged(false, false);
        emit continuousModeChanged(m_continuousMode);
        emit layoutModeChanged(layout->layoutMode());
        emit rightToLeftModeChanged(m_rightToLeftMode);
    }
    return true;
}

std::unique_ptr<Model::Document> DocumentView::loadDocument(const QString& filePath,
                                                            QList<Model::Page*>& pages)
{
    // Null when the file cannot be read; a document that fails the check is dropped as well,
    // leaving pages empty.
    std::unique_ptr<Model::Document> document(PdfDocumentFactory::instance()->loadDocument(filePath));
    if (document && !checkDocument(filePath, document.get(), pages)) {
        // Every page goes before its document.
        qDeleteAll(pages);
        pages.clear();
        document.reset();
    }
    return document;
}

bool DocumentView::checkDocument(const QString& filePath, Model::Document* document,
                                 QList<Model::Page*>& pages)
{
    // A locked document gets a password from m_passwordPrompt when one is set, otherwise from a
    // dialog.
    if (document->isLocked()) {
        // The password only passes through to the document; it is never stored or logged.
        const QString password =
            m_passwordPrompt
                ? m_passwordPrompt(filePath)
                : QInputDialog::getText(this, tr("Unlock %1").arg(QFileInfo(filePath).completeBaseName()),
                                        tr("Password:"), QLineEdit::Password);
        // A true result from unlock rejects the document here.
        if (document->unlock(password)) {
            return false;
        }
    }

    const int count = document->numberOfPages();
    // A document without pages is rejected.
    if (count == 0) {
        qWarning() << "No pages were found in document at" << filePath;
        return false;
    }

    pages.reserve(count);
    for (int index = 0; index < count; ++index) {
        Model::Page* page = document->page(index);
        // One missing page rejects the whole document; the pages gathered so far are deleted by
        // loadDocument.
        if (page == nullptr) {
            qWarning() << "No page" << index << "was found in document at" << filePath;
            return false;
        }
        pages.append(page);
        processEventsWhileLoading(count, index);
    }
    return true;
}

void DocumentView::processEventsWhileLoading(int count, int index)
{
    // Lets queued events run for at most 5 ms every 64 pages, only for 500 pages or more and only
    // while the view is hidden; user input and socket notifiers stay queued. With 1000 pages
    // events run after indices 63, 127 and so on up to 959, 15 times.
    if (count >= 500 && (index + 1) % 64 == 0 && !isVisible()) {
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 5);
    }
}

void DocumentView::prepareDocument(std::unique_ptr<Model::Document> document,
                                   const QList<Model::Page*>& pages)
{
    {
        // Closed first, while the old pages it shows still exist.
        const RenderTask::WaitLimit limit{QDeadlineTimer(kRenderEndWaitMs)};
        closePresentation();
    }

    // Blocked as well as stopped: change signals during the swap may start the timer, but its
    // timeout cannot reach the slot. With prefetching off the signals stay blocked, so the timer
    // never fires.
    prefetchTimer->blockSignals(true);
    prefetchTimer->stop();

    // The old document is handed off and the old results cleared before the new pages are stored.
    deleteDocument();
    clearResults();
    this->pages = pages;
    // Each page's own quarter turns start at zero.
    pageRotations = QList<int>(pages.count(), 0);
    this->document = std::move(document);

    // The watcher follows only the current file: any earlier path goes, and the file is added only
    // while auto-refresh is on.
    const QStringList watched = autoRefreshWatcher->files();
    if (!watched.isEmpty()) {
        autoRefreshWatcher->removePaths(watched);
    }
    if (s_settings->documentView().autoRefresh()) {
        autoRefreshWatcher->addPath(m_fileInfo.filePath());
    }

    this->document->setPaperColor(s_settings->pageItem().paperColor);

    preparePages();
    prepareThumbnails();
    prepareBackground();

    // Rebuilt on demand by outlineModel() for the new document.
    m_outlineModel.reset();

    // QFileInfo caches what it read; the file may have changed since the last open.
    m_fileInfo.refresh();
    Model::Properties properties = this->document->properties();
    // File details join the document's own properties in one model.
    PropertiesModel::appendFileProperties(properties, m_fileInfo);
    m_propertiesModel = std::make_unique<PropertiesModel>(properties, this);

    if (s_settings->documentView().prefetch) {
        prefetchTimer->blockSignals(false);
        prefetchTimer->start();
    }
}

QAbstractItemModel* DocumentView::outlineModel() const
{
    // Built on first request and cached until the next document; a document without an outline
    // gets the fallback model.
    if (!m_outlineModel && document) {
        // The models take a non-const view, so the const method casts this away.
        auto* view = const_cast<DocumentView*>(this);
        const Model::Outline outline = document->outline();
        if (!outline.isEmpty()) {
            m_outlineModel = std::make_unique<OutlineModel>(outline, view);
        } else {
            m_outlineModel = std::make_unique<FallbackOutlineModel>(view);
        }
    }
    return m_outlineModel.get();
}

void DocumentView::preparePages()
{
    pageItems.reserve(pages.count());
    for (int index = 0; index < pages.count(); ++index) {
        // Each item knows its 0-based index, which the view's slots use to find its page.
        PageItem* item = new PageItem(pages.at(index), index, PageItem::DefaultMode);
        // New items take the view's band mode so they match the items already shown.
        item->setRubberBandMode(m_rubberBandMode);
        pageItems.append(item);

        connect(item, &PageItem::cropRectChanged, this, &DocumentView::onPagesCropRectChanged);
        connect(item, qOverload<bool, int, qreal, qreal>(&PageItem::linkClicked), this,
                qOverload<bool, int, qreal, qreal>(&DocumentView::onPagesLinkClicked));
        connect(item, qOverload<bool, const QString&, int>(&PageItem::linkClicked), this,
                qOverload<bool, const QString&, int>(&DocumentView::onPagesLinkClicked));
        connect(item, qOverload<const QString&>(&PageItem::linkClicked), this,
                qOverload<const QString&>(&DocumentView::onPagesLinkClicked));
        connect(item, &PageItem::rubberBandFinished, this, &DocumentView::onPagesRubberBandFinished);
        connect(item, &PageItem::zoomToSelection, this, &DocumentView::onPagesZoomToSelection);
        connect(item, &PageItem::openInSourceEditor, this, &DocumentView::onPagesOpenInSourceEditor);
        connect(item, &PageItem::wasModified, this, &DocumentView::onPagesWasModified);

        processEventsWhileLoading(pages.count(), index);
    }
    // All items join the scene in one pass, after the loop.
    addToScene(scene(), pageItems);
}

void DocumentView::prepareThumbnails()
{
    m_thumbnailItems.reserve(pages.count());
    for (int index = 0; index < pages.count(); ++index) {
        // Thumbnails are labelled through pageLabelFromNumber, so they show the page's own label
        // where it differs.
        ThumbnailItem* item = new ThumbnailItem(pages.at(index), pageLabelFromNumber(index + 1), index);
        m_thumbnailItems.append(item);

        connect(item, &PageItem::cropRectChanged, this, &DocumentView::onThumbnailsCropRectChanged);
        // A thumbnail's page links go to the same slot as a page's and jump in the same way.
        connect(item, qOverload<bool, int, qreal, qreal>(&PageItem::linkClicked), this,
                qOverload<bool, int, qreal, qreal>(&DocumentView::onPagesLinkClicked));

        processEventsWhileLoading(pages.count(), index);
    }
    addToScene(m_thumbnailsScene, m_thumbnailItems);
}

void DocumentView::prepareBackground()
{
    scene()->setBackgroundBrush(QBrush(QColor(240, 240, 240)));
    m_thumbnailsScene->setBackgroundBrush(QBrush(Qt::white));
}

void DocumentView::applyDocumentPageLayout()
{
    // Preferences only switch continuous and right-to-left mode on, never off.
    if (document->prefersContinuousMode()) {
        m_continuousMode = true;
    }

    // The first preference among single, two and two-with-cover pages wins; with none the present
    // layout stays.
    LayoutMode preferred;
    if (document->prefersSinglePageMode()) {
        preferred = SinglePageMode;
    } else if (document->prefersTwoPagesMode()) {
        preferred = TwoPagesMode;
    } else if (document->prefersTwoPagesWithCoverPageMode()) {
        preferred = TwoPagesWithCoverPageMode;
    } else {
        preferred = layout->layoutMode();
    }
    if (preferred != layout->layoutMode()) {
        layout = DocumentLayout::fromLayoutMode(preferred);
    }

    if (document->prefersRightToLeftMode()) {
        m_rightToLeftMode = true;
    }
}

// Fitting to width never needs a horizontal bar; fitting the whole page outside continuous mode
// needs no vertical bar either, since one row fits the viewport.
void DocumentView::adjustScrollBarPolicy()
{
    switch (m_scaleMode) {
    case FitToPageWidthMode:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        break;
    case FitToPageSizeMode:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(m_continuousMode ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        break;
    default:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        break;
    }
}

namespace {

// A fit factor for a viewport smaller than the margins (or a page without size) would be zero,
// negative or infinite; such a page is drawn at the smallest zoom instead.
qreal sanitizedFitFactor(qreal factor)
{
    // E.g. a 4 px wide viewport in single-page mode has a visible width of 0, so the factor is 0
    // and the minimum scale is used.
    if (factor > 0.0 && std::isfinite(factor)) {
        return factor;
    }
    return s_settings->documentView().minimumScaleFactor();
}

} // namespace

RenderParameters DocumentView::baseRenderParameters() const
{
    // Shared by the page and thumbnail items; without the device-pixel-ratio setting renders
    // assume a ratio of 1.
    RenderParameters renderParameters;
    renderParameters.setResolution(logicalDpiX(), logicalDpiY());
    renderParameters.setDevicePixelRatio(s_settings->pageItem().useDevicePixelRatio ? devicePixelRatioF()
                                                                                    : 1.0);
    renderParameters.setScaleFactor(m_scaleFactor);
    renderParameters.setRotation(m_rotation);
    renderParameters.setFlags(m_renderFlags);
    return renderParameters;
}

void DocumentView::prepareScene()
{
    const RenderParameters renderParameters = baseRenderParameters();

    // The space one page may take in the current layout.
    const qreal visibleWidth = layout->visibleWidth(viewport()->width());
    const qreal visibleHeight = layout->visibleHeight(viewport()->height());

    for (PageItem* item : qAsConst(pageItems)) {
        RenderParameters itemParameters(renderParameters);
        const int index = item->index();
        if (index >= 0 && index < pageRotations.count()) {
            // Page rotation adds to the view's, wrapped into 0..3: a page turned 3 times with the
            // view at 2 gives 1.
            itemParameters.setRotation(
                static_cast<Rotation>(((pageRotations.at(index) + m_rotation) % 4 + 4) % 4));
        }

        if (m_scaleMode == FitToPageWidthMode || m_scaleMode == FitToPageSizeMode) {
            // In a fit mode the factor comes from the displayed size. Fit-to-page takes the
            // smaller of the width and height factors: a visible area of 784 × 590 and a page of
            // 600 × 800 give min(1.307, 0.7375) = 0.7375.
            const QSizeF size = item->displayedSize(itemParameters);
            qreal factor = visibleWidth / size.width();
            if (m_scaleMode == FitToPageSizeMode) {
                factor = qMin(visibleHeight / size.height(), factor);
            }
            factor = sanitizedFitFactor(factor);
            // The parameters already carry the view's factor; a fitted factor replaces it only
            // where it differs.
            if (!qFuzzyCompare(factor, m_scaleFactor)) {
                itemParameters.setScaleFactor(factor);
            }
        }

        item->setRenderParameters(itemParameters);
    }

    qreal left = 0.0;
    qreal right = 0.0;
    // The layout starts with one spacing above the first row and left = right = 0.
    qreal height = s_settings->documentView().pageSpacing;
    layout->prepareLayout(pageItems, m_rightToLeftMode, left, right, height);
    scene()->setSceneRect(left, 0.0, right - left, height);
}

void DocumentView::prepareThumbnailsScene()
{
    const RenderParameters renderParameters = baseRenderParameters();

    const Settings::DocumentView& settings = s_settings->documentView();
    const qreal thumbnailSize = settings.thumbnailSize;
    const qreal spacing = settings.thumbnailSpacing;

    // Until the thumbnail viewport's size is known, 150 is used both ways; otherwise three
    // spacings are kept free: 200 px wide with spacing 10 gives 170.
    qreal visibleWidth = 150.0;
    qreal visibleHeight = 150.0;
    if (!thumbnailsViewportSize.isNull()) {
        visibleWidth = thumbnailsViewportSize.width() - 3.0 * spacing;
        visibleHeight = thumbnailsViewportSize.height() - 3.0 * spacing;
    }

    for (ThumbnailItem* item : qAsConst(m_thumbnailItems)) {
        RenderParameters itemParameters(renderParameters);
        const QSizeF size = item->displayedSize(itemParameters);

        qreal factor;
        // A nonzero thumbnailSize fits every thumbnail into a square of that size; zero fits the
        // column's width or the row's height less the label.
        if (!qFuzzyIsNull(thumbnailSize)) {
            factor = qMin(thumbnailSize / size.height(), thumbnailSize / size.width());
        } else if (thumbnailsOrientation == Qt::Vertical) {
            factor = visibleWidth / size.width();
        } else {
            factor = (visibleHeight - item->labelHeight()) / size.height();
        }
        factor = sanitizedFitFactor(factor);
        if (!qFuzzyCompare(factor, m_scaleFactor)) {
            itemParameters.setScaleFactor(factor);
        }
        item->setRenderParameters(itemParameters);
    }

    // Limiting applies only while this view has results; otherwise every thumbnail is shown.
    const bool limitToResults = settings.limitThumbnailsToResults && s_searchModel->hasResults(this);
    qreal left = 0.0;
    qreal top = 0.0;
    // A column starts one spacing down and grows downward, centred on x = 0; a row starts one
    // spacing to the right and grows rightward, centred on y = 0.
    qreal right = thumbnailsOrientation == Qt::Vertical ? 0.0 : spacing;
    qreal bottom = thumbnailsOrientation == Qt::Vertical ? spacing : 0.0;

    for (int index = 0; index < m_thumbnailItems.count(); ++index) {
        ThumbnailItem* item = m_thumbnailItems.at(index);
        if (limitToResults && !s_searchModel->hasResultsOnPage(this, index + 1)) {
            // Hidden thumbnails stop rendering and take no room in the strip.
            item->setVisible(false);
            item->cancelRender();
            continue;
        }
        item->setVisible(true);

        const QRectF rect = item->boundingRect();
        if (thumbnailsOrientation == Qt::Vertical) {
            item->setPos(-rect.left() - 0.5 * rect.width(), bottom - rect.top());
            left = qMin(left, -0.5 * rect.width() - spacing);
            right = qMax(right, 0.5 * rect.width() + spacing);
            bottom += rect.height() + spacing;
        } else {
            item->setPos(right - rect.left(), -rect.top() - 0.5 * rect.height());
            top = qMin(top, -0.5 * rect.height() - spacing);
            bottom = qMax(bottom, 0.5 * rect.height() + spacing);
            right += rect.width() + spacing;
        }
    }

    m_thumbnailsScene->setSceneRect(left, top, right - left, bottom - top);
}

void DocumentView::prepareView(qreal newLeft, qreal newTop, bool forceScroll, int scrollToPage)
{
    const Settings::DocumentView& settings = s_settings->documentView();
    // Starts from the scene's full rect; outside continuous mode it narrows to the current row.
    QRectF rect = scene()->sceneRect();
    int horizontalValue = 0;
    int verticalValue = 0;
    // scrollToPage 0 means the current page.
    if (scrollToPage == 0) {
        scrollToPage = m_currentPage;
    }
    // -1 when no search result is current, so no item matches.
    const int highlightPage =
        currentResult.isValid() ? currentResult.data(SearchModel::PageRole).toInt() : -1;

    for (int index = 0; index < pageItems.count(); ++index) {
        PageItem* item = pageItems.at(index);

        if (m_continuousMode) {
            item->setVisible(true);
        } else if (layout->leftIndex(index) == layout->leftIndex(m_currentPage - 1)) {
            item->setVisible(true);
            const QRectF itemRect = item->boundingRect().translated(item->pos());
            rect.setTop(itemRect.top() - settings.pageSpacing);
            rect.setHeight(itemRect.height() + 2.0 * settings.pageSpacing);
        } else {
            item->setVisible(false);
            item->cancelRender();
        }

        if (index + 1 == scrollToPage) {
            const QRectF fullRect = item->uncroppedBoundingRect().translated(item->pos());
            // newLeft and newTop are fractions of the page's uncropped rect: a page at top 1000,
            // 800 high, with newTop 0.25 scrolls to 1200.
            horizontalValue = qFloor(fullRect.left() + fullRect.width() * newLeft);
            verticalValue = qFloor(fullRect.top() + fullRect.height() * newTop);
        }

        if (index + 1 == highlightPage) {
            // The highlight follows its page when pages move.
            highlightItem->setPos(item->pos());
            highlightItem->setTransform(item->transform());
            item->stackBefore(highlightItem);
        }

        if (index < m_thumbnailItems.count()) {
            m_thumbnailItems.at(index)->setCurrent(settings.highlightCurrentThumbnail &&
                                                   m_currentPage == index + 1);
        }
    }

    // The view's own scene rect, not the scene's, bounds the scroll range, which is how a single
    // row gets a scroll range of its own.
    setSceneRect(rect);

    // With minimal scrolling a move that is not forced scrolls a bar only when the target lies
    // outside the range it shows now, from its value to value plus page step.
    if (!forceScroll && settings.minimalScrolling) {
        QScrollBar* horizontal = horizontalScrollBar();
        if (horizontalValue < horizontal->value() ||
            horizontalValue > horizontal->value() + horizontal->pageStep()) {
            horizontal->setValue(horizontalValue);
        }
        QScrollBar* vertical = verticalScrollBar();
        if (verticalValue < vertical->value() || verticalValue > vertical->value() + vertical->pageStep()) {
            vertical->setValue(verticalValue);
        }
    } else {
        horizontalScrollBar()->setValue(horizontalValue);
        verticalScrollBar()->setValue(verticalValue);
    }

    viewport()->update();
}

// Gives the viewport's top-left as fractions of the current page's uncropped rect: a page at top
// 1000, 800 high, with the viewport's top at 1400 gives 0.5 down. Values fall outside 0..1 when
// the page is smaller than the viewport.
QPair<qreal, qreal> DocumentView::saveLeftAndTop() const
{
    // Before the first open there is no page to be relative to.
    if (m_currentPage < 1 || m_currentPage > pageItems.count()) {
        return qMakePair(0.0, 0.0);
    }
    const PageItem* item = pageItems.at(m_currentPage - 1);
    const QRectF rect = item->uncroppedBoundingRect().translated(item->pos());
    const QPointF topLeft = mapToScene(viewport()->rect().topLeft());
    // An empty rect gives (0, 0) rather than dividing by zero.
    if (rect.isEmpty()) {
        return qMakePair(0.0, 0.0);
    }
    return qMakePair((topLeft.x() - rect.x()) / rect.width(), (topLeft.y() - rect.y()) / rect.height());
}

void DocumentView::relayoutKeepingPosition()
{
    // Saved before prepareScene moves the items, then restored after.
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    prepareScene();
    prepareView(leftAndTop.first, leftAndTop.second, true, 0);
}

void DocumentView::onAutoRefreshTimeout()
{
    if (busy) {
        // A load or the print loop is using the pages while it lets events through; reload once
        // it is done.
        autoRefreshTimer->start();
        return;
    }
    // QFileInfo keeps what it read when the file was opened, including that it existed.
    m_fileInfo.refresh();
    if (m_fileInfo.exists()) {
        refresh();
    } else {
        // A deleted file is not reloaded; the view is only marked modified so the owner can act.
        wasModified = true;
        emit documentModified();
    }
}

void DocumentView::onPagesCropRectChanged()
{
    // A crop changes a page's size, so every page below it moves.
    relayoutKeepingPosition();
}

void DocumentView::onThumbnailsCropRectChanged()
{
    // A thumbnail's crop changes only the thumbnail strip.
    prepareThumbnailsScene();
}

// Saving and printing.

bool DocumentView::save(const QString& filePath, bool withChanges)
{
    if (document == nullptr) {
        return false;
    }

    // The document writes a complete copy to a temporary file first; the target is then replaced
    // in one step, so a failure never leaves it half written.
    QTemporaryFile temporaryFile(QDir::tempPath() + QLatin1String("/qt_temp.XXXXXX.") +
                                 QFileInfo(filePath).suffix());
    // Opened only to reserve a unique name, then closed so the document can write to it.
    if (!temporaryFile.open()) {
        return false;
    }
    temporaryFile.close();

    // withChanges decides whether edits such as annotations and form fields go into the copy.
    if (!document->save(temporaryFile.fileName(), withChanges)) {
        return false;
    }

    // QSaveFile writes beside the target and renames on commit, leaving the target untouched until
    // then.
    QSaveFile target(filePath);
    if (!temporaryFile.open() || !target.open(QIODevice::WriteOnly)) {
        return false;
    }

    // Copied in 4 KB blocks; any short write cancels the save.
    char buffer[4096];
    while (!temporaryFile.atEnd()) {
        const qint64 length = temporaryFile.read(buffer, sizeof(buffer));
        if (length < 0 || target.write(buffer, length) != length) {
            target.cancelWriting();
            return false;
        }
    }
    // An error while the last buffered block is written does not stop commit() from renaming a
    // cut-off copy into place: flush first and give up on failure.
    if (!target.flush()) {
        target.cancelWriting();
        return false;
    }
    if (!target.commit()) {
        return false;
    }

    // Only a save that includes the changes clears the modified flag.
    if (withChanges) {
        wasModified = false;
    }
    return true;
}

bool DocumentView::print(QPrinter* printer, const PrintOptions& printOptions)
{
    // A range of 0 means none was chosen: all pages are printed.
    const int fromPage = printer->fromPage() != 0 ? printer->fromPage() : 1;
    const int toPage = printer->toPage() != 0 ? printer->toPage() : numberOfPages();
    return printDocument(printer, printOptions, fromPage, toPage);
}

bool DocumentView::print(QPrinter* printer)
{
    return print(printer, PrintOptions());
}

bool DocumentView::printDocument(QPrinter* printer, const PrintOptions& printOptions, int fromPage,
                                 int toPage)
{
    // The printer may keep a range from another document.
    fromPage = qMax(fromPage, 1);
    // Clamped to the document: a stored range of 3..500 on a 20-page document prints 3..20.
    toPage = qMin(toPage, numberOfPages());
    if (document == nullptr || busy || fromPage > toPage) {
        return false;
    }

    // Window-modal, so the tab cannot be closed while the loop below runs; the guards after every
    // event round cover whatever else might delete the view meanwhile. The dialog belongs to the
    // window, so that it outlives a view deleted while one of its own event rounds runs.
    QPointer<DocumentView> self(this);
    QPointer<QProgressDialog> progressDialog(new QProgressDialog(window()));
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->setLabelText(tr("Printing '%1'...").arg(m_fileInfo.completeBaseName()));
    // The range starts one below the first page, so the value, a 0-based index, shows the pages
    // done before the current one.
    progressDialog->setRange(fromPage - 1, toPage);
    // Deletes the dialog itself when the view is gone, since nothing after the early return would.
    const auto viewGone = [&self, &progressDialog] {
        if (!self.isNull()) {
            return false;
        }
        delete progressDialog;
        return true;
    };

    QPainter painter;
    if (!painter.begin(printer)) {
        delete progressDialog;
        return false;
    }

    // Not a scoped rollback: the view may be gone when the loop returns early.
    busy = true;
    bool printed = true;

    // Pages are rendered at the printer's physical resolution.
    const qreal resolutionX = printer->physicalDpiX();
    const qreal resolutionY = printer->physicalDpiY();

    for (int index = fromPage - 1; index <= toPage - 1; ++index) {
        progressDialog->setValue(index);
        QCoreApplication::processEvents();
        if (viewGone()) {
            return false;
        }

        const Model::Page* page = pages.at(index);
        const QSizeF size = page->size();

        qreal scaleX;
        qreal scaleY;
        // A page of w points is w × dpi / 72 device pixels; the smaller ratio keeps it whole on
        // paper. An A4 page (595 pt) at 600 dpi is about 4958 px, so a 4800 px printable width
        // gives 0.968.
        if (printOptions.fitToPage) {
            scaleX = printer->width() / (size.width() * resolutionX / 72.0);
            scaleY = printer->height() / (size.height() * resolutionY / 72.0);
            scaleX = scaleY = qMin(scaleX, scaleY);
        } else {
            // Without fitting, the render at physical resolution is scaled by logical / physical
            // dpi, which is 1 when both match.
            scaleX = printer->logicalDpiX() / resolutionX;
            scaleY = printer->logicalDpiY() / resolutionY;
        }

        painter.save();
        painter.setTransform(QTransform::fromScale(scaleX, scaleY));
        printed = printPageInBands(painter, *page, resolutionX, resolutionY);
        painter.restore();
        if (!printed) {
            qWarning() << "Page" << index + 1 << "could not be rendered for printing.";
            printer->abort();
            break;
        }

        // A page break only between pages; a failed break aborts the job.
        if (index < toPage - 1 && !printer->newPage()) {
            printer->abort();
            printed = false;
            break;
        }

        QCoreApplication::processEvents();
        if (viewGone()) {
            return false;
        }
        // Checked after the events ran, so a cancel clicked during this page ends the job before
        // the next.
        if (progressDialog->wasCanceled()) {
            printer->abort();
            printed = false;
            break;
        }
    }

    // The output is written when the painter ends; a failure there is a failed print.
    printed = painter.end() && printed;
    // Reset by hand, since only the path that reaches here still has a view.
    busy = false;
    delete progressDialog;
    return printed;
}

// Events.

bool DocumentView::event(QEvent* event)
{
    // The base class handles the event first; any event is then a chance to notice a new device
    // pixel ratio.
    const bool result = QGraphicsView::event(event);

    const qreal devicePixelRatio = devicePixelRatioF();
    if (!qFuzzyCompare(devicePixelRatio, lastDevicePixelRatio)) {
        lastDevicePixelRatio = devicePixelRatio;
        // Nothing to relayout before a document is loaded.
        if (!pageItems.isEmpty()) {
            relayoutKeepingPosition();
            prepareThumbnailsScene();
        }
    }
    return result;
}

void DocumentView::resizeEvent(QResizeEvent* event)
{
    // Saved before the base class resizes, while the old viewport still maps the same scene point.
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    QGraphicsView::resizeEvent(event);

    // Only fit modes relayout, since a fixed factor does not depend on the viewport's size.
    if (m_scaleMode != ScaleFactorMode) {
        prepareScene();
        prepareView(leftAndTop.first, leftAndTop.second, true, 0);
    }
}

void DocumentView::show()
{
    QWidget::show();
    // Scrolls to the current page's top-left once the view is visible.
    prepareView(0.0, 0.0, true, 0);
}

// Navigation.

void DocumentView::jumpToPage(int page, bool trackChange, qreal newLeft, qreal newTop)
{
    // Pages outside the document are ignored.
    if (page < 1 || page > numberOfPages()) {
        return;
    }

    // A page narrower or shorter than the viewport is centred, so the saved position can lie
    // outside [0, 1]; the view cannot scroll there, and a jump to where it already is does nothing.
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    const qreal left = qBound(0.0, leftAndTop.first, 1.0);
    const qreal top = qBound(0.0, leftAndTop.second, 1.0);
    // NaN keeps the present position on that axis.
    if (std::isnan(newLeft)) {
        newLeft = left;
    }
    if (std::isnan(newTop)) {
        newTop = top;
    }

    // No jump when the target row is the current one and both fractions lie within 0.01 of the
    // present ones, so a repeated click adds nothing to the history.
    if (layout->currentPage(page) == m_currentPage && std::abs(left - qBound(0.0, newLeft, 1.0)) <= 0.01 &&
        std::abs(top - qBound(0.0, newTop, 1.0)) <= 0.01) {
        return;
    }

    // A tracked jump saves the present position and drops the forward history.
    if (trackChange) {
        backwardJumps.append(currentJumpPosition());
        forwardJumps.clear();
        emit canJumpChanged(true, false);
    }

    // The current page becomes the row's representative, while prepareView scrolls to the
    // requested page itself: page 8 with 3 per row makes page 7 current but scrolls to 8.
    m_currentPage = layout->currentPage(page);
    prepareView(newLeft, newTop, false, page);
    emit currentPageChanged(m_currentPage, trackChange);
}

void DocumentView::previousPage()
{
    // The layout decides where the previous row begins; the jump is not tracked.
    jumpToPage(layout->previousPage(m_currentPage));
}

void DocumentView::nextPage()
{
    jumpToPage(layout->nextPage(m_currentPage, numberOfPages()));
}

void DocumentView::firstPage()
{
    jumpToPage(1);
}

void DocumentView::lastPage()
{
    jumpToPage(numberOfPages());
}

bool DocumentView::canJumpBackward() const
{
    return !backwardJumps.isEmpty();
}

void DocumentView::jumpBackward()
{
    if (!backwardJumps.isEmpty()) {
        // The present position goes to the front of the forward list and the newest backward one
        // is taken; jumpForward mirrors this, so both lists act as stacks around the present.
        forwardJumps.prepend(currentJumpPosition());
        jumpToPosition(backwardJumps.takeLast());
    }
}

bool DocumentView::canJumpForward() const
{
    return !forwardJumps.isEmpty();
}

void DocumentView::jumpForward()
{
    if (!forwardJumps.isEmpty()) {
        backwardJumps.append(currentJumpPosition());
        jumpToPosition(forwardJumps.takeFirst());
    }
}

DocumentView::JumpPosition DocumentView::currentJumpPosition() const
{
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    // Page and fractions are enough to return to the same view of the same page.
    return JumpPosition{m_currentPage, leftAndTop.first, leftAndTop.second};
}

void DocumentView::jumpToPosition(const JumpPosition& position)
{
    // Jumps from the history are not recorded again.
    jumpToPage(position.page, false, position.left, position.top);
    emit canJumpChanged(canJumpBackward(), canJumpForward());
}

void DocumentView::onVerticalScrollBarValueChanged()
{
    // Suppressed while centerOn moves to a search highlight, so the current page stays the
    // result's and is not judged again from the new scroll position. Outside continuous mode the
    // page changes only by jumps.
    if (centeringOnHighlight || !m_continuousMode || pageItems.isEmpty()) {
        return;
    }

    const QRectF visibleRect = mapToScene(viewport()->rect()).boundingRect();
    const int count = pageItems.count();
    int found = -1;
    for (int offset = 0; offset < count; ++offset) {
        // Items are scanned starting at the current page and wrapping around: with 10 pages and
        // current page 9 the indices run 8, 9, 0, 1 and so on, so a small scroll finds the new
        // page early.
        PageItem* item = pageItems.at(((m_currentPage + offset - 1) % count + count) % count);
        const QRectF pageRect = item->boundingRect().translated(item->pos());
        if (!pageRect.intersects(visibleRect)) {
            // Items out of view stop rendering, even after the current page has been found.
            item->cancelRender();
        } else if (found < 0) {
            const int page = item->index() + 1;
            // Only a row's representative page can become current, and only when
            // isCurrentPageVisible accepts it.
            if (layout->currentPage(page) == page &&
                DocumentLayout::isCurrentPageVisible(visibleRect, pageRect)) {
                found = page;
            }
        }
    }

    if (found > 0 && found != m_currentPage) {
        m_currentPage = found;
        emit currentPageChanged(m_currentPage, false);
        // Thumbnails follow scrolling only when highlighting the current one is enabled.
        if (s_settings->documentView().highlightCurrentThumbnail) {
            for (ThumbnailItem* item : qAsConst(m_thumbnailItems)) {
                item->setCurrent(item->index() + 1 == m_currentPage);
            }
        }
    }
}

// Modes.

void DocumentView::setContinuousMode(bool continuousMode)
{
    if (m_continuousMode == continuousMode) {
        return;
    }
    m_continuousMode = continuousMode;
    // Saved so the same part of the page stays in view when rows are shown or hidden.
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    adjustScrollBarPolicy();
    prepareView(leftAndTop.first, leftAndTop.second, true, 0);
    emit continuousModeChanged(m_continuousMode);
    // The choice is stored for the next views as well.
    s_settings->documentView().setContinuousMode(m_continuousMode);
}

void DocumentView::setLayoutMode(LayoutMode layoutMode)
{
    // A value above 3, or the present mode, changes nothing.
    if (static_cast<unsigned int>(layoutMode) > 3 || layoutMode == layout->layoutMode()) {
        return;
    }
    layout = DocumentLayout::fromLayoutMode(layoutMode);

    // The current page moves to its row's representative in the new layout: page 8 becomes 7 with
    // 3 per row.
    if (m_currentPage >= 1 && layout->currentPage(m_currentPage) != m_currentPage) {
        m_currentPage = layout->currentPage(m_currentPage);
        emit currentPageChanged(m_currentPage, false);
    }

    prepareScene();
    // Rows change, so the view scrolls to the current page's top-left instead of keeping
    // fractions.
    prepareView(0.0, 0.0, true, 0);
    emit layoutModeChanged(layoutMode);
    s_settings->documentView().setLayoutMode(layoutMode);
}

void DocumentView::setScaleMode(ScaleMode scaleMode)
{
    // A value above 2, or the present mode, changes nothing.
    if (static_cast<unsigned int>(scaleMode) > 2 || scaleMode == m_scaleMode) {
        return;
    }
    m_scaleMode = scaleMode;
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    adjustScrollBarPolicy();
    prepareScene();
    prepareView(leftAndTop.first, leftAndTop.second, true, 0);
    emit scaleModeChanged(m_scaleMode);
    s_settings->documentView().setScaleMode(m_scaleMode);
}

void DocumentView::setScaleFactor(qreal scaleFactor)
{
    // The settings decide whether the new factor is accepted.
    if (!s_settings->documentView().acceptsScaleFactor(m_scaleFactor, scaleFactor)) {
        return;
    }
    m_scaleFactor = scaleFactor;
    // In a fit mode the factor is only stored; pages keep their fitted size until the mode returns
    // to a fixed factor.
    if (m_scaleMode == ScaleFactorMode) {
        relayoutKeepingPosition();
    }
    emit scaleFactorChanged(m_scaleFactor);
    s_settings->documentView().setScaleFactor(m_scaleFactor);
}

void DocumentView::setRubberBandMode(RubberBandMode rubberBandMode)
{
    // A value above 3, or the present mode, changes nothing.
    if (static_cast<unsigned int>(rubberBandMode) > 3 || rubberBandMode == m_rubberBandMode) {
        return;
    }
    m_rubberBandMode = rubberBandMode;
    // Every item takes the new mode.
    for (PageItem* item : qAsConst(pageItems)) {
        item->setRubberBandMode(m_rubberBandMode);
    }
    emit rubberBandModeChanged(m_rubberBandMode);
}

void DocumentView::zoomIn()
{
    const Settings::DocumentView& settings = s_settings->documentView();
    if (m_scaleMode == ScaleFactorMode) {
        setScaleFactor(settings.zoomedIn(m_scaleFactor));
    } else if (m_currentPage >= 1 && m_currentPage <= pageItems.count()) {
        // In a fit mode zooming starts from the size the current page shows. The factor is set
        // while still in fit mode, so only the switch to a fixed factor lays the pages out, once.
        const qreal effective = pageItems.at(m_currentPage - 1)->renderParameters().scaleFactor();
        setScaleFactor(settings.zoomedIn(effective));
        setScaleMode(ScaleFactorMode);
    }
}

void DocumentView::zoomOut()
{
    const Settings::DocumentView& settings = s_settings->documentView();
    if (m_scaleMode == ScaleFactorMode) {
        setScaleFactor(settings.zoomedOut(m_scaleFactor));
    } else if (m_currentPage >= 1 && m_currentPage <= pageItems.count()) {
        const qreal effective = pageItems.at(m_currentPage - 1)->renderParameters().scaleFactor();
        setScaleFactor(settings.zoomedOut(effective));
        setScaleMode(ScaleFactorMode);
    }
}

void DocumentView::originalSize()
{
    // Factor first, then mode, so the pages are laid out once at factor 1.
    setScaleFactor(1.0);
    setScaleMode(ScaleFactorMode);
}

void DocumentView::setRotation(Rotation rotation)
{
    // No check for the same rotation: setting it always lays the pages out again.
    m_rotation = rotation;
    prepareScene();
    prepareView(0.0, 0.0, true, 0);
    emit rotationChanged(m_rotation);
}

void DocumentView::rotateLeft()
{
    // Adding 3 turns left without going negative: 0 becomes 3.
    setRotation(static_cast<Rotation>((m_rotation + 3) % 4));
}

void DocumentView::rotateRight()
{
    setRotation(static_cast<Rotation>((m_rotation + 1) % 4));
}

void DocumentView::rotatePage(int page, int delta)
{
    if (page < 1 || page > pageRotations.count()) {
        return;
    }
    // delta -1 from 0 gives (0 - 1 + 4) % 4 = 3.
    pageRotations[page - 1] = (pageRotations.at(page - 1) + delta + 4) % 4;
    const QPair<qreal, qreal> leftAndTop = saveLeftAndTop();
    prepareScene();
    // Not forced, so with minimal scrolling the view moves only if the page left the visible
    // range.
    prepareView(leftAndTop.first, leftAndTop.second, false, page);
}

void DocumentView::rotatePageLeft(int page)
{
    rotatePage(page, -1);
}

void DocumentView::rotatePageRight(int page)
{
    rotatePage(page, 1);
}

// Interaction.

namespace {

// Near the viewport's top or bottom edge a drag that selects text scrolls by this step.
const int kSelectionScrollMargin = 32;
const int kSelectionScrollStep = 24;

} // namespace

void DocumentView::keyPressEvent(QKeyEvent* event)
{
    // Copy with a text selection wins over every other key handling.
    if (event->matches(QKeySequence::Copy) && hasCharacterSelection()) {
        copySelectedText();
        event->accept();
        return;
    }

    for (const PageItem* item : qAsConst(pageItems)) {
        // While a page shows an editing overlay every key goes to the scene.
        if (item->hasEditingOverlay()) {
            QGraphicsView::keyPressEvent(event);
            return;
        }
    }

    const QKeySequence keySequence(event->keyCombination());
    const ShortcutHandler* shortcuts = ShortcutHandler::instance();
    int key = 0;
    // The user's bindings are mapped to the standard scroll keys, so the base class scrolls by its
    // own steps.
    if (shortcuts->matchesSkipBackward(keySequence)) {
        key = Qt::Key_PageUp;
    } else if (shortcuts->matchesSkipForward(keySequence)) {
        key = Qt::Key_PageDown;
    } else if (shortcuts->matchesMoveUp(keySequence)) {
        key = Qt::Key_Up;
    } else if (shortcuts->matchesMoveDown(keySequence)) {
        key = Qt::Key_Down;
    } else if (shortcuts->matchesMoveLeft(keySequence)) {
        key = Qt::Key_Left;
    } else if (shortcuts->matchesMoveRight(keySequence)) {
        key = Qt::Key_Right;
    }

    if (key == 0) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // An arrow that the user bound to nothing (or to something else) does not scroll.
            event->ignore();
            break;
        default:
            QGraphicsView::keyPressEvent(event);
            break;
        }
        return;
    }

    // Outside continuous mode page keys first try to turn the row at the ends of the scroll range.
    if (!m_continuousMode && (key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
        turnPageAtScrollEnd(key == Qt::Key_PageUp)) {
        event->accept();
        return;
    }

    const QScrollBar* vertical = verticalScrollBar();
    // With nothing to scroll vertically, up and down step rows; with no horizontal bar shown, left
    // and right do.
    const bool nothingToScroll = vertical->minimum() == vertical->maximum();
    const bool noHorizontalScrolling = !horizontalScrollBar()->isVisible();
    if ((key == Qt::Key_Up && nothingToScroll) || (key == Qt::Key_Left && noHorizontalScrolling)) {
        jumpToPage(layout->previousPage(m_currentPage), true);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Down && nothingToScroll) || (key == Qt::Key_Right && noHorizontalScrolling)) {
        nextPage();
        event->accept();
        return;
    }

    // The mapped key is replayed without modifiers, so the base class scrolls by its plain step;
    // whether it was taken is copied back.
    QKeyEvent keyEvent(event->type(), key, Qt::NoModifier, event->text(), event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
    QGraphicsView::keyPressEvent(&keyEvent);
    event->setAccepted(keyEvent.isAccepted());
}

// Outside continuous mode only the current row is shown: at the top of its scroll range the
// previous row follows (shown from its bottom), at the bottom the next one (shown from its top).
bool DocumentView::turnPageAtScrollEnd(bool backward)
{
    QScrollBar* vertical = verticalScrollBar();
    // Page 1 has no previous row; the forward check compares with the representative of the last
    // page's row.
    if (backward && vertical->value() == vertical->minimum() && m_currentPage != 1) {
        previousPage();
        // previousPage scrolls to the top of the new row, so the bar is then moved to its bottom.
        vertical->setValue(vertical->maximum());
        return true;
    }
    if (!backward && vertical->value() == vertical->maximum() &&
        layout->currentPage(numberOfPages()) != m_currentPage) {
        nextPage();
        // The next row is shown from its top.
        vertical->setValue(vertical->minimum());
        return true;
    }
    return false;
}

void DocumentView::wheelEvent(QWheelEvent* event)
{
    const Settings::DocumentView& settings = s_settings->documentView();
    // Vertical minus horizontal, so tilting right counts like scrolling down: an angle delta of x
    // 120, y 0 gives -120.
    const int delta = event->angleDelta().y() - event->angleDelta().x();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const Qt::MouseButtons buttons = event->buttons();

    // Zoom, rotate and scroll bindings are tested in that order, each against the modifiers and
    // the pressed buttons.
    if (Settings::modifiersApply(settings.zoomModifiers(), modifiers, buttons)) {
        delta > 0 ? zoomIn() : zoomOut();
        event->accept();
        return;
    }
    if (Settings::modifiersApply(settings.rotateModifiers(), modifiers, buttons)) {
        delta > 0 ? rotateLeft() : rotateRight();
        event->accept();
        return;
    }
    if (Settings::modifiersApply(settings.scrollModifiers(), modifiers, buttons)) {
        // A copy carrying Alt is handed to the base class; Qt's scroll bars treat an Alt wheel as
        // horizontal scrolling.
        QWheelEvent wheelEvent(event->position(), event->globalPosition(), event->pixelDelta(),
                               event->angleDelta(), buttons, Qt::AltModifier, Qt::NoScrollPhase, false,
                               Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
        QGraphicsView::wheelEvent(&wheelEvent);
        event->accept();
        return;
    }

    // Outside continuous mode a plain wheel first tries to turn the row at the ends of the scroll
    // range.
    if (modifiers == Qt::NoModifier && !m_continuousMode && delta != 0 && turnPageAtScrollEnd(delta > 0)) {
        event->accept();
        return;
    }

    QGraphicsView::wheelEvent(event);
}

void DocumentView::mousePressEvent(QMouseEvent* event)
{
    // The mouse's back and forward buttons walk the jump history.
    if (event->button() == Qt::BackButton) {
        jumpBackward();
        event->accept();
        return;
    }
    if (event->button() == Qt::ForwardButton) {
        jumpForward();
        event->accept();
        return;
    }
    // A band mode chosen for the view owns the left button, over text too; so do an open editor
    // and the links, annotations and form fields, over which the pointing hand shows.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        m_rubberBandMode == ModifiersMode) {
        const QPoint pos = event->position().toPoint();
        // A press over an embedded widget or an interactive element never starts a selection.
        const CharacterHit hit = pressBelongsToScene(pos) ? CharacterHit() : characterIndexAt(pos, false);
        if (hit.found) {
            startCharacterSelection(hit);
            event->accept();
            return;
        }
        // Any other plain left press drops the selection before the base class pans.
        clearCharacterSelection();
    }
    QGraphicsView::mousePressEvent(event);
}

void DocumentView::mouseMoveEvent(QMouseEvent* event)
{
    if (selecting) {
        // While selecting, moves extend the selection instead of panning.
        extendCharacterSelection(event->position().toPoint());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void DocumentView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release ends the drag but keeps the selection for copying.
    if (selecting && event->button() == Qt::LeftButton) {
        selecting = false;
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void DocumentView::contextMenuEvent(QContextMenuEvent* event)
{
    // With text selected the menu offers Copy only.
    if (hasCharacterSelection()) {
        QMenu menu(this);
        const QAction* copyAction = menu.addAction(tr("Copy"));
        connect(copyAction, &QAction::triggered, this, &DocumentView::copySelectedText);
        menu.exec(event->globalPos());
        event->accept();
        return;
    }

    const Settings::DocumentView& settings = s_settings->documentView();
    // When a mouse binding uses the right button, a menu opened by the mouse is swallowed so that
    // the button serves the binding.
    const int mouseModifiers = static_cast<int>(settings.zoomModifiers()) |
                               static_cast<int>(settings.rotateModifiers()) |
                               static_cast<int>(settings.scrollModifiers());
    if (event->reason() == QContextMenuEvent::Mouse && (mouseModifiers & Qt::RightButton) != 0) {
        event->accept();
        return;
    }

    // Scene items get the event first; only when none accepts is customContextMenuRequested
    // emitted.
    event->setAccepted(false);
    QGraphicsView::contextMenuEvent(event);
    if (!event->isAccepted()) {
        event->accept();
        emit customContextMenuRequested(event->pos());
    }
}

// Text selection over pages.

DocumentView::CharacterHit DocumentView::characterIndexAt(const QPoint& viewportPos, bool nearest) const
{
    // The first visible item under the point decides; a miss on its characters ends the search as
    // not found without trying other items.
    const QPointF scenePos = mapToScene(viewportPos);
    for (PageItem* item : pageItems) {
        if (!item->isVisible()) {
            continue;
        }
        const QPointF itemPos = item->mapFromScene(scenePos);
        if (!item->contains(itemPos)) {
            continue;
        }
        const int index = item->characterIndexAt(itemPos, nearest);
        if (index < 0) {
            return CharacterHit();
        }
        // The page is 1-based, the index is one into the page's ordered characters.
        return CharacterHit{true, item->index() + 1, index};
    }
    return CharacterHit();
}

bool DocumentView::pressBelongsToScene(const QPoint& viewportPos) const
{
    // An embedded widget under the point, directly or through an ancestor, claims the press.
    for (const QGraphicsItem* item = itemAt(viewportPos); item != nullptr; item = item->parentItem()) {
        if (item->type() == QGraphicsProxyWidget::Type) {
            return true;
        }
    }
    const QPointF scenePos = mapToScene(viewportPos);
    for (const PageItem* item : pageItems) {
        const QPointF itemPos = item->mapFromScene(scenePos);
        // Otherwise the first visible page under the point decides by its links, annotations and
        // form fields.
        if (item->isVisible() && item->contains(itemPos)) {
            return item->hasInteractiveElementAt(itemPos);
        }
    }
    return false;
}

bool DocumentView::hasCharacterSelection() const
{
    for (const PageItem* item : pageItems) {
        if (item->hasCharacterSelection()) {
            return true;
        }
    }
    return false;
}

void DocumentView::clearCharacterSelection()
{
    selecting = false;
    // 0 and -1 mark no anchor and no focus; extendCharacterSelection stops on them.
    anchorPage = focusPage = 0;
    anchorIndex = focusIndex = -1;
    for (PageItem* item : qAsConst(pageItems)) {
        item->clearCharacterSelection();
    }
}

void DocumentView::startCharacterSelection(const CharacterHit& hit)
{
    clearCharacterSelection();
    anchorPage = focusPage = hit.page;
    anchorIndex = focusIndex = hit.index;
    selecting = true;
    PageItem* item = pageItems.at(hit.page - 1);
    // A page without ordered characters gets no visible selection, though anchor and focus are
    // still set.
    if (item->orderedCharacterCount() != 0) {
        item->setCharacterSelection(hit.index, hit.index);
    }
}

void DocumentView::extendCharacterSelection(const QPoint& viewportPos)
{
    QScrollBar* vertical = verticalScrollBar();
    // Dragging within 32 px of the top or bottom scrolls by 24 px on every move event.
    if (viewportPos.y() < kSelectionScrollMargin) {
        vertical->setValue(vertical->value() - kSelectionScrollStep);
    } else if (viewportPos.y() > viewport()->height() - kSelectionScrollMargin) {
        vertical->setValue(vertical->value() + kSelectionScrollStep);
    }

    // Nearest character, so a drag over gaps or margins still extends; a miss keeps the last
    // focus.
    const CharacterHit hit = characterIndexAt(viewportPos, true);
    if (hit.found) {
        focusPage = hit.page;
        focusIndex = hit.index;
    }
    if (anchorPage <= 0 || focusPage <= 0 || anchorIndex < 0 || focusIndex < 0) {
        return;
    }

    // Direction follows page, then index. Across pages the anchor page is selected from the anchor
    // to its end (to its start going backward), the focus page up to the focus and the pages
    // between whole. Anchor page 2 index 40 and focus page 4 index 10 select page 2 from 40 to its
    // last character, all of page 3 and page 4 from 0 to 10.
    const bool forward = anchorPage < focusPage || (anchorPage == focusPage && focusIndex >= anchorIndex);
    const int firstPage = qMin(anchorPage, focusPage);
    const int lastPage = qMax(anchorPage, focusPage);
    for (PageItem* item : qAsConst(pageItems)) {
        const int page = item->index() + 1;
        // Pages outside the range get a count of 0 and are cleared.
        const int count = page < firstPage || page > lastPage ? 0 : item->orderedCharacterCount();
        if (count == 0) {
            item->clearCharacterSelection();
        } else if (anchorPage == focusPage) {
            item->setCharacterSelection(qMin(anchorIndex, focusIndex), qMax(anchorIndex, focusIndex));
        } else {
            int start = 0;
            int end = count - 1;
            if (page == anchorPage) {
                (forward ? start : end) = anchorIndex;
            } else if (page == focusPage) {
                (forward ? end : start) = focusIndex;
            }
            item->setCharacterSelection(start, end);
        }
    }
}

void DocumentView::copy()
{
    // Does nothing without a selection, so the clipboard keeps its content.
    if (hasCharacterSelection()) {
        copySelectedText();
    }
}

void DocumentView::copySelectedText()
{
    QString text;
    // Pages in order, their texts joined by newlines; when all are empty the clipboard is left
    // alone.
    for (PageItem* item : qAsConst(pageItems)) {
        const QString pageText = item->orderedSelectedText();
        if (!pageText.isEmpty()) {
            if (!text.isEmpty()) {
                text.append(QLatin1Char('\n'));
            }
            text.append(pageText);
        }
    }
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
}

void DocumentView::startPresentation()
{
    // Nothing to present before a document is loaded.
    if (pages.isEmpty()) {
        return;
    }
    // One presentation per view, so that the one pointer covers every presentation of its pages.
    closePresentation();

    const int screenIndex = s_settings->presentationView().screen();
    presentation = new PresentationView(pages);

    const QList<QScreen*> screens = QGuiApplication::screens();
    // -1 means the first screen; an index without a screen leaves placement to the window system.
    const int index = screenIndex == -1 ? 0 : screenIndex;
    if (index >= 0 && index < screens.count()) {
        // The screen first: full screen then means that screen, not the one the window began on.
        presentation->setScreen(screens.at(index));
        presentation->setGeometry(screens.at(index)->geometry());
    }

    presentation->show();
    // Escape closes it; the view deletes it itself, at once, before its pages change or go. A
    // deferred deletion on the view's own signals would come after the pages are gone.
    presentation->setAttribute(Qt::WA_DeleteOnClose);

    // The presentation starts with the view's rotation, flags and current page.
    presentation->setRotation(m_rotation);
    presentation->setRenderFlags(m_renderFlags);
    presentation->jumpToPage(m_currentPage, false);

    // With synchronising on, page changes flow both ways between the view and the presentation.
    if (s_settings->presentationView().synchronize()) {
        connect(this, &DocumentView::currentPageChanged, presentation.data(), &PresentationView::jumpToPage);
        connect(presentation.data(), &PresentationView::currentPageChanged, this,
                [this](int page, bool trackChange) { jumpToPage(page, trackChange); });
    }
}

void DocumentView::closePresentation()
{
    // Deleting through a QPointer that Escape already cleared does nothing.
    delete presentation.data();
}

void DocumentView::onPrefetchTimeout()
{
    // Nothing to prefetch before a document is loaded.
    if (pageItems.isEmpty() || m_currentPage < 1) {
        return;
    }
    // The layout decides the range around the current page.
    prefetchPageItems(pageItems, m_currentPage, layout->prefetchRange(m_currentPage, numberOfPages()));
}

void DocumentView::onTextPrewarmTimeout()
{
    // A running search holds the document page after page and gets it back first: reading the
    // page's text here would stall the window until the search lets go. Try again later.
    if (searchTask->isRunning()) {
        textPrewarmTimer->start();
        return;
    }
    // Fetched in the background: a page that takes long to read, or a render that holds the
    // document, never stalls the window here.
    if (m_currentPage >= 1 && m_currentPage <= pageItems.count()) {
        pageItems.at(m_currentPage - 1)->prewarmReadingOrder();
    }
}

void DocumentView::onPagesLinkClicked(bool newTab, int page, qreal left, qreal top)
{
    // A new tab hands the page to the owner; otherwise the jump is tracked so Back returns.
    if (newTab) {
        emit linkClicked(page);
    } else {
        jumpToPage(page, true, left, top);
    }
}

void DocumentView::onPagesLinkClicked(bool newTab, const QString& fileName, int page)
{
    // Relative file names resolve against the document's folder.
    const QString filePath =
        QFileInfo(fileName).isRelative() ? m_fileInfo.dir().filePath(fileName) : fileName;
    emit linkClicked(newTab, filePath, page);
}

void DocumentView::onPagesLinkClicked(const QString& url)
{
    // With opening addresses disabled the user is told so and nothing opens.
    if (!s_settings->documentView().openUrl()) {
        NativeMessageBox::information(this, tr("Information"),
                                      tr("Opening URL is disabled in the settings."));
        return;
    }
    QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    // Web and mail addresses open without asking.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(target);
        return;
    }

    // The document names this target, so it is outside input: a file address, a path (relative
    // ones lie beside the document) or any other scheme may open a local file or start a program,
    // which happens only when the user agrees after seeing the full target.
    if (target.isRelative()) {
        const QString path = target.path(QUrl::FullyDecoded);
        target = QUrl::fromLocalFile(QDir::isRelativePath(path) ? m_fileInfo.dir().filePath(path) : path);
    }
    const QString shown = target.isLocalFile() ? QDir::toNativeSeparators(target.toLocalFile())
                                               : target.toString(QUrl::FullyDecoded);
    if (confirmOpenLocalTarget(shown)) {
        QDesktopServices::openUrl(target);
    }
}

bool DocumentView::confirmOpenLocalTarget(const QString& target)
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Open link"),
        tr("This link opens a file or starts a program on this computer:\n\n%1\n\nDo you want to open it?")
            .arg(target),
        QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::No);
    // No is the default, so Enter does not open the target.
    return answer == QMessageBox::Yes;
}

void DocumentView::onPagesRubberBandFinished()
{
    // Resetting and setting the mode again keeps copy-to-clipboard armed for the next band; any
    // other mode falls back to modifiers.
    if (m_rubberBandMode == CopyToClipboardMode) {
        setRubberBandMode(ModifiersMode);
        setRubberBandMode(CopyToClipboardMode);
    } else {
        setRubberBandMode(ModifiersMode);
    }
}

void DocumentView::onPagesZoomToSelection(int page, const QRectF& rect)
{
    // An empty band or a page outside the document is ignored.
    if (rect.isEmpty() || page < 1 || page > pageItems.count()) {
        return;
    }
    const PageItem* item = pageItems.at(page - 1);
    const QSizeF size = item->displayedSize(item->renderParameters());
    const qreal visibleWidth = layout->visibleWidth(viewport()->width());
    const qreal visibleHeight = layout->visibleHeight(viewport()->height());
    // The factor that makes the band fill the viewport on its tighter axis.
    const qreal factor =
        qMin(visibleWidth / size.width() / rect.width(), visibleHeight / size.height() / rect.height());
    // The largest factor the view accepts: a larger one would be refused and nothing would happen.
    setScaleFactor(qMin(factor, s_settings->documentView().maximumScaleFactor()));
    // Factor first, then mode, so the pages are laid out once; the jump then puts the band's
    // top-left at the viewport's top-left.
    setScaleMode(ScaleFactorMode);
    jumpToPage(page, false, rect.left(), rect.top());
}

void DocumentView::onPagesOpenInSourceEditor(int page, QPointF pos)
{
    // No source editor is connected to this reader.
    Q_UNUSED(page);
    Q_UNUSED(pos);
}

void DocumentView::onPagesWasModified()
{
    // Edits on a page mark the document modified until it is saved with its changes.
    wasModified = true;
    emit documentModified();
}

// Search.

QString DocumentView::searchText() const
{
    // These read the current task, which carries over a detached one's state.
    return searchTask->text();
}

bool DocumentView::searchWasCanceled() const
{
    return searchTask->wasCanceled();
}

bool DocumentView::searchMatchCase() const
{
    return searchTask->matchCase();
}

bool DocumentView::searchWholeWords() const
{
    return searchTask->wholeWords();
}

int DocumentView::searchProgress() const
{
    return searchTask->progress();
}

bool DocumentView::hasSearchResults()
{
    // Results are kept per view in the shared model.
    return s_searchModel->hasResults(this);
}

bool DocumentView::hasSearchableText() const
{
    // A search that ran to its end has found out on its own thread.
    const int known = searchTask->searchableText();
    if (known >= 0) {
        return known != 0;
    }
    // Otherwise only a few pages are read here, so an image-only document of thousands of pages
    // cannot freeze the window; beyond them the document is not said to lack text.
    // Nor does a render that holds the document: then the search is left to find out itself.
    const int count = qMin(int(pages.count()), maximumSearchableTextPages);
    // One deadline for every page read here, not one per page.
    const QDeadlineTimer deadline(PageItem::kTextReadLimitMs);
    for (int i = 0; i < count && i < pageItems.count(); ++i) {
        const std::optional<QList<Model::Character>> characters = pages.at(i)->tryCharacters(deadline);
        if (!characters) {
            // A page whose characters cannot be read in time counts as having text.
            return true;
        }
        const QRectF pageRect(QPointF(), pageItems.at(i)->size());
        for (const Model::Character& character : *characters) {
            // Only real, non-blank characters inside the page's displayed area count.
            if (character.real && character.box.intersects(pageRect) && !character.text.trimmed().isEmpty()) {
                return true;
            }
        }
    }
    // With no text in the pages read, a longer document is still assumed to have text beyond them.
    return pages.count() > count;
}

QPair<QString, QString> DocumentView::surroundingText(int page, const QRectF& rect) const
{
    // trySurroundingText with no abort check.
    return *trySurroundingText(page, rect, {});
}

std::optional<QPair<QString, QString>>
DocumentView::trySurroundingText(int page, const QRectF& rect, const std::function<bool()>& shouldAbort) const
{
    // A page outside the document or an empty rect gives two empty strings, not nullopt.
    if (page < 1 || page > pages.count() || rect.isEmpty()) {
        return QPair<QString, QString>();
    }
    const Model::Page* modelPage = pages.at(page - 1);
    const qreal pageWidth = modelPage->size().width();
    // The band is as tall as rect, at least half the page wide, centred on it and pushed inside
    // the page: a 600 wide page and a 100 wide rect centred at 550 give a 300 wide band from 300.
    const qreal bandWidth = qMax(0.5 * pageWidth, rect.width());
    qreal bandLeft = rect.center().x() - 0.5 * bandWidth;
    if (bandLeft > pageWidth - bandWidth) {
        bandLeft = pageWidth - bandWidth;
    }
    if (bandLeft < 0.0) {
        bandLeft = 0.0;
    }
    const QRectF band(bandLeft, rect.top(), bandWidth, rect.height());
    // The first read fills the page's text cache, so the second waits for nothing.
    std::optional<QString> text = modelPage->tryCachedText(rect, shouldAbort);
    // When the first read gives up, nothing is returned and the band is not read.
    if (!text) {
        return std::nullopt;
    }
    return qMakePair(*text, modelPage->cachedText(band));
}

void DocumentView::startSearch(const QString& text, bool matchCase, bool wholeWords)
{
    // The previous search ends and its results clear before the new one starts.
    endSearch();
    clearResults();
    if (pages.isEmpty()) {
        return;
    }
    // The search starts at the current page, bounded to the document.
    searchTask->start(pages, text, matchCase, wholeWords, qBound(1, m_currentPage, numberOfPages()),
                      s_settings->documentView().parallelSearchExecution());
}

void DocumentView::cancelSearch()
{
    endSearch();
}

void DocumentView::clearResults()
{
    if (!searchTask->isRunning()) {
        // The pages may be about to change.
        searchTask->forgetSearchableText(); // the pages may be about to change
    }
    s_searchModel->clearResults(this);
    currentResult = QPersistentModelIndex();
    highlightItem->setVisible(false);
    for (PageItem* item : qAsConst(pageItems)) {
        item->setHighlights(QList<QRectF>());
    }
    for (ThumbnailItem* item : qAsConst(m_thumbnailItems)) {
        item->setHighlights(QList<QRectF>());
    }
    // Thumbnails hidden for lacking results are shown again.
    if (s_settings->documentView().limitThumbnailsToResults) {
        prepareThumbnailsScene();
    }
}

void DocumentView::setHighlightsOnPage(int index, const QList<QRectF>& highlights)
{
    // index is 0-based; pages and thumbnails are each checked against their own lists.
    if (index >= 0 && index < pageItems.count()) {
        pageItems.at(index)->setHighlights(highlights);
    }
    if (index >= 0 && index < m_thumbnailItems.count()) {
        m_thumbnailItems.at(index)->setHighlights(highlights);
    }
}

void DocumentView::onSearchTaskResultsReady(int index, const QList<QRectF>& results, int generation)
{
    // Results from a cancelled run or another generation are dropped.
    if (searchTask->wasCanceled() || generation != searchTask->generation()) {
        return;
    }
    // The model takes 1-based pages, the signal carries 0-based indices.
    s_searchModel->insertResults(this, index + 1, results);
    if (highlightAll) {
        setHighlightsOnPage(index, results);
    }
    if (s_settings->documentView().limitThumbnailsToResults) {
        prepareThumbnailsScene();
    }
    // The first results while none is current take focus and jump to the first result from the
    // current page onward.
    if (!results.isEmpty() && !currentResult.isValid()) {
        setFocus(Qt::OtherFocusReason);
        checkResult();
        currentResult = s_searchModel->findResult(this, currentResult, m_currentPage, SearchModel::FindNext);
        applyResult();
    }
}

void DocumentView::onSearchTaskProgressChanged(int progress, int generation)
{
    if (generation != searchTask->generation()) {
        return;
    }
    s_searchModel->updateProgress(this);
    emit searchProgressChanged(progress);
}

void DocumentView::findPrevious()
{
    // checkResult drops a result not on the current row, so a search starts again from the current
    // page after the user has moved.
    checkResult();
    currentResult = s_searchModel->findResult(this, currentResult, m_currentPage, SearchModel::FindPrevious);
    applyResult();
}

void DocumentView::findNext()
{
    checkResult();
    currentResult = s_searchModel->findResult(this, currentResult, m_currentPage, SearchModel::FindNext);
    applyResult();
}

void DocumentView::findResult(const QModelIndex& index)
{
    const int page = index.data(SearchModel::PageRole).toInt();
    const QRectF rect = index.data(SearchModel::RectRole).toRectF();
    // Only an index naming a page of this document and a non-empty rect becomes the current
    // result.
    if (page >= 1 && page <= numberOfPages() && !rect.isEmpty()) {
        currentResult = index;
        applyResult();
    }
}

void DocumentView::checkResult()
{
    // The result's page is compared through the layout, so a result on the other page of the
    // current row still counts.
    if (currentResult.isValid() &&
        layout->currentPage(currentResult.data(SearchModel::PageRole).toInt()) != m_currentPage) {
        currentResult = QPersistentModelIndex();
    }
}

void DocumentView::applyResult()
{
    // No current result hides the highlight.
    if (!currentResult.isValid()) {
        highlightItem->setVisible(false);
        return;
    }
    const int page = currentResult.data(SearchModel::PageRole).toInt();
    // The jump is tracked, so Back returns to where the user was before the result.
    jumpToPage(page, true);
    prepareHighlight(page - 1, currentResult.data(SearchModel::RectRole).toRectF());
}

void DocumentView::prepareHighlight(int index, const QRectF& rect)
{
    if (index < 0 || index >= pageItems.count()) {
        return;
    }
    PageItem* item = pageItems.at(index);
    // The highlight takes the page's position and transform, so its rect is in the page's
    // coordinates.
    highlightItem->setPos(item->pos());
    highlightItem->setTransform(item->transform());
    highlightItem->setRect(rect.normalized());
    highlightItem->setBrush(QBrush(s_settings->pageItem().highlightColor));
    item->stackBefore(highlightItem);
    highlightItem->setVisible(true);

    // Set while centering so the scroll slot does not pick a new current page.
    centeringOnHighlight = true;
    centerOn(highlightItem);
    centeringOnHighlight = false;
    viewport()->update();
}

void DocumentView::temporaryHighlight(int page, const QRectF& highlight)
{
    // Pages outside the document and null rects are ignored.
    if (page < 1 || page > numberOfPages() || highlight.isNull()) {
        return;
    }
    prepareHighlight(page - 1, highlight);
    // Hidden again after the configured duration.
    QTimer::singleShot(s_settings->documentView().highlightDuration(), this,
                       &DocumentView::onTemporaryHighlightTimeout);
}

void DocumentView::onTemporaryHighlightTimeout()
{
    highlightItem->setVisible(false);
}

} // namespace tesserin
