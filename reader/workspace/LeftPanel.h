#pragma once

#include "reader/workspace/SearchResultEntry.h"

#include <QList>
#include <QWidget>

#include <functional>

class QGraphicsScene;
class QStackedWidget;
class SearchResultsTable;
class ThumbnailView;

namespace tesserin {
class ThumbnailItem;
}

// The fixed-width column left of a document tab's view: the page thumbnails or the search hits,
// one at a time. The tab decides what shows and whether the column is collapsed; the mode only
// records it.
//
// The list of hits has one row per hit, but only the rows in view carry items: rows out of view are
// empty until they are scrolled into view, when resultRowsInViewChanged asks the tab to set the
// results again. A search may find tens of thousands of hits; each refresh then costs what the
// panel shows.
class LeftPanel : public QWidget
{
    Q_OBJECT

public:
    enum Mode
    {
        HiddenMode = 0, // the tab has collapsed the panel
        ThumbnailsMode = 1,
        ResultsMode = 2
    };

    explicit LeftPanel(QWidget* parent = nullptr);

    int mode() const { return m_mode; }
    ThumbnailView* thumbnailView() const { return m_thumbnailView; }
    SearchResultsTable* resultsTable() const { return m_resultsTable; }

    void showThumbnails();
    void showResults();
    // Back to the thumbnails; the mode becomes ThumbnailsMode unless it is HiddenMode.
    void leaveResults();
    // HiddenMode, the page shown stays.
    void resetMode();
    void clearResults();
    // One row per entry, all of them with items.
    void setResults(const QList<SearchResultEntry>& entries);
    // count rows, of which only those in view get items, from entryAt(row); the others are empty.
    // Nothing is asked for while the list is not shown.
    void setResults(int count, const std::function<SearchResultEntry(int row)>& entryAt);
    void setThumbnailsScene(QGraphicsScene* scene);
    // Marks the thumbnail of page (from 1); a page outside the list does nothing.
    void highlightThumbnail(const QList<tesserin::ThumbnailItem*>& items, int page);

Q_SIGNALS:
    void searchResultActivated(QPersistentModelIndex index);
    // Other rows of the hit list came into view (scrolled, resized or shown).
    void resultRowsInViewChanged();

private:
    int m_mode = HiddenMode;
    QStackedWidget* m_stack;
    ThumbnailView* m_thumbnailView;
    SearchResultsTable* m_resultsTable;
};
