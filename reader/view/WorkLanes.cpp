#include "reader/view/WorkLanes.h"

#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>

namespace tesserin {

WorkLanes& WorkLanes::instance()
{
    static WorkLanes lanes;
    return lanes;
}

bool WorkLanes::enter(const void* key, QRunnable* job, int priority)
{
    if (key == nullptr) {
        return true;
    }
    QMutexLocker locker(&m_mutex);
    Lane& lane = m_lanes[key];
    if (lane.owner == nullptr || lane.owner == job) {
        lane.owner = job;
        return true;
    }
    int position = int(lane.parked.size());
    while (position > 0 && lane.parked.at(position - 1).priority < priority) {
        --position;
    }
    lane.parked.insert(position, Parked{job, priority});
    return false;
}

void WorkLanes::leave(const void* key)
{
    if (key == nullptr) {
        return;
    }
    Parked next{nullptr, 0};
    {
        QMutexLocker locker(&m_mutex);
        const auto lane = m_lanes.find(key);
        if (lane == m_lanes.end()) {
            return;
        }
        next = handOn(key, *lane);
    }
    if (next.job) {
        QThreadPool::globalInstance()->start(next.job, next.priority);
    }
}

bool WorkLanes::takeBack(const void* key, QRunnable* job)
{
    Parked next{nullptr, 0};
    {
        QMutexLocker locker(&m_mutex);
        const auto lane = m_lanes.find(key);
        if (lane != m_lanes.end()) {
            for (int index = 0; index < lane->parked.size(); ++index) {
                if (lane->parked.at(index).job == job) {
                    lane->parked.removeAt(index);
                    return true;
                }
            }
        }
        // Queued on the pool: fresh from its start, or handed the lane and waiting for a thread.
        // The pool's lock is only ever taken inside this one, never the other way round.
        if (!QThreadPool::globalInstance()->tryTake(job)) {
            return false;
        }
        if (lane != m_lanes.end() && lane->owner == job) {
            next = handOn(key, *lane);
        }
    }
    if (next.job) {
        QThreadPool::globalInstance()->start(next.job, next.priority);
    }
    return true;
}

int WorkLanes::parkedCount(const void* key) const
{
    QMutexLocker locker(&m_mutex);
    return int(m_lanes.value(key).parked.size());
}

WorkLanes::Parked WorkLanes::handOn(const void* key, Lane& lane)
{
    if (lane.parked.isEmpty()) {
        m_lanes.remove(key);
        return Parked{nullptr, 0};
    }
    const Parked next = lane.parked.takeFirst();
    lane.owner = next.job;
    return next;
}

} // namespace tesserin
