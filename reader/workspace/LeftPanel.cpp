/*
 * Stacks the thumbnail view and the search results table in one fixed-width column and passes on
 * the table's activation and scroll signals as the panel's own. The show methods both switch the
 * stack and record the mode. The windowed setResults builds entries only for the rows that the
 * table reports as in view.
 */
#include "reader/workspace/LeftPanel.h"

#include "reader/workspace/SearchResultsTable.h"
#include "reader/workspace/ThumbnailView.h"

#include <QStackedWidget>
#include <QVBoxLayout>

LeftPanel::LeftPanel(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(200);
    m_stack = new QStackedWidget(this);
    m_thumbnailView = new ThumbnailView(m_stack);
    m_resultsTable = new SearchResultsTable(m_stack);
    m_stack->addWidget(m_thumbnailView);
    m_stack->addWidget(m_resultsTable);
    m_stack->setCurrentWidget(m_thumbnailView);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_resultsTable, &SearchResultsTable::resultActivated, this, &LeftPanel::searchResultActivated);
    connect(m_resultsTable, &SearchResultsTable::rowsInViewChanged, this,
            &LeftPanel::resultRowsInViewChanged);
}

void LeftPanel::showThumbnails()
{
    m_stack->setCurrentWidget(m_thumbnailView);
    m_mode = ThumbnailsMode;
}

void LeftPanel::showResults()
{
    m_stack->setCurrentWidget(m_resultsTable);
    m_mode = ResultsMode;
}

void LeftPanel::leaveResults()
{
    m_stack->setCurrentWidget(m_thumbnailView);
    // Leaving the results while the panel is collapsed keeps HiddenMode, so the tab still treats
    // the panel as hidden.
    if (m_mode != HiddenMode) {
        m_mode = ThumbnailsMode;
    }
}

void LeftPanel::resetMode()
{
    m_mode = HiddenMode;
}

void LeftPanel::clearResults()
{
    m_resultsTable->setRowCount(0);
}

void LeftPanel::setResults(const QList<SearchResultEntry>& entries)
{
    m_resultsTable->setResults(entries);
}

void LeftPanel::setResults(int count, const std::function<SearchResultEntry(int row)>& entryAt)
{
    const QPair<int, int> rows = m_resultsTable->rowsInView(count);
    QList<SearchResultEntry> entries;
    // A negative first row means no row is in view, so entryAt is never called and the window
    // starts at row 0. For example, with a count of 50000 and rows 120 to 139 in view, only 20
    // entries are built.
    if (rows.first >= 0) {
        entries.reserve(rows.second - rows.first + 1);
        for (int row = rows.first; row <= rows.second; ++row) {
            entries.append(entryAt(row));
        }
    }
    m_resultsTable->setResultWindow(count, qMax(0, rows.first), entries);
}

void LeftPanel::setThumbnailsScene(QGraphicsScene* scene)
{
    m_thumbnailView->setThumbnailsScene(scene);
}

void LeftPanel::highlightThumbnail(const QList<tesserin::ThumbnailItem*>& items, int page)
{
    // Pages count from 1 and the list from 0: page 3 marks items.at(2).
    if (page >= 1 && page <= items.size()) {
        m_thumbnailView->setCurrentThumbnail(items.at(page - 1));
    }
}
