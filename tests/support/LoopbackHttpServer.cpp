/*
 * Runs a loopback HTTP server. acceptConnections counts each new socket as open and wires it to
 * serve, which gathers bytes up to the header terminator, answers once from the response table and
 * drains anything that comes later. The table, the request counters and the open count sit behind
 * one mutex, since tests read and set them from other threads.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

namespace {

// Requests come from our own clients; anything longer is not one of them.
constexpr int kMaximumRequestBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        // Any other status gets this generic phrase.
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &LoopbackHttpServer::acceptConnections);
}

bool LoopbackHttpServer::listen()
{
    return server->listen(QHostAddress::LocalHost);
}

QUrl LoopbackHttpServer::baseUrl() const
{
    // Before listen() succeeds, the port is 0.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort()));
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    // Plain concatenation, so the path should begin with a slash.
    return QUrl(baseUrl().toString() + path);
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response)
{
    const QMutexLocker lock(&mutex);
    responses.insert(path, response);
}

int LoopbackHttpServer::requestCount(const QString& path) const
{
    const QMutexLocker lock(&mutex);
    return requests.value(path);
}

void LoopbackHttpServer::resetRequestCounts()
{
    const QMutexLocker lock(&mutex);
    requests.clear();
}

int LoopbackHttpServer::openConnections() const
{
    const QMutexLocker lock(&mutex);
    return open;
}

void LoopbackHttpServer::acceptConnections()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        {
            const QMutexLocker lock(&mutex);
            ++open;
        }
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            {
                const QMutexLocker lock(&mutex);
                --open;
            }
            // Deferred, because the socket is still emitting this signal.
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

void LoopbackHttpServer::serve(QTcpSocket* socket)
{
    if (socket->property("served").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (!request.contains("\r\n\r\n")) {
        // A partial request is kept on the socket between readyRead calls. One that grows past 64
        // KiB without a blank line aborts the connection.
        if (request.size() > kMaximumRequestBytes) {
            socket->abort();
        } else {
            socket->setProperty("request", request);
        }
        return;
    }
    socket->setProperty("served", true);
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    // The path is the second word of the request line: GET /doc.pdf HTTP/1.1 gives /doc.pdf. A
    // malformed line is counted, and looked up, under the empty path.
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();

    Response response;
    {
        const QMutexLocker lock(&mutex);
        ++requests[path];
        // An unknown path gets a 404 with an empty body and a Content-Length.
        response = responses.value(path, Response{404, QByteArray(), true, -1});
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) +
                      "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    if (response.announceLength) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    head += "\r\n";
    socket->write(head);
    if (response.stallAfter >= 0) {
        // With stallAfter 1000, bytes 0 to 499 go out now and bytes 500 to 999 after 200 ms. The
        // connection then stays open with the rest unsent. The timer is bound to the socket, so it
        // is dropped if the socket is deleted first.
        const qint64 first = response.stallAfter / 2;
        socket->write(response.body.left(first));
        const QByteArray second = response.body.mid(first, response.stallAfter - first);
        QTimer::singleShot(200, socket, [socket, second] { socket->write(second); });
        return;
    }
    socket->write(response.body);
    // Pending bytes are written out before the socket closes.
    socket->disconnectFromHost();
}

} // namespace testsupport
