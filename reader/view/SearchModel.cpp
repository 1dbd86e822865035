#include "reader/view/SearchModel.h"

#include "reader/view/DocumentView.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tesserin {

namespace {

SearchModel* s_instance = nullptr;

bool pageLess(const SearchModel::SearchResult& result, int page)
{
    return result.first < page;
}

bool lessPage(int page, const SearchModel::SearchResult& result)
{
    return page < result.first;
}

} // namespace

SearchModel* SearchModel::instance()
{
    if (!s_instance) {
        s_instance = new SearchModel(QCoreApplication::instance());
    }
    return s_instance;
}

SearchModel::SearchModel(QObject* parent) : QAbstractItemModel(parent)
{
    m_textCache.setMaxCost(0x400000);
    m_textJobPool.setMaxThreadCount(textJobThreads);
}

SearchModel::~SearchModel()
{
    // The jobs call into their views: none may outlive the model that waits for them.
    for (QFutureWatcher<TextJob>* watcher : qAsConst(m_textJobs)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
        delete watcher->result().object;
        delete watcher;
    }
    m_textJobs.clear();
    qDeleteAll(m_results);
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

QModelIndex SearchModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    if (parent.isValid()) {
        return parent.row() < m_views.size() ? createIndex(row, column, m_views.at(parent.row()))
                                             : QModelIndex();
    }
    return createIndex(row, column);
}

QModelIndex SearchModel::parent(const QModelIndex& child) const
{
    auto* view = static_cast<DocumentView*>(child.internalPointer());
    if (!child.isValid() || !view) {
        return QModelIndex();
    }
    return indexOfView(view);
}

int SearchModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return m_views.size();
    }
    // Only the first column of a view row holds the hits, as item views expect of a tree.
    if (parent.internalPointer() || parent.column() != 0 || parent.row() >= m_views.size()) {
        return 0;
    }
    const Results* results = m_results.value(m_views.at(parent.row()));
    return results ? results->size() : 0;
}

int SearchModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant SearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    auto* view = static_cast<DocumentView*>(index.internalPointer());
    if (!view) {
        // A view row.
        if (index.row() >= m_views.size()) {
            return QVariant();
        }
        const Results* results = m_results.value(m_views.at(index.row()));
        const qlonglong count = results ? results->size() : 0;
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 1 ? QVariant(count) : QVariant(m_views.at(index.row())->title());
        case Qt::ToolTipRole:
            return tr("<b>%1</b> occurrences").arg(count);
        case CountRole:
            return count;
        case ProgressRole:
            return m_views.at(index.row())->searchProgress();
        default:
            return QVariant();
        }
    }

    const SearchResult* hit = resultOfIndex(index);
    if (!hit) {
        return QVariant();
    }
    const SearchResult& result = *hit;
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 1 ? QVariant(result.first) : QVariant();
    case Qt::ToolTipRole:
        return tr("<b>%1</b> occurrences on page <b>%2</b>")
            .arg(numberOfResultsOnPage(view, result.first))
            .arg(result.first);
    case PageRole:
        return result.first;
    case RectRole:
        return result.second;
    case TextRole:
        return view->searchText();
    case MatchCaseRole:
        return view->searchMatchCase();
    case WholeWordsRole:
        return view->searchWholeWords();
    case MatchedTextRole:
    case SurroundingTextRole: {
        const TextCacheObject* object = fetchSurroundingText(view, result);
        if (!object) {
            return QString();
        }
        return role == MatchedTextRole ? object->first : object->second;
    }
    default:
        return QVariant();
    }
}

DocumentView* SearchModel::viewForIndex(const QModelIndex& index) const
{
    if (auto* view = static_cast<DocumentView*>(index.internalPointer())) {
        return view;
    }
    if (index.isValid() && index.row() < m_views.size()) {
        return m_views.at(index.row());
    }
    return nullptr;
}

bool SearchModel::hasResults(DocumentView* view) const
{
    const Results* results = m_results.value(view);
    return results && !results->isEmpty();
}

