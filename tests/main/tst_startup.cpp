#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kWait = 60000; // generous: sanitizer builds start slowly
// A prompt end: far below the many seconds (or minutes) that a heavy page takes to render.
constexpr int kPromptExit = 20000;

struct LogEntry
{
    qint64 thread; // the main thread's id is the process id
    QString text;
};

// A home, temporary and runtime folder of its own for the programs a test starts, so that they
// find each other's socket and log, and nothing else.
class Sandbox
{
public:
    Sandbox()
    {
        QDir().mkpath(runtimeFolder());
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home() + QStringLiteral("/tmp"));
    }

    bool isValid() const { return dir.isValid(); }
    QString home() const { return dir.path(); }
    QString runtimeFolder() const { return home() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeFolder() + QStringLiteral("/Pagemoor.orvane.Pagemoor"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.insert(QStringLiteral("TMPDIR"), home() + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& workingFolder = QString(),
                                    const QProcessEnvironment& environment = QProcessEnvironment()) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
        process->setWorkingDirectory(workingFolder.isEmpty() ? home() : workingFolder);
        process->start(testsupport::binaryDir() + QStringLiteral("/pagemoor"), arguments);
        return process;
    }

    QList<LogEntry> log() const
    {
        static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ \\[\\w+\\] \\[(\\d+)\\] (.*)$"));
        const QDir folder(home() + QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Log"));
        QList<LogEntry> entries;
        for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                continue;
            }
            for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                const QRegularExpressionMatch match = line.match(text);
                if (match.hasMatch()) {
                    entries.append({match.captured(1).toLongLong(), match.captured(2)});
                }
            }
        }
        return entries;
    }

    QStringList logTexts() const
    {
        QStringList texts;
        for (const LogEntry& entry : log()) {
            texts.append(entry.text);
        }
        return texts;
    }

    // The program's own lines, without the messages of Qt that pass through the log.
    QStringList programLines() const
    {
        static const QRegularExpression qtMessage(
            QStringLiteral("^\\[(Debug|Info|Warning|Critical|Fatal)\\]"));
        QStringList texts = logTexts();
        texts.removeIf([](const QString& text) { return qtMessage.match(text).hasMatch(); });
        return texts;
    }

    // The paths that openFile was asked to open, in order.
    QStringList openedFiles() const
    {
        QStringList files;
        for (const LogEntry& entry : log()) {
            if (entry.text.startsWith(QLatin1String("Open file:"))) {
                files.append(entry.text.mid(10));
            }
        }
        return files;
    }

    int linesOf(qint64 processId) const
    {
        int count = 0;
        for (const LogEntry& entry : log()) {
            count += entry.thread == processId ? 1 : 0;
        }
        return count;
    }

private:
    QTemporaryDir dir;
};

bool waitUntilListening(const Sandbox& sandbox, QProcess* process)
{
    return QTest::qWaitFor(
               [&] {
                   QLocalSocket probe;
                   probe.connectToServer(sandbox.socketPath());
                   return probe.waitForConnected(100) || process->state() == QProcess::NotRunning;
               },
               kWait) &&
           process->state() == QProcess::Running;
}

