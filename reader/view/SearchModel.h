#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QRectF>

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
    struct TextJob
    {
        TextCacheKey key;
        TextCacheObject* object = nullptr; // handed to the cache by the GUI thread
    };

    // Text jobs in flight at most.
    static constexpr int maximumTextJobs = 20;
    // How often one hit's texts are fetched within one search of its view: an entry the cache
    // evicted is fetched again this often at most, so a list larger than the cache settles.
    static constexpr int maximumFetchesPerHit = 2;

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
    // run, or once the hit has been fetched maximumFetchesPerHit times in this search); the
    // caller asks again on dataChanged.
    const TextCacheObject* fetchSurroundingText(DocumentView* view, const SearchResult& result) const;
    int numberOfTextJobs() const { return int(m_textJobs.size()); }

private Q_SLOTS:
    void onFetchSurroundingTextFinished();

private:
    explicit SearchModel(QObject* parent = nullptr);

    static TextCacheKey textCacheKey(DocumentView* view, const SearchResult& result);
    static TextJob textJob(const TextCacheKey& key, const SearchResult& result);

    using Results = QList<SearchResult>;

    QList<DocumentView*> m_views; // ordered by address
    QHash<DocumentView*, Results*> m_results;

    // Fetching is a cache fill, not a change of the model: const callers may start jobs.
    mutable QCache<TextCacheKey, TextCacheObject> m_textCache;
    mutable QHash<TextCacheKey, QFutureWatcher<TextJob>*> m_textJobs;
    // Per view, how often each hit's texts were fetched since its search began.
    mutable QHash<DocumentView*, QHash<QByteArray, int>> m_fetchCounts;
};

} // namespace tesserin
