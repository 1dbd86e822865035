/*
 * Tests the single-instance mechanism: the server name built from XDG_RUNTIME_DIR, the file
 * arguments picked from a command line, forwarding to an already running instance, and how the
 * running instance reads forwarded messages. Messages are built here byte by byte as a big-endian
 * 32-bit path count, then each path as a big-endian 32-bit byte length followed by its UTF-16
 * units, high byte first. When no server answers, forwardToRunningInstance makes this process the
 * server and returns false; when one does, it sends this process's file arguments and returns
 * true. startSingleInstanceServer later attaches the window and the openFile callback, and it also
 * reads connections accepted before it. cleanup deletes the server, so the next test can listen on
 * the name again.
 */
#include "main/SingleInstance.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <memory>

namespace {

// A message written byte by byte, independent of QDataStream.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Writes the value high byte first, e.g. 3 becomes 00 00 00 03.
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray encodedPath(const QString& path)
{
    // The length is in bytes, two per UTF-16 unit: "ab" becomes 00 00 00 04 00 61 00 62, and a
    // character outside the Basic Multilingual Plane counts as two units.
    QByteArray bytes = bigEndian32(quint32(path.size() * 2));
    for (const QChar c : path) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

QByteArray message(const QStringList& paths)
{
    QByteArray bytes = bigEndian32(quint32(paths.size()));
    for (const QString& path : paths) {
        bytes += encodedPath(path);
    }
    return bytes;
}

QList<QLocalSocket*> serverSideSockets()
{
    // Accepted sockets are children of the server, so this finds the running instance's side of
    // each connection; with no server it returns an empty list.
    return singleInstanceServer() ? singleInstanceServer()->findChildren<QLocalSocket*>()
                                  : QList<QLocalSocket*>();
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private:
    // The running instance's side: a hidden window and a recording openFile.
    std::unique_ptr<QWidget> window;
    // Paths passed to openFile, in the order they arrived.
    QStringList opened;

    CustomWindowFrameServices recordingServices()
    {
        CustomWindowFrameServices services;
        services.mode = 1;
        services.openFile = [this](const QString& path) { opened.append(path); };
        return services;
    }

    void startServer()
    {
        // No instance is running, so this process becomes the server before the window and
        // services are attached.
        QVERIFY(!forwardToRunningInstance(qApp));
        QVERIFY(singleInstanceServer());
        QVERIFY(singleInstanceServer()->isListening());
        startSingleInstanceServer(qApp, window.get(), recordingServices());
    }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        opened.clear();
    }

    void cleanup()
    {
        // Frees the server name for the next test before the window it may point to is destroyed.
        delete singleInstanceServer();
        window.reset();
    }

    void serverName_data()
    {
        QTest::addColumn<QByteArray>("runtimeFolder");
        QTest::addColumn<QString>("expected");
        // An absolute runtime folder holds the name; an unset or relative one leaves the bare
        // name.
        QTest::newRow("runtime folder")
            << QByteArray("/run/user/1000") << "/run/user/1000/Pagemoor.orvane.Pagemoor";
        QTest::newRow("no runtime folder") << QByteArray() << "Pagemoor.orvane.Pagemoor";
        QTest::newRow("relative runtime folder") << QByteArray("run") << "Pagemoor.orvane.Pagemoor";
    }

    void serverName()
    {
        QFETCH(QByteArray, runtimeFolder);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimeFolder);
        const QString name = singleInstanceServerName();
        // Restored before comparing, because a failing QCOMPARE returns at once and would leave
        // the variable changed.
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(name, expected);
    }

    void fileArguments()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile a(dir.filePath(QStringLiteral("a.pdf")));
        QFile b(dir.filePath(QStringLiteral("b ü.pst")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        QVERIFY(b.open(QIODevice::WriteOnly));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));

