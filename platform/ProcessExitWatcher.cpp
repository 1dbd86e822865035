#include "platform/ProcessExitWatcher.h"

#include <QTimer>

#if defined(Q_OS_WIN)
#include <QWinEventNotifier>
#include <qt_windows.h>
#else
#include <QSocketNotifier>

#include <cerrno>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// How often a platform without an exit notification is asked whether the process is still there.
constexpr int kPollIntervalMs = 250;

} // namespace

struct ProcessExitWatcher::Handles
{
#if defined(Q_OS_WIN)
    HANDLE process = nullptr;
#else
    int pidFd = -1;
#endif
};

ProcessExitWatcher::ProcessExitWatcher(qint64 pid, QObject* parent)
    : QObject(parent), pid(pid), handles(std::make_unique<Handles>())
{
    if (pid <= 0) {
        reportExitLater();
        return;
    }
#if defined(Q_OS_WIN)
    handles->process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!handles->process) {
        reportExitLater();
        return;
    }
    auto* notifier = new QWinEventNotifier(handles->process, this);
    connect(notifier, &QWinEventNotifier::activated, this, &ProcessExitWatcher::reportExit);
#else
#if defined(SYS_pidfd_open)
    // A pidfd becomes readable when the process ends, whoever its parent is.
    handles->pidFd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (handles->pidFd >= 0) {
        auto* notifier = new QSocketNotifier(handles->pidFd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &ProcessExitWatcher::reportExit);
        return;
    }
    if (errno == ESRCH) {
        reportExitLater();
        return;
    }
#endif
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        if (pollProcessGone()) {
            reportExit();
        }
    });
    timer->start(kPollIntervalMs);
#endif
}

ProcessExitWatcher::~ProcessExitWatcher()
{
#if defined(Q_OS_WIN)
    if (handles->process) {
        CloseHandle(handles->process);
    }
#else
    if (handles->pidFd >= 0) {
        ::close(handles->pidFd);
    }
#endif
}

void ProcessExitWatcher::reportExit()
{
    if (reported) {
        return;
    }
    reported = true;
    // No notification after the first: a readable pidfd stays readable. The notifier may be the
    // sender of this very call, so it goes from the event loop.
    for (QObject* child : children()) {
        child->deleteLater();
    }
    Q_EMIT exited();
}

void ProcessExitWatcher::reportExitLater()
{
    QTimer::singleShot(0, this, &ProcessExitWatcher::reportExit);
}

bool ProcessExitWatcher::pollProcessGone() const
{
#if defined(Q_OS_WIN)
    return true;
#else
    // Signal 0 only asks whether the process exists. A process that belongs to someone else is a
    // later one with the same number: ours is gone.
    return ::kill(pid_t(pid), 0) != 0 && (errno == ESRCH || errno == EPERM);
#endif
}
