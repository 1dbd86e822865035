#include "main/SingleInstance.h"

#include "services/ProductConstants.h"

#include "platform/LocalPeer.h"
#include "platform/WindowActivation.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

bool listenRemovingStaleServer(QLocalServer* server)
{
    const QString name = singleInstanceServerName();
    if (server->listen(name)) {
        return true;
    }
    // A crashed instance leaves its socket behind, with nobody listening on it.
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

bool forwardToRunningInstance(QObject* application)
{
    if (!application) {
        return false;
    }
    {
        QLocalSocket socket;
        socket.connectToServer(singleInstanceServerName(), QIODevice::ReadWrite);
        // Only this user's own instance is told which files this user opens.
        if (socket.waitForConnected(200) && localPeerIsCurrentUser(socket.socketDescriptor())) {
            QDataStream stream(&socket);
            stream << fileArgumentsOfProcess(QCoreApplication::arguments());
            socket.flush();
            socket.waitForBytesWritten(1000);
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
