#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QRectF>

#include <utility>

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
        CountRole = Qt::UserRole + 1,  // 257
        ProgressRole,
        PageRole,
        RectRole,
        TextRole,
        MatchCaseRole,
        WholeWordsRole,
        MatchedTextRole,
        SurroundingTextRole  // 265
    };

    enum FindDirection
    {
        FindNext = 0,
        FindPrevious = 1
    };

    // 1-based page and the hit's rectangle in page points.
    using SearchResult = std::pair<int, QRectF>;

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

private:
    explicit SearchModel(QObject* parent = nullptr);

    using Results = QList<SearchResult>;

    QList<DocumentView*> m_views;  // ordered by address
    QHash<DocumentView*, Results*> m_results;
};

} // namespace tesserin
