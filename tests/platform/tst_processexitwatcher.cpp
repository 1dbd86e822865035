/*
 * Tests ProcessExitWatcher against processes it can only observe. HeldProcess starts a detached
 * shell loop that runs until its hold file is removed, so the test decides when it ends. The tests
 * check three things: the watcher emits exited once after release; it emits for a process already
 * gone or for pid 0; destroying it leaves the process running.
 */
#include "platform/ProcessExitWatcher.h"
#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <signal.h>

namespace {

// A process that is not our child (started detached) and runs while its hold file exists.
class HeldProcess
{
public:
    bool start()
    {
        // The hold file must exist before the shell starts, or the loop would end at once.
        QFile file(hold());
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
            return false;
        }
        QProcess starter;
        starter.setProgram(QStringLiteral("/bin/sh"));
        // The hold path is passed as $0 of the sh -c script.
        starter.setArguments(
            {QStringLiteral("-c"), QStringLiteral("while [ -e \"$0\" ]; do sleep 0.02; done"), hold()});
        // startDetached keeps the shell from being this test's child, so waiting on it as a child
        // is not possible.
        return starter.startDetached(&pid) && pid > 0;
    }

    // The loop notices the removal within one 20 ms sleep.
    bool release() { return QFile::remove(hold()); }

    qint64 pid = 0;

private:
    QString hold() const { return dir.filePath(QStringLiteral("hold")); }

    QTemporaryDir dir;
};

} // namespace

class tst_ProcessExitWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsTheEndOfAProcessThatIsNotOurChild()
    {
        HeldProcess process;
        QVERIFY(process.start());

        ProcessExitWatcher watcher(process.pid);
        QSignalSpy exited(&watcher, &ProcessExitWatcher::exited);
        QTest::qWait(100);
        QCOMPARE(exited.count(), 0);
        QVERIFY(process.release());
        QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, 10000);
        // Once only, although the process stays ended.
        QTest::qWait(100);
        QCOMPARE(exited.count(), 1);
    }

    void processAlreadyGone_data()
    {
        QTest::addColumn<bool>("reaped");
        QTest::newRow("ended and reaped") << true;
        QTest::newRow("no process number") << false;
    }

    void processAlreadyGone()
    {
        QFETCH(bool, reaped);
        qint64 pid = 0;
        if (reaped) {
            // QProcess waits for /bin/true and so reaps it, leaving its pid naming no process of
            // ours.
            QProcess process;
            process.start(QStringLiteral("/bin/true"));
            QVERIFY(process.waitForStarted());
            pid = process.processId();
            QVERIFY(process.waitForFinished());
        }
        ProcessExitWatcher watcher(pid);
        QSignalSpy exited(&watcher, &ProcessExitWatcher::exited);
        QTRY_COMPARE(exited.count(), 1);
    }

    void destroyingTheWatcherLeavesTheProcess()
    {
        HeldProcess process;
        QVERIFY(process.start());
        {
            ProcessExitWatcher watcher(process.pid);
            QCoreApplication::processEvents();
        }
        // Signal 0 only checks that the process still exists.
        QVERIFY(::kill(pid_t(process.pid), 0) == 0);
        // Releasing ends the shell so it does not outlive the test.
        QVERIFY(process.release());
    }
};

PAGEMOOR_TEST_MAIN(tst_ProcessExitWatcher)
#include "tst_processexitwatcher.moc"
