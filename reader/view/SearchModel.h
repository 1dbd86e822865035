#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPromise>
#include <QRectF>
#include <QSet>
#include <QThreadPool>

#include <utility>

template <typename T> class QFutureWatcher;

namespace tesserin {

class DocumentView;

// The process-wide tree of search results: one top-level row per document view that has hits,
// one child row per hit, kept in page order. GUI thread only.
class SearchModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        CountRole = Qt::UserRole + 1, // 257
        ProgressRole,
        PageRole,
        RectRole,
        TextRole,
        MatchCaseRole,
        WholeWordsRole,
        MatchedTextRole,
        SurroundingTextRole // 265
    };

    enum FindDirection
    {
        FindNext = 0,
        FindPrevious = 1
    };

    // 1-based page and the hit's rectangle in page points.
    using SearchResult = std::pair<int, QRectF>;
    // The view and the serialised page and rectangle of a hit.
    using TextCacheKey = std::pair<DocumentView*, QByteArray>;
    // The matched text and the surrounding text.
    using TextCacheObject = std::pair<QString, QString>;
    // Carried by value: a job cancelled while it runs has its result dropped, and nothing with it.
    struct TextJob
    {
        TextCacheKey key;
        TextCacheObject texts;
    };

    // Text jobs in flight at most.
    static constexpr int maximumTextJobs = 20;
    // Threads that run them.
    static constexpr int textJobThreads = 2;

    static SearchModel* instance();
    ~SearchModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    DocumentView* viewForIndex(const QModelIndex& index) const;

    bool hasResults(DocumentView* view) const;
    bool hasResultsOnPage(DocumentView* view, int page) const;
    int numberOfResultsOnPage(DocumentView* view, int page) const;

    // The view's row, inserted at its ordered place when the view has none yet.
    QModelIndex viewRow(DocumentView* view);
    QModelIndex indexOfView(DocumentView* view) const;

    // Inserts one page's hits under the view's row, in page order; an empty list changes nothing.
    void insertResults(DocumentView* view, int page, const QList<QRectF>& results);
    // Removes the view's row and everything kept for the view.
    void clearResults(DocumentView* view);
    void updateProgress(DocumentView* view);

    QPersistentModelIndex findResult(DocumentView* view, const QPersistentModelIndex& currentResult,
                                     int currentPage, FindDirection direction) const;

    // The cached texts of the hit, or null while they are being fetched (or while too many jobs
    // run); the caller asks again when dataChanged announces the hit's row, which it does once the
    // texts are in, or, for a request refused for want of a free job, once a job has ended. Asking
    // for the text roles through data() fetches: a result list asks only for the rows it shows,
    // and reads the others with cachedText.
    const TextCacheObject* fetchSurroundingText(DocumentView* view, const SearchResult& result) const;
    // The hit row's MatchedTextRole or SurroundingTextRole text when it is in the cache, else an
    // empty string; never starts a job.
    QString cachedText(const QModelIndex& index, int role) const;
    int numberOfTextJobs() const { return int(m_textJobs.size()); }

private Q_SLOTS:
    void onFetchSurroundingTextFinished();

private:
    explicit SearchModel(QObject* parent = nullptr);

    static TextCacheKey textCacheKey(DocumentView* view, const SearchResult& result);
    static SearchResult resultOfKey(const TextCacheKey& key);
    // The hit of a hit row, or null for any other index.
    const SearchResult* resultOfIndex(const QModelIndex& index) const;
    // Adds no result when cancelled while it waits for its page's text.
    static void textJob(QPromise<TextJob>& promise, const TextCacheKey& key, const SearchResult& result);
    // Cancels the job, so that it never starts when it is still queued, and stops a running one
    // that waits for a busy document, then waits for it: it reads its view, which may go right
    // after this.
    static void stopTextJob(QFutureWatcher<TextJob>* watcher);
    // The rows of the hit that key names (hits of one page may repeat a rectangle), in order.
    QList<int> rowsOfText(const TextCacheKey& key) const;
    // dataChanged for the rows of the hit that key names, when its view still has them.
    void announceText(const TextCacheKey& key);
    // dataChanged for the rows whose requests were refused at the job limit, now that a job has
    // ended; they ask again.
    void announceRefusedTexts();

    using Results = QList<SearchResult>;

    QList<DocumentView*> m_views; // ordered by address
    QHash<DocumentView*, Results*> m_results;

    // Fetching is a cache fill, not a change of the model: const callers may start jobs.
    mutable QCache<TextCacheKey, TextCacheObject> m_textCache;
    mutable QHash<TextCacheKey, QFutureWatcher<TextJob>*> m_textJobs;
    // Requests refused at the job limit since the last announcement; no larger than the rows asked.
    mutable QSet<TextCacheKey> m_refusedTexts;
    // The jobs wait for their document while its search holds it. On the global pool they would
    // hold threads that the renders and the GUI thread's own painting wait for.
    mutable QThreadPool m_textJobPool;
};

} // namespace tesserin
