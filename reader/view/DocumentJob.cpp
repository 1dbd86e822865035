#include "reader/view/DocumentJob.h"

#include "reader/view/WorkLanes.h"

#include <QThreadPool>

namespace tesserin {

DocumentJob::DocumentJob(const void* lockKey, int priority, std::function<void()> work)
    : m_lockKey(lockKey), m_priority(priority), m_work(std::move(work))
{
    setAutoDelete(false);
}

DocumentJob::~DocumentJob() = default;

QFuture<void> DocumentJob::start()
{
    m_started = true;
    m_future.reportStarted();
    WorkLanes::instance().start(m_lockKey, this, m_priority);
    return m_future.future();
}

void DocumentJob::cancelAndWait()
{
    if (!m_started) {
        return;
    }
    m_future.cancel();
    if (WorkLanes::instance().takeBack(m_lockKey, this)) {
        m_future.reportFinished();
    }
    m_future.waitForFinished();
}

void DocumentJob::run()
{
    if (!WorkLanes::instance().enter(m_lockKey, this, m_priority)) {
        return;
    }
    if (!m_future.isCanceled()) {
        m_work();
    }
    WorkLanes::instance().leave(m_lockKey);
    // Once finished, the owner may delete the job at once, while the report still runs on: it runs
    // on a copy that keeps the shared state alive and never touches the job.
    QFutureInterface<void> future = m_future;
    future.reportFinished();
    WorkLanes::runHandedOn();
}

} // namespace tesserin
