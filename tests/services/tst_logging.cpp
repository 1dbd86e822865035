/*
 * Tests the logging path: formatLogLine builds each line, LogLine joins pieces and hands them to a
 * sink, and installMessageHandler routes Qt messages into the file named by
 * IKSVLogConfig::CurrentLogFile until restoreMessageHandler puts the previous handler back. The
 * slots share the one log set up in initTestCase and read it back through logLines, so each check
 * searches for its own text. The last slot runs this executable again as a child, whose main does
 * a real start-up and then raises a fatal message.
 */
#include "services/AppEnvironment.h"
#include "services/LogLine.h"
#include "services/MessageHandler.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLogConfig.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <atomic>

namespace {

QStringList s_sent;
void recordingSink(const QString& text)
{
    s_sent.append(text);
}

QStringList s_previous;
// Acts as the handler that installMessageHandler saves as the previous one.
void recordingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_previous.append(message);
}

QStringList logLines()
{
    // Returns an empty list when no log file can be opened, so later lookups fail instead of
    // crashing.
    QFile file(QString::fromStdString(IKSVLogConfig::CurrentLogFile()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_Logging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(IKSVLogConfig::InitializeLogConfig(appLogFolder().toStdString())); }

    void formatLogLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        const QByteArray source("/src/reader/view/pageitem.cpp");
        QTest::newRow("debug") << int(QtDebugMsg) << source << "m"
                               << "[Debug] (pageitem.cpp:120) m";
        QTest::newRow("info") << int(QtInfoMsg) << source << "m"
                              << "[Info] (pageitem.cpp:120) m";
        QTest::newRow("warning") << int(QtWarningMsg) << source << "m"
                                 << "[Warning] (pageitem.cpp:120) m";
        QTest::newRow("critical") << int(QtCriticalMsg) << source << "m"
                                  << "[Critical] (pageitem.cpp:120) m";
        QTest::newRow("fatal") << int(QtFatalMsg) << source << "m"
                               << "[Fatal] (pageitem.cpp:120) m";
        QTest::newRow("no location") << int(QtWarningMsg) << QByteArray() << "m"
                                     << "[Warning] m";
        // Rows with %1 in the message or file name must come out unchanged, so neither may pass
        // through a further QString::arg substitution.
        QTest::newRow("placeholder in message") << int(QtInfoMsg) << QByteArray() << "100%1 done"
                                                << "[Info] 100%1 done";
        QTest::newRow("placeholder in file name") << int(QtInfoMsg) << QByteArray("/x/a%1.cpp") << "m"
                                                  << "[Info] (a%1.cpp:120) m";
        QTest::newRow("unknown type") << 42 << QByteArray() << "m"
                                      << "[] m";
    }

    void formatLogLine()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // A null file pointer gives a context with no location, which drops the (file:line) part;
        // the function and category given here never appear in the output.
        const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), 120, "f", "default");
        QCOMPARE(::formatLogLine(QtMsgType(type), context, message), expected);
    }

    void logLine()
    {
        s_sent.clear();
        LogLine(recordingSink) << "Open file:" << QStringLiteral("/home/a b/x.pdf");
        LogLine(recordingSink) << "Launch module:" << QStringLiteral("djvu")
                               << "file:" << QStringLiteral("/d.djvu");
        // The expected list shows how pieces join: "x.pdf" and "page" get a space between them,
        // while "Launch module:" and "djvu", or "page" and 12, do not.
        LogLine(recordingSink) << "Bookmark added:" << QStringLiteral("x.pdf") << "page" << 12;
        LogLine(recordingSink) << "  " << QString(); // only white space: nothing is sent
        LogLine(nullptr) << "dropped";
        QCOMPARE(s_sent, QStringList({QStringLiteral("Open file:/home/a b/x.pdf"),
                                      QStringLiteral("Launch module:djvu file:/d.djvu"),
                                      QStringLiteral("Bookmark added:x.pdf page12")}));
    }

    void handlerRoutesLevels()
    {
        installMessageHandler();
        qInfo("routed info");
        qWarning("routed warning");
        qCritical("routed critical");
        restoreMessageHandler();
        qInfo("not routed");

        const QStringList lines = logLines();
        // Returns the first line that ends with the text, or an empty string when none does, which
        // fails every contains check.
        auto find = [&lines](const QString& text) {
            for (const QString& line : lines) {
                if (line.endsWith(text)) {
                    return line;
                }
            }
            return QString();
        };
        // Each routed line carries a lower-case level tag as well as the line built by
        // formatLogLine.
        QVERIFY(find(QStringLiteral("routed info")).contains(QLatin1String("[info]")));
        QVERIFY(find(QStringLiteral("routed warning")).contains(QLatin1String("[warning]")));
        QVERIFY(
            find(QStringLiteral("routed warning")).contains(QLatin1String("[Warning] (tst_logging.cpp:")));
        QVERIFY(find(QStringLiteral("routed critical")).contains(QLatin1String("[critical]")));
        // After restoreMessageHandler the message goes to the previous handler, so no log line
        // ends with it.
        QVERIFY(find(QStringLiteral("not routed")).isEmpty());
    }

    // A message raised while the handler writes (here: by the log library, which calls the
    // installed handler directly; Qt's own functions already guard against recursion) must not
    // recurse into the log.
    void messageInsideHandlerGoesToPrevious()
    {
        s_previous.clear();
        // Installed before installMessageHandler so that it becomes the handler the routing falls
        // back to.
        qInstallMessageHandler(recordingHandler);
        installMessageHandler();
        std::atomic<int> raised{0};
        IKSVLogConfig::SetWriteObserver([&raised](const std::string&) {
            // Only the first write raises a message; a nested message that reached the log would
            // cause a second write and push the count above 1.
            if (raised++ == 0) {
                messageHandler(QtWarningMsg, QMessageLogContext(),
                               QStringLiteral("raised by the log library"));
            }
        });
        qInfo("outer message");
        // The observer is cleared before the handler is restored because it captures a local
        // counter that goes away when this slot returns.
        IKSVLogConfig::SetWriteObserver({});
        restoreMessageHandler();
        qInstallMessageHandler(nullptr);

        QCOMPARE(s_previous, QStringList(QStringLiteral("raised by the log library")));
        QCOMPARE(raised.load(), 1);
        const QStringList lines = logLines();
        QVERIFY(lines.last().endsWith(QLatin1String("outer message")));
    }

    void manyThreadsLogAtOnce()
    {
        constexpr int threads = 8;
        constexpr int perThread = 2000;
        installMessageHandler();
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            // Each thread logs perThread lines tagged with its own number, so every text from
            // "thread " onward is distinct.
            workers.append(QThread::create([t] {
                for (int i = 0; i < perThread; ++i) {
                    qInfo("thread %d line %d", t, i);
                }
            }));
            workers.last()->start();
        }
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(60000));
            delete worker;
        }
        restoreMessageHandler();

        QSet<QString> seen;
        for (const QString& line : logLines()) {
            const int index = line.indexOf(QLatin1String("thread "));
            if (index >= 0) {
                seen.insert(line.mid(index));
            }
        }
        // 8 threads times 2000 lines must give 16000 distinct texts; any lost line leaves the set
        // short.
        QCOMPARE(seen.size(), threads * perThread);
    }

    void fatalFlushesThenAborts()
    {
        // A separate home keeps the child's log out of this process's log folder, so exactly one
        // file is expected there.
        const QString home = QDir::tempPath() + QStringLiteral("/fatal-home");
        QDir().mkpath(home);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("PAGEMOOR_FATAL_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // qFatal aborts the child, which QProcess reports as a crash rather than a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QDir logDir(home + QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Log"));
        const QStringList files = logDir.entryList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(logDir.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        QVERIFY2(content.contains(QLatin1String("[Fatal] (tst_logging.cpp:")), qPrintable(content));
        QVERIFY(content.contains(QLatin1String("fatal in child")));
        // The exit line is absent because the abort skips the shutdown that writes it.
        QVERIFY(!content.contains(QLatin1String("Program is exiting.")));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("PAGEMOOR_FATAL_CHILD")) {
        // The child of fatalFlushesThenAborts: a real start-up, then a fatal message.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        startAppEnvironment();
        qFatal("fatal in child");
        return 0;
    }
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    tst_Logging tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_logging.moc"
