#pragma once

#include "reader/view/PageItem.h"
#include "reader/view/RenderTask.h"
#include "reader/view/SearchTask.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QSettings>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <memory>
#include <utility>

namespace viewtest {

// Writes reader settings before the first Settings::instance() call of the process, which reads
// the cached keys once.
inline void writeReaderSettings(const QVariantMap& values)
{
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        settings->setValue(it.key(), it.value());
    }
    settings->sync();
}

// Lets every job of the global pool end and delivers what they posted to the GUI thread.
inline void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Waits until the item's page text has arrived, as a press or a hover on the text needs it. The
// GUI thread tries to read the text only for a moment (a render may hold the document for longer)
// and otherwise leaves it to the background fetch that the view starts for the page it shows; the
// fetch's end builds the reading order. False when the text never came.
inline bool waitForText(tesserin::PageItem* item)
{
    item->prewarmReadingOrder();
    return QTest::qWaitFor([item] { return item->buildReadingOrder().valid; }, 60000);
}

// Paints the item as a view would, with the given exposed rectangle (the whole page by default).
inline QImage paintItem(tesserin::PageItem& item, const QRectF& exposedRect = QRectF())
{
    const QRectF rect = item.uncroppedBoundingRect();
    QImage image(qMax(1, qCeil(rect.width())), qMax(1, qCeil(rect.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-rect.topLeft());
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposedRect.isNull() ? rect : exposedRect;
    item.paint(&painter, &option, nullptr);
    return image;
}

// A point of a US Letter fixture page, given as written in the file (points, origin at the bottom
// left), in normalised page coordinates.
inline QPointF letterPagePoint(qreal x, qreal y)
{
    return QPointF(x / 612.0, (792.0 - y) / 792.0);
}

// The point of a view's viewport where a normalised point of a page item lies.
inline QPoint viewportPointOf(const QGraphicsView& view, const tesserin::PageItem* item,
                              const QPointF& normalizedPos)
{
    return view.mapFromScene(item->mapToScene(item->normalizedTransform().map(normalizedPos)));
}

// The page items of a scene in page order.
inline QList<tesserin::PageItem*> pageItemsOf(const QGraphicsScene* scene)
{
    QList<tesserin::PageItem*> items;
    const QList<QGraphicsItem*> sceneItems = scene->items();
    for (QGraphicsItem* item : sceneItems) {
        if (auto* pageItem = qobject_cast<tesserin::PageItem*>(item->toGraphicsObject())) {
            items.append(pageItem);
        }
    }
    std::sort(items.begin(), items.end(),
              [](tesserin::PageItem* a, tesserin::PageItem* b) { return a->index() < b->index(); });
    return items;
}

// Where a held worker waits (guarded by mutex) until release() or its limit.
struct HoldGate
{
    QMutex mutex;
    QWaitCondition changed;
    bool released = false;

    // With mutex locked by the caller.
    void waitUntilReleased(int limitMs)
    {
        const QDeadlineTimer limit(limitMs);
        while (!released && changed.wait(&mutex, limit)) {
        }
    }
    void release()
    {
        QMutexLocker locker(&mutex);
        released = true;
        changed.wakeAll();
    }
};

// Holds every render of a real page where it holds its document and has not begun to draw (the
// render task's test seam) until release() or the end of the object: a test then knows that a
// render occupies the document while it acts, on a fast machine as on a slow one. A render is held
// at most limitMs, so that code that wrongly waits for it ends, and misses its bound, instead of
// hanging.
class HeldRenders
{
public:
    explicit HeldRenders(int limitMs = 20000)
    {
        tesserin::RenderTask::setHoldForTest([state = m_state, limitMs] {
            QMutexLocker locker(&state->mutex);
            ++state->held;
            state->changed.wakeAll();
            state->waitUntilReleased(limitMs);
            --state->held;
        });
    }
    ~HeldRenders()
    {
        release();
        tesserin::RenderTask::setHoldForTest({});
    }
    HeldRenders(const HeldRenders&) = delete;
    HeldRenders& operator=(const HeldRenders&) = delete;

    // Handles events (renders start when a view paints) until count renders are held; false on
    // time-out.
    bool waitUntilHeld(int count = 1, int timeoutMs = 60000)
    {
        return QTest::qWaitFor(
            [this, count] {
                QMutexLocker locker(&m_state->mutex);
                return m_state->held >= count;
            },
            timeoutMs);
    }
    // Lets the held renders go on, and every later one pass.
    void release() { m_state->release(); }

private:
    struct State : HoldGate
    {
        int held = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Tells a test when a search comes to a page. With HoldFirst it also keeps the first page search
// there, as Poppler keeps one inside its search of a heavy page (which takes no abort), until
// release() or limitMs; the others pass.
class SearchedPages
{
public:
    enum Mode
    {
        Pass,
        HoldFirst
    };

    explicit SearchedPages(Mode mode = Pass, int limitMs = 20000)
    {
        tesserin::SearchTask::setPageSearchHookForTest([state = m_state, mode, limitMs] {
            QMutexLocker locker(&state->mutex);
            state->reached.release();
            if (mode == HoldFirst && !std::exchange(state->heldOne, true)) {
                state->waitUntilReleased(limitMs);
            }
        });
    }
    ~SearchedPages()
    {
        release();
        tesserin::SearchTask::setPageSearchHookForTest({});
    }
    SearchedPages(const SearchedPages&) = delete;
    SearchedPages& operator=(const SearchedPages&) = delete;

    // Waits until a search has come to one more page; false on time-out.
    bool waitForNext(int timeoutMs = 60000) { return m_state->reached.tryAcquire(1, timeoutMs); }
    // Lets the held page search go on.
    void release() { m_state->release(); }

private:
    struct State : HoldGate
    {
        QSemaphore reached;
        bool heldOne = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace viewtest
