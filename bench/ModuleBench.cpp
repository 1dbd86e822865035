#include "bench/ModuleBench.h"

#include "bench/BenchSupport.h"

#include "main/ModuleCatalogue.h"
#include "main/ModuleInstaller.h"
#include "main/ModuleLauncher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModuleStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace bench {

namespace {

// 120000 ms, two minutes: the limit for each waitFor and for each reference fetch.
constexpr int kTimeoutMs = 120000;

// Runs the event loop until done() holds, polling every millisecond; false on time-out.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The poll also gives up after kTimeoutMs. The loop then ends and the final done() reports
        // false.
        if (done() || clock.elapsed() > kTimeoutMs) {
            loop.quit();
        }
    });
    poll.start(1);
    // Checked once before entering the loop, so a condition that already holds returns without
    // waiting for a poll.
    if (!done()) {
        loop.exec();
    }
    return done();
}

// The loopback server on a thread of its own, so that serving does not compete with the client's
// event loop.
class ServerThread
{
public:
    ~ServerThread()
    {
        // The server lives on the other thread, so it is deleted there through a blocking call
        // while that thread's event loop still runs. Quitting the thread first would leave the
        // call unserved.
        if (server) {
            QMetaObject::invokeMethod(
                server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        }
        thread.quit();
        thread.wait();
    }

    bool start()
    {
        thread.start();
        // Made on the calling thread, then moved. It has no parent, so the destructor deletes it.
        server = new testsupport::LoopbackHttpServer;
        server->moveToThread(&thread);
        bool listening = false;
        QMetaObject::invokeMethod(
            server, [&] { listening = server->listen(); }, Qt::BlockingQueuedConnection);
        return listening;
    }

    testsupport::LoopbackHttpServer* server = nullptr;

private:
    QThread thread;
};

struct Reference
{
    QString tool;
    QList<double> milliseconds;
};

// Fetches url into a file with curl, else with Python's urllib; empty times when neither runs.
Reference fetchWithReferenceTool(const QUrl& url, const QString& output, int runs, qint64 expectedBytes)
{
    Reference reference;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // python3 is looked for only in /usr/bin.
    const QString python =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QString program;
    QStringList programArguments;
    if (!curl.isEmpty()) {
        reference.tool = QStringLiteral("curl");
        program = curl;
        programArguments = {QStringLiteral("-s"), QStringLiteral("-o"), output, url.toString()};
    } else if (!python.isEmpty()) {
        reference.tool = QStringLiteral("python3 urllib");
        program = python;
        programArguments = {
            QStringLiteral("-c"),
            QStringLiteral(
                "import sys, urllib.request; urllib.request.urlretrieve(sys.argv[1], sys.argv[2])"),
            url.toString(), output};
    } else {
        return reference;
    }
    for (int run = 0; run < runs; ++run) {
        // Removed before each run, so the size check sees only this run's file.
        QFile::remove(output);
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, programArguments);
        // A time-out, a non-zero exit or a file of the wrong size discards every time gathered, so
        // no partial set is reported.
        if (!process.waitForFinished(kTimeoutMs) || process.exitCode() != 0 ||
            QFileInfo(output).size() != expectedBytes) {
            reference.milliseconds.clear();
            return reference;
        }
        reference.milliseconds.append(elapsedMs(clock));
    }
    return reference;
}

double megabytesPerSecond(qint64 bytes, double milliseconds)
{
    // Counts MiB per second: 5,242,880 bytes in 500 ms gives 10.
    return milliseconds > 0 ? double(bytes) / (1024.0 * 1024.0) / (milliseconds / 1000.0) : 0.0;
}

} // namespace

