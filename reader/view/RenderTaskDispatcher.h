#pragma once

#include "reader/view/RenderParameters.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRectF>

#include <atomic>

namespace tesserin {

class RenderTaskParent;

// Carries render results from pool threads to the GUI thread and hands each one to its parent
// only while that parent is alive. Parents are registered with a serial number that no later
// parent gets, so an event for a deleted parent is dropped even when a new parent has been
// allocated at the same address.
class RenderTaskDispatcher : public QObject
{
    Q_OBJECT

public:
    // Creates the dispatcher (GUI thread, parent: the application object) on first use.
    static RenderTaskDispatcher* instance();
    // The dispatcher when it exists; safe from any thread once a task has been started.
    static RenderTaskDispatcher* existingInstance();
    ~RenderTaskDispatcher() override;

    static QEvent::Type deleteParentLaterEventType();
    static QEvent::Type finishedEventType();
    static QEvent::Type canceledEventType();

    quint64 addLiveParent(RenderTaskParent* parent);
    void removeLiveParent(RenderTaskParent* parent);
    bool isLive(RenderTaskParent* parent, quint64 serial) const;

    bool event(QEvent* event) override;

private:
    explicit RenderTaskDispatcher(QObject* parent);

    QHash<RenderTaskParent*, quint64> m_liveParents;
    quint64 m_nextSerial = 1;

    static std::atomic<RenderTaskDispatcher*> s_instance;
};

// Posted by RenderTask::run with the finished image.
class RenderTaskFinishedEvent : public QEvent
{
public:
    RenderTaskFinishedEvent(RenderTaskParent* parent, quint64 serial,
                            const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                            const QImage& image, const QRectF& cropRect, int generation)
        : QEvent(RenderTaskDispatcher::finishedEventType()), parent(parent), serial(serial),
          renderParameters(renderParameters), rect(rect), prefetch(prefetch), image(image),
          cropRect(cropRect), generation(generation)
    {
    }

    RenderTaskParent* parent;
    quint64 serial;
    RenderParameters renderParameters;
    QRect rect;
    bool prefetch;
    QImage image;
    QRectF cropRect;
    int generation;
};

// Posted when a render stopped because it was cancelled.
class RenderTaskCanceledEvent : public QEvent
{
public:
    RenderTaskCanceledEvent(RenderTaskParent* parent, quint64 serial)
        : QEvent(RenderTaskDispatcher::canceledEventType()), parent(parent), serial(serial)
    {
    }

    RenderTaskParent* parent;
    quint64 serial;
};

// Asks the dispatcher to delete the parent on a later pass of the event loop.
class DeleteParentLaterEvent : public QEvent
{
public:
    DeleteParentLaterEvent(RenderTaskParent* parent, quint64 serial)
        : QEvent(RenderTaskDispatcher::deleteParentLaterEventType()), parent(parent), serial(serial)
    {
    }

    RenderTaskParent* parent;
    quint64 serial;
};

} // namespace tesserin
