#include "reader/view/SearchTask.h"

#include "reader/view/TestSeam.h"

#include "reader/core/Page.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace tesserin {

namespace {

TestSeam& pageSearchSeam()
{
    static TestSeam seam;
    return seam;
}

// Every run's generation, across all tasks: a view's new task never repeats an old one's.
std::atomic<int> s_generations{0};

// The detached tasks not yet deleted; GUI thread only.
QSet<SearchTask*>& detachedTasks()
{
    static QSet<SearchTask*> tasks;
    return tasks;
}

// Maps a page to its hits, or to nothing when the run was cancelled before the page was searched;
// runs on the task's thread, or on the global thread pool in parallel runs.
struct Search
{
    using result_type = std::optional<QList<QRectF>>;

    QString text;
    bool matchCase;
    bool wholeWords;
    std::function<bool()> isCanceled;

    std::optional<QList<QRectF>> operator()(const Model::Page* page) const
    {
        pageSearchSeam().pass();
        return page->trySearch(text, matchCase, wholeWords, isCanceled);
    }
};

} // namespace

SearchTask::SearchTask(QObject* parent) : QThread(parent) {}

void SearchTask::setPageSearchHookForTest(std::function<void()> hook)
{
    pageSearchSeam().set(std::move(hook));
}

SearchTask::~SearchTask()
{
    cancel();
    wait();
    detachedTasks().remove(this);
}

void SearchTask::start(const QList<Model::Page*>& pages, const QString& text, bool matchCase, bool wholeWords,
                       int beginAtPage, bool parallelExecution)
{
    Q_ASSERT(!isRunning());
    if (isRunning()) {
        return;
    }
    m_pages = pages;
    m_text = text;
    m_matchCase = matchCase;
    m_wholeWords = wholeWords;
    m_beginAtPage = beginAtPage;
    m_parallelExecution = parallelExecution;

    m_wasCanceled = 0;
    m_progress = 0;
    m_searchableText = -1;
    m_foundResults = false;
    m_generation = ++s_generations;
    QThread::start(QThread::InheritPriority);
}

void SearchTask::cancel()
{
    m_wasCanceled = 1;
}

void SearchTask::detach()
{
    cancel();
    disconnect(this, nullptr, nullptr, nullptr);
    setParent(nullptr);
    detachedTasks().insert(this);
    // The task lives on the GUI thread, so the deletion is queued there; a run that ended before
    // the connection is seen at once (a second deleteLater does no harm).
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (isFinished()) {
        deleteLater();
    }
}

void SearchTask::takeOver(const SearchTask& detached)
{
    Q_ASSERT(!isRunning());
    m_text = detached.m_text;
    m_matchCase = detached.m_matchCase;
    m_wholeWords = detached.m_wholeWords;
    m_wasCanceled = detached.m_wasCanceled.load();
}

void SearchTask::keepUntilEnded(std::shared_ptr<void> remains)
{
    m_remains.push_back(std::move(remains));
}

bool SearchTask::waitForDetached(QDeadlineTimer deadline)
{
    bool allEnded = true;
    const QSet<SearchTask*> tasks = detachedTasks();
    for (SearchTask* task : tasks) {
        if (task->wait(deadline)) {
            delete task;
        } else {
            allEnded = false;
        }
    }
    return allEnded;
}

void SearchTask::run()
{
    const int generation = m_generation.load();
    const int count = m_pages.size();

    QList<const Model::Page*> orderedPages;
    orderedPages.reserve(count);
    for (int i = 0; i < count; ++i) {
        orderedPages.append(m_pages.at(((m_beginAtPage + i - 1) % count + count) % count));
    }

    if (m_parallelExecution) {
        runParallel(orderedPages, generation);
    } else {
        runSequential(orderedPages, generation);
    }
    findSearchableText();

    m_progress = 0;
    Q_EMIT runFinished(generation);
}

void SearchTask::report(int i, const QList<QRectF>& results, int generation)
{
    const int count = m_pages.size();
    const int index = ((m_beginAtPage + i - 1) % count + count) % count;
    m_foundResults = m_foundResults || !results.isEmpty();
    Q_EMIT resultsReady(index, results, generation);

    const int progress = (i * 100 + 100) / count;
    m_progress = progress;
    Q_EMIT progressChanged(progress, generation);
}

std::function<bool()> SearchTask::isCanceled() const
{
    return [this] { return m_wasCanceled.load() != 0; };
}

void SearchTask::findSearchableText()
{
    if (m_foundResults) {
        m_searchableText = 1;
        return;
    }
    // Read so that a cancel stops the wait for a busy document and the reading itself; Poppler
    // keeps no character that lies wholly off the page, so every real one counts.
    const std::function<bool()> canceled = isCanceled();
    for (const Model::Page* page : qAsConst(m_pages)) {
        const std::optional<QList<Model::Character>> characters =
            page->tryCharacters(QDeadlineTimer(QDeadlineTimer::Forever), canceled);
        if (!characters) {
            return; // cancelled: unknown
        }
        for (const Model::Character& character : *characters) {
            if (character.real && !character.text.trimmed().isEmpty()) {
                m_searchableText = 1;
                return;
            }
        }
    }
    if (!canceled()) {
        m_searchableText = 0;
    }
}

void SearchTask::runSequential(const QList<const Model::Page*>& orderedPages, int generation)
{
    const Search search{m_text, m_matchCase, m_wholeWords, isCanceled()};
    for (int i = 0; i < orderedPages.size(); ++i) {
        const std::optional<QList<QRectF>> results = search(orderedPages.at(i));
        if (!results) {
            break;
        }
        report(i, *results, generation);
    }
}

void SearchTask::runParallel(const QList<const Model::Page*>& orderedPages, int generation)
{
    // Every page search gives up its wait for the document on a cancel, so the waits below end
    // promptly then.
    QFuture<std::optional<QList<QRectF>>> future = QtConcurrent::mapped(
        QThreadPool::globalInstance(), orderedPages, Search{m_text, m_matchCase, m_wholeWords, isCanceled()});

    for (int i = 0; i < orderedPages.size(); ++i) {
        if (m_wasCanceled.load() != 0) {
            future.cancel();
            break;
        }
        const std::optional<QList<QRectF>> results = future.resultAt(i);
        if (!results) {
            future.cancel();
            break;
        }
        report(i, *results, generation);
    }

    // No page search may outlive the run: the view deletes the pages once the run has ended.
    future.waitForFinished();
}

} // namespace tesserin
