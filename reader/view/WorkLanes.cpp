#include "reader/view/WorkLanes.h"

#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace tesserin {

namespace {

// The job that leave() handed to this thread, the one runHandedOn() runs now (its run does not come
// from the pool's queue), and whether runHandedOn() is running them.
thread_local QRunnable* t_handedOn = nullptr;
thread_local QRunnable* t_runningInline = nullptr;
thread_local bool t_runningHandedOn = false;

} // namespace

bool WorkLanes::Lane::queuedAbove(int priority) const
{
    for (auto it = queued.cbegin(); it != queued.cend(); ++it) {
        if (it.value() > priority) {
            return true;
        }
    }
    return false;
}

WorkLanes& WorkLanes::instance()
{
    static WorkLanes lanes;
    return lanes;
}

void WorkLanes::start(const void* key, QRunnable* job, int priority)
{
    {
        QMutexLocker locker(&m_mutex);
        ++m_queued;
        if (key != nullptr) {
            m_lanes[key].queued.insert(job, priority);
        }
    }
    QThreadPool::globalInstance()->start(job, priority);
}

bool WorkLanes::enter(const void* key, QRunnable* job, int priority)
{
    QMutexLocker locker(&m_mutex);
    if (std::exchange(t_runningInline, nullptr) != job) {
        --m_queued; // this run comes from the pool's queue
    }
    if (key == nullptr) {
        return true;
    }
    Lane& lane = m_lanes[key];
    lane.queued.remove(job);
    if (lane.owner == job || (lane.owner == nullptr && !lane.queuedAbove(priority))) {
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
        if (next.job && m_queued == 0 && t_handedOn == nullptr) {
            t_handedOn = next.job;
            return;
        }
        if (next.job) {
            ++m_queued;
        }
    }
    if (next.job) {
        QThreadPool::globalInstance()->start(next.job, next.priority);
    }
}

void WorkLanes::runHandedOn()
{
    if (t_runningHandedOn) {
        return; // the loop below is already running further up this thread's stack
    }
    t_runningHandedOn = true;
    while (QRunnable* job = std::exchange(t_handedOn, nullptr)) {
        t_runningInline = job;
        job->run();
    }
    t_runningHandedOn = false;
}

bool WorkLanes::takeBack(const void* key, QRunnable* job)
{
    Parked next{nullptr, 0};
    {
        QMutexLocker locker(&m_mutex);
        const auto lane = key != nullptr ? m_lanes.find(key) : m_lanes.end();
        if (lane != m_lanes.end()) {
            for (int index = 0; index < lane->parked.size(); ++index) {
                if (lane->parked.at(index).job == job) {
                    lane->parked.removeAt(index);
                    if (lane->isIdle()) {
                        m_lanes.erase(lane);
                    }
                    return true;
                }
            }
        }
        // Queued on the pool: fresh from its start, or handed the lane and waiting for a thread.
        // The pool's lock is only ever taken inside this one, never the other way round.
        if (!QThreadPool::globalInstance()->tryTake(job)) {
            return false;
        }
        --m_queued;
        if (lane != m_lanes.end()) {
            lane->queued.remove(job);
            // The document goes on to the next job when it was handed to this one, or when jobs
            // parked only to let this one go first.
            if (lane->owner == job || lane->owner == nullptr) {
                next = handOn(key, *lane);
                if (next.job) {
                    ++m_queued;
                }
            }
        }
    }
    if (next.job) {
        QThreadPool::globalInstance()->start(next.job, next.priority);
    }
    return true;
}

bool WorkLanes::owns(const void* key, QRunnable* job) const
{
    QMutexLocker locker(&m_mutex);
    const auto lane = m_lanes.constFind(key);
    return lane != m_lanes.cend() && lane->owner == job;
}

int WorkLanes::parkedCount(const void* key) const
{
    QMutexLocker locker(&m_mutex);
    return int(m_lanes.value(key).parked.size());
}

WorkLanes::Parked WorkLanes::handOn(const void* key, Lane& lane)
{
    lane.owner = nullptr;
    if (lane.parked.isEmpty() || lane.queuedAbove(lane.parked.constFirst().priority)) {
        // Free: a job still queued on the pool comes first and takes the document when it enters.
        if (lane.isIdle()) {
            m_lanes.remove(key);
        }
        return Parked{nullptr, 0};
    }
    const Parked next = lane.parked.takeFirst();
    lane.owner = next.job;
    return next;
}

} // namespace tesserin
