/*
 * Runs a page render on a pool thread and hands the result to the GUI thread as posted events.
 * start() copies the settings into the task and queues it through WorkLanes under the page's lock
 * key. run() enters the lane, draws, and leaves the lane. It then applies paper-colour blending,
 * margin trimming, grayscale and inversion, and posts a finished or canceled event to the
 * RenderTaskDispatcher. The GUI thread sees progress through m_running under m_mutex and the wait
 * condition; cancellation is an atomic polled between steps. A detached task is counted per page
 * in DetachedRenders and deletes itself when its render ends.
 */
#include "reader/view/RenderTask.h"

#include "reader/view/RenderTaskDispatcher.h"
#include "reader/view/RenderTaskParent.h"
#include "reader/view/TestSeam.h"
#include "reader/view/WorkLanes.h"

#include "reader/core/Page.h"
#include "reader/core/Settings.h"
#include "platform/AllocatorTuning.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>
#include <QPainter>
#include <QThreadPool>
#include <QTransform>

namespace tesserin {

namespace {

const int kPrefetchPriority = 1;
const int kRenderPriority = 2;

// The deadline of the innermost RenderTask::WaitLimit; GUI thread only.
QDeadlineTimer& currentWaitDeadline()
{
    // Starts at forever until a WaitLimit narrows it. Only the GUI thread touches it, so it has no
    // lock.
    static QDeadlineTimer deadline(QDeadlineTimer::Forever);
    return deadline;
}

// The renders that went on after their parents were deleted, counted per page, and what waits
// for them to end.
class DetachedRenders
{
public:
    // Each call needs exactly one later remove() for the same page. With two detached renders on a
    // page the count reaches 2, and the page is free only after both are removed.
    void add(const Model::Page* page)
    {
        QMutexLocker locker(&m_mutex);
        ++m_running[page];
    }

    // Due callbacks are collected under the lock but called after it is released. This way a
    // callback may call whenFree() or add() without blocking on the non-recursive m_mutex.
    void remove(const Model::Page* page)
    {
        QList<std::function<void()>> due;
        {
            QMutexLocker locker(&m_mutex);
            // The key must be dropped at zero because isFree() tests contains(); a leftover zero
            // entry would keep the page busy.
            if (--m_running[page] <= 0) {
                m_running.remove(page);
            }
            // Every pending release is rechecked, not just those naming this page. A release
            // waiting on pages A and B fires on the remove() that frees the last of them.
            for (auto it = m_releases.begin(); it != m_releases.end();) {
                if (isFree(it->pages)) {
                    due.append(std::move(it->release));
                    it = m_releases.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const std::function<void()>& release : std::as_const(due)) {
            release();
        }
    }

    // The check and the queuing share one lock, so a remove() on a pool thread cannot slip between
    // them and miss this release. When the pages are already free, release runs at once on the
    // caller's thread, outside the lock.
    void whenFree(const QList<const Model::Page*>& pages, std::function<void()> release)
    {
        {
            QMutexLocker locker(&m_mutex);
            if (!isFree(pages)) {
                m_releases.append(Release{pages, std::move(release)});
                return;
            }
        }
        release();
    }

private:
    struct Release
    {
        QList<const Model::Page*> pages;
        std::function<void()> release;
    };

    bool isFree(const QList<const Model::Page*>& pages) const
    {
        // Fast path when no detached render runs at all.
        if (m_running.isEmpty()) {
            return true;
        }
        for (const Model::Page* page : pages) {
            if (m_running.contains(page)) {
                return false;
            }
        }
        return true;
    }

    QMutex m_mutex;
    QHash<const Model::Page*, int> m_running;
    QList<Release> m_releases;
};

DetachedRenders& detachedRenders()
{
    static DetachedRenders renders;
    return renders;
}

TestSeam& holdSeam()
{
    static TestSeam seam;
    return seam;
}

bool isBlank(QRgb pixel, QRgb paperColor)
{
    // A fully transparent pixel is blank whatever its colour. Otherwise alpha is forced to 0xff
    // before comparing, so paperColor must carry alpha 0xff. For example, 0x80ffffff against paper
    // 0xffffffff counts as blank.
    return qAlpha(pixel) == 0 || (pixel | 0xff000000u) == paperColor;
}

bool rowHasPaperColorOnly(int y, QRgb paperColor, const QImage& image)
{
    // Reads the row as raw QRgb words, which needs the 32-bit image that as32Bit() supplies.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        if (!isBlank(line[x], paperColor)) {
            return false;
        }
    }
    return true;
}

// The scans below read raw 32-bit pixels.
QImage as32Bit(const QImage& image)
{
    // A 32-bit image is passed through in its own format; any other depth is converted to ARGB32.
    return image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

bool columnHasPaperColorOnly(int x, QRgb paperColor, const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reads one pixel per row, so each call costs height reads. Like the row scan, it expects
        // a 32-bit image.
        if (!isBlank(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x], paperColor)) {
            return false;
        }
    }
    return true;
}

QRectF trimMargins(QRgb paperColor, const QImage& source)
{
    // Returns the whole image, so a caller cropping with it keeps everything.
    if (source.isNull()) {
        return QRectF(0.0, 0.0, 1.0, 1.0);
    }
    const QImage image = as32Bit(source);
    const int width = image.width();
    const int height = image.height();

    int left = 0;
    while (left < width && columnHasPaperColorOnly(left, paperColor, image)) {
        ++left;
    }
    // Caps the left trim at a third of the width, even for a blank page. For a blank image of
    // width 300, left runs to 300 and is clamped to 100.
    left = qMin(left, width / 3);

    int right = width - 1;
    while (right >= left && columnHasPaperColorOnly(right, paperColor, image)) {
        --right;
    }
    // The same cap from the right: right never drops below two thirds, 200 for width 300. In the
    // blank example the loop stops at 99 because it cannot pass left.
    right = qMax(right, 2 * width / 3);

    int top = 0;
    while (top < height && rowHasPaperColorOnly(top, paperColor, image)) {
        ++top;
    }
    top = qMin(top, height / 3);

    int bottom = height - 1;
    while (bottom >= top && rowHasPaperColorOnly(bottom, paperColor, image)) {
        --bottom;
    }
    bottom = qMax(bottom, 2 * height / 3);

    // Widens by 1% on each side. In the example, left moves from 100 to 97 and right from 200 to
    // 203, clamped to the image.
    left = qMax(left - width / 100, 0);
    top = qMax(top - height / 100, 0);
    right = qMin(right + width / 100, width);
    bottom = qMin(bottom + height / 100, height);

    // Returned as fractions, so the result does not depend on resolution. The blank 300-wide
    // example gives x 97/300 and width 106/300.
    return QRectF(qreal(left) / width, qreal(top) / height, qreal(right - left) / width,
                  qreal(bottom - top) / height);
}

void convertToGrayscale(QImage& image)
{
    if (image.isNull()) {
        return;
    }
    // Only images that are not 32-bit are converted; the loop then rewrites raw QRgb words in
    // place.
    if (image.depth() != 32) {
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // The integer weights sum to 32, so white stays exact: 32*255/32 = 255. Pure red gives
            // 11*255/32 = 87.
            const int gray = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
            line[x] = qRgba(gray, gray, gray, qAlpha(pixel));
        }
    }
}