        // The first entry is treated as the program path and skipped even though a.pdf exists;
        // "a.pdf" resolves against the current folder to the same file, while the folder, the
        // missing c.pdf and the empty string are dropped.
        const QStringList files =
            fileArgumentsOfProcess({a.fileName(), QStringLiteral("a.pdf"), dir.path(),
                                    dir.filePath(QStringLiteral("c.pdf")), QString(), b.fileName()});
        // Restored before comparing, so a failure does not leave the current folder changed for
        // later tests.
        QDir::setCurrent(previous);
        // The program path is skipped even though it names a file; relative paths come back absolute.
        QCOMPARE(files, QStringList({a.fileName(), b.fileName()}));
        QVERIFY(fileArgumentsOfProcess({}).isEmpty());
    }

    void serverListensForThisUserOnly_data()
    {
        QTest::addColumn<bool>("staleFile");
        QTest::newRow("nothing there") << false;
        QTest::newRow("left behind by a crash") << true;
    }

    void serverListensForThisUserOnly()
    {
        QFETCH(bool, staleFile);
        const QString path = singleInstanceServerName();
        QVERIFY(QDir::isAbsolutePath(path));
        // A plain file at the server path stands for one left by a crashed instance; listening
        // must still succeed.
        if (staleFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(!forwardToRunningInstance(qApp));
        QVERIFY(singleInstanceServer() && singleInstanceServer()->isListening());
        QCOMPARE(singleInstanceServer()->fullServerName(), path);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // No group or other permission bits may be set on the server path.
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());

        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
    }

    void forwardsToRunningServer()
    {
        QLocalServer running;
        QVERIFY(running.listen(singleInstanceServerName()));
        QVERIFY(forwardToRunningInstance(qApp));
        QVERIFY(!singleInstanceServer());

        QTRY_VERIFY(running.hasPendingConnections());
        QLocalSocket* received = running.nextPendingConnection();
        // Waits for at least the four-byte count, or for the client to leave, before reading the
        // whole message.
        QTRY_VERIFY(received->bytesAvailable() >= 4 || received->state() == QLocalSocket::UnconnectedState);
        // This test process has no file arguments.
        QCOMPARE(received->readAll(), message({}));
    }

    void readsMessages_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("clientLeaves");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("broughtToFront");

        const QStringList paths{QStringLiteral("/home/alice/a.pdf"),
                                QStringLiteral("/home/alice/Ünïcode b.pst")};
        const QByteArray whole = message(paths);
        // Count 1 and a byte length of 3, which cannot hold whole UTF-16 units: nothing opens, but
        // the window still comes to the front.
        QByteArray oddLength = bigEndian32(1) + bigEndian32(3) + "abc";
        QByteArray hugeCount = whole;
        // Claims about four billion paths but carries only two; the client then leaves and nothing
        // is opened.
        hugeCount.replace(0, 4, bigEndian32(0xFFFFFFFF));

        QTest::newRow("two paths") << QList<QByteArray>{whole} << false << paths << true;
        // The cuts at bytes 3 and 9 fall inside the count and inside the first length header.
        QTest::newRow("in pieces") << QList<QByteArray>{whole.left(3), whole.mid(3, 6), whole.mid(9)} << false
                                   << paths << true;
        QTest::newRow("no paths") << QList<QByteArray>{message({})} << false << QStringList() << true;
        QTest::newRow("odd string length") << QList<QByteArray>{oddLength} << false << QStringList() << true;
        // The first path is complete here, yet nothing opens, since the message as a whole never
        // arrives.
        QTest::newRow("cut short") << QList<QByteArray>{whole.left(whole.size() - 2)} << true << QStringList()
                                   << true;
        QTest::newRow("count without its strings")
            << QList<QByteArray>{hugeCount} << true << QStringList() << true;
        // A client that connects and leaves without sending does not bring the window to the
        // front.
        QTest::newRow("nothing sent") << QList<QByteArray>{} << true << QStringList() << false;
    }

    void readsMessages()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, clientLeaves);
        QFETCH(QStringList, expected);
        QFETCH(bool, broughtToFront);

        startServer();
        QLocalSocket client;
        client.connectToServer(singleInstanceServerName());
        QVERIFY(client.waitForConnected(5000));
        QTRY_COMPARE(serverSideSockets().size(), 1);
        // QPointer turns null once the running instance deletes its socket.
        QPointer<QLocalSocket> serverSide = serverSideSockets().constFirst();

        qint64 sent = 0;
        for (int i = 0; i < pieces.size(); ++i) {
            client.write(pieces.at(i));
            QVERIFY(client.waitForBytesWritten(5000));
            sent += pieces.at(i).size();
            if (i + 1 < pieces.size()) {
                // Not whole yet: everything received stays unread and nothing is opened.
                QTRY_COMPARE(serverSide ? serverSide->bytesAvailable() : -1, sent);
                QCoreApplication::processEvents();
                QVERIFY(opened.isEmpty());
                QVERIFY(!window->isVisible());
            }
        }
        if (clientLeaves) {
            client.disconnectFromServer();
        }

        // The running instance is done with a connection once it has deleted it.
        QTRY_VERIFY(serverSide.isNull());
        if (broughtToFront) {
            QTRY_VERIFY(window->isVisible());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!window->isVisible());
        }
        QCOMPARE(opened, expected);
    }

    void readsConnectionsMadeBeforeTheWindow()
    {
        QVERIFY(!forwardToRunningInstance(qApp));
        QLocalSocket client;
        client.connectToServer(singleInstanceServerName());
        QVERIFY(client.waitForConnected(5000));
        // The message is sent while only the listening server exists, before any window or
        // callback is attached.
        client.write(message({QStringLiteral("/early.pdf")}));
        QVERIFY(client.waitForBytesWritten(5000));
        QTRY_VERIFY(singleInstanceServer()->hasPendingConnections());

        startSingleInstanceServer(qApp, window.get(), recordingServices());
        QTRY_COMPARE(opened, QStringList{QStringLiteral("/early.pdf")});
        QVERIFY(window->isVisible());
    }

    void clientLeavingDuringAModalDialog()
    {
        std::unique_ptr<QLocalSocket> client;
        // The first file opens a "dialog": a nested event loop during which the client goes away
        // and the running instance deletes its side of the connection.
        CustomWindowFrameServices services = recordingServices();
        bool serverSideGone = false;
        services.openFile = [&](const QString& path) {
            opened.append(path);
            if (opened.size() == 1) {
                client.reset();
                // qWaitFor runs events while waiting, standing in for a dialog's nested loop; up
                // to 5 s for the server-side socket to go.
                serverSideGone = QTest::qWaitFor([] { return serverSideSockets().isEmpty(); }, 5000);
            }
        };
        QVERIFY(!forwardToRunningInstance(qApp));
        startSingleInstanceServer(qApp, window.get(), services);

        client = std::make_unique<QLocalSocket>();
        client->connectToServer(singleInstanceServerName());
        QVERIFY(client->waitForConnected(5000));
        // Accepted first, so that the message arrives through the connection's readyRead.
        QTRY_COMPARE(serverSideSockets().size(), 1);
        client->write(message({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")}));
        QVERIFY(client->waitForBytesWritten(5000));

        QTRY_COMPARE(opened.size(), 2);
        QVERIFY(serverSideGone);
        // The second path still opens after the connection is gone, because the whole message had
        // already been read.
        QCOMPARE(opened, QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")}));
        QTRY_VERIFY(window->isVisible());
    }

    void bringWindowToFront()
    {
        ::bringWindowToFront(nullptr);

        // Minimised: restored.
        window->showMinimized();
        QVERIFY(window->isMinimized());
        ::bringWindowToFront(window.get());
        QVERIFY(!window->isMinimized());
        QVERIFY(window->isVisible());

        // Hidden while a module program runs, reached through a child: shown, and closing it
        // quits again.
        auto* child = new QWidget(window.get());
        window->hide();
        // Stands for the window's state while a module program runs: hidden and not quitting the
        // application when closed.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        ::bringWindowToFront(child);
        QVERIFY(window->isVisible());
        QVERIFY(window->testAttribute(Qt::WA_QuitOnClose));
    }
};

PAGEMOOR_TEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
