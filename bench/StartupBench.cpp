/*
 * Times the built program's start-up and the hand-over of a second file to a running instance.
 * Each run makes a Sandbox, a temporary folder that serves as the home, config, runtime and temp
 * folder. Progress is learned only from marker lines in the log files under that home, which are
 * polled until they appear often enough or until 60 s have passed on the given clock. The first
 * process is started, and the run waits for the home page and then the open document. The clock
 * then restarts, a second process with a copy must exit with code 0, and the run waits for a
 * second open line. Medians over all runs are printed.
 */
#include "bench/StartupBench.h"

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// Limits each wait, counted from the clock handed in, so the home-page wait and the open wait
// together get 60 s from the process start.
constexpr qint64 kTimeoutMs = 60000;
// The lines the program logs once its first window, the home page, is shown, and once a document
// is open in a tab of the viewer page.
const QByteArray kHomePageShown = "] Program startup: home page shown.";
const QByteArray kDocumentOpened = "] Document opened:";

// A home, runtime and temporary folder of its own for the programs of one run.
class Sandbox
{
public:
    // Fails when the temporary folder or its runtime and tmp subfolders cannot be made. The
    // runtime folder is restricted to its owner. A QT_QPA_PLATFORM the caller already set is kept;
    // otherwise offscreen is used, so no window appears.
    bool create()
    {
        if (!dir.isValid()) {
            return false;
        }
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(runtime) || !QDir().mkpath(dir.filePath(QStringLiteral("tmp")))) {
            return false;
        }
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        return true;
    }

    // Output is discarded, and the program is taken from the folder of this benchmark. A process
    // that fails to start still comes back, and it then shows up as a log time-out.
    std::unique_ptr<QProcess> start(const QString& file) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/pagemoor"), {file});
        return process;
    }

    // A copy of file inside the sandbox: a path the running program has no tab for yet.
    QString copyOf(const QString& file) const
    {
        // Returns an empty string when the copy fails; callers treat that as a failure.
        const QString copy = dir.filePath(QStringLiteral("handed-over-") + QFileInfo(file).fileName());
        return QFile::copy(file, copy) ? copy : QString();
    }

    // Rereads every .log file on each call and counts every occurrence; with no log folder yet,
    // the count is 0.
    int logCount(const QByteArray& text) const
    {
        const QDir folder(dir.filePath(QStringLiteral("AppData/Roaming/Orvane/Pagemoor/Log")));
        int count = 0;
        for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                count += int(file.readAll().count(text));
            }
        }
        return count;
    }

    // Polls the log until text has been written count times; false on time-out.
    bool waitForLog(const QByteArray& text, int count, const QElapsedTimer& clock) const
    {
        // Polls every 200 µs.
        while (logCount(text) < count) {
            if (clock.elapsed() > kTimeoutMs) {
                return false;
            }
            QThread::usleep(200);
        }
        return true;
    }

private:
    QTemporaryDir dir;
    QProcessEnvironment environment;
};

// Nanoseconds give sub-millisecond figures; for example, 1234567 ns becomes 1.234567 ms.
double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

QJsonArray toJson(const QList<double>& values)
{
    QJsonArray array;
    for (const double value : values) {
        array.append(value);
    }
    return array;
}

} // namespace

int runStartupBench(const QStringList& arguments)
{
    // --runs is named so that its value is not taken as FILE.
    const QString file = bench::positionalArgument(arguments, {QStringLiteral("--runs")});
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        return bench::fail(QStringLiteral("usage: startup FILE [--runs N]"));
    }
    // The suffix test ignores case, so "A.PDF" passes.
    if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        return bench::fail(QStringLiteral("startup needs a PDF file"));
    }
    // A non-number converts to 0 and is rejected below.
    const int runs = bench::optionValue(arguments, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (runs < 1) {
        return bench::fail(QStringLiteral("--runs needs a positive number"));
    }

    QList<double> firstWindow;
    QList<double> firstOpen;
    QList<double> handoverExit;
    QList<double> handoverOpen;
    for (int run = 0; run < runs; ++run) {
        // A fresh home per run, so no settings, logs or running instance carry over into the next
        // run.
        Sandbox sandbox;
        if (!sandbox.create()) {
            return bench::fail(QStringLiteral("cannot create a temporary home folder"));
        }
        const QString secondFile = sandbox.copyOf(file);
        if (secondFile.isEmpty()) {
            return bench::fail(QStringLiteral("cannot copy the file into the temporary home folder"));
        }
        QElapsedTimer clock;
        // Started before the process, so both first figures include the time the process takes to
        // start.
        clock.start();
        const std::unique_ptr<QProcess> first = sandbox.start(file);
        if (!sandbox.waitForLog(kHomePageShown, 1, clock)) {
            return bench::fail(QStringLiteral("the program did not show its home page"));
        }
        firstWindow.append(elapsedMs(clock));
        if (!sandbox.waitForLog(kDocumentOpened, 1, clock)) {
            return bench::fail(QStringLiteral("the program did not open its file"));
        }
        firstOpen.append(elapsedMs(clock));

        // The hand-over figures are counted from the start of the second process.
        clock.restart();
        const std::unique_ptr<QProcess> second = sandbox.start(secondFile);
        if (!second->waitForFinished(int(kTimeoutMs)) || second->exitCode() != 0) {
            return bench::fail(QStringLiteral("the second start did not hand its file over"));
        }
        handoverExit.append(elapsedMs(clock));
        // A count of 2: the first process's own open line, plus the line for the handed-over copy.
        if (!sandbox.waitForLog(kDocumentOpened, 2, clock)) {
            return bench::fail(QStringLiteral("the running program did not open the handed-over file"));
        }
        handoverOpen.append(elapsedMs(clock));

        // Stopped and waited for, so the next run starts with no instance of this one still
        // running.
        first->terminate();
        first->waitForFinished(int(kTimeoutMs));
    }

    bench::printJson({
        {QStringLiteral("command"), QStringLiteral("startup")},
        {QStringLiteral("file"), QFileInfo(file).absoluteFilePath()},
        {QStringLiteral("runs"), runs},
        {QStringLiteral("first_window_ms"), bench::median(firstWindow)},
        {QStringLiteral("first_open_ms"), bench::median(firstOpen)},
        {QStringLiteral("handover_exit_ms"), bench::median(handoverExit)},
        {QStringLiteral("handover_open_ms"), bench::median(handoverOpen)},
        {QStringLiteral("first_window_ms_runs"), toJson(firstWindow)},
        {QStringLiteral("handover_open_ms_runs"), toJson(handoverOpen)},
    });
    return 0;
}