bool SearchModel::hasResultsOnPage(DocumentView* view, int page) const
{
    return numberOfResultsOnPage(view, page) > 0;
}

int SearchModel::numberOfResultsOnPage(DocumentView* view, int page) const
{
    const Results* results = m_results.value(view);
    if (!results) {
        return 0;
    }
    const auto begin = std::lower_bound(results->begin(), results->end(), page, pageLess);
    const auto end = std::upper_bound(begin, results->end(), page, lessPage);
    return int(end - begin);
}

QModelIndex SearchModel::viewRow(DocumentView* view)
{
    const auto position = std::lower_bound(m_views.begin(), m_views.end(), view, std::less<DocumentView*>());
    const int row = int(position - m_views.begin());
    if (position != m_views.end() && *position == view) {
        return createIndex(row, 0);
    }
    beginInsertRows(QModelIndex(), row, row);
    m_views.insert(row, view);
    m_results.insert(view, new Results);
    endInsertRows();
    return createIndex(row, 0);
}

QModelIndex SearchModel::indexOfView(DocumentView* view) const
{
    const int row = int(m_views.indexOf(view));
    return row >= 0 ? createIndex(row, 0) : QModelIndex();
}

void SearchModel::insertResults(DocumentView* view, int page, const QList<QRectF>& results)
{
    if (results.isEmpty()) {
        return;
    }
    const QModelIndex parent = viewRow(view);
    Results* list = m_results.value(view);
    const auto position = std::lower_bound(list->begin(), list->end(), page, pageLess);
    const int first = int(position - list->begin());

    beginInsertRows(parent, first, first + int(results.size()) - 1);
    Results inserted;
    inserted.reserve(results.size());
    for (const QRectF& rect : results) {
        inserted.append(SearchResult(page, rect));
    }
    list->insert(first, inserted.size(), SearchResult());
    std::copy(inserted.begin(), inserted.end(), list->begin() + first);
    endInsertRows();
}

