#include "tests/support/PoolGuard.h"

#include <QFile>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The scheduling state of a thread of this process: 'R' running, 'S' or 'D' blocked; 0 when it
// cannot be read.
char threadState(long threadId)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(threadId));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

} // namespace

PoolGuard::PoolGuard(int threads, QList<std::shared_ptr<RenderGate>> gates)
    : m_previousThreads(QThreadPool::globalInstance()->maxThreadCount()), m_gates(std::move(gates))
{
    if (threads > 0) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
}

PoolGuard::~PoolGuard()
{
    for (const std::shared_ptr<RenderGate>& gate : qAsConst(m_gates)) {
        gate->open();
    }
    // Bounded: a job held by a gate nobody gave the guard must not hang the whole run.
    QThreadPool::globalInstance()->waitForDone(30000);
    QThreadPool::globalInstance()->setMaxThreadCount(m_previousThreads);
}

void releaseWhenBlocked(const std::function<void()>& blockingCall, const std::function<void()>& release)
{
    const long callerId = syscall(SYS_gettid);
    std::atomic<bool> calling{false};
    std::atomic<bool> returned{false};
    std::thread helper([&] {
        while (!calling.load()) {
            std::this_thread::yield();
        }
        for (;;) {
            const char state = threadState(callerId);
            if (returned.load() || state == 'S' || state == 'D' || state == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        release();
    });
    calling = true;
    blockingCall();
    returned = true;
    helper.join();
}

} // namespace testsupport
