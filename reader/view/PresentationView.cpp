/*
 * Shows an open document's pages one at a time in a frameless full-screen graphics view, with keys
 * and wheel for paging, a back-and-forward history of jumps, zoom, rotation and render flags. The
 * constructor builds one page item per page in one scene and wires a single-shot timer that
 * renders neighbouring pages ahead after each change. Each change of scale, rotation, flags, size
 * or crop runs prepareScene, which hands every item its render parameters, then prepareView, which
 * shows only the current item and fits the scene rect to it. Every page change goes through
 * changePage, which feeds the history and emits currentPageChanged.
 */
#include "reader/view/PresentationView.h"

#include "reader/view/DocumentLayout.h"
#include "reader/view/PageItem.h"
#include "reader/view/PagePrefetch.h"
#include "reader/view/RenderParameters.h"

#include "reader/core/Settings.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace tesserin {

namespace {

// Shared by all presentation views and fetched by the first constructor.
Settings* s_settings = nullptr;

// Fixed, unlike the document view's prefetch delay.
const int kPrefetchTimeout = 250;

// Plain ints so a modifier and a key can be or-ed into case labels that match the combined key
// code switched on in keyPressEvent.
constexpr int kCtrl = int(Qt::ControlModifier);
constexpr int kShift = int(Qt::ShiftModifier);

} // namespace

PresentationView::PresentationView(const QList<Model::Page*>& pages, QWidget* parent)
    : QGraphicsView(parent), pages(pages)
{
    if (s_settings == nullptr) {
        s_settings = Settings::instance();
    }

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowState(windowState() | Qt::WindowFullScreen);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(false);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* scene = new QGraphicsScene(this);
    // Every item stands at the origin and only one is shown: an index would keep all of them in
    // one crowded leaf and re-sort it on every geometry change.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);

    pageItems.reserve(pages.count());
    for (int index = 0; index < pages.count(); ++index) {
        auto* item = new PageItem(pages.at(index), index, PageItem::PresentationMode);
        scene->addItem(item);
        pageItems.append(item);

        // A crop alters the item's displayed size, so scene and view are prepared again.
        connect(item, &PageItem::cropRectChanged, this, &PresentationView::onPagesCropRectChanged);
        // linkClicked is overloaded; qOverload picks the one carrying a page and a position, which
        // onPagesLinkClicked takes.
        connect(item, qOverload<bool, int, qreal, qreal>(&PageItem::linkClicked), this,
                &PresentationView::onPagesLinkClicked);
    }

    // Must come after setScene, because it sets the scene's background brush.
    prepareBackground();

    prefetchTimer = new QTimer(this);
    prefetchTimer->setInterval(kPrefetchTimeout);
    prefetchTimer->setSingleShot(true);
    // QTimer::start is overloaded; the cast picks the one without arguments. Each signal below
    // restarts the countdown, so a burst of changes prefetches once, 250 ms after the last.
    const auto restartTimer = static_cast<void (QTimer::*)()>(&QTimer::start);
    connect(this, &PresentationView::currentPageChanged, prefetchTimer, restartTimer);
    connect(this, &PresentationView::scaleModeChanged, prefetchTimer, restartTimer);
    connect(this, &PresentationView::scaleFactorChanged, prefetchTimer, restartTimer);
    connect(this, &PresentationView::rotationChanged, prefetchTimer, restartTimer);
    connect(this, &PresentationView::renderFlagsChanged, prefetchTimer, restartTimer);
    connect(prefetchTimer, &QTimer::timeout, this, &PresentationView::onPrefetchTimeout);

    // With prefetching off, the timer's signals stay blocked, so the restarts wired above never
    // reach onPrefetchTimeout.
    if (s_settings->documentView().prefetch) {
        prefetchTimer->blockSignals(false);
        prefetchTimer->start();
    } else {
        prefetchTimer->blockSignals(true);
        prefetchTimer->stop();
    }

    // Parameters first: prepareView sizes the scene rect from the item bounds those parameters
    // give.
    prepareScene();
    prepareView();
}

PresentationView::~PresentationView()
{
    // Each item waits for its renders, so nothing reads the pages once this view is gone.
    qDeleteAll(pageItems);
    pageItems.clear();
}

// Scene, view and background.

