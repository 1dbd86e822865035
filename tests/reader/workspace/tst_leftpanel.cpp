/*
 * Tests the left panel's modes, its search-results table and its thumbnail highlighting. The
 * helpers turn "text@hit" specs into result entries whose persistent indexes point into one shared
 * 8-row model. shownTexts turns the table's rows back into that same form, or "-" for a row
 * without items. Tests can therefore state rows before and after as plain string lists. Other
 * tests check that rows are built only while in view, that clicks on stale hits are ignored, and
 * that the current thumbnail is dropped on reload.
 */
#include "reader/workspace/LeftPanel.h"
#include "reader/workspace/SearchResultsTable.h"
#include "reader/workspace/ThumbnailView.h"
#include "tests/support/TestEnvironment.h"

#include "reader/view/DocumentView.h"
#include "reader/view/ThumbnailItem.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStackedWidget>

using tesserin::DocumentView;
using tesserin::ThumbnailItem;

namespace {

// Rows of a small model stand for hits: what the table keeps is their persistent indexes.
QStandardItemModel* hitModel()
{
    // Built once and parented to the application, so its indexes stay valid across every test; a
    // spec's hit must lie in 0..7.
    static QStandardItemModel* model = [] {
        auto* m = new QStandardItemModel(qApp);
        for (int i = 0; i < 8; ++i) {
            m->appendRow(new QStandardItem(QString::number(i)));
        }
        return m;
    }();
    return model;
}

// "text@hit" entries, page = hit + 1.
QList<SearchResultEntry> entries(const QStringList& specs)
{
    QList<SearchResultEntry> list;
    for (const QString& spec : specs) {
        // For "xx abc yy@0" the hit is 0, the page 1 and the text "xx abc yy".
        const int hit = spec.section(QLatin1Char('@'), 1).toInt();
        list.append({hit + 1, spec.section(QLatin1Char('@'), 0, 0),
                     QPersistentModelIndex(hitModel()->index(hit, 0))});
    }
    return list;
}

QStringList shownTexts(const SearchResultsTable& table)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* page = table.item(row, 0);
        const QTableWidgetItem* text = table.item(row, 1);
        // The page column minus 1 gives back the hit; for example, page "3" is written as "@2". A
        // row with a text item is taken to have a page item too.
        texts.append(text ? text->text() + QLatin1Char('@') + QString::number(page->text().toInt() - 1)
                          : QStringLiteral("-"));
    }
    return texts;
}

} // namespace

