#include "reader/view/DocumentJob.h"

#include "reader/view/TestSeam.h"
#include "reader/view/WorkLanes.h"

#include <QThread>
#include <QThreadPool>

namespace tesserin {

namespace {

TestSeam& beforeEnterSeam()
{
    static TestSeam seam;
    return seam;
}

} // namespace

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
    // The job is parked or queued (taken back), holds the document (waited for: it skips its work
    // once cancelled), or for a moment neither: a pool thread took it off the queue and has not yet
    // come to the lane. Waiting then would wait, once it parks, for whatever holds the document, a
    // long render perhaps; so it is asked again until it parks or holds the document.
    WorkLanes& lanes = WorkLanes::instance();
    while (!m_future.isFinished()) {
        if (lanes.takeBack(m_lockKey, this)) {
            m_future.reportFinished();
            break;
        }
        if (lanes.owns(m_lockKey, this)) {
            break;
        }
        QThread::msleep(1);
    }
    m_future.waitForFinished();
}

void DocumentJob::setBeforeEnterHookForTest(std::function<void()> hook)
{
    beforeEnterSeam().set(std::move(hook));
}

void DocumentJob::run()
{
    beforeEnterSeam().pass();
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
