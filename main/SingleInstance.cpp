#include "main/SingleInstance.h"

#include "services/ProductConstants.h"

#include "platform/LocalPeer.h"
#include "platform/WindowActivation.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

QPointer<QLocalServer>& serverPointer()
{
    static QPointer<QLocalServer> server;
    return server;
}

QLocalServer* createServer(QObject* application)
{
    auto* server = new QLocalServer(application);
    // Only this user may connect, also where the socket falls back to a shared folder.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    serverPointer() = server;
    return server;
}

// True when nobody listens under the name: no socket there, or one that a crashed instance left
// behind, to which connecting is refused. A busy instance may keep a connection waiting longer
// than the forwarding did, but it is still there.
bool nobodyListens(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) {
        return false;
    }
    return probe.error() == QLocalSocket::ConnectionRefusedError ||
           probe.error() == QLocalSocket::ServerNotFoundError;
}

bool listenRemovingStaleServer(QLocalServer* server)
{
    const QString name = singleInstanceServerName();
    // With its access options the server binds a fresh socket and renames it over the name, which
    // would take the name from a running instance: that one keeps it, and this process runs
    // without forwarding.
    if (!nobodyListens(name)) {
        return false;
    }
    if (server->listen(name)) {
        return true;
    }
    QLocalServer::removeServer(name);
    return server->listen(name);
}

enum class MessageState
{
    Complete,
    Incomplete,
    Corrupt,
};

// Reads one message in a transaction, so that a message arriving in pieces is taken only once it
// is whole and its bytes stay in the socket until then.
MessageState readMessage(QLocalSocket* socket, QStringList* paths)
{
    const qint64 received = socket->bytesAvailable();
    QDataStream stream(socket);
    stream.startTransaction();
    quint32 count = 0;
    stream >> count;
    // Every path takes at least its 4-byte length. The count alone is never trusted: a count the
    // received bytes cannot hold means the rest has not come yet.
    if (stream.status() == QDataStream::Ok && quint64(count) * 4 > quint64(received - 4)) {
        stream.rollbackTransaction();
        return MessageState::Incomplete;
    }
    QStringList list;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString path;
        stream >> path;
        list.append(path);
    }
    switch (stream.status()) {
    case QDataStream::Ok:
        stream.commitTransaction();
        *paths = list;
        return MessageState::Complete;
    case QDataStream::ReadPastEnd:
        stream.rollbackTransaction();
        return MessageState::Incomplete;
    default:
        stream.abortTransaction();
        return MessageState::Corrupt;
    }
}

} // namespace

QString singleInstanceServerName()
{
    const QString name = QStringLiteral("Pagemoor.%1.%2")
                             .arg(ProductConstants::COMPANY_NAME_LOWER, ProductConstants::PRODUCT_NAME);
#ifdef Q_OS_UNIX
    // A socket in the shared temporary folder could be taken or replaced by another user; the
    // runtime folder belongs to this user alone.
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QDir::isAbsolutePath(runtimeFolder)) {
        return QDir(runtimeFolder).filePath(name);
    }
#endif
    return name;
}

QStringList fileArgumentsOfProcess(const QStringList& arguments)
{
    QStringList files;
    for (int i = 1; i < arguments.size(); ++i) {
        const QFileInfo info(arguments.at(i));
        if (info.exists() && info.isFile()) {
            files.append(info.absoluteFilePath());
        }
    }
    return files;
}