RenderTask::RenderTask(const Model::Page* page, RenderTaskParent* parent)
    : m_parent(parent), m_page(page), m_renderParameters(RenderParameters::defaults())
{
    // The task outlives each run and is restarted, so the pool must not delete it. Its owner
    // deletes it, or run() does once it is detached.
    setAutoDelete(false);
    keepImageBlocksInHeap();
    // The serial is paired with the parent pointer. If this parent is removed and a new parent at
    // the same address is added, the new one gets a new serial and this task's events no longer
    // match.
    m_serial = RenderTaskDispatcher::instance()->addLiveParent(parent);
}

RenderTask::~RenderTask()
{
    // A detached task is deleted on its pool thread; its parent left the dispatcher when it went.
    if (RenderTaskDispatcher* dispatcher = RenderTaskDispatcher::existingInstance();
        dispatcher && !m_detached) {
        dispatcher->removeLiveParent(m_parent);
    }
}

RenderTask::WaitLimit::WaitLimit(QDeadlineTimer deadline) : m_previous(currentWaitDeadline())
{
    // Nested limits can only shorten the deadline: an inner 5 s limit inside an outer 1 s limit
    // keeps 1 s.
    currentWaitDeadline() = qMin(deadline, m_previous);
}

RenderTask::WaitLimit::~WaitLimit()
{
    // Restores the outer deadline, so limits must end in reverse order of creation, as scoped
    // objects do.
    currentWaitDeadline() = m_previous;
}

QDeadlineTimer RenderTask::waitDeadline()
{
    return currentWaitDeadline();
}

void RenderTask::whenRendersEnd(const QList<const Model::Page*>& pages, std::function<void()> release)
{
    detachedRenders().whenFree(pages, std::move(release));
}

void RenderTask::start(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                       int generation)
{
    m_renderParameters = renderParameters;
    m_rect = rect;
    m_prefetch = prefetch;
    m_generation = generation;
    // The paper colour is sampled here, so a settings change during the render does not reach it.
    m_paperColor = Settings::instance()->pageItem().paperColor;

    {
        QMutexLocker locker(&m_mutex);
        // Set under the lock before queuing, so wait() or isRunning() called right after start()
        // already sees the task busy.
        m_running = true;
    }
    // A cancellation left from the previous run is cleared here, before the task is queued.
    m_wasCanceled = NotCanceled;

    WorkLanes::instance().start(m_page->lockKey(), this, priority());
}

