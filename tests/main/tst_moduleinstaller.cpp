/*
 * Tests ModuleInstaller: a download from a loopback server, the checksum check, and the run of a
 * setup program built from a fixture script in several SetupModes. Each installer's signals are
 * collected in a JobRecord. The tests cover success, download and setup failures, refusals before
 * or after the download, one job at a time, an unannounced size, a stalled server, cancellation by
 * destroying the installer during download or setup, and a full disk. The package's setup appends
 * a line to a file under records for each run, and records is recreated before every test so those
 * counts start at zero.
 */
#include "main/ModuleCatalogue.h"
#include "main/ModuleInstaller.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModuleStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <signal.h>

using testsupport::LoopbackHttpServer;
using testsupport::SetupMode;

namespace {

// Everything one installer reported.
struct JobRecord
{
    // Each stateChanged text, in order of arrival.
    QStringList states;
    // The total from each progressChanged signal; -1 stands for an unknown size.
    QList<qlonglong> totals;
    // Bytes received according to the latest progressChanged.
    qlonglong received = 0;
    int finished = 0;
    QStringList failures;

    // The installer is the context object, so these lambdas are disconnected when the installer is
    // destroyed.
    void watch(ModuleInstaller* installer)
    {
        QObject::connect(installer, &ModuleInstaller::stateChanged, installer,
                         [this](const QString& state) { states.append(state); });
        QObject::connect(installer, &ModuleInstaller::progressChanged, installer,
                         [this](qlonglong now, qlonglong size) {
                             received = now;
                             totals.append(size);
                         });
        QObject::connect(installer, &ModuleInstaller::finished, installer, [this] { ++finished; });
        QObject::connect(installer, &ModuleInstaller::failed, installer,
                         [this](const QString& message) { failures.append(message); });
    }

