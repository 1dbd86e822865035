#include "bench/ResultsBench.h"

#include "bench/BenchSupport.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/LeftPanel.h"
#include "reader/workspace/SearchRefreshScheduler.h"
#include "reader/workspace/SearchResultsTable.h"

#include "reader/view/DocumentView.h"
#include "reader/view/SearchModel.h"

#include "reader/core/Document.h"
#include "reader/core/PdfDocumentFactory.h"

#include "services/NativeMessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace bench {

namespace {

using tesserin::SearchModel;

// Nanoseconds the calling thread has waited for a CPU so far (the kernel's scheduler statistics);
// 0 where they cannot be read.
qint64 runQueueWaitNs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

// The longest stretch in which the GUI thread did not come back to its event loop, measured as
// the lateness of a fast precise timer. Time the thread spent waiting for a CPU is left out: on a
// busy machine that is the machine's doing, not the program's.
class BlockMeter
{
public:
    BlockMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const double now = elapsedMs(m_clock);
            const qint64 waitNs = runQueueWaitNs();
            const double lateMs = now - m_lastMs - intervalMs;
            m_longestWallMs = qMax(m_longestWallMs, lateMs);
            m_longestMs = qMax(m_longestMs, lateMs - (waitNs - m_lastWaitNs) / 1e6);
            m_lastMs = now;
            m_lastWaitNs = waitNs;
        });
    }

    void start()
    {
        m_clock.start();
        m_lastMs = 0.0;
        m_lastWaitNs = runQueueWaitNs();
        m_longestMs = 0.0;
        m_longestWallMs = 0.0;
        m_timer.start();
    }
    double longestMs() const { return m_longestMs; }
    double longestWallMs() const { return m_longestWallMs; }

private:
    static constexpr int intervalMs = 2;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastMs = 0.0;
    qint64 m_lastWaitNs = 0;
    double m_longestMs = 0.0;
    double m_longestWallMs = 0.0;
};

// Whether every row the result table shows carries its hit's surrounding text.
bool rowsInViewHaveTexts(const DocumentTabWidget& tab)
{
    const SearchModel* model = SearchModel::instance();
    const SearchResultsTable* table = tab.leftPanel()->resultsTable();
    if (table->rowCount() != model->rowCount(model->indexOfView(tab.documentView()))) {
        return false;
    }
    const QPair<int, int> rows = table->rowsInView(table->rowCount());
    for (int row = rows.first; row >= 0 && row <= rows.second; ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        if (!item) {
            return false;
        }
        const QModelIndex index = item->data(Qt::UserRole).value<QPersistentModelIndex>();
        const QString text = model->cachedText(index, SearchModel::SurroundingTextRole);
        if (text.isEmpty() || item->text() != text) {
            return false;
        }
    }
    return true;
}

// Runs the event loop until the tab's table settles with every visible row's text; false after
// the time limit.
bool waitUntilSettled(const DocumentTabWidget& tab, const bool& searchFinished, qint64 limitMs)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (searchFinished && !tab.searchRefreshScheduler()->isScheduled() &&
            SearchModel::instance()->numberOfTextJobs() == 0 && rowsInViewHaveTexts(tab)) {
            return true;
        }
    }
    return false;
}

// While it lives, every message that would open a box is kept instead, and answered with OK.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        NativeMessageBox::setHandler([this](QMessageBox::Icon, const QString&, const QString& text) {
            if (m_firstText.isEmpty()) {
                m_firstText = text;
            }
            return QMessageBox::Ok;
        });
    }
    ~MessageCatcher() { NativeMessageBox::setHandler(nullptr); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    const QString& firstText() const { return m_firstText; }

private:
    QString m_firstText;
};

} // namespace