void RenderTask::cancel(bool force)
{
    // Only stores the value; the render notices it at its next isCanceled() poll.
    m_wasCanceled = force ? CanceledForcibly : CanceledNormally;
}

RenderTask::WasCanceled RenderTask::wasCanceled() const
{
    return static_cast<WasCanceled>(m_wasCanceled.load());
}

bool RenderTask::isRunning() const
{
    QMutexLocker locker(&m_mutex);
    return m_running;
}

bool RenderTask::wait(QDeadlineTimer deadline)
{
    QMutexLocker locker(&m_mutex);
    // Loops because a wait condition can wake spuriously. On timeout it still returns true if the
    // task went idle at the last moment.
    while (m_running) {
        if (!m_waitCondition.wait(&m_mutex, deadline)) {
            return !m_running;
        }
    }
    return true;
}

void RenderTask::detach()
{
    // Its reports would name a parent that is gone: the dispatcher drops them from now on.
    if (RenderTaskDispatcher* dispatcher = RenderTaskDispatcher::existingInstance()) {
        dispatcher->removeLiveParent(m_parent);
    }
    {
        QMutexLocker locker(&m_mutex);
        // The m_running check and the m_detached write share the lock with finish(), so exactly
        // one side deletes the task. If finish() runs after this block, it returns true and run()
        // deletes the task; if it ran before, this function deletes it below.
        if (m_running) {
            // Counted before the render can end, so that its page is kept until then.
            detachedRenders().add(m_page);
            m_detached = true;
            return;
        }
    }
    m_detached = true; // ended meanwhile
    delete this;
}

bool RenderTask::tryTakeBack()
{
    // isRunning() is checked first, so takeBack() is never asked about an idle task.
    if (!isRunning() || !WorkLanes::instance().takeBack(m_page->lockKey(), this)) {
        return false;
    }
    // It never ran: nobody waits for a report, so it goes idle without posting one.
    m_renderParameters = RenderParameters::defaults();
    QMutexLocker locker(&m_mutex);
    m_running = false;
    // Wakes a wait() that may already be blocked on this task.
    m_waitCondition.wakeAll();
    return true;
}

void RenderTask::setHoldForTest(std::function<void()> hold)
{
    holdSeam().set(std::move(hold));
}

void RenderTask::deleteParentLater()
{
    if (RenderTaskDispatcher* dispatcher = RenderTaskDispatcher::existingInstance()) {
        // Low priority lets finished and canceled events already queued with high priority reach
        // the parent before it is deleted.
        QCoreApplication::postEvent(dispatcher, new DeleteParentLaterEvent(m_parent, m_serial),
                                    Qt::LowEventPriority);
    }
}

bool RenderTask::isCanceled() const
{
    const int canceled = m_wasCanceled.load();
    // A prefetch survives a normal cancel and stops only on a forced one. cancel() on a prefetch
    // leaves this false; cancel(true) makes it true.
    return m_prefetch ? canceled == CanceledForcibly : canceled != NotCanceled;
}

int RenderTask::priority() const
{
    return m_prefetch ? kPrefetchPriority : kRenderPriority;
}

void RenderTask::run()
{
    // While another job uses this document the task parks and gives its thread back; only the
    // render itself needs the document, the flags are applied after the next job has its turn.
    const void* lockKey = m_page->lockKey();
    // On false the task does not render now and finish() is not called, so it stays running.
    if (!WorkLanes::instance().enter(lockKey, this, priority())) {
        return;
    }
    // A false result, meaning it stopped because it was cancelled, makes finish() post a canceled
    // event instead of a finished one.
    const bool canceled = !renderAndPost(lockKey);
    if (finish(canceled)) {
        // Nobody else holds the task any more; its page is kept until it is counted out here.
        const Model::Page* page = m_page;
        // The page pointer is copied first because the fields are gone after delete. remove() may
        // then run release callbacks that free that page.
        delete this;
        detachedRenders().remove(page);
    }
    // The task may be deleted from here on.
    WorkLanes::runHandedOn();
}

