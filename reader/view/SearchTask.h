#pragma once

#include "reader/core/Page.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tesserin {

// Searches a document's pages on a thread of its own, from a given page on and then from the first
// page up to the one before it, page by page or spread over the global thread pool. Every run has
// a generation that its signals carry: a receiver drops what an older run reported after a newer
// one started (queued signals of a cancelled run can arrive after the next start). Generations are
// unique in the process, so a view that replaces its task drops what the old one still queued.
class SearchTask : public QThread
{
    Q_OBJECT

public:
    explicit SearchTask(QObject* parent = nullptr);
    ~SearchTask() override;

    bool wasCanceled() const { return m_wasCanceled.load() != 0; }
    // Percentage of pages searched in the current run; 0 when no run is going on.
    int progress() const { return m_progress.load(); }
    // The generation of the current (or last) run.
    int generation() const { return m_generation.load(); }
    // Whether some page of the last run's pages has text: 1 or 0 once a run has ended without a
    // cancel, -1 before. A run with hits knows it at once; a run without reads the pages' text on
    // this thread after the search, so the GUI thread never has to.
    int searchableText() const { return m_searchableText.load(); }
    // Forgets the answer, for when the pages are about to change.
    void forgetSearchableText() { m_searchableText = -1; }

    // For a cancelled run that Poppler holds inside one page's search, which takes no abort: leaves
    // it to end on its own, disconnected from every receiver. The task then belongs to no parent and
    // deletes itself once the run has ended; until then it keeps what keepUntilEnded was given.
    // GUI thread.
    void detach();
    // Takes the query and the cancelled state of a task that is being detached, so that a view
    // which replaces its task still tells what was searched for last.
    void takeOver(const SearchTask& detached);
    // Keeps `remains` (the pages the run reads) alive until this detached task is deleted.
    void keepUntilEnded(std::shared_ptr<void> remains);
    // At the program's end, when no event loop deletes them any more: waits until every detached
    // run has ended, or the deadline has passed, and deletes the tasks that ended. False when some
    // run still goes on. GUI thread.
    static bool waitForDetached(QDeadlineTimer deadline);

    // Test seam: while set, hook is called on the thread of every page search just before it
    // reads its page, so that a test knows the search is about to wait for a busy document.
    static void setPageSearchHookForTest(std::function<void()> hook);

    // Only changed by start, while no run is going on.
    QString text() const { return m_text; }
    bool matchCase() const { return m_matchCase; }
    bool wholeWords() const { return m_wholeWords; }

public Q_SLOTS:
    // The caller cancels and waits for the previous run first; 1 <= beginAtPage <= pages.size().
    void start(const QList<tesserin::Model::Page*>& pages, const QString& text, bool matchCase,
               bool wholeWords, int beginAtPage = 1, bool parallelExecution = false);
    // Any thread; never blocks. The run stops before its next page, and a page search or text
    // read that waits for the document (while a render holds it) gives up at once.
    void cancel();

Q_SIGNALS:
    // The hits of one page (index 0-based), for every searched page, also when there are none.
    void resultsReady(int index, const QList<QRectF>& results, int generation);
    void progressChanged(int progress, int generation);
    // Emitted last by every run, cancelled or not.
    void runFinished(int generation);

protected:
    void run() override;

private:
    void runSequential(const QList<const Model::Page*>& orderedPages, int generation);
    void runParallel(const QList<const Model::Page*>& orderedPages, int generation);
    void report(int i, const QList<QRectF>& results, int generation);
    void findSearchableText();
    // Asks whether the current run was cancelled; handed to the page reads, which then stop
    // waiting for a busy document.
    std::function<bool()> isCanceled() const;

    std::atomic<int> m_wasCanceled{0};
    std::atomic<int> m_progress{0};
    std::atomic<int> m_generation{0};
    std::atomic<int> m_searchableText{-1};
    bool m_foundResults = false; // run thread only

    QList<Model::Page*> m_pages;
    QString m_text;
    bool m_matchCase = false;
    bool m_wholeWords = false;
    int m_beginAtPage = 1;
    bool m_parallelExecution = false;
    std::vector<std::shared_ptr<void>> m_remains; // a detached task's, GUI thread only
};

} // namespace tesserin
