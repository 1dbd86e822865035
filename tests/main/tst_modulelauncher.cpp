#include "main/ModuleCatalogue.h"
#include "main/ModuleLauncher.h"
#include "tests/support/ModuleStandIn.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLogConfig.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

class tst_ModuleLauncher : public QObject
{
    Q_OBJECT

private:
    // Application folder handed to setModuleApplicationDirForTesting; cannotStart also passes it
    // to moduleExecutablePath.
    QTemporaryDir appDir;
    QTemporaryDir records;
    // Catalogue entry at index 1, whose id is "pst" as the launches test checks.
    const LauncherModule pst = modules().at(1);
    // Guards logLines, which the log observer fills and takeLogLines empties.
    QMutex logMutex;
    QStringList logLines;

    QString record(const QString& name) const { return records.filePath(name); }

    // What the module program received, one entry per argument; null until it has written them.
    QStringList recordedArguments() const
    {
        QFile file(record(QStringLiteral("module-arguments")));
        if (!file.open(QIODevice::ReadOnly)) {
            // A single null entry never equals an expected argument list, so a polling comparison
            // keeps retrying until the file is written.
            return {QString()};
        }
        QStringList arguments;
        // Each argument is followed by a NUL, so the split leaves one empty piece at the end, e.g.
        // "a\0b\0" gives "a", "b", "" and an empty file gives just "".
        for (const QByteArray& argument : file.readAll().split('\0')) {
            arguments.append(QString::fromUtf8(argument));
        }
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    QStringList takeLogLines()
    {
        const QMutexLocker lock(&logMutex);
        // Hands back the collected lines and leaves the list empty in one step under the lock, so
        // no line slips in between reading and clearing.
        return std::exchange(logLines, {});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(appDir.isValid() && records.isValid());
        setModuleApplicationDirForTesting(appDir.path());
        const QByteArray package = testsupport::standInPackage(
            testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")),
            testsupport::SetupMode::Normal, pst.windowsExecutableName, records.path());
        QVERIFY(testsupport::runStandInSetup(package, records.path(), moduleInstallDir(pst)));
        QVERIFY(isModuleInstalled(pst));
        // The lambda captures this, so cleanupTestCase replaces it with an empty observer at the
        // end.
        IKSVLogConfig::SetWriteObserver([this](const std::string& line) {
            const QMutexLocker lock(&logMutex);
            logLines.append(QString::fromStdString(line));
        });
    }

    void cleanupTestCase() { IKSVLogConfig::SetWriteObserver({}); }

    void init()
    {
        // Without this, a hold left over from a test would keep new modules waiting, and old
        // markers or arguments would satisfy the next test's checks.
        QFile::remove(record(QStringLiteral("hold")));
        QFile::remove(record(QStringLiteral("module-started")));
        QFile::remove(record(QStringLiteral("module-arguments")));
        takeLogLines();
    }

    void launchCommand_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isMac");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");

