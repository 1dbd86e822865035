#pragma once

#include "reader/view/RenderParameters.h"

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QRectF>
#include <QRunnable>
#include <QWaitCondition>

#include <atomic>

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

    // GUI thread.
    void start(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
               int generation = 0);
    // Any thread; never blocks. A prefetch only stops when cancelled forcibly.
    void cancel(bool force = false);
    WasCanceled wasCanceled() const;
    bool isRunning() const;
    // GUI thread: blocks until the task is idle.
    void wait();
    // GUI thread: when the task is still queued (on the pool, or parked while another job uses its
    // document), takes it back so that it never runs and is idle at once. False when it is idle
    // or already running.
    bool tryTakeBack();

    // Posts a DeleteParentLaterEvent for the parent with low priority.
    void deleteParentLater();

    void run() override;

private:
    // The page's part of the render, under the document's lock.
    QImage renderPage() const;
    void finish(bool canceled);
    bool isCanceled() const;
    int priority() const;

    RenderTaskParent* m_parent;
    quint64 m_serial;

    mutable QMutex m_mutex;
    QWaitCondition m_waitCondition;
    bool m_running = false;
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