    // True once the job has ended either way: finished or failed.
    bool done() const { return finished + failures.size() > 0; }
};

QString readText(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file reads as empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_ModuleInstaller : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir appDir;
    std::unique_ptr<QTemporaryDir> records;
    LoopbackHttpServer server;
    // Taken when the test object is built, before the test server is set, so only its package path
    // is used; that path does not change with the server.
    const LauncherModule pst = modules().at(1);

    QString packagePath() const { return QUrl(pst.windowsDownloadUrl).path(); }

    QByteArray package(SetupMode mode) const
    {
        return testsupport::standInPackage(
            testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")), mode,
            pst.windowsExecutableName, records->path());
    }

    // The pst entry, served by the test server, with the checksum of what is served.
    LauncherModule serve(const LoopbackHttpServer::Response& response)
    {
        server.setResponse(packagePath(), response);
        // Read again here so its address points at the test server set in initTestCase.
        LauncherModule module = modules().at(1);
        module.windowsPackageSha256 = testsupport::sha256Hex(response.body);
        return module;
    }

    // The full package, with its length announced and no cut-off.
    LauncherModule serve(SetupMode mode) { return serve({200, package(mode), true, -1}); }

    int setupRuns() const
    {
        // Each setup run adds one line, so the line count is the number of runs.
        return readText(records->filePath(QStringLiteral("setup-runs"))).count(QLatin1Char('\n'));
    }

    static void runToEnd(ModuleInstaller& installer, JobRecord& record, const LauncherModule& module)
    {
        record.watch(&installer);
        installer.install(module);
        // Up to 20 seconds for download and setup before the job counts as stuck.
        QTRY_VERIFY_WITH_TIMEOUT(record.done(), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        setModuleApplicationDirForTesting(appDir.path());
        QVERIFY(server.listen());
        QVERIFY(setModuleDownloadServerForTesting(server.baseUrl()));
    }

    void init()
    {
        // A fresh folder per test resets the setup-run count; the previous folder is deleted with
        // its object.
        records = std::make_unique<QTemporaryDir>();
        QVERIFY(records->isValid());
        // failures and refused compare request counts per test.
        server.resetRequestCounts();
        QDir(modulesRootDir(false, appDir.path())).removeRecursively();
        QDir(moduleDownloadCacheDir()).removeRecursively();
    }

    void installs()
    {
        const LauncherModule module = serve(SetupMode::Normal);
        ModuleInstaller installer;
        JobRecord record;
        runToEnd(installer, record, module);

        QCOMPARE(record.failures, QStringList());
        QCOMPARE(record.finished, 1);
        QCOMPARE(record.states, QStringList({"Downloading PST Vellix...", "Installing PST Vellix...",
                                             "Installed PST Vellix."}));
        const qlonglong size = package(SetupMode::Normal).size();
        QCOMPARE(record.received, size);
        QCOMPARE(record.totals.last(), size);
        QVERIFY(isModuleInstalled(module));
        // The file checked here must be written into the install folder by the setup program.
        QVERIFY(QFileInfo::exists(moduleInstallDir(module) + QStringLiteral("/unins000.exe")));
        // The setup ran silently into the module's own folder, and its package is gone.
        QCOMPARE(readText(records->filePath(QStringLiteral("setup-runs"))),
                 QStringLiteral("/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /DIR=%1\n")
                     .arg(moduleInstallDir(module)));
        // The package file is deleted after a successful install.
        QVERIFY(!QFileInfo::exists(moduleDownloadFilePath(module)));
        // Downloads go to a folder only this user can enter.
        QCOMPARE(QFile::permissions(moduleDownloadCacheDir()) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    // Each row names the response, the setup mode, whether the checksum matches, the address, the
    // single failure message expected, and how many times setup should have run.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the stand-in package of mode
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checksumMatches");
        QTest::addColumn<QString>("address"); // empty: the test server's
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("setupRuns");

        const int normal = int(SetupMode::Normal);
        QTest::newRow("not found") << 404 << QByteArray() << normal << true << QString() << "Download failed."
                                   << 0;
        QTest::newRow("server error")
            << 500 << QByteArray() << normal << true << QString() << "Download failed." << 0;
        QTest::newRow("setup exits with 1") << 200 << QByteArray() << int(SetupMode::ExitFailure) << true
                                            << QString() << "Install failed." << 1;
        QTest::newRow("setup installs no program")
            << 200 << QByteArray() << int(SetupMode::NoProgram) << true << QString()
            << "Installed application was not found." << 1;
        QTest::newRow("setup crashes")
            << 200 << QByteArray() << int(SetupMode::Crash) << true << QString() << "Install failed." << 1;
        // This body is only a line naming an interpreter that does not exist, so the setup cannot
        // start and no run is recorded.
        QTest::newRow("setup cannot start") << 200 << QByteArray("#!/nonexistent/interpreter\n") << normal
                                            << true << QString() << "Install failed." << 0;
        // A checksum mismatch is reported as an install failure, and setup never runs.
        QTest::newRow("package does not match its checksum")
            << 200 << QByteArray() << normal << false << QString() << "Install failed." << 0;
        // Not even asked for: the address is not https (a documentation-only network, never reached).
        QTest::newRow("plain http") << 200 << QByteArray() << normal << true
                                    << "http://192.0.2.1/orvane-pstvellix.exe"
                                    << "Download failed." << 0;
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(bool, checksumMatches);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(int, setupRuns);

        if (body.isEmpty()) {
            body = package(SetupMode(mode));
        }
        LauncherModule module = serve({status, body, true, -1});
        if (!checksumMatches) {
            // Hashing the body plus one space gives a checksum that cannot match the body served.
            module.windowsPackageSha256 = testsupport::sha256Hex(body + ' ');
        }
        if (!address.isEmpty()) {
            module.windowsDownloadUrl = address;
        }
        ModuleInstaller installer;
        // A short stall limit keeps a stuck row from waiting on the default.
        installer.setStallTimeout(5000);
        JobRecord record;
        runToEnd(installer, record, module);

        QCOMPARE(record.finished, 0);
        QCOMPARE(record.failures, QStringList{message});
        // A plain http address is refused before any request, so the server sees none.
        QCOMPARE(server.requestCount(packagePath()), address.isEmpty() ? 1 : 0);
        QCOMPARE(this->setupRuns(), setupRuns);
        // Nothing half-done stays behind to be run later.
        QVERIFY(!QFileInfo::exists(moduleDownloadFilePath(module)));
        QVERIFY(!isModuleInstalled(module));
        // The installer takes the next job.
        module = serve(SetupMode::Normal);
        JobRecord next;
        runToEnd(installer, next, module);
        QCOMPARE(next.finished, 1);
    }

    // Blank address or package type, and a folder at the package path, are refused before any
    // request. Unsupported package types are refused only after the download, so the server sees
    // one request.
    void refused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<bool>("folderAtPackagePath");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");

        // A single space counts as no address.
        QTest::newRow("no address") << " "
                                    << "inno" << false << "PST Vellix download URL is not configured." << 0;
        QTest::newRow("no package type") << ""
                                         << " " << false << "PST Vellix package type is not configured." << 0;
        QTest::newRow("package path is a folder") << ""
                                                  << "inno" << true << "Unable to create download file." << 0;
        QTest::newRow("macOS package")
            << ""
            << "zip_app" << false << "zip_app packages are only supported on macOS." << 1;
        QTest::newRow("unknown package type") << ""
                                              << "msi" << false << "Unsupported package type: msi" << 1;
    }

    void refused()
    {
        QFETCH(QString, address);
        QFETCH(QString, packageType);
        QFETCH(bool, folderAtPackagePath);
        QFETCH(QString, message);
        QFETCH(int, requests);
        LauncherModule module = serve(SetupMode::Normal);
        if (!address.isEmpty()) {
            module.windowsDownloadUrl = address;
        }
        module.windowsPackageType = packageType;
        if (folderAtPackagePath) {
            // A folder at the download path makes the package file impossible to open for writing.
            QVERIFY(QDir().mkpath(moduleDownloadFilePath(module)));
        }
        ModuleInstaller installer;
        JobRecord record;
        runToEnd(installer, record, module);
        QCOMPARE(record.failures, QStringList{message});
        QCOMPARE(server.requestCount(packagePath()), requests);
        QCOMPARE(setupRuns(), 0);
        // The folder made by the test is left in place.
        QCOMPARE(QFileInfo(moduleDownloadFilePath(module)).isDir(), folderAtPackagePath);
    }

    // The cut-off at 10 bytes keeps the first job downloading while the second is requested. The
    // second fails at once, and only the first job's state is recorded.
    void oneJobPerInstaller()
    {
        const LauncherModule module = serve({200, package(SetupMode::Normal), true, 10});
        ModuleInstaller installer;
        JobRecord record;
        record.watch(&installer);
        installer.install(module);
        installer.install(modules().at(2));
        QCOMPARE(record.failures, QStringList{"Another module is already installing."});
        QCOMPARE(record.states, QStringList{"Downloading PST Vellix..."});
    }

    // With no length announced, every total but the last must be -1.
    void sizeNotAnnounced()
    {
        const LauncherModule module = serve({200, package(SetupMode::Normal), false, -1});
        ModuleInstaller installer;
        JobRecord record;
        runToEnd(installer, record, module);
        QCOMPARE(record.finished, 1);
        // Unknown until the transfer has ended (the dialog's test shows it in the middle).
        QVERIFY(!record.totals.isEmpty());
        for (const qlonglong total : record.totals.mid(0, record.totals.size() - 1)) {
            QCOMPARE(total, qlonglong(-1));
        }
        QCOMPARE(record.received, qlonglong(package(SetupMode::Normal).size()));
    }

    // The server sends half the body and then goes silent. After 300 ms without data, the
    // installer fails and deletes the partial file, unlike a cancel.
    void stalledServer()
    {
        const QByteArray body = package(SetupMode::Normal);
        const LauncherModule module = serve({200, body, true, body.size() / 2});
        ModuleInstaller installer;
        installer.setStallTimeout(300);
        JobRecord record;
        runToEnd(installer, record, module);
        QCOMPARE(record.failures, QStringList{"Download failed."});
        QCOMPARE(record.received, qlonglong(body.size() / 2));
        QVERIFY(!QFileInfo::exists(moduleDownloadFilePath(module)));
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void cancelDuringDownload()
    {
        const QByteArray body = package(SetupMode::Normal);
        // The server stops after 100 bytes, so the job is still downloading when the installer is
        // destroyed.
        const LauncherModule module = serve({200, body, true, 100});
        auto installer = std::make_unique<ModuleInstaller>();
        JobRecord record;
        record.watch(installer.get());
        installer->install(module);
        QTRY_COMPARE(record.received, qlonglong(100));
        QCOMPARE(server.openConnections(), 1);

        // Destroying the installer cancels the job; no failed signal reaches the record.
        installer.reset();
        // The transfer ends; what arrived stays in the cache until the next download replaces it.
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(QFileInfo(moduleDownloadFilePath(module)).size(), qint64(100));
        QCOMPARE(record.failures, QStringList());
    }

    // The Slow setup writes its process id and a newline to setup-waiting, then keeps running
    // until it is stopped.
    void cancelDuringSetup()
    {
        const LauncherModule module = serve(SetupMode::Slow);
        auto installer = std::make_unique<ModuleInstaller>();
        JobRecord record;
        record.watch(installer.get());
        installer->install(module);
        const QString waiting = records->filePath(QStringLiteral("setup-waiting"));
        QTRY_VERIFY_WITH_TIMEOUT(readText(waiting).endsWith(QLatin1Char('\n')), 20000);
        const qint64 pid = readText(waiting).trimmed().toLongLong();
        // Signal 0 only checks that the process exists.
        QVERIFY(pid > 0 && ::kill(pid_t(pid), 0) == 0);

        installer.reset();
        // The setup program went with the installer (and was reaped: no process of that number).
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        QVERIFY(!isModuleInstalled(module));
    }

    // The download path is a symbolic link to /dev/full, so every write fails as on a full disk.
    // The installer must report the write error and remove the link itself, not its target.
    void fullDisk()
    {
        const LauncherModule module = serve(SetupMode::Normal);
        QVERIFY(QDir().mkpath(moduleDownloadCacheDir()));
        // Every write to /dev/full fails as on a full disk.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), moduleDownloadFilePath(module)));
        ModuleInstaller installer;
        JobRecord record;
        runToEnd(installer, record, module);
        QCOMPARE(record.failures, QStringList{"Unable to write download file."});
        QCOMPARE(setupRuns(), 0);
        QVERIFY(!QFileInfo::exists(moduleDownloadFilePath(module)));
        QVERIFY(!QFileInfo(moduleDownloadFilePath(module)).isSymLink());
    }
};

PAGEMOOR_TEST_MAIN(tst_ModuleInstaller)
#include "tst_moduleinstaller.moc"
