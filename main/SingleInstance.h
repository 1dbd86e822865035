#pragma once

#include "main/CustomWindowFrameServices.h"
#include "main/InstanceConnection.h"

#include <QString>
#include <QStringList>

class QLocalServer;
class QObject;
class QWidget;

// Only one instance runs per user. A later start sends its file arguments to the running one over
// a local socket and exits. The message is Qt's data-stream form of a QStringList: a 32-bit
// big-endian count, then per path its byte length (32-bit, big-endian) and its UTF-16 code units
// (big-endian). All of this runs on the GUI thread.

// The server name "Pagemoor.orvane.Pagemoor". Where the platform puts local sockets in a shared
// folder, the name is placed in the user's own runtime folder (XDG_RUNTIME_DIR) when there is one.
QString singleInstanceServerName();

// The arguments after the program path that name existing files, as absolute paths, in order.
QStringList fileArgumentsOfProcess(const QStringList& arguments);

// True when a running instance answered: the caller then exits with exitCode, 0 once the file
// arguments were handed over, 1 when they could not be written (reported on standard error).
// Otherwise creates the server as a child of application and makes it listen, removing a stale
// server left by a crashed instance if needed (never the name of one that is only busy), and
// returns false.
bool forwardToRunningInstance(QObject* application, int* exitCode = nullptr);

// Opens every list a later start sends through services.openFile and brings window to the front,
// serves connections that came in while the process started, and queues the process's own file
// arguments for opening once the event loop runs. Does nothing when either pointer is null.
void startSingleInstanceServer(QObject* application, QWidget* window,
                               const CustomWindowFrameServices& services);

// Sets up every connection the server has accepted.
void acceptPendingInstanceConnections(QLocalServer* server, QWidget* window,
                                      const CustomWindowFrameServices& services);

// Reads the connection's message once it is complete, then, from a queued call, opens its paths
// and brings the window to the front. A corrupt message, or one cut short by the client going
// away, opens nothing but still brings the window forward. One message per connection.
void readForwardedFiles(const InstanceConnection& connection);

// Shows the widget's top-level window again when it is minimised or hidden, and raises and
// activates it. Does nothing for a null widget.
void bringWindowToFront(QWidget* widget);

// The process-wide server, null until created and after it is deleted.
QLocalServer* singleInstanceServer();
