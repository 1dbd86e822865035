#include "reader/view/SearchTask.h"

#include "reader/view/TestSeam.h"

#include "reader/core/Page.h"

#include <QtConcurrent/QtConcurrentMap>

namespace tesserin {

namespace {

TestSeam& pageSearchSeam()
{
    static TestSeam seam;
    return seam;
}

// Maps a page to its hits; runs on the task's thread, or on the global thread pool in parallel
// runs.
struct Search
{
    using result_type = QList<QRectF>;

    QString text;
    bool matchCase;
    bool wholeWords;

    QList<QRectF> operator()(const Model::Page* page) const
    {
        pageSearchSeam().pass();
        return page->search(text, matchCase, wholeWords);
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
    ++m_generation;
    QThread::start(QThread::InheritPriority);
}

void SearchTask::cancel()
{
    m_wasCanceled = 1;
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

void SearchTask::findSearchableText()
{
    if (m_foundResults) {
        m_searchableText = 1;
        return;
    }
    for (const Model::Page* page : qAsConst(m_pages)) {
        if (m_wasCanceled.load() != 0) {
            return; // unknown
        }
        if (!page->cachedText(QRectF(QPointF(), page->size())).isEmpty()) {
            m_searchableText = 1;
            return;
        }
    }
    if (m_wasCanceled.load() == 0) {
        m_searchableText = 0;
    }
}

void SearchTask::runSequential(const QList<const Model::Page*>& orderedPages, int generation)
{
    const Search search{m_text, m_matchCase, m_wholeWords};
    for (int i = 0; i < orderedPages.size(); ++i) {
        if (m_wasCanceled.load() != 0) {
            break;
        }
        report(i, search(orderedPages.at(i)), generation);
    }
}

void SearchTask::runParallel(const QList<const Model::Page*>& orderedPages, int generation)
{
    QFuture<QList<QRectF>> future = QtConcurrent::mapped(QThreadPool::globalInstance(), orderedPages,
                                                         Search{m_text, m_matchCase, m_wholeWords});

    for (int i = 0; i < orderedPages.size(); ++i) {
        if (m_wasCanceled.load() != 0) {
            future.cancel();
            break;
        }
        report(i, future.resultAt(i), generation);
    }

    // No page search may outlive the run: the view deletes the pages once the run has ended.
    future.waitForFinished();
}

} // namespace tesserin
