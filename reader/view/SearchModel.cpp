/*
 * Keeps search hits as a two-level tree: top-level rows are document views in address order, each
 * with its hits as children sorted by page. A hit index carries its view in the internal pointer
 * while a view row carries none, which is how parent, data and viewForIndex tell the two apart.
 * Rows change only in viewRow, insertResults and clearResults, each bracketed by begin/end
 * notifications. Matched and surrounding texts are fetched on demand on a private pool, cached per
 * view and serialised hit, and announced through dataChanged when they arrive or when a refused
 * request may ask again.
 */
#include "reader/view/SearchModel.h"

#include "reader/view/DocumentView.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tesserin {

namespace {

// Set by instance() and reset by the destructor, so a later instance() call after deletion builds
// a new model.
SearchModel* s_instance = nullptr;

// Comparator for std::lower_bound over hits: compares by page only, ignoring the rectangle.
bool pageLess(const SearchModel::SearchResult& result, int page)
{
    return result.first < page;
}

// Mirror comparator for std::upper_bound, which passes the searched value first.
bool lessPage(int page, const SearchModel::SearchResult& result)
{
    return page < result.first;
}

} // namespace

// Parented to the application object, so the application deletes it.
SearchModel* SearchModel::instance()
{
    if (!s_instance) {
        s_instance = new SearchModel(QCoreApplication::instance());
    }
    return s_instance;
}

SearchModel::SearchModel(QObject* parent) : QAbstractItemModel(parent)
{
    // Cost is counted in characters (see onFetchSurroundingTextFinished), so about 4M characters
    // of text are held before eviction.
    m_textCache.setMaxCost(0x400000);
    m_textJobPool.setMaxThreadCount(textJobThreads);
}

SearchModel::~SearchModel()
{
    // The jobs call into their views: none may outlive the model that waits for them.
    for (QFutureWatcher<TextJob>* watcher : qAsConst(m_textJobs)) {
        stopTextJob(watcher);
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
    // hasIndex consults rowCount, which gives hit rows no children.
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
    // A view row carries no pointer and so has no parent; a hit's parent is found by looking its
    // view up in m_views.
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
        // Hit rows (non-null pointer) and out-of-range view rows report no children.
        return 0;
    }
    const Results* results = m_results.value(m_views.at(parent.row()));
    return results ? results->size() : 0;
}

int SearchModel::columnCount(const QModelIndex&) const
{
    // Column 0 holds the title or nothing, column 1 the count or page number.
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
        // A view with no list counts as zero hits.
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

    // Null when the view has no list or the row is past its end.
    const SearchResult* hit = resultOfIndex(index);
    if (!hit) {
        return QVariant();
    }
    const SearchResult& result = *hit;
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 1 ? QVariant(result.first) : QVariant();
    case Qt::ToolTipRole:
        // Counts every hit of the same page, e.g. three hits on page 5 each show 3 occurrences on
        // page 5.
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
        // May start a background job; until the texts arrive an empty string is returned and the
        // row is announced later.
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
    // A hit row carries its view; a view row is looked up by its row number; an invalid index has
    // a null pointer and ends at the null return.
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
    // Hits are sorted by page, so two binary searches bound the page's run: for hits on pages
    // 1,3,3,3,7 and page 3, begin is at 1 and end at 4, giving 3.
    const auto begin = std::lower_bound(results->begin(), results->end(), page, pageLess);
    const auto end = std::upper_bound(begin, results->end(), page, lessPage);
    return int(end - begin);
}

QModelIndex SearchModel::viewRow(DocumentView* view)
{
    // m_views stays sorted by pointer value, so one binary search gives both the lookup and the
    // insertion point; an existing row is returned without any signal.
    const auto position = std::lower_bound(m_views.begin(), m_views.end(), view, std::less<DocumentView*>());
    const int row = int(position - m_views.begin());
    if (position != m_views.end() && *position == view) {
        return createIndex(row, 0);
    }
    beginInsertRows(QModelIndex(), row, row);
    m_views.insert(row, view);
    // The new row gets an empty list in the same step, so every view in m_views has an entry in
    // m_results; the model owns it.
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
    // Creates the view row first when needed, so the hits have a parent to go under.
    const QModelIndex parent = viewRow(view);
    Results* list = m_results.value(view);
    // New hits go before existing hits of the same or a later page: with hits on pages 2 and 4 and
    // page 3, first is 1, and the new hits take rows 1 to n.
    const auto position = std::lower_bound(list->begin(), list->end(), page, pageLess);
    const int first = int(position - list->begin());

    // The notification names exactly the rows that will exist, first to first+n-1.
    beginInsertRows(parent, first, first + int(results.size()) - 1);
    Results inserted;
    inserted.reserve(results.size());
    for (const QRectF& rect : results) {
        inserted.append(SearchResult(page, rect));
    }
    // Placeholders are inserted in one step and then overwritten, so the tail moves once rather
    // than once per hit.
    list->insert(first, inserted.size(), SearchResult());
    std::copy(inserted.begin(), inserted.end(), list->begin() + first);
    endInsertRows();
}