void PresentationView::prepareScene()
{
    RenderParameters renderParameters;
    // One set of parameters is shared by all items; in the fit modes only the scale factor is then
    // set per item.
    renderParameters.setResolution(logicalDpiX(), logicalDpiY());
    renderParameters.setDevicePixelRatio(s_settings->pageItem().useDevicePixelRatio ? devicePixelRatioF()
                                                                                    : 1.0);
    renderParameters.setScaleFactor(m_scaleFactor);
    renderParameters.setRotation(m_rotation);
    renderParameters.setFlags(m_renderFlags);

    // The page fills the screen: no spacing or margin is taken off.
    const qreal visibleWidth = viewport()->width();
    const qreal visibleHeight = viewport()->height();

    for (PageItem* item : qAsConst(pageItems)) {
        RenderParameters itemParameters(renderParameters);
        // Example: a 1920x1080 viewport against a displayed size of 612x792 gives 3.14 across and
        // 1.36 down; fit-to-width takes 3.14, fit-to-size the smaller 1.36.
        if (m_scaleMode == FitToPageWidthMode || m_scaleMode == FitToPageSizeMode) {
            const QSizeF size = item->displayedSize(itemParameters);
            qreal factor = visibleWidth / size.width();
            if (m_scaleMode == FitToPageSizeMode) {
                factor = qMin(visibleHeight / size.height(), factor);
            }
            // An empty viewport or a page without size gives no usable factor.
            if (!(factor > 0.0 && std::isfinite(factor))) {
                factor = s_settings->documentView().minimumScaleFactor();
            }
            if (!qFuzzyCompare(factor, m_scaleFactor)) {
                itemParameters.setScaleFactor(factor);
            }
        }
        // Each item gets its own copy, so pages of different sizes get their own fit factors.
        item->setRenderParameters(itemParameters);
    }
}

void PresentationView::prepareView()
{
    for (int index = 0; index < pageItems.count(); ++index) {
        PageItem* item = pageItems.at(index);
        // m_currentPage is 1-based, the item list 0-based.
        if (index == m_currentPage - 1) {
            item->setVisible(true);
            // The view's default alignment centres the page.
            setSceneRect(item->boundingRect().translated(item->pos()));
        } else {
            item->setVisible(false);
            // Hidden items drop any render in progress.
            item->cancelRender();
        }
    }
    // Repaints even when the scene rect came out the same and only parameters changed.
    viewport()->update();
}

void PresentationView::prepareBackground()
{
    // An invalid presentation background colour falls back to the paper colour.
    QColor color = s_settings->presentationView().backgroundColor();
    if (!color.isValid()) {
        color = s_settings->pageItem().paperColor;
    }
    if (m_renderFlags.testFlag(InvertColors)) {
        // Inverts the colour channels and forces full alpha, so white 0xffffffff becomes
        // 0xff000000, opaque black, matching the inverted page.
        color.setRgb(~color.rgb() | 0xff000000u);
    }
    scene()->setBackgroundBrush(QBrush(color));
}

// Pages and history.

void PresentationView::changePage(int page, bool trackChange)
{
    // The page being left joins the newest end of backwardJumps; forwardJumps is left as it is.
    if (trackChange) {
        backwardJumps.append(m_currentPage);
    }
    m_currentPage = page;
    prepareView();
    // Emitted once the view shows the new page; this signal also restarts the prefetch timer.
    emit currentPageChanged(m_currentPage, trackChange);
}

void PresentationView::previousPage()
{
    // Callers check the bounds, since changePage takes any page as given.
    if (m_currentPage - 1 >= 1) {
        changePage(m_currentPage - 1, true);
    }
}

void PresentationView::nextPage()
{
    if (m_currentPage + 1 <= numberOfPages()) {
        changePage(m_currentPage + 1, true);
    }
}

void PresentationView::firstPage()
{
    // The count test keeps an empty document from a jump to page 1, which has no item.
    if (m_currentPage != 1 && numberOfPages() > 0) {
        changePage(1, true);
    }
}

void PresentationView::lastPage()
{
    // With no pages, numberOfPages is 0 and differs from page 1, so the count test is what stops a
    // jump to page 0.
    if (m_currentPage != numberOfPages() && numberOfPages() > 0) {
        changePage(numberOfPages(), true);
    }
}

void PresentationView::jumpToPage(int page, bool trackChange)
{
    // A jump to the page already shown does nothing, which also ends the echo between a
    // synchronised document view and this one.
    if (page != m_currentPage && page >= 1 && page <= numberOfPages()) {
        changePage(page, trackChange);
    }
}

