#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QGraphicsScene;

namespace tesserin {
class PageItem;
}
namespace tesserin {
class DocumentView;
} // namespace tesserin

// Shared helpers of the pagemoor-bench sub-commands. Each sub-command takes its arguments (after
// its own name), prints one JSON object on standard output and returns the exit code. Times are in
// milliseconds, memory in bytes.
namespace bench {

using CommandFunction = int (*)(const QStringList& arguments);

struct Command
{
    const char* name;
    const char* usage;
    CommandFunction run;
};

// Prints the object as one line of compact JSON on standard output.
void printJson(const QJsonObject& object);
// Prints {"error": message} and returns 2.
int fail(const QString& message);

// The value after option in arguments ("--dpi 150"), or defaultValue.
QString optionValue(const QStringList& arguments, const QString& option,
                    const QString& defaultValue = QString());
bool hasOption(const QStringList& arguments, const QString& option);
// The first argument that is neither an option nor an option's value.
QString positionalArgument(const QStringList& arguments, const QStringList& optionsWithValues);

// Points the user-scope settings stores (the reader's own among them) at folder, so that a
// benchmark never reads or writes the user's.
void useSettingsFolder(const QString& folder);

// pdftotext over the whole file into outputPath, in milliseconds; -1 when it cannot run.
double pdftotextMs(const QString& filePath, const QString& password, const QString& outputPath);
// Adds pdftotextMs and the ratio searchToPdftotext to result when pdftotext ran (toTextMs >= 0).
void insertPdftotext(QJsonObject& result, double searchMs, double toTextMs);

// Milliseconds since the timer started, with sub-millisecond precision.
double elapsedMs(const QElapsedTimer& timer);

// The process's peak resident memory so far.
qint64 peakMemoryBytes();
// The current resident memory.
qint64 currentMemoryBytes();

// Runs program with arguments, its output discarded: milliseconds until it ended, or -1 when it
// cannot run or fails.
double externalToolMs(const QString& program, const QStringList& arguments);

// The page item of a 0-based page index in a view's scene, or null.
tesserin::PageItem* pageItemAt(const QGraphicsScene* scene, int index);
// Opens filePath in view, answering a password prompt with password (never with a dialog). An error
// text on failure, else an empty one.
QString openInView(tesserin::DocumentView& view, const QString& filePath, const QString& password);

double median(QList<double> values);
double worst(const QList<double>& values);
double total(const QList<double>& values);

} // namespace bench
