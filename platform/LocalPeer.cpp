/*
 * Compares this process's effective user id with the peer credentials that the kernel reports for
 * the socket. It uses SO_PEERCRED on Linux and getpeereid on other Unix systems.
 */
#include "platform/LocalPeer.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

bool localPeerIsCurrentUser(qintptr socketDescriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    // A failed query counts as a different user.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(int(socketDescriptor), &user, &group) != 0) {
        return false;
    }
    return user == ::geteuid();
#else
    Q_UNUSED(socketDescriptor)
    return true;
#endif
}
