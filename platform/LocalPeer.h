#pragma once

#include <QtGlobal>

// True when the process at the other end of a connected local socket runs as the current user.
// A socket name in a folder that others can write to may belong to someone else's program, which
// must not be sent this user's data. Where the platform cannot tell, true.
bool localPeerIsCurrentUser(qintptr socketDescriptor);
