/*
 * Implements the helpers every bench sub-command shares: parsing a plain argument list, printing
 * one JSON line, timing external tools, reading memory from getrusage and /proc, finding page
 * items in a scene, and simple statistics over lists of milliseconds. No function keeps state
 * between calls except useSettingsFolder, which changes where user-scope QSettings are stored and
 * only affects settings objects made after it.
 */
#include "bench/BenchSupport.h"

#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {

void printJson(const QJsonObject& object)
{
    // Compact output keeps the whole object on one line, so a reader of the output gets one result
    // per line. The flush makes it visible at once even when standard output is a pipe.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString& message)
{
    printJson(QJsonObject{{QStringLiteral("error"), message}});
    return 2;
}

QString optionValue(const QStringList& arguments, const QString& option, const QString& defaultValue)
{
    const int index = arguments.indexOf(option);
    // An option given as the last argument, with nothing after it, counts as absent and yields
    // defaultValue.
    if (index < 0 || index + 1 >= arguments.size()) {
        return defaultValue;
    }
    return arguments.at(index + 1);
}

void useSettingsFolder(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

double pdftotextMs(const QString& filePath, const QString& password, const QString& outputPath)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) {
        return -1.0;
    }
    QStringList arguments{filePath, outputPath};
    // A null password adds no -upw at all, while an empty but non-null one still passes -upw with
    // an empty value.
    if (!password.isNull()) {
        arguments = QStringList{QStringLiteral("-upw"), password} + arguments;
    }
    return externalToolMs(program, arguments);
}

void insertPdftotext(QJsonObject& result, double searchMs, double toTextMs)
{
    if (toTextMs >= 0.0) {
        result.insert(QStringLiteral("pdftotextMs"), toTextMs);
        // Ratio of search time to pdftotext time: 50 ms against 200 ms gives 0.25. A pdftotext
        // time of 0 gives 0 instead of a division by zero.
        result.insert(QStringLiteral("searchToPdftotext"), toTextMs > 0.0 ? searchMs / toTextMs : 0.0);
    }
}

bool hasOption(const QStringList& arguments, const QString& option)
{
    return arguments.contains(option);
}

QString positionalArgument(const QStringList& arguments, const QStringList& optionsWithValues)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The option's value is skipped too, so for "--dpi 150 doc.pdf" the 150 is never taken as
        // the file and doc.pdf is returned. Options missing from optionsWithValues are treated as
        // flags with no value.
        if (optionsWithValues.contains(argument)) {
            ++i;
            continue;
        }
        // Only a "--" prefix marks an option, so "-x" or "-" would be returned as positional.
        if (!argument.startsWith(QLatin1String("--"))) {
            return argument;
        }
    }
    return QString();
}

qint64 peakMemoryBytes()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return -1;
    }
    return qint64(usage.ru_maxrss) * 1024; // Linux reports KiB
}

qint64 currentMemoryBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The second field of statm is the resident size in pages: 2500 pages of 4096 bytes give
    // 10,240,000 bytes.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) {
        return -1;
    }
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

double externalToolMs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Waits at most 600000 ms, ten minutes. A time-out, a crash and a non-zero exit all give -1.
    // The time includes starting the process.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1.0;
    }
    return elapsedMs(timer);
}

tesserin::PageItem* pageItemAt(const QGraphicsScene* scene, int index)
{
    const QList<QGraphicsItem*> items = scene->items();
    for (QGraphicsItem* item : items) {
        // toGraphicsObject is null for items that are not QGraphicsObjects, and qobject_cast of
        // null is null, so such items are skipped.
        auto* page = qobject_cast<tesserin::PageItem*>(item->toGraphicsObject());
        if (page != nullptr && page->index() == index) {
            return page;
        }
    }
    return nullptr;
}

QString openInView(tesserin::DocumentView& view, const QString& filePath, const QString& password)
{
    bool asked = false;
    // Hands back the given password, null when none was given, and records that a password was
    // asked for. That record later tells a locked file apart from one that cannot be read.
    view.setPasswordPrompt([&asked, &password](const QString&) {
        asked = true;
        return password;
    });
    const bool opened = view.open(filePath);
    // Cleared right after open because the prompt captures asked and password by reference, and
    // both end with this call.
    view.setPasswordPrompt(nullptr);
    if (opened) {
        return QString();
    }
    if (asked) {
        return password.isNull()
                   ? QStringLiteral("%1 is locked: give its password with --password").arg(filePath)
                   : QStringLiteral("the password does not unlock %1").arg(filePath);
    }
    return QStringLiteral("cannot open %1").arg(filePath);
}

double median(QList<double> values)
{
    if (values.isEmpty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value: for 1, 2, 3, 4 it returns index 2, so 3
    // and not 2.5.
    return values.at(values.size() / 2);
}

double worst(const QList<double>& values)
{
    return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double elapsedMs(const QElapsedTimer& timer)
{
    // Nanoseconds to milliseconds: 1,500,000 ns gives 1.5.
    return double(timer.nsecsElapsed()) / 1e6;
}

double total(const QList<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

} // namespace bench
