#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// A small HTTP server on 127.0.0.1 with one canned response per path (404 for any other path).
// Each connection serves one GET and is then closed. The server works on the thread it lives on;
// setResponse, requestCount and openConnections may be called from any thread.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        // Without a Content-Length the body ends where the connection does.
        bool announceLength = true;
        // At or above 0: the headers and this many bytes of the body go out, then nothing more.
        // Those bytes come in two pieces 200 ms apart, so that a client that reports progress at
        // most every so often has reported them.
        qint64 stallAfter = -1;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    bool listen();
    // "http://127.0.0.1:PORT"
    QUrl baseUrl() const;
    QUrl url(const QString& path) const;

    void setResponse(const QString& path, const Response& response);
    int requestCount(const QString& path) const;
    void resetRequestCounts();
    // Connections accepted and not yet closed by either side.
    int openConnections() const;

private:
    void acceptConnections();
    void serve(QTcpSocket* socket);

    QTcpServer* server = nullptr;
    mutable QMutex mutex;
    QHash<QString, Response> responses;
    QHash<QString, int> requests;
    int open = 0;
};

} // namespace testsupport