void SearchModel::clearResults(DocumentView* view)
{
    // The jobs read the view's pages, which may go right after this. They are waited for rather
    // than cancelled: a job cancelled while it runs would have its result, and the texts it
    // allocated, dropped by the future.
    for (auto it = m_textJobs.begin(); it != m_textJobs.end();) {
        if (it.key().first != view) {
            ++it;
            continue;
        }
        QFutureWatcher<TextJob>* watcher = it.value();
        watcher->disconnect(this);
        watcher->waitForFinished();
        delete watcher->result().object;
        watcher->deleteLater();
        it = m_textJobs.erase(it);
    }
    const QList<TextCacheKey> keys = m_textCache.keys();
    for (const TextCacheKey& key : keys) {
        if (key.first == view) {
            m_textCache.remove(key);
        }
    }

    const int row = int(m_views.indexOf(view));
    if (row < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_views.removeAt(row);
    delete m_results.take(view);
    endRemoveRows();
}

void SearchModel::updateProgress(DocumentView* view)
{
    const QModelIndex row = indexOfView(view);
    if (row.isValid()) {
        Q_EMIT dataChanged(row, row);
    }
}

QPersistentModelIndex SearchModel::findResult(DocumentView* view, const QPersistentModelIndex& currentResult,
                                              int currentPage, FindDirection direction) const
{
    const Results* results = m_results.value(view);
    const int count = results ? int(results->size()) : 0;
    if (count == 0) {
        return QPersistentModelIndex();
    }

    int row = 0;
    if (currentResult.isValid()) {
        row = direction == FindPrevious ? (currentResult.row() + count - 1) % count
                                        : (currentResult.row() + 1) % count;
    } else if (direction == FindPrevious) {
        const auto position = std::upper_bound(results->begin(), results->end(), currentPage, lessPage);
        row = position == results->begin() ? count - 1 : int(position - results->begin()) - 1;
    } else {
        const auto position = std::lower_bound(results->begin(), results->end(), currentPage, pageLess);
        row = position == results->end() ? 0 : int(position - results->begin());
    }
    return QPersistentModelIndex(createIndex(row, 0, view));
}

SearchModel::TextCacheKey SearchModel::textCacheKey(DocumentView* view, const SearchResult& result)
{
    // A result list asks every row for its texts on every change: the key is built often.
    QByteArray bytes;
    bytes.reserve(int(sizeof(qint32) + 4 * sizeof(double)));
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(result.first) << result.second;
    return TextCacheKey(view, bytes);
}

SearchModel::SearchResult SearchModel::resultOfKey(const TextCacheKey& key)
{
    QDataStream stream(key.second);
    qint32 page = 0;
    QRectF rect;
    stream >> page >> rect;
    return SearchResult(page, rect);
}

SearchModel::TextJob SearchModel::textJob(const TextCacheKey& key, const SearchResult& result)
{
    const QPair<QString, QString> texts = key.first->surroundingText(result.first, result.second);
    return TextJob{key, new TextCacheObject(texts.first, texts.second)};
}

const SearchModel::TextCacheObject* SearchModel::fetchSurroundingText(DocumentView* view,
                                                                      const SearchResult& result) const
{
    const TextCacheKey key = textCacheKey(view, result);
    if (const TextCacheObject* object = m_textCache.object(key)) {
        return object;
    }
    if (m_textJobs.size() >= maximumTextJobs || m_textJobs.contains(key)) {
        return nullptr;
    }

    auto* watcher = new QFutureWatcher<TextJob>();
    m_textJobs.insert(key, watcher);
    connect(watcher, &QFutureWatcher<TextJob>::finished, this, &SearchModel::onFetchSurroundingTextFinished);
    watcher->setFuture(QtConcurrent::run(&m_textJobPool, &SearchModel::textJob, key, result));
    return nullptr;
}

void SearchModel::onFetchSurroundingTextFinished()
{
    auto* watcher = dynamic_cast<QFutureWatcher<TextJob>*>(sender());
    if (!watcher || watcher->isCanceled()) {
        return;
    }
    const TextJob job = watcher->result();
    m_textJobs.remove(job.key);
    watcher->deleteLater();

    const Results* results = m_results.value(job.key.first);
    if (!results) {
        delete job.object;
        return;
    }
    const qsizetype cost = job.object->first.size() + job.object->second.size();
    m_textCache.insert(job.key, job.object, cost); // deletes the object when it cannot be held

    // Only the rows of this hit changed. Announcing every row of the view made each arriving text
    // cost every listener a walk over all hits, which grows with the square of the hits.
    const QModelIndex parent = indexOfView(job.key.first);
    if (!parent.isValid()) {
        return;
    }
    const SearchResult hit = resultOfKey(job.key);
    const auto begin = std::lower_bound(results->begin(), results->end(), hit.first, pageLess);
    const auto end = std::upper_bound(begin, results->end(), hit.first, lessPage);
    for (auto it = begin; it != end; ++it) {
        if (it->second == hit.second) {
            const int row = int(it - results->begin());
            Q_EMIT dataChanged(index(row, 0, parent), index(row, 0, parent));
        }
    }
}

QString SearchModel::cachedText(const QModelIndex& index, int role) const
{
    const SearchResult* hit = resultOfIndex(index);
    if (!hit || (role != MatchedTextRole && role != SurroundingTextRole)) {
        return QString();
    }
    const TextCacheObject* object =
        m_textCache.object(textCacheKey(static_cast<DocumentView*>(index.internalPointer()), *hit));
    if (!object) {
        return QString();
    }
    return role == MatchedTextRole ? object->first : object->second;
}

const SearchModel::SearchResult* SearchModel::resultOfIndex(const QModelIndex& index) const
{
    auto* view = index.isValid() ? static_cast<DocumentView*>(index.internalPointer()) : nullptr;
    const Results* results = view ? m_results.value(view) : nullptr;
    if (!results || index.row() >= results->size()) {
        return nullptr;
    }
    return &results->at(index.row());
}

} // namespace tesserin
