#pragma once

#include "reader/view/RenderParameters.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QRectF>
#include <QRunnable>
#include <QWaitCondition>

#include <atomic>
#include <functional>

namespace tesserin {

namespace Model {
class Page;
}

class RenderTaskParent;

// Renders one rectangle of a page on the global thread pool and posts the image to the
// RenderTaskDispatcher. One task serves its parent for the parent's whole life and is restarted for
// every render; it is never queued twice at once (callers check isRunning() before start()).
class RenderTask : public QRunnable
{
public:
    enum WasCanceled
    {
        NotCanceled = 0,
        CanceledNormally = 1,
        CanceledForcibly = 2
    };

    RenderTask(const Model::Page* page, RenderTaskParent* parent);
    ~RenderTask() override;

    RenderTask(const RenderTask&) = delete;
    RenderTask& operator=(const RenderTask&) = delete;

    // While one exists, the parents deleted on the GUI thread wait for their running renders only
    // until its deadline and then leave them running on their own (detach()). Whoever sets one
    // keeps the pages until those renders have ended, through whenRendersEnd(). Without one the
    // waits have no limit, so a page may be deleted right after the parents of its renders.
    class WaitLimit
    {
    public:
        explicit WaitLimit(QDeadlineTimer deadline);
        ~WaitLimit();

        WaitLimit(const WaitLimit&) = delete;
        WaitLimit& operator=(const WaitLimit&) = delete;

    private:
        QDeadlineTimer m_previous;
    };
    // GUI thread: the deadline of the innermost WaitLimit, or forever.
    static QDeadlineTimer waitDeadline();

    // GUI thread: runs release once no detached render uses any of pages: at once, on this thread,
    // when none does; else on the pool thread of the last one, after it let go of its page.
    static void whenRendersEnd(const QList<const Model::Page*>& pages, std::function<void()> release);

    // GUI thread.
    void start(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
               int generation = 0);
    // Any thread; never blocks. A prefetch only stops when cancelled forcibly.
    void cancel(bool force = false);
    WasCanceled wasCanceled() const;
    bool isRunning() const;
    // GUI thread: blocks until the task is idle, or the deadline passes: false then.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // GUI thread, in place of deleting the task: the parent goes, and a render still running goes
    // on without it (nothing reaches the parent any more) and deletes the task when it ends.
    void detach();
    // GUI thread: when the task is still queued (on the pool, or parked while another job uses its
    // document), takes it back so that it never runs and is idle at once. False when it is idle
    // or already running.
    bool tryTakeBack();

    // Posts a DeleteParentLaterEvent for the parent with low priority.
    void deleteParentLater();

    // Test seam: while set, every render calls hold on its pool thread the first time it asks
    // whether to stop, which a PDF page does once it holds its document and before it draws. A
    // test blocks there to know that a render occupies the document while it acts. Any thread.
    static void setHoldForTest(std::function<void()> hold);

    void run() override;

private:
    // Renders and posts the result; false when it stopped because it was cancelled.
    bool renderAndPost(const void* lockKey);
    // The page's part of the render, under the document's lock.
    QImage renderPage() const;
    // The task is idle from here on; true when it was detached, so it is its own to delete.
    bool finish(bool canceled);
    bool isCanceled() const;
    int priority() const;

    RenderTaskParent* m_parent;
    quint64 m_serial;

    mutable QMutex m_mutex;
    QWaitCondition m_waitCondition;
    bool m_running = false;
    bool m_detached = false; // guarded by m_mutex
    std::atomic<int> m_wasCanceled{NotCanceled};

    const Model::Page* m_page;

    // Written by start() before the task is queued, read by run() only.
    RenderParameters m_renderParameters;
    QRect m_rect;
    bool m_prefetch = false;
    int m_generation = 0;
    QColor m_paperColor;
};

// The content of the image without its margins in the paper colour, as fractions of the image,
// widened by 1% on each side; at most the outer thirds are trimmed. (0, 0, 1, 1) for a null image.
QRectF trimMargins(QRgb paperColor, const QImage& image);
bool columnHasPaperColorOnly(int x, QRgb paperColor, const QImage& image);

// Turns every pixel of a 32-bit image grey, alpha kept.
void convertToGrayscale(QImage& image);

} // namespace tesserin