bool RenderTask::renderAndPost(const void* lockKey)
{
    const bool canceledBefore = isCanceled();
    // A task cancelled before its turn skips the draw but still leaves the lane below.
    QImage image = canceledBefore ? QImage() : renderPage();
    // The lane is left right after the draw, so the next job on the document can run while this
    // thread does the colour passes.
    WorkLanes::instance().leave(lockKey);
    if (canceledBefore) {
        return false;
    }

    const RenderFlags flags = m_renderParameters.flags();
    // Darken keeps the darker of each pixel and the paper colour, so white paper takes the paper
    // colour while black text stays black. Lighten does the opposite.
    if (!image.isNull() && (flags & (DarkenWithPaperColor | LightenWithPaperColor))) {
        if (isCanceled()) {
            return false;
        }
        QPainter painter(&image);
        painter.setCompositionMode(flags.testFlag(DarkenWithPaperColor) ? QPainter::CompositionMode_Darken
                                                                        : QPainter::CompositionMode_Lighten);
        painter.fillRect(image.rect(), m_paperColor);
    }

    QRectF cropRect;
    // Trimming runs on the tinted image before the grey and invert passes, so paper-coloured
    // margins still match m_paperColor.
    if (flags.testFlag(TrimMargins)) {
        if (isCanceled()) {
            return false;
        }
        // Alpha is forced opaque to match isBlank(), which compares pixels with alpha set to 0xff.
        cropRect = trimMargins(m_paperColor.rgb() | 0xff000000u, image);
    }

    if (flags.testFlag(ConvertToGrayscale)) {
        if (isCanceled()) {
            return false;
        }
        convertToGrayscale(image);
    }

    if (flags.testFlag(InvertColors)) {
        if (isCanceled()) {
            return false;
        }
        // InvertRgb leaves alpha untouched.
        image.invertPixels(QImage::InvertRgb);
    }

    // The last check before posting: a render cancelled during the passes posts a canceled event
    // instead of an image.
    if (isCanceled()) {
        return false;
    }

    if (RenderTaskDispatcher* dispatcher = RenderTaskDispatcher::existingInstance()) {
        // High priority puts the image ahead of ordinary queued events. The dispatcher still drops
        // it when the parent is no longer live under this serial.
        QCoreApplication::postEvent(dispatcher,
                                    new RenderTaskFinishedEvent(m_parent, m_serial, m_renderParameters,
                                                                m_rect, m_prefetch, image, cropRect,
                                                                m_generation),
                                    Qt::HighEventPriority);
    }
    return true;
}

QImage RenderTask::renderPage() const
{
    const RenderParameters& parameters = m_renderParameters;
    const qreal ratio = parameters.devicePixelRatio();
    QRect renderRect = m_rect;
    // The transform is skipped at ratio 1. At ratio 2, rect (10,10,100,50) maps to (20,20,200,100)
    // device pixels.
    if (!qFuzzyCompare(ratio, 1.0)) {
        renderRect = QTransform::fromScale(ratio, ratio).mapRect(m_rect);
    }

    // A cancelled render stops between Poppler's drawing operations instead of holding the document
    // to the end; its image is dropped, since run() checks the same condition afterwards.
    bool asked = false;
    // The effective dpi multiplies all three factors: 72 dpi, ratio 2 and zoom 1.5 render at 216
    // dpi.
    QImage image = m_page->renderUnlessAborted(parameters.resolutionX() * ratio * parameters.scaleFactor(),
                                               parameters.resolutionY() * ratio * parameters.scaleFactor(),
                                               parameters.rotation(), renderRect, [this, &asked] {
                                                   // The hold seam fires once per render, on the first
                                                   // poll only.
                                                   if (!asked) {
                                                       asked = true;
                                                       holdSeam().pass();
                                                   }
                                                   return isCanceled();
                                               });
    // Poppler answers a render it cannot allocate with a tiny image instead of a null one; an
    // image of any other size than asked for is a failed render, not a page.
    if (!image.isNull() && !renderRect.isNull() && image.size() != renderRect.size()) {
        qWarning("Render of %dx%d pixels returned an image of %dx%d", renderRect.width(), renderRect.height(),
                 image.width(), image.height());
        image = QImage();
    }
    // With the image at m_rect times ratio in pixels, this ratio makes its logical size m_rect's
    // size.
    image.setDevicePixelRatio(ratio);
    return image;
}

bool RenderTask::finish(bool canceled)
{
    // Drops the caller's parameters back to the shared default record before the task goes idle.
    m_renderParameters = RenderParameters::defaults();

    if (canceled) {
        // Posted before m_running clears, so when a wait() returns, the event is already queued.
        if (RenderTaskDispatcher* dispatcher = RenderTaskDispatcher::existingInstance()) {
            QCoreApplication::postEvent(dispatcher, new RenderTaskCanceledEvent(m_parent, m_serial),
                                        Qt::HighEventPriority);
        }
    }

    QMutexLocker locker(&m_mutex);
    m_running = false;
    m_waitCondition.wakeAll();
    // Read under the same lock that detach() takes, which settles who deletes the task.
    return m_detached;
}

} // namespace tesserin