bool forwardToRunningInstance(QObject* application, int* exitCode)
{
    if (!application) {
        return false;
    }
    {
        QLocalSocket socket;
        socket.connectToServer(singleInstanceServerName(), QIODevice::ReadWrite);
        // Only this user's own instance is told which files this user opens.
        if (socket.waitForConnected(200) && localPeerIsCurrentUser(socket.socketDescriptor())) {
            QByteArray message;
            {
                QDataStream stream(&message, QIODevice::WriteOnly);
                stream << fileArgumentsOfProcess(QCoreApplication::arguments());
            }
            qint64 written = 0;
            QObject::connect(&socket, &QLocalSocket::bytesWritten, &socket,
                             [&written](qint64 bytes) { written += bytes; });
            socket.write(message);
            socket.flush();
            const QDeadlineTimer deadline(1000);
            while (written < message.size() && socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            }
            // A message the running instance did not take in time is lost: say so, instead of
            // ending as if the files had been opened.
            const bool handedOver = written == message.size();
            if (!handedOver) {
                std::fprintf(stderr, "The running instance did not take the files over: %s\n",
                             qPrintable(socket.errorString()));
            }
            if (exitCode) {
                *exitCode = handedOver ? 0 : 1;
            }
            return true;
        }
    }

    QLocalServer* server = createServer(application);
    if (!listenRemovingStaleServer(server)) {
        server->deleteLater();
        serverPointer() = nullptr;
    }
    return false;
}

void startSingleInstanceServer(QObject* application, QWidget* window,
                               const CustomWindowFrameServices& services)
{
    if (!application || !window) {
        return;
    }
    QLocalServer* server = serverPointer();
    if (!server) {
        // Kept even when it cannot listen: the process then simply runs without forwarding.
        server = createServer(application);
        listenRemovingStaleServer(server);
    }

    const QPointer<QWidget> guardedWindow = window;
    QObject::connect(server, &QLocalServer::newConnection, application, [server, guardedWindow, services] {
        acceptPendingInstanceConnections(server, guardedWindow, services);
    });
    acceptPendingInstanceConnections(server, window, services);

    // Opened only once the event loop runs, that is after the window has been shown.
    for (const QString& path : fileArgumentsOfProcess(QCoreApplication::arguments())) {
        QTimer::singleShot(0, window, [path, services] {
            if (services.openFile) {
                services.openFile(path);
            }
        });
    }
}

void acceptPendingInstanceConnections(QLocalServer* server, QWidget* window,
                                      const CustomWindowFrameServices& services)
{
    if (!server) {
        return;
    }
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        const InstanceConnection connection{socket, window, services};
        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [connection] { readForwardedFiles(connection); });
        // A client that goes away in the middle of its message is done: what came is read as a
        // cut-short message.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [connection] {
            if (connection.socket && connection.socket->bytesAvailable() > 0) {
                readForwardedFiles(connection);
            }
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) {
            readForwardedFiles(connection);
        }
    }
}

void readForwardedFiles(const InstanceConnection& connection)
{
    QLocalSocket* socket = connection.socket;
    if (!socket) {
        return;
    }
    QStringList paths;
    const MessageState state = readMessage(socket, &paths);
    if (state == MessageState::Incomplete && socket->state() == QLocalSocket::ConnectedState) {
        return; // the rest is still on its way
    }

    // One message per connection: whatever the client sends afterwards is not read.
    QObject::disconnect(socket, nullptr, socket, nullptr);
    socket->deleteLater();

    // Opening a file can show a modal dialog, whose nested event loop may deliver this client's
    // disconnect and delete the socket: the files are opened later, from a copy of the list.
    const QPointer<QWidget> window = connection.window;
    if (!window) {
        return;
    }
    const CustomWindowFrameServices services = connection.services;
    QMetaObject::invokeMethod(
        window,
        [paths, services, window] {
            for (const QString& path : paths) {
                if (services.openFile) {
                    services.openFile(path);
                }
            }
            bringWindowToFront(window);
        },
        Qt::QueuedConnection);
}

void bringWindowToFront(QWidget* widget)
{
    if (!widget) {
        return;
    }
    QWidget* window = widget->window();
    if (window->isMinimized()) {
        window->showNormal();
    } else if (!window->isVisible()) {
        // Hidden while a module program ran, which switched off quitting on close.
        window->setAttribute(Qt::WA_QuitOnClose, true);
        window->show();
    }
    activateTopLevelWindow(window);
}

QLocalServer* singleInstanceServer()
{
    return serverPointer();
}
