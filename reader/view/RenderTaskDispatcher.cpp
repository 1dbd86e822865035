/*
 * Routes the events that render tasks post from pool threads to their parents on the GUI thread. A
 * lazily created singleton, owned by the application object, maps each live parent to the serial
 * it got when its task was built. Every event carries both, and event() delivers, or deletes the
 * parent, only while the pair still matches, so reports for a removed parent are dropped. The
 * three event types are registered once per process and shared by any instance.
 */
#include "reader/view/RenderTaskDispatcher.h"

#include "reader/view/RenderTaskParent.h"

#include <QCoreApplication>
#include <QThread>

namespace tesserin {

namespace {

struct EventTypes
{
    // Registered once per process, in this order, whatever happens to the dispatcher.
    QEvent::Type deleteParentLater = static_cast<QEvent::Type>(QEvent::registerEventType());
    QEvent::Type finished = static_cast<QEvent::Type>(QEvent::registerEventType());
    QEvent::Type canceled = static_cast<QEvent::Type>(QEvent::registerEventType());
};

const EventTypes& eventTypes()
{
    static const EventTypes types;
    return types;
}

} // namespace

std::atomic<RenderTaskDispatcher*> RenderTaskDispatcher::s_instance{nullptr};

RenderTaskDispatcher* RenderTaskDispatcher::instance()
{
    // Only the first call creates the dispatcher, and the assertion requires the GUI thread for
    // it. The atomic lets pool threads read the pointer through existingInstance() without a lock.
    RenderTaskDispatcher* dispatcher = s_instance.load();
    if (!dispatcher) {
        Q_ASSERT(QCoreApplication::instance() &&
                 QThread::currentThread() == QCoreApplication::instance()->thread());
        // Forces the event types to be registered now, at creation, rather than on the first post.
        eventTypes();
        // Owned by the application object and deleted with it; tasks then find no instance and
        // post nothing.
        dispatcher = new RenderTaskDispatcher(QCoreApplication::instance());
        s_instance.store(dispatcher);
    }
    return dispatcher;
}

RenderTaskDispatcher* RenderTaskDispatcher::existingInstance()
{
    return s_instance.load();
}

RenderTaskDispatcher::RenderTaskDispatcher(QObject* parent) : QObject(parent) {}

RenderTaskDispatcher::~RenderTaskDispatcher()
{
    RenderTaskDispatcher* self = this;
    // Clears the pointer only if it still points at this instance.
    s_instance.compare_exchange_strong(self, nullptr);
}

QEvent::Type RenderTaskDispatcher::deleteParentLaterEventType()
{
    return eventTypes().deleteParentLater;
}

QEvent::Type RenderTaskDispatcher::finishedEventType()
{
    return eventTypes().finished;
}

QEvent::Type RenderTaskDispatcher::canceledEventType()
{
    return eventTypes().canceled;
}

quint64 RenderTaskDispatcher::addLiveParent(RenderTaskParent* parent)
{
    // Each call hands out a new serial. Adding the same pointer again replaces its old serial, so
    // events posted under the old one stop matching.
    const quint64 serial = m_nextSerial++;
    m_liveParents.insert(parent, serial);
    return serial;
}

void RenderTaskDispatcher::removeLiveParent(RenderTaskParent* parent)
{
    // After removal, isLive() fails for every serial of this parent.
    m_liveParents.remove(parent);
}

bool RenderTaskDispatcher::isLive(RenderTaskParent* parent, quint64 serial) const
{
    // A parent that is not in the map yields 0, which matches only an event carrying serial 0.
    return parent && m_liveParents.value(parent, 0) == serial;
}

bool RenderTaskDispatcher::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == finishedEventType()) {
        auto* finished = static_cast<RenderTaskFinishedEvent*>(event);
        if (isLive(finished->parent, finished->serial)) {
            finished->parent->on_finished(finished->renderParameters, finished->rect, finished->prefetch,
                                          finished->image, finished->cropRect, finished->generation);
        }
        // Consumed even when dropped, so a stale event never falls through to QObject::event().
        return true;
    }
    if (type == canceledEventType()) {
        auto* canceled = static_cast<RenderTaskCanceledEvent*>(event);
        if (isLive(canceled->parent, canceled->serial)) {
            canceled->parent->on_canceled();
        }
        return true;
    }
    if (type == deleteParentLaterEventType()) {
        auto* deleteLater = static_cast<DeleteParentLaterEvent*>(event);
        if (isLive(deleteLater->parent, deleteLater->serial)) {
            // Only a parent still live under the posted serial is deleted. A request posted for an
            // earlier parent at the same address therefore cannot delete its successor.
            delete deleteLater->parent;
        }
        return true;
    }
    return QObject::event(event);
}

} // namespace tesserin