void PresentationView::takeHistoryEntry(int page)
{
    // No backward entry is added here: jumpBackward and jumpForward move the current page into the
    // other list themselves.
    if (page != m_currentPage && page >= 1 && page <= numberOfPages()) {
        changePage(page, false);
    }
}

void PresentationView::jumpBackward()
{
    if (!backwardJumps.isEmpty()) {
        // Example: backward [2, 5], current 9: forward gets 9 at its front, backward's last entry
        // 5 is shown, and backward becomes [2].
        forwardJumps.prepend(m_currentPage);
        takeHistoryEntry(backwardJumps.takeLast());
    }
}

void PresentationView::jumpForward()
{
    if (!forwardJumps.isEmpty()) {
        // Mirror of jumpBackward: the current page joins the newest end of backwardJumps and the
        // nearest forward entry is shown.
        backwardJumps.append(m_currentPage);
        takeHistoryEntry(forwardJumps.takeFirst());
    }
}

void PresentationView::onPagesLinkClicked(bool newTab, int page, qreal left, qreal top)
{
    // There are no tabs and no positions here: a link shows its whole page.
    Q_UNUSED(newTab);
    Q_UNUSED(left);
    Q_UNUSED(top);
    if (pageItems.isEmpty()) {
        return;
    }
    // Targets out of range are clamped, so page 0 shows page 1 and a page past the end shows the
    // last one.
    page = qBound(1, page, numberOfPages());
    if (page != m_currentPage) {
        changePage(page, true);
    }
}

// Scale.

void PresentationView::setScaleFactor(qreal scaleFactor)
{
    // The settings judge the step from the old to the new factor; a rejected factor changes
    // nothing and emits nothing.
    if (!s_settings->documentView().acceptsScaleFactor(m_scaleFactor, scaleFactor)) {
        return;
    }
    m_scaleFactor = scaleFactor;
    // In a fit mode the per-item fit factor applies, so the new factor is only stored until the
    // mode becomes ScaleFactorMode.
    if (m_scaleMode == ScaleFactorMode) {
        prepareScene();
        prepareView();
    }
    emit scaleFactorChanged(m_scaleFactor);
}

void PresentationView::setScaleMode(ScaleMode scaleMode)
{
    if (scaleMode == m_scaleMode) {
        return;
    }
    m_scaleMode = scaleMode;
    prepareScene();
    prepareView();
    emit scaleModeChanged(m_scaleMode);
}

qreal PresentationView::effectiveScaleFactor() const
{
    // With no item for the current page, the stored factor is all there is.
    if (m_currentPage < 1 || m_currentPage > pageItems.count()) {
        return m_scaleFactor;
    }
    return pageItems.at(m_currentPage - 1)->renderParameters().scaleFactor();
}

void PresentationView::zoomIn()
{
    const Settings::DocumentView& settings = s_settings->documentView();
    if (m_scaleMode == ScaleFactorMode) {
        setScaleFactor(settings.zoomedIn(m_scaleFactor));
    } else {
        // From what is shown, then the zoom holds.
        setScaleFactor(settings.zoomedIn(effectiveScaleFactor()));
        // Order matters: the new factor is taken from the fit factor before the mode switch, and
        // setScaleMode then lays the pages out with it.
        setScaleMode(ScaleFactorMode);
    }
}

void PresentationView::zoomOut()
{
    const Settings::DocumentView& settings = s_settings->documentView();
    if (m_scaleMode == ScaleFactorMode) {
        setScaleFactor(settings.zoomedOut(m_scaleFactor));
    } else {
        setScaleFactor(settings.zoomedOut(effectiveScaleFactor()));
        setScaleMode(ScaleFactorMode);
    }
}

void PresentationView::originalSize()
{
    // The factor comes first: in a fit mode it is only stored, and the mode switch lays the pages
    // out with it. Already in factor mode, the first call lays out and the second returns early.
    setScaleFactor(1.0);
    setScaleMode(ScaleFactorMode);
}

// Rotation and flags.

void PresentationView::setRotation(Rotation rotation)
{
    if (rotation == m_rotation) {
        return;
    }
    m_rotation = rotation;
    prepareScene();
    prepareView();
    emit rotationChanged(m_rotation);
}

void PresentationView::rotateLeft()
{
    // Adding 3 modulo 4 steps one quarter back without going negative: 0 becomes 3, 3 becomes 2.
    setRotation(static_cast<Rotation>((m_rotation + 3) % 4));
}

void PresentationView::rotateRight()
{
    setRotation(static_cast<Rotation>((m_rotation + 1) % 4));
}

