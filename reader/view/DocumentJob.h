#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QRunnable>

#include <functional>

namespace tesserin {

// A function that uses one document, run once on the global thread pool in that document's lane
// (WorkLanes): while other work of the document runs it waits off the pool instead of blocking a
// thread. Its future (for a QFutureWatcher) finishes when the function has run or the job was
// cancelled. The creator owns the job and calls cancelAndWait() before deleting a started one.
class DocumentJob : public QRunnable
{
public:
    DocumentJob(const void* lockKey, int priority, std::function<void()> work);
    ~DocumentJob() override;

    DocumentJob(const DocumentJob&) = delete;
    DocumentJob& operator=(const DocumentJob&) = delete;

    // GUI thread, once: queues the job on the pool.
    QFuture<void> start();
    // A job that has not begun never runs; one that runs is waited for.
    void cancelAndWait();

    void run() override;

    // Test seam: while set, hook is called on the pool thread of every job's run just before the
    // job comes to its document's lane, so that a test can keep a job on its way there.
    static void setBeforeEnterHookForTest(std::function<void()> hook);

private:
    const void* m_lockKey;
    int m_priority;
    std::function<void()> m_work;
    QFutureInterface<void> m_future;
    bool m_started = false;
};

} // namespace tesserin
