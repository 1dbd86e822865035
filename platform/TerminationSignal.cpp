#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

// [0] is written by the signal handler, [1] read by the event loop. Never closed: a late signal
// must still find a valid descriptor.
int s_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: a burst of signals fills the pipe at worst, it never stalls the handler.
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool quitOnTerminationSignal()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || s_signalPipe[0] != -1) {
        return false;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_signalPipe) != 0) {
        s_signalPipe[0] = s_signalPipe[1] = -1;
        return false;
    }

    auto* notifier = new QSocketNotifier(qintptr(s_signalPipe[1]), QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[64];
        while (::read(s_signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

#else

bool quitOnTerminationSignal()
{
    return false;
}

#endif