void SearchModel::clearResults(DocumentView* view)
{
    // Called at every new search, open, refresh and view deletion: the view's jobs that have not
    // started never do, so neither the pool nor the GUI thread (which runs a queued job it waits
    // for) spends time on texts nobody will read.
    bool freedJobs = false;
    for (auto it = m_textJobs.begin(); it != m_textJobs.end();) {
        if (it.key().first != view) {
            ++it;
            continue;
        }
        // Stopped and waited for, then scheduled for deletion and dropped from the job table.
        stopTextJob(it.value());
        it.value()->deleteLater();
        it = m_textJobs.erase(it);
        freedJobs = true;
    }
    // Cached texts and refused requests keyed by this view go too, so none can be picked up by a
    // later view that gets the same address.
    const QList<TextCacheKey> keys = m_textCache.keys();
    for (const TextCacheKey& key : keys) {
        if (key.first == view) {
            m_textCache.remove(key);
        }
    }
    for (auto it = m_refusedTexts.begin(); it != m_refusedTexts.end();) {
        it = it->first == view ? m_refusedTexts.erase(it) : std::next(it);
    }

    // Only a view that has a row loses a row and its list; otherwise only its jobs and texts were
    // dropped.
    const int row = int(m_views.indexOf(view));
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_views.removeAt(row);
        delete m_results.take(view);
        endRemoveRows();
    }
    // Freed job slots may let the refused requests through, so their rows are told to ask again.
    if (freedJobs) {
        announceRefusedTexts(); // of the other views
    }
}

void SearchModel::updateProgress(DocumentView* view)
{
    // Only the view row is announced; its ProgressRole value is read from the view at each data()
    // call.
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

    // With a current hit the search wraps row by row: with 5 hits, Previous from row 0 gives
    // (0+5-1)%5 = 4 and Next from row 4 gives 0. Without one it starts from currentPage: Previous
    // takes the last hit on or before the page, else the last hit; Next takes the first hit on or
    // after the page, else row 0.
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
    // Built as a hit row of this view, column 0; the row of currentResult is used as a position in
    // this view's list.
    return QPersistentModelIndex(createIndex(row, 0, view));
}