        // On the non-macOS form the program is the .exe under "<app folder>/Modules/PSTVellix" and
        // the file, spaces included, is its only argument, with none when there is no file; on
        // macOS open -W -n -a runs the .app from the user's Application Support folder with the
        // file last.
        QTest::newRow("no file") << QString() << false << "/opt/p/Modules/PSTVellix/Orvane PST Vellix.exe"
                                 << QStringList();
        QTest::newRow("file with spaces")
            << "/home/a b/c d.pst" << false << "/opt/p/Modules/PSTVellix/Orvane PST Vellix.exe"
            << QStringList{"/home/a b/c d.pst"};
        QTest::newRow("macOS") << "/Users/a/c.pst" << true << "/usr/bin/open"
                               << QStringList{"-W", "-n", "-a",
                                              QDir::homePath() +
                                                  "/Library/Application Support/Orvane/Pagemoor/Modules/pst/"
                                                  "Orvane PST Vellix.app",
                                              "/Users/a/c.pst"};
    }

    void launchCommand()
    {
        QFETCH(QString, file);
        QFETCH(bool, isMac);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // The app folder is passed in as "/opt/p" so the expected paths do not depend on the
        // temporary folder.
        const ModuleLaunchCommand command =
            ModuleLauncher::buildLaunchCommand(pst, file, isMac, QStringLiteral("/opt/p"));
        QCOMPARE(command.program, program);
        QCOMPARE(command.arguments, arguments);
    }

    void launches_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("logLine");

        // logLine is the exact line a launch writes, "Launch module:<id> file:<path>"; with no
        // file it ends at "file:".
        QTest::newRow("no file") << QString() << "Launch module:pst file:";
        QTest::newRow("spaces and other scripts")
            << QStringLiteral("/home/Zoë Brontë/Post \u0444\u0430\u0439\u043b \u6587\u4ef6 2024.pst")
            << QStringLiteral("Launch module:pst file:/home/Zoë Brontë/Post \u0444\u0430\u0439\u043b "
                              "\u6587\u4ef6 2024.pst");
    }

    void launches()
    {
        QFETCH(QString, file);
        QFETCH(QString, logLine);
        ModuleLauncher launcher;
        // The spy is attached before launching so an early finish is not missed.
        QSignalSpy finished(&launcher, &ModuleLauncher::moduleFinished);
        QVERIFY(launcher.launch(pst, file));
        QVERIFY(launcher.lastError().isEmpty());
        // A successful launch writes exactly one log line.
        QCOMPARE(takeLogLines(), QStringList{logLine});

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The signal carries the launched LauncherModule as its first argument.
        QCOMPARE(finished.at(0).at(0).value<LauncherModule>().id, QStringLiteral("pst"));
        // The path arrives as one argument, unchanged; no path, no argument.
        QCOMPARE(recordedArguments(), file.isEmpty() ? QStringList() : QStringList{file});
    }

    void severalModulesAtOnce()
    {
        QFile hold(record(QStringLiteral("hold")));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        ModuleLauncher launcher;
        QSignalSpy finished(&launcher, &ModuleLauncher::moduleFinished);
        QVERIFY(launcher.launch(pst, QStringLiteral("/a.pst")));
        QVERIFY(launcher.launch(pst, QStringLiteral("/b.pst")));
        // Once one module has started, a short wait shows that neither of the two finished while
        // hold exists; removing it must then bring one signal per launch.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record(QStringLiteral("module-started"))), 20000);
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);
        QVERIFY(hold.remove());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    }

    void notInstalled()
    {
        ModuleLauncher launcher;
        QSignalSpy finished(&launcher, &ModuleLauncher::moduleFinished);
        // Only pst was installed in initTestCase, so the entry at index 2 fails here without a log
        // line, and its display name appears in the error.
        QVERIFY(!launcher.launch(modules().at(2), QStringLiteral("/mail/winmail.dat")));
        QCOMPARE(launcher.lastError(), QStringLiteral("Winmail Vellix is not installed."));
        QVERIFY(takeLogLines().isEmpty());
        // A later success leaves the last error.
        QVERIFY(launcher.launch(pst, QString()));
        QCOMPARE(launcher.lastError(), QStringLiteral("Winmail Vellix is not installed."));
        // This single signal comes from the pst launch; the failed launch emitted none.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }

    void cannotStart()
    {
        // The program file is there, but it cannot be run.
        const LauncherModule dxf = modules().at(4);
        const QString program = moduleExecutablePath(dxf, false, appDir.path());
        QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A script whose interpreter does not exist: the file is present and executable, but the
        // process cannot start.
        file.write("#!/nonexistent/interpreter\n");
        file.close();
        // Owner-only read, write and execute, so the file counts as an executable program.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        ModuleLauncher launcher;
        QSignalSpy finished(&launcher, &ModuleLauncher::moduleFinished);
        QVERIFY(!launcher.launch(dxf, QStringLiteral("/plan.dxf")));
        QVERIFY(!launcher.lastError().isEmpty());
        const QStringList lines = takeLogLines();
        // The launch line is written first; the second line ends with the same text that lastError
        // returns, and no moduleFinished is emitted for a process that never started.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), QStringLiteral("Module launch failed:dxf ") + launcher.lastError());
        QCOMPARE(finished.count(), 0);
    }

    void moduleOutlivesTheLauncher()
    {
        QFile hold(record(QStringLiteral("hold")));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        // A launcher that starts the module and quits while the module still runs.
        QProcess launcher;
        // module-launch-host is given the app folder, the module id and the file to open.
        launcher.start(testsupport::binaryDir() + QStringLiteral("/module-launch-host"),
                       {appDir.path(), QStringLiteral("pst"), QStringLiteral("/docs/unsaved.pst")});
        // The host must end normally with exit code 0 while the hold record still keeps the module
        // running.
        QVERIFY(launcher.waitForFinished(20000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record(QStringLiteral("module-started"))), 20000);

        // The module carries on and ends by itself, with its work done.
        QVERIFY(hold.remove());
        // The arguments record only turns up after hold is removed, showing the module ran to its
        // end after its launcher had quit.
        QTRY_COMPARE_WITH_TIMEOUT(recordedArguments(), QStringList{"/docs/unsaved.pst"}, 20000);
    }
};

PAGEMOOR_TEST_MAIN(tst_ModuleLauncher)
#include "tst_modulelauncher.moc"
