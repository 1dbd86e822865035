/*
 * Builds the two-column table and fills it either whole or as a window of rows that carry items.
 * m_itemFirst and m_itemLast remember which rows hold items, so a new window deletes the items
 * that have gone stale. Scroll changes made during an update are held back and re-announced
 * through a queued call. rowsInView tells the owner which window to supply next, and clicks are
 * mapped back to the hit through the index stored in Qt::UserRole.
 */
#include "reader/workspace/SearchResultsTable.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

SearchResultsTable::SearchResultsTable(QWidget* parent) : QTableWidget(0, 2, parent)
{
    setupTable();
    connect(this, &QTableWidget::itemClicked, this, &SearchResultsTable::onItemClicked);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SearchResultsTable::onScrolled);
}

void SearchResultsTable::setupTable()
{
    setHorizontalHeaderLabels({tr("Page"), tr("Result")});
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setVisible(false);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);

    setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: white; alternate-background-color: #f4f5f5; border: none;"
        " outline: 0; gridline-color: #F0F0F0; }"
        "QTableWidget::item { padding: 5px; color: #333333; border: 1px solid transparent; }"
        "QTableWidget::item:selected { background-color: #2a65d9; color: white;"
        " border: 1px solid transparent; }"
        "QHeaderView::section { background-color: white; padding: 4px; border: none;"
        " border-bottom: 1px solid #DCDCDC; border-right: 1px solid #DCDCDC; font-size: 12px;"
        " font-weight: normal; color: black; }"));
}

void SearchResultsTable::setResults(const QList<SearchResultEntry>& entries)
{
    setResultWindow(int(entries.size()), 0, entries);
}

void SearchResultsTable::setResultWindow(int rowCount, int firstRow, const QList<SearchResultEntry>& entries)
{
    rowCount = qMax(0, rowCount);
    firstRow = qBound(0, firstRow, rowCount);
    // Example: rowCount 1000, firstRow 40, 25 entries gives lastRow 64; firstRow 990 gives lastRow
    // 999, and the extra entries are ignored. With no entries, lastRow is firstRow - 1 and no row
    // gets items.
    const int lastRow = qMin(rowCount - 1, firstRow + int(entries.size()) - 1);

    // The blocker silences only this table; the scroll bar is a separate object and still signals
    // while rows change, which is what m_updating catches.
    const QSignalBlocker blocker(this);
    m_updating = true;
    // Read before setRowCount, which may remove the current row.
    const int current = currentRow();
    setRowCount(rowCount);

    // Items of rows out of the window would show what stood there when they were last set.
    for (int row = m_itemFirst; row <= qMin(m_itemLast, rowCount - 1); ++row) {
        if (row < firstRow || row > lastRow) {
            delete takeItem(row, 0);
            delete takeItem(row, 1);
        }
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        applyEntry(row, entries.at(row - firstRow));
    }
    m_itemFirst = firstRow;
    m_itemLast = lastRow;

    // The selection is restored by position, not by hit; a current row beyond the new count stays
    // unselected.
    if (current >= 0 && current < rowCount) {
        selectionModel()->setCurrentIndex(model()->index(current, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_updating = false;

    // Fewer rows can move the view, so other rows than the window may now be in view.
    if (m_scrolledWhileUpdating) {
        m_scrolledWhileUpdating = false;
        // Queued, so the owner reacts after this call returns rather than re-entering it.
        QMetaObject::invokeMethod(this, &SearchResultsTable::rowsInViewChanged, Qt::QueuedConnection);
    }
}

void SearchResultsTable::applyEntry(int row, const SearchResultEntry& entry)
{
    // Both cells store the hit's index, so a click on either column activates it.
    const QVariant index = QVariant::fromValue(entry.index);

    QTableWidgetItem* pageItem = item(row, 0);
    if (!pageItem) {
        pageItem = new QTableWidgetItem;
        setItem(row, 0, pageItem);
    }
    pageItem->setText(QString::number(entry.pageNumber));
    pageItem->setData(Qt::UserRole, index);

    QTableWidgetItem* textItem = item(row, 1);
    if (!textItem) {
        textItem = new QTableWidgetItem;
        setItem(row, 1, textItem);
    }
    // A later refresh may bring only the matched text or the query for a hit whose surrounding
    // text this row already shows.
    const QString current = textItem->text();
    const bool sameHit = textItem->data(Qt::UserRole).value<QPersistentModelIndex>() == entry.index;
    // Example: the row shows "the quick brown fox" for hit X and a refresh brings "fox" for X, so
    // the longer text stays; for another hit, or for longer text, it is replaced.
    const bool keep = sameHit && entry.text.size() < current.size() && current.contains(entry.text);
    const QString text = keep ? current : entry.text;
    textItem->setText(text);
    textItem->setData(Qt::UserRole, index);
    textItem->setToolTip(text);
}

QPair<int, int> SearchResultsTable::rowsInView(int rowCount) const
{
    if (rowCount <= 0 || !isVisible()) {
        return {-1, -1};
    }
    // Every row is assumed to be the default height; the floor of 1 avoids a division by zero.
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    // Only whole rows are counted, but the last row returned is first + fullRows, which takes in a
    // partly shown row: a 230-pixel viewport with 30-pixel rows gives 7, so first 100 yields rows
    // 100 to 107.
    const int fullRows = viewport()->height() / rowHeight;
    int first = this->rowCount() > 0 ? rowAt(0) : 0;
    // With fewer rows the view cannot stay scrolled as far.
    first = qBound(0, first, qMax(0, rowCount - qMax(1, fullRows)));
    return {first, qMin(rowCount - 1, first + fullRows)};
}

void SearchResultsTable::onItemClicked(QTableWidgetItem* item)
{
    if (!item) {
        return;
    }
    // The stored index becomes invalid when its row has left the search model, and then nothing is
    // emitted.
    const QPersistentModelIndex index = item->data(Qt::UserRole).value<QPersistentModelIndex>();
    if (index.isValid()) {
        Q_EMIT resultActivated(index);
    }
}

void SearchResultsTable::onScrolled()
{
    // Scrolling caused by an update is reported once, after m_updating is cleared.
    if (m_updating) {
        m_scrolledWhileUpdating = true;
        return;
    }
    Q_EMIT rowsInViewChanged();
}

void SearchResultsTable::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    Q_EMIT rowsInViewChanged();
}

void SearchResultsTable::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    // Only a height change alters which rows fit in the viewport; a width change alone does not.
    if (event->size().height() != event->oldSize().height()) {
        Q_EMIT rowsInViewChanged();
    }
}
