#pragma once

#include "reader/workspace/SearchResultEntry.h"

#include <QList>
#include <QWidget>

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
    void setResults(const QList<SearchResultEntry>& entries);
    void setThumbnailsScene(QGraphicsScene* scene);
    // Marks the thumbnail of page (from 1); a page outside the list does nothing.
    void highlightThumbnail(const QList<tesserin::ThumbnailItem*>& items, int page);

Q_SIGNALS:
    void searchResultActivated(QPersistentModelIndex index);

private:
    int m_mode = HiddenMode;
    QStackedWidget* m_stack;
    ThumbnailView* m_thumbnailView;
    SearchResultsTable* m_resultsTable;
};