int runModule(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--size-mb"), QStringLiteral("--runs")};
    const QString templatePath = positionalArgument(arguments, optionsWithValues);
    if (templatePath.isEmpty() || !QFileInfo(templatePath).isFile()) {
        return fail(QStringLiteral("usage: module FILE [--size-mb N] [--runs N]"));
    }
    // No ok flag here: text that is not a number gives 0 and fails the check below.
    const double sizeMb = optionValue(arguments, QStringLiteral("--size-mb"), QStringLiteral("5")).toDouble();
    const int runs = optionValue(arguments, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    if (sizeMb <= 0 || runs < 1) {
        return fail(QStringLiteral("--size-mb and --runs need positive numbers"));
    }

    // Everything the run writes stays in a temporary folder: the modules, the download cache, the
    // records of the stand-in programs.
    QTemporaryDir sandbox;
    if (!sandbox.isValid() || !QDir().mkpath(sandbox.filePath(QStringLiteral("app"))) ||
        !QDir().mkpath(sandbox.filePath(QStringLiteral("records")))) {
        return fail(QStringLiteral("cannot create a temporary folder"));
    }
    // Points the XDG cache folder of this process, and of the programs it starts, into the
    // sandbox.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("cache"))));
    setModuleApplicationDirForTesting(sandbox.filePath(QStringLiteral("app")));
    const QString records = sandbox.filePath(QStringLiteral("records"));

    ServerThread serverThread;
    if (!serverThread.start() || !setModuleDownloadServerForTesting(serverThread.server->baseUrl())) {
        return fail(QStringLiteral("cannot start the loopback server"));
    }
    // Copied out of the list, so setting its checksum below leaves the entry in modules()
    // unchanged.
    LauncherModule module = modules().at(1);
    const QByteArray package =
        testsupport::standInPackage(templatePath, testsupport::SetupMode::Normal,
                                    module.windowsExecutableName, records, qint64(sizeMb * 1024 * 1024));
    if (package.isEmpty()) {
        return fail(QStringLiteral("cannot read the package template"));
    }
    const QUrl address(module.windowsDownloadUrl);
    serverThread.server->setResponse(address.path(), {200, package, true, -1});
    // The checksum is set to the served package's own, so the installer's check passes on it.
    module.windowsPackageSha256 = testsupport::sha256Hex(package);

    const QString documentPath = sandbox.filePath(QStringLiteral("mail box.pst"));
    const QString started = records + QStringLiteral("/module-started");
    QList<double> toRunning, toLaunched, download, setup;
    for (int run = 0; run < runs; ++run) {
        // Deleting the installed modules makes every run a fresh install. Removing the marker
        // makes the wait below see only this run's start.
        QDir(modulesRootDir(false, moduleApplicationDir())).removeRecursively();
        QFile::remove(started);

        ModuleInstaller installer;
        ModuleLauncher launcher;
        QString failure;
        bool installed = false;
        bool finished = false;
        double downloaded = 0;
        double installing = 0;
        QElapsedTimer clock;
        QObject::connect(&installer, &ModuleInstaller::progressChanged, [&](qlonglong received, qlonglong) {
            // Recorded once, the first time the whole package has arrived. downloaded stays 0 if
            // no such progress is reported.
            if (received == package.size() && downloaded == 0) {
                downloaded = elapsedMs(clock);
            }
        });
        QObject::connect(&installer, &ModuleInstaller::stateChanged, [&](const QString& state) {
            // installing marks the start of setup, and setup is installedMs minus it. Without such
            // a state, setup equals the whole install time.
            if (state.startsWith(QLatin1String("Installing"))) {
                installing = elapsedMs(clock);
            }
        });
        QObject::connect(&installer, &ModuleInstaller::finished, [&] { installed = true; });
        QObject::connect(&installer, &ModuleInstaller::failed,
                         [&](const QString& message) { failure = message; });
        QObject::connect(&launcher, &ModuleLauncher::moduleFinished, [&] { finished = true; });

        clock.start();
        installer.install(module);
        // The wait ends on success or on failure. On a time-out, failure is empty and the message
        // ends after the colon.
        if (!waitFor([&] { return installed || !failure.isEmpty(); }) || !installed) {
            return fail(QStringLiteral("install failed: ") + failure);
        }
        const double installedMs = elapsedMs(clock);
        if (!launcher.launch(module, documentPath)) {
            return fail(QStringLiteral("launch failed: ") + launcher.lastError());
        }
        toLaunched.append(elapsedMs(clock));
        if (!waitFor([&] { return QFileInfo::exists(started); })) {
            return fail(QStringLiteral("the module did not start"));
        }
        toRunning.append(elapsedMs(clock));
        download.append(downloaded);
        setup.append(installedMs - installing);
        // Each run waits for the module to end before the next run deletes its folder.
        if (!waitFor([&] { return finished; })) {
            return fail(QStringLiteral("the module did not end"));
        }
    }

    // Same server, same path and same size check as the installer's download.
    const Reference reference =
        fetchWithReferenceTool(serverThread.server->url(address.path()),
                               sandbox.filePath(QStringLiteral("reference.bin")), runs, package.size());
    QJsonObject result{
        {QStringLiteral("command"), QStringLiteral("module")},
        {QStringLiteral("packageBytes"), package.size()},
        {QStringLiteral("runs"), runs},
        {QStringLiteral("requestToRunningMs"), median(toRunning)},
        {QStringLiteral("requestToLaunchedMs"), median(toLaunched)},
        {QStringLiteral("downloadMs"), median(download)},
        {QStringLiteral("downloadMBps"), megabytesPerSecond(package.size(), median(download))},
        {QStringLiteral("setupMs"), median(setup)},
        {QStringLiteral("referenceTool"), reference.tool},
    };
    // referenceMs and referenceMBps appear only when every reference fetch succeeded.
    // referenceTool is empty when neither tool exists.
    if (!reference.milliseconds.isEmpty()) {
        result.insert(QStringLiteral("referenceMs"), median(reference.milliseconds));
        result.insert(QStringLiteral("referenceMBps"),
                      megabytesPerSecond(package.size(), median(reference.milliseconds)));
    }
    printJson(result);
    return 0;
}

} // namespace bench
