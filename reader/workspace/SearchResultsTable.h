#pragma once

#include "reader/workspace/SearchResultEntry.h"

#include <QPair>
#include <QTableWidget>

// The left panel's list of search hits: a "Page" and a "Result" column, each row's items holding
// the hit's index in Qt::UserRole. A click on a row activates its hit.
//
// A search can find tens of thousands of hits. The owner may then hand over only the rows in view
// (setResultWindow): the other rows exist without items and get theirs when they come into view,
// which rowsInViewChanged announces. Each refresh then costs what the viewport shows, not what the
// search found.
class SearchResultsTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit SearchResultsTable(QWidget* parent = nullptr);

    // One row per entry, items reused. A row that shows a longer text containing the entry's text
    // for the same hit keeps it; the current row stays selected by position.
    void setResults(const QList<SearchResultEntry>& entries);
    // rowCount rows, of which rows firstRow to firstRow + entries.size() - 1 show entries as
    // setResults does; every other row loses its items.
    void setResultWindow(int rowCount, int firstRow, const QList<SearchResultEntry>& entries);

    // The first and last row the viewport shows at the current scroll position when the table holds
    // rowCount rows; (-1, -1) when it is hidden or rowCount is 0.
    QPair<int, int> rowsInView(int rowCount) const;

Q_SIGNALS:
    void resultActivated(QPersistentModelIndex index);
    // Other rows came into view: scrolled, resized or shown.
    void rowsInViewChanged();

public Q_SLOTS:
    void onItemClicked(QTableWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupTable();
    void applyEntry(int row, const SearchResultEntry& entry);
    void onScrolled();

    // Rows that carry items, as last set.
    int m_itemFirst = 0;
    int m_itemLast = -1;
    bool m_updating = false;
    bool m_scrolledWhileUpdating = false;
};
