#pragma once

#include <QHash>
#include <QList>
#include <QMutex>

class QRunnable;

namespace tesserin {

// Shares the global thread pool fairly between documents. The work of one document runs one job at
// a time anyway (its lock serialises every call), so a pool thread that picks up a job while another
// job of the same document runs would only sit blocked on that lock, while renders of other
// documents and loading jobs wait behind it in the pool's queue. Instead the job parks here and
// gives its thread back at once; the job that leaves the document hands it to the next parked one
// (highest priority first, then in the order they came) by queuing it on the pool again at its own
// priority, where it takes its turn among the work of the other documents.
//
// While none of these jobs waits in the pool's queue, the job that leaves runs the next one of its
// document on its own thread instead: the document's data stays in that core's caches, and its
// page images come and go in one allocator arena instead of one per thread.
//
// A lane is keyed by the lock the jobs share (Model::Page::lockKey); jobs with a null key take no
// shared lock and run as soon as the pool starts them. Jobs are QRunnables without automatic
// deletion, queued with start(), that call enter() first thing in run() and, when it answers true,
// leave() once they are done with the document, and that end run() with runHandedOn().
class WorkLanes
{
public:
    static WorkLanes& instance();

    // Queues a job on QThreadPool::globalInstance() at the priority. Until it enters, a job of a
    // lower priority that finds the document free leaves it to this one.
    void start(const void* key, QRunnable* job, int priority);

    // Pool thread, at the start of run(): true when the job may use the document now (the lane was
    // free, or was handed to this job). False: the job is parked; run() returns at once and the
    // pool runs it again when its turn comes.
    bool enter(const void* key, QRunnable* job, int priority);
    // Pool thread: the job that entered is done with the document.
    void leave(const void* key);
    // Pool thread, the last call of a job's run(), after which the job is not touched: runs the
    // jobs that leave() handed to this thread.
    static void runHandedOn();
    // Any thread: takes a job back that has not begun its work, parked here or still queued on
    // the pool; it will not run. False when it runs or has ended.
    bool takeBack(const void* key, QRunnable* job);

    // Any thread: whether the document of key is the job's (it runs, or was handed the document
    // and is about to).
    bool owns(const void* key, QRunnable* job) const;

    // How many jobs are parked on the lane of key, for tests.
    int parkedCount(const void* key) const;

private:
    struct Parked
    {
        QRunnable* job;
        int priority;
    };
    struct Lane
    {
        // The job that uses the document, or the one it was handed to while that waits in the pool.
        QRunnable* owner = nullptr;
        QList<Parked> parked;          // highest priority first, then in order of arrival
        QHash<QRunnable*, int> queued; // started on the pool, not entered yet: their priorities

        bool isIdle() const { return owner == nullptr && parked.isEmpty() && queued.isEmpty(); }
        // Whether a job queued on the pool comes before one of this priority.
        bool queuedAbove(int priority) const;
    };

    WorkLanes() = default;
    // Called with m_mutex held when the lane has no owner or its owner is done: makes the next
    // parked job the owner (the caller queues it after unlocking) unless a queued job comes first,
    // or frees the lane. Returns that job, or null.
    Parked handOn(const void* key, Lane& lane);

    mutable QMutex m_mutex;
    QHash<const void*, Lane> m_lanes;
    int m_queued = 0; // jobs started on the pool that have not entered yet
};

} // namespace tesserin