int runResults(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--word"), QStringLiteral("--width"),
                                        QStringLiteral("--height"), QStringLiteral("--password")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(QStringLiteral(
            "usage: results FILE [--word W] [--width W] [--height H] [--no-pdftotext] [--password P]"));
    }
    const QString word = optionValue(arguments, QStringLiteral("--word"), QStringLiteral("needle"));
    bool widthOk = false;
    bool heightOk = false;
    const int width =
        optionValue(arguments, QStringLiteral("--width"), QStringLiteral("1200")).toInt(&widthOk);
    const int height =
        optionValue(arguments, QStringLiteral("--height"), QStringLiteral("800")).toInt(&heightOk);
    if (word.trimmed().isEmpty() || !widthOk || !heightOk || width < 300 || height < 200) {
        return fail(QStringLiteral("--word needs a word, --width at least 300 and --height at least 200"));
    }

    QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) {
        return fail(QStringLiteral("no temporary folder"));
    }

    // A file that Poppler cannot read is an error, as for the other sub-commands.
    if (!std::unique_ptr<tesserin::Model::Document>(
            tesserin::PdfDocumentFactory::instance()->loadDocument(filePath))) {
        return fail(QStringLiteral("cannot open %1").arg(filePath));
    }
    // Nobody answers a dialog here: what the tab would tell its user in a message box (a locked
    // file, no searchable text) goes into the report instead.
    const MessageCatcher messages;

    // A real tab, shown on the offscreen platform, refreshing its table as it does in the window.
    DocumentTabWidget tab;
    tab.resize(width, height);
    tab.show();
    const QString password = optionValue(arguments, QStringLiteral("--password"), QString());
    tab.documentView()->setPasswordPrompt([password](const QString&) { return password; });
    if (!tab.openDocument(filePath, filePath)) {
        printJson(QJsonObject{
            {QStringLiteral("command"), QStringLiteral("results")},
            {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
            {QStringLiteral("word"), word},
            {QStringLiteral("pages"), 0},
            {QStringLiteral("hits"), 0},
            {QStringLiteral("message"), messages.firstText()},
        });
        return 0;
    }
    const int pages = tab.documentView()->numberOfPages();
    // The opening's own work (first renders) is not part of the search.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    int refreshes = 0;
    QObject::connect(tab.searchRefreshScheduler(), &SearchRefreshScheduler::refreshRequested, &tab,
                     [&refreshes] { ++refreshes; });
    QElapsedTimer clock;
    bool searchFinished = false;
    double searchMs = -1.0;
    QObject::connect(tab.documentView(), &tesserin::DocumentView::searchFinished, &tab, [&] {
        searchFinished = true;
        searchMs = elapsedMs(clock);
    });

    BlockMeter meter;
    meter.start();
    clock.start();
    tab.startSearch(word);
    constexpr qint64 limitMs = 1800000;
    if (!waitUntilSettled(tab, searchFinished, limitMs)) {
        return fail(QStringLiteral("the result table did not settle within 30 minutes"));
    }
    const double settleMs = elapsedMs(clock);
    const double longestBlockMs = meter.longestMs();
    const double longestWallBlockMs = meter.longestWallMs();
    SearchModel* model = SearchModel::instance();
    const int hits = model->rowCount(model->indexOfView(tab.documentView()));

    // A jump to the middle of the list: the rows that come into view get their texts.
    SearchResultsTable* table = tab.leftPanel()->resultsTable();
    QElapsedTimer scrollClock;
    scrollClock.start();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    if (!waitUntilSettled(tab, searchFinished, limitMs)) {
        return fail(QStringLiteral("the scrolled table did not settle within 30 minutes"));
    }
    const double scrollSettleMs = elapsedMs(scrollClock);
    const QPair<int, int> rowsInView = table->rowsInView(table->rowCount());

    const double toTextMs =
        hasOption(arguments, QStringLiteral("--no-pdftotext"))
            ? -1.0
            : pdftotextMs(filePath, QString(), settingsDir.filePath(QStringLiteral("text.txt")));

    QJsonObject result{
        {QStringLiteral("command"), QStringLiteral("results")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("word"), word},
        {QStringLiteral("pages"), pages},
        {QStringLiteral("hits"), hits},
        {QStringLiteral("rowsInView"), rowsInView.first < 0 ? 0 : rowsInView.second - rowsInView.first + 1},
        {QStringLiteral("searchMs"), searchMs},
        {QStringLiteral("settleMs"), settleMs},
        {QStringLiteral("settleAfterSearchMs"), settleMs - searchMs},
        {QStringLiteral("longestBlockMs"), longestBlockMs},
        {QStringLiteral("longestWallBlockMs"), longestWallBlockMs},
        {QStringLiteral("refreshes"), refreshes},
        {QStringLiteral("scrollSettleMs"), scrollSettleMs},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    };
    if (!messages.firstText().isEmpty()) {
        result.insert(QStringLiteral("message"), messages.firstText());
    }
    insertPdftotext(result, searchMs, toTextMs);
    printJson(result);
    return 0;
}

} // namespace bench