void PresentationView::setRenderFlags(tesserin::RenderFlags renderFlags)
{
    if (renderFlags == m_renderFlags) {
        return;
    }
    // Of the flags, only inversion changes the background colour, so the background is redone just
    // when that flag flips.
    const bool invertColorsChanged =
        renderFlags.testFlag(InvertColors) != m_renderFlags.testFlag(InvertColors);
    m_renderFlags = renderFlags;
    prepareScene();
    prepareView();
    if (invertColorsChanged) {
        prepareBackground();
    }
    emit renderFlagsChanged(m_renderFlags);
}

// Events.

void PresentationView::show()
{
    QWidget::show();
    // A full-screen window that does not take the keyboard would ignore its page keys.
    activateWindow();
    prepareView();
}

void PresentationView::resizeEvent(QResizeEvent* event)
{
    // The base handles the resize first, so the viewport has its new size when fit factors are
    // computed.
    QGraphicsView::resizeEvent(event);
    prepareScene();
    prepareView();
}

void PresentationView::keyPressEvent(QKeyEvent* event)
{
    // Exact combinations only: a keypad key carries the keypad modifier and is passed on.
    switch (event->keyCombination().toCombined()) {
    // The combined value includes the modifiers, so these plain keys match only with no modifier
    // held.
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Home:
        firstPage();
        break;
    case Qt::Key_End:
        lastPage();
        break;
    // Ctrl+Return goes back in history; adding Shift goes forward.
    case kCtrl | Qt::Key_Return:
        jumpBackward();
        break;
    case kCtrl | kShift | Qt::Key_Return:
        jumpForward();
        break;
    case kCtrl | Qt::Key_Up:
        zoomIn();
        break;
    case kCtrl | Qt::Key_Down:
        zoomOut();
        break;
    case kCtrl | Qt::Key_0:
        originalSize();
        break;
    case kCtrl | Qt::Key_9:
        setScaleMode(FitToPageWidthMode);
        break;
    case kCtrl | Qt::Key_8:
        setScaleMode(FitToPageSizeMode);
        break;
    case kCtrl | Qt::Key_Left:
        rotateLeft();
        break;
    case kCtrl | Qt::Key_Right:
        rotateRight();
        break;
    case kCtrl | Qt::Key_I:
        // XOR toggles this one flag and keeps the others.
        setRenderFlags(m_renderFlags ^ InvertColors);
        break;
    case kCtrl | Qt::Key_U:
        setRenderFlags(m_renderFlags ^ ConvertToGrayscale);
        break;
    case kCtrl | kShift | Qt::Key_U:
        setRenderFlags(m_renderFlags ^ TrimMargins);
        break;
    case Qt::Key_Escape:
    case Qt::Key_F12:
        // The document view set delete-on-close.
        close();
        break;
    default:
        // Unhandled keys go to the base class and return before the accept below, so its decision
        // stands.
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PresentationView::wheelEvent(QWheelEvent* event)
{
    const Settings::DocumentView& settings = s_settings->documentView();
    // Vertical and horizontal motion are combined so that up or left is positive: up 120 gives
    // 120, right 120 gives -120.
    const int delta = event->angleDelta().y() - event->angleDelta().x();
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    // Exact equality, checked before the plain wheel: a setting of 0 takes the plain wheel over
    // here (in the document view such a setting never applies).
    if (settings.zoomModifiers() == modifiers) {
        delta <= 0 ? zoomOut() : zoomIn();
        event->accept();
        return;
    }
    if (settings.rotateModifiers() == modifiers) {
        // Down rotates right, up rotates left.
        delta <= 0 ? rotateRight() : rotateLeft();
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier) {
        // On the first or last page the plain wheel falls through to the base view.
        if (delta > 0 && m_currentPage != 1) {
            previousPage();
            event->accept();
            return;
        }
        if (delta < 0 && m_currentPage < numberOfPages()) {
            nextPage();
            event->accept();
            return;
        }
    }
    QGraphicsView::wheelEvent(event);
}

// Rendering ahead.

void PresentationView::onPrefetchTimeout()
{
    // The range of one page per row.
    prefetchPageItems(pageItems, m_currentPage,
                      SinglePageLayout().prefetchRange(m_currentPage, numberOfPages()));
}

void PresentationView::onPagesCropRectChanged()
{
    // A crop changes the displayed size, so fit factors and the scene rect are computed again.
    prepareScene();
    prepareView();
}

} // namespace tesserin