class tst_LeftPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modes()
    {
        LeftPanel panel;
        auto* stack = panel.findChild<QStackedWidget*>();
        // A new panel starts hidden.
        QCOMPARE(panel.mode(), int(LeftPanel::HiddenMode));
        panel.showResults();
        QCOMPARE(panel.mode(), int(LeftPanel::ResultsMode));
        // resetMode hides the panel but keeps the results page in the stack.
        panel.resetMode();
        QCOMPARE(panel.mode(), int(LeftPanel::HiddenMode));
        QCOMPARE(stack->currentWidget(), panel.resultsTable()); // the page stays
        // Leaving the results while collapsed shows the thumbnails but stays collapsed.
        panel.leaveResults();
        QCOMPARE(panel.mode(), int(LeftPanel::HiddenMode));
        QCOMPARE(stack->currentWidget(), panel.thumbnailView());
        panel.showResults();
        // Leaving the results after showing them ends in thumbnails mode.
        panel.leaveResults();
        QCOMPARE(panel.mode(), int(LeftPanel::ThumbnailsMode));
    }

    // Rows and the selection are kept by position; a row keeps a longer text that contains the new
    // one for the same hit.
    void setResults_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("selectedAfter"); // -1: none

        // "xx abc yy" contains "abc" for the same hit 0, so the old row text stays and row 0 stays
        // selected.
        QTest::newRow("shorter text of the same hit")
            << QStringList{"xx abc yy@0"} << 0 << QStringList{"abc@0"} << QStringList{"xx abc yy@0"} << 0;
        // Same text but hit 1 instead of 0, so the row is replaced.
        QTest::newRow("same text of another hit")
            << QStringList{"xx abc yy@0"} << -1 << QStringList{"abc@1"} << QStringList{"abc@1"} << -1;
        QTest::newRow("text not contained")
            << QStringList{"xx abc yy@0"} << -1 << QStringList{"abd@0"} << QStringList{"abd@0"} << -1;
        QTest::newRow("longer text replaces")
            << QStringList{"abc@0"} << -1 << QStringList{"xx abc yy@0"} << QStringList{"xx abc yy@0"} << -1;
        // Row 1 stays selected although its text changes from "b" to "a".
        QTest::newRow("fewer rows keep the selection by position")
            << QStringList{"a@0", "b@1", "c@2"} << 1 << QStringList{"c@2", "a@0"} << QStringList{"c@2", "a@0"}
            << 1;
        // The selected row 2 no longer exists among 2 rows, so nothing stays selected.
        QTest::newRow("the selected row is gone")
            << QStringList{"a@0", "b@1", "c@2"} << 2 << QStringList{"a@0", "b@1"} << QStringList{"a@0", "b@1"}
            << -1;
        QTest::newRow("more rows") << QStringList{"a@0"} << 0 << QStringList{"a@0", "b@1", "c@2"}
                                   << QStringList{"a@0", "b@1", "c@2"} << 0;
    }

    void setResults()
    {
        QFETCH(QStringList, before);
        QFETCH(int, selectedRow);
        QFETCH(QStringList, after);
        QFETCH(QStringList, shown);
        QFETCH(int, selectedAfter);

        SearchResultsTable table;
        // The first call fills the table; the second, below, is the one whose effects are checked.
        table.setResults(entries(before));
        if (selectedRow >= 0) {
            table.selectRow(selectedRow);
        }
        QSignalSpy activated(&table, &SearchResultsTable::resultActivated);
        table.setResults(entries(after));

        QCOMPARE(shownTexts(table), shown);
        for (int row = 0; row < table.rowCount(); ++row) {
            // Each text cell's tooltip holds its full text.
            QCOMPARE(table.item(row, 1)->toolTip(), table.item(row, 1)->text());
            // Both cells of a row carry the same user-role data.
            QCOMPARE(table.item(row, 0)->data(Qt::UserRole), table.item(row, 1)->data(Qt::UserRole));
        }
        const QModelIndexList selected = table.selectionModel()->selectedRows();
        QCOMPARE(selected.isEmpty() ? -1 : selected.first().row(), selectedAfter);
        // Rebuilding the rows must not emit resultActivated, even when the selection is kept.
        QCOMPARE(activated.count(), 0);
    }

    // Rows out of the window carry no items, so nothing stale stands there when they come into view.
    void resultWindowDropsOtherItems()
    {
        SearchResultsTable table;
        table.setResults(entries({"a@0", "b@1", "c@2", "d@3", "e@4"}));
        // Six rows in all, with items only at rows 2 and 3; the a..e items set before are cleared
        // from rows 0, 1 and 4.
        table.setResultWindow(6, 2, entries({"x@5", "y@6"}));
        QCOMPARE(shownTexts(table), QStringList({"-", "-", "x@5", "y@6", "-", "-"}));
    }

    // The panel asks only for the rows in view, none while the list is hidden; a row scrolled into
    // view is announced, and the next refresh gives it items and takes them from the rows that left.
    void resultsBuildOnlyTheRowsInView()
    {
        // Every row the panel asks entryAt for, in the order asked.
        QList<int> asked;
        const auto entryAt = [&asked](int row) {
            asked.append(row);
            // row % 8 keeps the hit inside the 8-row model; the text is "r" plus the row.
            return entries({QStringLiteral("r%1@%2").arg(row).arg(row % 8)}).first();
        };
        LeftPanel panel;
        panel.resize(200, 150);
        panel.showResults();
        SearchResultsTable* table = panel.resultsTable();

        // While the panel is hidden, the row count is set but no entry is asked for.
        panel.setResults(1000, entryAt);
        QCOMPARE(table->rowCount(), 1000);
        QCOMPARE(asked, QList<int>());

        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setResults(1000, entryAt);
        // At 150 px high only a few rows fit, so fewer than 20 are asked for.
        QVERIFY2(!asked.isEmpty() && asked.size() < 20, qPrintable(QString::number(asked.size())));
        QCOMPARE(asked.first(), 0);
        // The first row asked is 0 and the last equals the count minus one, as when rows 0..n-1
        // are asked in order.
        QCOMPARE(asked.last(), asked.size() - 1);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("r0"));
        QVERIFY(!table->item(999, 1));

        QSignalSpy inView(&panel, &LeftPanel::resultRowsInViewChanged);
        table->scrollToBottom();
        // Scrolling emits resultRowsInViewChanged after the view updates, so the check is retried.
        QTRY_VERIFY(inView.count() > 0);
        asked.clear();
        panel.setResults(1000, entryAt);
        QCOMPARE(asked.last(), 999);
        QVERIFY(!asked.contains(0));
        QCOMPARE(table->item(999, 1)->text(), QStringLiteral("r999"));
        // The page shown is the hit plus 1: 999 % 8 = 7, so the page is "8".
        QCOMPARE(table->item(999, 0)->text(), QString::number(999 % 8 + 1));
        QVERIFY(!table->item(0, 1));
    }

    void clickActivatesValidHitsOnly()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("gone")));
        model.appendRow(new QStandardItem(QStringLiteral("kept")));
        LeftPanel panel;
        panel.resize(200, 400);
        panel.showResults();
        // Two hits on pages 3 and 4, pointing at model rows 0 and 1.
        panel.setResults({{3, QStringLiteral("gone"), QPersistentModelIndex(model.index(0, 0))},
                          {4, QStringLiteral("kept"), QPersistentModelIndex(model.index(1, 0))}});
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        SearchResultsTable* table = panel.resultsTable();
        QSignalSpy activated(&panel, &LeftPanel::searchResultActivated);

        model.removeRow(0); // the search was cleared under the list
        // Row 0's index became invalid with the removed model row, so its click emits nothing.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(0, 1)).center());
        QCOMPARE(activated.count(), 0);
        // Row 1's persistent index moved to model row 0 after the removal; a click on its page
        // cell activates that index.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(1, 0)).center());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().value<QPersistentModelIndex>(),
                 QPersistentModelIndex(model.index(0, 0)));
        // Moving the selection with the keyboard activates nothing.
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(activated.count(), 1);
    }

    void highlightThumbnail_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("current"); // page of the current thumbnail afterwards

        // Pages are 1-based and the document has 8, so 0, -1 and 9 are out of range and page 2
        // stays current.
        QTest::newRow("page 0") << 0 << 2;
        QTest::newRow("negative page") << -1 << 2;
        QTest::newRow("beyond the last page") << 9 << 2;
        QTest::newRow("the last page") << 8 << 8;
        QTest::newRow("the current page again") << 2 << 2;
    }

    void highlightThumbnail()
    {
        QFETCH(int, page);
        QFETCH(int, current);

        DocumentView view;
        QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("pages-8.pdf"))));
        LeftPanel panel;
        panel.setThumbnailsScene(view.thumbnailsScene());
        const QList<ThumbnailItem*>& items = view.thumbnailItems();
        // Page 2 is items index 1.
        panel.highlightThumbnail(items, 2);
        items.at(1)->setCurrent(false); // so that marking it again shows

        panel.highlightThumbnail(items, page);
        // The current thumbnail of page n is items.at(n - 1).
        QCOMPARE(panel.thumbnailView()->currentThumbnail(), items.at(current - 1));
        // Only a highlight marks: out of range, the thumbnail unmarked above stays unmarked.
        const bool inRange = page >= 1 && page <= items.size();
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i)->isCurrent(), inRange && i == current - 1);
        }
    }

    // A reload deletes the thumbnails under the panel: the current one is forgotten, not touched.
    void reloadForgetsTheCurrentThumbnail()
    {
        // The file is copied so refresh reloads a real file; any earlier copy is removed first
        // because QFile::copy does not overwrite.
        const QString path = testsupport::temporaryHome() + QStringLiteral("/reloaded.pdf");
        QFile::remove(path);
        QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("pages-8.pdf")), path));
        DocumentView view;
        QVERIFY(view.open(path));
        LeftPanel panel;
        panel.setThumbnailsScene(view.thumbnailsScene());
        // Page 3 is highlighted first, so there is a current thumbnail for the reload to clear.
        panel.highlightThumbnail(view.thumbnailItems(), 3);
        QVERIFY(panel.thumbnailView()->currentThumbnail());

        QVERIFY(view.refresh());
        // After the thumbnails are rebuilt, the panel no longer holds a current thumbnail.
        QVERIFY(!panel.thumbnailView()->currentThumbnail());
        panel.highlightThumbnail(view.thumbnailItems(), 4);
        // Highlighting works again on the new items: page 4 is index 3.
        QCOMPARE(panel.thumbnailView()->currentThumbnail(), view.thumbnailItems().at(3));
        QVERIFY(view.thumbnailItems().at(3)->isCurrent());
    }
};

PAGEMOOR_TEST_MAIN(tst_LeftPanel)
#include "tst_leftpanel.moc"