SearchModel::TextCacheKey SearchModel::textCacheKey(DocumentView* view, const SearchResult& result)
{
    // A result list asks every row for its texts on every change: the key is built often.
    QByteArray bytes;
    // Room for a qint32 page and a QRectF streamed as four doubles.
    bytes.reserve(int(sizeof(qint32) + 4 * sizeof(double)));
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Equal hits give equal bytes, so the key compares by view, page and rectangle; resultOfKey
    // reads them back in the same order.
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

void SearchModel::textJob(QPromise<TextJob>& promise, const TextCacheKey& key, const SearchResult& result)
{
    // Runs on m_textJobPool; the promise's cancellation is the callback that lets the read give
    // up, and then no result is added.
    const std::optional<QPair<QString, QString>> texts = key.first->trySurroundingText(
        result.first, result.second, [&promise] { return promise.isCanceled(); });
    if (texts) {
        promise.addResult(TextJob{key, TextCacheObject(texts->first, texts->second)});
    }
}

void SearchModel::stopTextJob(QFutureWatcher<TextJob>* watcher)
{
    // Disconnecting first keeps onFetchSurroundingTextFinished from running for a watcher that is
    // being discarded.
    watcher->disconnect();
    watcher->cancel();
    watcher->waitForFinished();
}

const SearchModel::TextCacheObject* SearchModel::fetchSurroundingText(DocumentView* view,
                                                                      const SearchResult& result) const
{
    const TextCacheKey key = textCacheKey(view, result);
    // The pointer belongs to the cache; data() copies the strings before anything else can insert.
    if (const TextCacheObject* object = m_textCache.object(key)) {
        return object;
    }
    // A job for this hit is already running; its end announces the rows.
    if (m_textJobs.contains(key)) {
        return nullptr;
    }
    // At the limit the key is remembered and its rows are announced when some job ends, so the
    // caller asks again.
    if (m_textJobs.size() >= maximumTextJobs) {
        m_refusedTexts.insert(key);
        return nullptr;
    }

    auto* watcher = new QFutureWatcher<TextJob>();
    // Recorded before it starts, so a repeat request for the same hit finds it and starts no
    // second job.
    m_textJobs.insert(key, watcher);
    connect(watcher, &QFutureWatcher<TextJob>::finished, this, &SearchModel::onFetchSurroundingTextFinished);
    watcher->setFuture(QtConcurrent::run(&m_textJobPool, &SearchModel::textJob, key, result));
    return nullptr;
}

void SearchModel::onFetchSurroundingTextFinished()
{
    // The sender is the job's watcher; a cancelled one is handled by whoever cancelled it.
    auto* watcher = dynamic_cast<QFutureWatcher<TextJob>*>(sender());
    if (!watcher || watcher->isCanceled()) {
        return;
    }
    TextJob job = watcher->result();
    // Removed before the refused requests are announced below, so a repeated request finds a free
    // slot.
    m_textJobs.remove(job.key);
    watcher->deleteLater();

    // Texts are kept only while the view still has a result list.
    if (m_results.contains(job.key.first)) {
        // Cost in characters, e.g. a 5-character match with 200 characters of context costs 205.
        const qsizetype cost = job.texts.first.size() + job.texts.second.size();
        // Deletes the object when it cannot be held.
        m_textCache.insert(job.key, new TextCacheObject(std::move(job.texts)), cost);
        announceText(job.key);
    }
    // Runs after every completed job, whether or not its text was kept.
    announceRefusedTexts();
}

QList<int> SearchModel::rowsOfText(const TextCacheKey& key) const
{
    QList<int> rows;
    const Results* results = m_results.value(key.first);
    if (!results) {
        return rows;
    }
    // The key's page is decoded, its run found by binary search as in numberOfResultsOnPage, and
    // rows with an equal rectangle collected.
    const SearchResult hit = resultOfKey(key);
    const auto begin = std::lower_bound(results->begin(), results->end(), hit.first, pageLess);
    const auto end = std::upper_bound(begin, results->end(), hit.first, lessPage);
    for (auto it = begin; it != end; ++it) {
        if (it->second == hit.second) {
            rows.append(int(it - results->begin()));
        }
    }
    return rows;
}

void SearchModel::announceText(const TextCacheKey& key)
{
    // Only the rows of this hit. Announcing every row of the view made each arriving text cost
    // every listener a walk over all hits, which grows with the square of the hits.
    const QModelIndex parent = indexOfView(key.first);
    if (!parent.isValid()) {
        return;
    }
    const QList<int> rows = rowsOfText(key);
    for (int row : rows) {
        // Each matching row is announced as its own one-cell range in column 0.
        Q_EMIT dataChanged(index(row, 0, parent), index(row, 0, parent));
    }
}

void SearchModel::announceRefusedTexts()
{
    // Taken first: a listener that asks again at once may be refused again and land in the set.
    const QSet<TextCacheKey> refused = std::exchange(m_refusedTexts, QSet<TextCacheKey>());
    // One announcement per view, over the rows from its first to its last refused one, however
    // many were refused: a listener asking many rows would otherwise hear of each at every end of
    // a job.
    QHash<DocumentView*, std::pair<int, int>> spans;
    // Keys whose hits are gone give no rows and are skipped; e.g. refused rows 12, 40 and 7 of one
    // view become one dataChanged over rows 7 to 40.
    for (const TextCacheKey& key : refused) {
        const QList<int> rows = rowsOfText(key);
        if (rows.isEmpty()) {
            continue;
        }
        const auto span = spans.find(key.first);
        if (span == spans.end()) {
            spans.insert(key.first, std::make_pair(rows.first(), rows.last()));
        } else {
            span->first = qMin(span->first, rows.first());
            span->second = qMax(span->second, rows.last());
        }
    }
    for (auto it = spans.cbegin(); it != spans.cend(); ++it) {
        // The view may have lost its row since the request was refused.
        const QModelIndex parent = indexOfView(it.key());
        if (parent.isValid()) {
            Q_EMIT dataChanged(index(it->first, 0, parent), index(it->second, 0, parent));
        }
    }
}

QString SearchModel::cachedText(const QModelIndex& index, int role) const
{
    // Reads only m_textCache and never touches m_textJobs or m_refusedTexts, unlike data().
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
    // A view row's null pointer gives null here, as does a row past the end of the view's list.
    auto* view = index.isValid() ? static_cast<DocumentView*>(index.internalPointer()) : nullptr;
    const Results* results = view ? m_results.value(view) : nullptr;
    if (!results || index.row() >= results->size()) {
        return nullptr;
    }
    return &results->at(index.row());
}

} // namespace tesserin