// A later start that must hand its arguments over and end at once, silently.
bool forwards(const Sandbox& sandbox, const QStringList& arguments, const QString& workingFolder = QString())
{
    const std::unique_ptr<QProcess> second = sandbox.start(arguments, workingFolder);
    if (!second->waitForFinished(kWait)) {
        qWarning("the second start did not end");
        return false;
    }
    const QByteArray errors = second->readAllStandardError();
    if (second->exitStatus() != QProcess::NormalExit || second->exitCode() != 0 || !errors.isEmpty()) {
        qWarning("the second start ended with %d: %s", second->exitCode(), errors.constData());
        return false;
    }
    if (sandbox.linesOf(second->processId()) != 0) {
        qWarning("the second start wrote to the log");
        return false;
    }
    return true;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A message written byte by byte, independent of QDataStream: the count, then per path its byte
// length and its UTF-16 code units, all big-endian.
QByteArray message(const QStringList& paths)
{
    QByteArray bytes = bigEndian32(quint32(paths.size()));
    for (const QString& path : paths) {
        bytes += bigEndian32(quint32(path.size() * 2));
        for (const QChar c : path) {
            bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        }
    }
    return bytes;
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private:
    // SIGTERM ends the program through its normal shutdown, with the event loop's exit code.
    static void terminateAndCheckShutdown(const Sandbox& sandbox, QProcess* process, int timeoutMs = kWait)
    {
        process->terminate();
        QVERIFY(process->waitForFinished(timeoutMs));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        const QList<LogEntry> log = sandbox.log();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.constFirst().text, QStringLiteral("Program startup: initialization in progress..."));
        QCOMPARE(log.constLast().text, QStringLiteral("Program is exiting."));
    }

private Q_SLOTS:
    void secondStartHandsOverItsFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");

        const QString fixtures = testsupport::fixturePath(QString());
        const QString info = testsupport::fixturePath(QStringLiteral("info.pdf"));
        const QString forms = testsupport::fixturePath(QStringLiteral("forms.pdf"));
        // Relative paths are made absolute against the second start's working folder.
        QTest::newRow("two files") << QStringList{info, QStringLiteral("forms.pdf")}
                                   << QStringList{info, forms};
        QTest::newRow("no arguments") << QStringList() << QStringList();
        QTest::newRow("directory and missing path skipped")
            << QStringList{forms, fixtures, fixtures + QStringLiteral("missing.pdf"), info}
            << QStringList{forms, info};
    }

    void secondStartHandsOverItsFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const std::unique_ptr<QProcess> first = sandbox.start({});
        QVERIFY(waitUntilListening(sandbox, first.get()));

        QVERIFY(forwards(sandbox, arguments, testsupport::fixturePath(QString())));
        // A third start marks the point by which the second one's files have been opened.
        const QString marker = testsupport::fixturePath(QStringLiteral("pages-1.pdf"));
        QVERIFY(forwards(sandbox, {marker}));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.openedFiles().contains(marker), kWait);
        QCOMPARE(sandbox.openedFiles(), expected + QStringList{marker});

        terminateAndCheckShutdown(sandbox, first.get());
    }

    void ownFilesOpenOnceStarted()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QString fixtures = testsupport::fixturePath(QString());
        const QString info = testsupport::fixturePath(QStringLiteral("info.pdf"));
        const std::unique_ptr<QProcess> first =
            sandbox.start({fixtures, fixtures + QStringLiteral("missing.pdf"), info});
        QTRY_VERIFY_WITH_TIMEOUT(!sandbox.openedFiles().isEmpty(), kWait);
        QVERIFY(waitUntilListening(sandbox, first.get()));
        QCOMPARE(sandbox.openedFiles(), QStringList{info});
        // The home page is on screen before the file is opened.
        const QStringList texts = sandbox.logTexts();
        QVERIFY(texts.indexOf(QStringLiteral("Program startup: home page shown.")) >= 0);
        QVERIFY(texts.indexOf(QStringLiteral("Program startup: home page shown.")) <
                texts.indexOf(QStringLiteral("Open file:") + info));
        terminateAndCheckShutdown(sandbox, first.get());
    }

    // As a user meets the program: started with a document, then handed a second one by a
    // second start; both end up in tabs of their own, and the log tells the story in order.
    void twoDocumentsFromTwoStarts()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QString first = testsupport::fixturePath(QStringLiteral("pages-12.pdf"));
        const QString second = testsupport::fixturePath(QStringLiteral("info.pdf"));
        const std::unique_ptr<QProcess> running = sandbox.start({first});
        QVERIFY(waitUntilListening(sandbox, running.get()));
        const qint64 processId = running->processId();
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.programLines().contains(QStringLiteral("Document opened:") + first),
                                 kWait);

        QVERIFY(forwards(sandbox, {second}));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.programLines().contains(QStringLiteral("Document opened:") + second),
                                 kWait);
        terminateAndCheckShutdown(sandbox, running.get());
        QCOMPARE(sandbox.programLines(), QStringList({
                                             QStringLiteral("Program startup: initialization in progress..."),
                                             QStringLiteral("Program startup: home page shown."),
                                             QStringLiteral("Open file:") + first,
                                             QStringLiteral("Document opened:") + first,
                                             QStringLiteral("Open file:") + second,
                                             QStringLiteral("Document opened:") + second,
                                             QStringLiteral("Program is exiting."),
                                         }));
        // Every line is the running program's, written on its main thread.
        QCOMPARE(sandbox.linesOf(processId), sandbox.log().size());
    }

    // SIGTERM while a page renders that takes Poppler long to draw: one that Poppler stops
    // between its drawing operations (eight million rectangles), and one that it draws in a
    // single operation it never interrupts (an image of two billion rows). The program ends
    // promptly all the same, through its normal shutdown and its last log line.
    void heavyPageDoesNotHoldTheExit_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("rectangles") << QStringLiteral("heavy-rectangles.pdf");
        QTest::newRow("huge image") << QStringLiteral("heavy-image.pdf");
    }

    void heavyPageDoesNotHoldTheExit()
    {
        QFETCH(QString, fixture);
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QString file = testsupport::fixturePath(fixture);
        const std::unique_ptr<QProcess> running = sandbox.start({file});
        QVERIFY(waitUntilListening(sandbox, running.get()));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.programLines().contains(QStringLiteral("Document opened:") + file),
                                 kWait);
        QTest::qWait(1000); // the page is painted and its render under way
        terminateAndCheckShutdown(sandbox, running.get(), kPromptExit);
    }

    void staleSocketOfAKilledInstance()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const std::unique_ptr<QProcess> killed = sandbox.start({});
        QVERIFY(waitUntilListening(sandbox, killed.get()));
        killed->kill();
        QVERIFY(killed->waitForFinished(kWait));
        QVERIFY2(QFileInfo::exists(sandbox.socketPath()), "a killed instance leaves its socket behind");

        const QString info = testsupport::fixturePath(QStringLiteral("info.pdf"));
        const std::unique_ptr<QProcess> next = sandbox.start({info});
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.openedFiles().contains(info), kWait);
        QCOMPARE(next->state(), QProcess::Running);

        const QString forms = testsupport::fixturePath(QStringLiteral("forms.pdf"));
        QVERIFY(forwards(sandbox, {forms}));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.openedFiles().contains(forms), kWait);
        terminateAndCheckShutdown(sandbox, next.get());
    }

    void brokenMessagesOpenNothing()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const std::unique_ptr<QProcess> first = sandbox.start({});
        QVERIFY(waitUntilListening(sandbox, first.get()));

        const QByteArray whole = message({testsupport::fixturePath(QStringLiteral("info.pdf"))});
        const QList<QByteArray> broken{
            whole.left(whole.size() - 1),            // cut short
            bigEndian32(1) + bigEndian32(3) + "abc", // odd string length
            bigEndian32(0xFFFFFFFF) + whole.mid(4),  // a count its bytes cannot hold
        };
        for (const QByteArray& bytes : broken) {
            QLocalSocket client;
            client.connectToServer(sandbox.socketPath());
            QVERIFY(client.waitForConnected(kWait));
            client.write(bytes);
            QVERIFY(client.waitForBytesWritten(kWait));
        }

        // The instance still serves the next start.
        const QString forms = testsupport::fixturePath(QStringLiteral("forms.pdf"));
        QVERIFY(forwards(sandbox, {forms}));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.openedFiles().contains(forms), kWait);
        QCOMPARE(sandbox.openedFiles(), QStringList{forms});
        terminateAndCheckShutdown(sandbox, first.get());
    }

    void foreignListenerIsNotTold()
    {
        // Someone else's program listening under the name in a folder that everybody can write
        // to (as the shared temporary folder is where no runtime folder exists).
        if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/bin/setpriv"))) {
            QSKIP("needs root and setpriv to run a listener as another user");
        }
        QTemporaryDir shared(QStringLiteral("/tmp/pagemoor-shared-XXXXXX"));
        QVERIFY(shared.isValid());
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString socketPath = shared.filePath(QStringLiteral("Pagemoor.orvane.Pagemoor"));
        QProcess foreign;
        foreign.start(QStringLiteral("/usr/bin/setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                       QStringLiteral("-c"),
                       QStringLiteral("import os, socket, sys\n"
                                      "s = socket.socket(socket.AF_UNIX)\n"
                                      "s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777); s.listen()\n"
                                      "print('ready', flush=True)\n"
                                      "c, _ = s.accept()\n"
                                      "print('received:' + c.recv(4096).hex(), flush=True)\n"),
                       socketPath});
        QVERIFY(foreign.waitForReadyRead(kWait));
        QCOMPARE(foreign.readLine().trimmed(), QByteArray("ready"));

        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QString info = testsupport::fixturePath(QStringLiteral("info.pdf"));
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared.path());
        const std::unique_ptr<QProcess> started = sandbox.start({info}, QString(), environment);

        // Nothing is sent to the stranger; the start becomes an instance of its own.
        QVERIFY(foreign.waitForFinished(kWait));
        QCOMPARE(foreign.readAll().trimmed(), QByteArray("received:"));
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.openedFiles().contains(info), kWait);
        terminateAndCheckShutdown(sandbox, started.get());
    }

    void messageBytes_data()
    {
        QTest::addColumn<QStringList>("fileNames");
        QTest::newRow("two files") << QStringList{QStringLiteral("a.pdf"), QStringLiteral("Ångström €.pst")};
        QTest::newRow("no files") << QStringList();
    }

    void messageBytes()
    {
        QFETCH(QStringList, fileNames);
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        QLocalServer running;
        QVERIFY(running.listen(sandbox.socketPath()));

        QStringList paths;
        for (const QString& name : fileNames) {
            QFile file(sandbox.home() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            paths.append(QFileInfo(file).absoluteFilePath());
        }
        const std::unique_ptr<QProcess> second = sandbox.start(paths);
        QVERIFY(running.waitForNewConnection(kWait));
        QLocalSocket* received = running.nextPendingConnection();
        QVERIFY(second->waitForFinished(kWait));
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(received->state() == QLocalSocket::UnconnectedState, kWait);

        QCOMPARE(received->readAll(), message(paths));
    }

    // A running instance that does not take the message in (it is stuck): the second start says
    // so and fails, instead of ending as if the files had been opened.
    void unwrittenMessageIsAFailure()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        QLocalServer stuck;
        QVERIFY(stuck.listen(sandbox.socketPath()));

        // A message far larger than the socket's buffers: a thousand long paths.
        const QString folder = sandbox.home() + QLatin1Char('/') + QString(200, QLatin1Char('d')) +
                               QLatin1Char('/') + QString(200, QLatin1Char('e'));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/a.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const std::unique_ptr<QProcess> second =
            sandbox.start(QStringList(1000, QStringLiteral("a.pdf")), folder);
        QVERIFY(second->waitForFinished(kWait)); // the test's event loop never accepts meanwhile
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        QVERIFY(second->readAllStandardError().contains("did not take the files over"));
    }

    // A first instance so busy that the next start's connection times out is still there: the
    // next start must not take its name (removing the socket would leave it unreachable).
    void busyInstanceKeepsItsName()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QByteArray path = QFile::encodeName(sandbox.socketPath());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Listening with no room for waiting connections, and one already waiting: every further
        // connection times out, as with an instance that does not get round to accepting.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        struct stat before;
        QVERIFY(::stat(path.constData(), &before) == 0);

        const std::unique_ptr<QProcess> next = sandbox.start({});
        QTRY_VERIFY_WITH_TIMEOUT(!sandbox.log().isEmpty(), kWait); // past the single-instance start
        struct stat after;
        QVERIFY(::stat(path.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);

        terminateAndCheckShutdown(sandbox, next.get());
        ::close(waiting);
        ::close(listener);
    }
};

PAGEMOOR_TEST_MAIN(tst_Startup)
#include "tst_startup.moc"
