/*
 * Tests the add-bookmark dialog, the bookmark list dialog and the helpers that pick file names and
 * jump targets, all against the bookmark store kept by BookmarkManager. Each test starts with no
 * store file and, where it needs bookmarks, seeds them through the manager. It then drives the
 * dialogs with simulated clicks, keys and double-clicks. The store is read back as JSON and the
 * list dialog's tree is walked, and both are flattened to "file|title|page" strings so they can be
 * compared. Many checks poll with QTRY because the tree is reloaded and edits are committed only
 * after the triggering event returns.
 */
#include "reader/workspace/BookmarkDialog.h"
#include "reader/workspace/BookmarkJump.h"
#include "reader/workspace/BookmarkListDialog.h"
#include "reader/workspace/BookmarkManager.h"

#include "tests/reader/workspace/WorkspaceTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// "file|title|page" for every bookmark of the store, in its order.
QStringList storedBookmarks()
{
    QStringList list;
    // The store's JSON holds a "bookmarks" array of file entries, each with a "fileName" and a
    // "children" array whose items carry "title" and "page". A missing key reads as an empty
    // array, an empty string or 0.
    const QJsonArray entries =
        BookmarkManager::instance()->loadJson().value(QStringLiteral("bookmarks")).toArray();
    for (const QJsonValue& entry : entries) {
        const QJsonArray children = entry.toObject().value(QStringLiteral("children")).toArray();
        for (const QJsonValue& child : children) {
            // File and title fill %1 and %2 in one arg call, then the page fills %3, giving for
            // example "a.pdf|Intro|1".
            list.append(QStringLiteral("%1|%2|%3")
                            .arg(entry.toObject().value(QStringLiteral("fileName")).toString(),
                                 child.toObject().value(QStringLiteral("title")).toString())
                            .arg(child.toObject().value(QStringLiteral("page")).toInt()));
        }
    }
    return list;
}

// "file|title|page" for every bookmark row of the list dialog's tree; a file row without
// bookmarks shows as "file".
QStringList treeRows(const QStandardItemModel* model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* file = model->item(row);
        // A file row with no children is listed by its bare name, which is how deleteButton sees
        // the emptied "b.pdf" row before the reload.
        if (file->rowCount() == 0) {
            list.append(file->text());
        }
        for (int child = 0; child < file->rowCount(); ++child) {
            list.append(QStringLiteral("%1|%2|%3")
                            .arg(file->text(), file->child(child)->text())
                            .arg(file->child(child)->data(Qt::UserRole).toInt()));
        }
    }
    return list;
}

// Empties the store and adds each "file|title|page" entry in order. The parts are split at '|',
// and addBookmark takes them as file, page, title.
void seed(const QStringList& bookmarks)
{
    QFile::remove(BookmarkManager::filePath());
    for (const QString& bookmark : bookmarks) {
        const QStringList part = bookmark.split(QLatin1Char('|'));
        BookmarkManager::instance()->addBookmark(part.at(0), part.at(2).toInt(), part.at(1));
    }
    // Runs the events the adds queued before the test builds a dialog.
    QCoreApplication::processEvents();
}

} // namespace

// Each test builds its own dialogs over the shared BookmarkManager instance, so the store file is
// the only state carried between tests, and init removes it.
class tst_BookmarkDialogs : public QObject
{
    Q_OBJECT

    const QStringList m_seed{"a.pdf|Intro|1", "a.pdf|Method|3", "b.pdf|Summary|2"};

    // Column 0 of child bookmarkRow under file row fileRow.
    QModelIndex bookmarkIndex(BookmarkListDialog& dialog, int fileRow, int bookmarkRow)
    {
        return dialog.model()->index(bookmarkRow, 0, dialog.model()->index(fileRow, 0));
    }

    static void select(BookmarkListDialog& dialog, const QModelIndex& index)
    {
        // The dialog's buttons follow the tree's current index, which is what buttonStates and the
        // button tests rely on.
        dialog.treeView()->setCurrentIndex(index);
    }

private Q_SLOTS:
    // Creates the folder of the store file so that adding bookmarks can write it.
    void initTestCase() { QVERIFY(QDir().mkpath(QFileInfo(BookmarkManager::filePath()).absolutePath())); }

    void init() { QFile::remove(BookmarkManager::filePath()); }

    void presetName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        // The preset is the file name up to its first dot, an underscore and the page:
        // "report.final.pdf" on page 7 gives "report_7", ".hidden.pdf" gives "_3" because nothing
        // precedes the dot, and "notes" gives "notes_12".
        QTest::newRow("dots in the name") << "report.final.pdf" << 7 << "report_7";
        QTest::newRow("leading dot") << ".hidden.pdf" << 3 << "_3";
        QTest::newRow("no suffix") << "notes" << 12 << "notes_12";
    }

    void presetName()
    {
        QFETCH(QString, fileName);
        QFETCH(int, page);
        QFETCH(QString, name);
        BookmarkDialog dialog(fileName, page, nullptr);
        QCOMPARE(dialog.nameEdit()->text(), name);
    }

    void overlayCoversItsParent()
    {
        QWidget tab;
        tab.resize(640, 480);
        tab.show();
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        // Guarded by QPointer because the dialog deletes itself once closed. As a child of tab it
        // is an overlay, not a window, and it fills tab's rect.
        QPointer<BookmarkDialog> dialog = new BookmarkDialog(QStringLiteral("a.pdf"), 2, &tab);
        dialog->show();
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->geometry(), tab.rect());
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameEdit());
        // Dims what lies behind the card.
        const QImage shot = dialog->grab().toImage();
        // The corner pixel at (5, 5) lies outside the card and must show the translucent dimming
        // with alpha 100.
        QCOMPARE(shot.pixelColor(5, 5).alpha(), 100);
    }

    void addButton_data()
    {
        QTest::addColumn<QString>("typed"); // replaces the preset name
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("closes");

        // "\x01" marks the row where the field keeps its preset, so Add stores "a_4". An empty
        // field makes Add store nothing and leaves the dialog open.
        QTest::newRow("preset name") << QString("\x01") << "Add" << QStringList{"a.pdf|a_4|4"} << true;
        QTest::newRow("typed name") << "Chapter two"
                                    << "Add" << QStringList{"a.pdf|Chapter two|4"} << true;
        QTest::newRow("spaces only are taken as they are") << "   "
                                                           << "Add" << QStringList{"a.pdf|   |4"} << true;
        QTest::newRow("empty field") << QString() << "Add" << QStringList() << false;
        QTest::newRow("cancel") << "Chapter two"
                                << "Cancel" << QStringList() << true;
    }

    void addButton()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QStringList, stored);
        QFETCH(bool, closes);

        QWidget tab;
        tab.resize(640, 480);
        tab.show();
        QPointer<BookmarkDialog> dialog = new BookmarkDialog(QStringLiteral("a.pdf"), 4, &tab);
        dialog->show();
        // The preset is cleared with a key press before typing, as a user would clear it.
        if (typed != QLatin1String("\x01")) {
            dialog->nameEdit()->selectAll();
            QTest::keyClick(dialog->nameEdit(), Qt::Key_Delete);
            QTest::keyClicks(dialog->nameEdit(), typed);
        }
        QPushButton* target = nullptr;
        // Buttons are found by their text, and the last match wins.
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>()) {
            if (candidate->text() == button) {
                target = candidate;
            }
        }
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(storedBookmarks(), stored);
        if (closes) {
            QTRY_VERIFY(dialog.isNull()); // deleted on close
        } else {
            // Waits briefly so that a late close would show before the dialog is checked to still
            // be open.
            QTest::qWait(20);
            QVERIFY(dialog && dialog->isVisible());
        }
    }

    void listFollowsTheStore()
    {
        seed(m_seed);
        // "a.pdf" is passed as an open document, so bookmarks of a.pdf can be opened and those of
        // b.pdf cannot.
        BookmarkListDialog dialog({QStringLiteral("a.pdf")}, nullptr);
        QCOMPARE(treeRows(dialog.model()), m_seed);
        // File rows cannot be edited but bookmark rows can, and the b.pdf file row starts
        // expanded.
        QVERIFY(!dialog.model()->item(0)->isEditable());
        QVERIFY(dialog.model()->item(0)->child(0)->isEditable());
        QVERIFY(dialog.treeView()->isExpanded(dialog.model()->index(1, 0)));

        // A change made elsewhere reaches the tree through the queued reload, which never looks
        // like an edit of the tree.
        QSignalSpy edits(dialog.model(), &QStandardItemModel::itemChanged);
        QSignalSpy writes(BookmarkManager::instance(), &BookmarkManager::bookmarksChanged);
        // This write comes from outside the dialog. One bookmarksChanged and no itemChanged show
        // that the reload did not write back into the store.
        BookmarkManager::instance()->addBookmark(QStringLiteral("c.pdf"), 9, QStringLiteral("Appendix"));
        QTRY_COMPARE(treeRows(dialog.model()), m_seed + QStringList{"c.pdf|Appendix|9"});
        QTest::qWait(20);
        QCOMPARE(edits.count(), 0);
        QCOMPARE(writes.count(), 1);
    }

    void buttonStates_data()
    {
        QTest::addColumn<int>("fileRow");     // -1: nothing selected
        QTest::addColumn<int>("bookmarkRow"); // -1: the file row itself
        QTest::addColumn<QString>("enabled"); // D(elete), R(ename), O(pen)

        // Open needs a bookmark of an open document, Rename needs any bookmark, and Delete needs
        // any row.
        QTest::newRow("nothing selected") << -1 << -1 << "";
        QTest::newRow("a file") << 0 << -1 << "D";
        QTest::newRow("a bookmark of an open document") << 0 << 1 << "DRO";
        QTest::newRow("a bookmark of a document not open") << 1 << 0 << "DR";
    }

    void buttonStates()
    {
        QFETCH(int, fileRow);
        QFETCH(int, bookmarkRow);
        QFETCH(QString, enabled);

        seed(m_seed);
        BookmarkListDialog dialog({QStringLiteral("a.pdf")}, nullptr);
        if (fileRow >= 0) {
            select(dialog, bookmarkRow < 0 ? dialog.model()->index(fileRow, 0)
                                           : bookmarkIndex(dialog, fileRow, bookmarkRow));
        }
        QCOMPARE(dialog.deleteButton()->isEnabled(), enabled.contains(QLatin1Char('D')));
        QCOMPARE(dialog.renameButton()->isEnabled(), enabled.contains(QLatin1Char('R')));
        QCOMPARE(dialog.openButton()->isEnabled(), enabled.contains(QLatin1Char('O')));
    }

    void deleteButton_data()
    {
        QTest::addColumn<int>("fileRow");
        QTest::addColumn<int>("bookmarkRow");
        QTest::addColumn<QStringList>("atOnce");
        QTest::addColumn<QStringList>("afterReload");

        // Deleting a file row removes all of that file's bookmarks, while deleting a bookmark row
        // removes only that bookmark.
        QTest::newRow("a file with all its bookmarks")
            << 0 << -1 << QStringList{"b.pdf|Summary|2"} << QStringList{"b.pdf|Summary|2"};
        QTest::newRow("one bookmark") << 0 << 0 << QStringList{"a.pdf|Method|3", "b.pdf|Summary|2"}
                                      << QStringList{"a.pdf|Method|3", "b.pdf|Summary|2"};
        QTest::newRow("the last bookmark of a file leaves its row until the reload")
            << 1 << 0 << QStringList{"a.pdf|Intro|1", "a.pdf|Method|3", "b.pdf"}
            << QStringList{"a.pdf|Intro|1", "a.pdf|Method|3"};
    }

    void deleteButton()
    {
        QFETCH(int, fileRow);
        QFETCH(int, bookmarkRow);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, afterReload);

        seed(m_seed);
        BookmarkListDialog dialog({QStringLiteral("a.pdf")}, nullptr);
        dialog.show();
        select(dialog, bookmarkRow < 0 ? dialog.model()->index(fileRow, 0)
                                       : bookmarkIndex(dialog, fileRow, bookmarkRow));
        QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
        // The tree row goes at once and the store is written at once. After the reload, the tree
        // matches the store and the emptied "b.pdf" row is gone.
        QCOMPARE(treeRows(dialog.model()), atOnce);
        QCOMPARE(storedBookmarks(), afterReload);
        QTRY_COMPARE(treeRows(dialog.model()), afterReload);
    }

    void renameEditsInPlace_data()
    {
        QTest::addColumn<QStringList>("bookmarks");
        QTest::addColumn<int>("bookmarkRow");
        QTest::addColumn<QStringList>("renamed");

        QTest::newRow("a bookmark") << m_seed << 1
                                    << QStringList{"a.pdf|Intro|1", "a.pdf|Results|3", "b.pdf|Summary|2"};
        // The store knows a bookmark by file and page only: the first one of the page is renamed.
        QTest::newRow("the second of two on one page") << QStringList{"a.pdf|First|4", "a.pdf|Second|4"} << 1
                                                       << QStringList{"a.pdf|Results|4", "a.pdf|Second|4"};
    }

    void renameEditsInPlace()
    {
        QFETCH(QStringList, bookmarks);
        QFETCH(int, bookmarkRow);
        QFETCH(QStringList, renamed);

        seed(bookmarks);
        BookmarkListDialog dialog({QStringLiteral("a.pdf")}, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Selects row 1 under a.pdf, which is "Method" in the first case and "Second" in the
        // other.
        select(dialog, bookmarkIndex(dialog, 0, bookmarkRow));
        QSignalSpy writes(BookmarkManager::instance(), &BookmarkManager::bookmarksChanged);
        QTest::mouseClick(dialog.renameButton(), Qt::LeftButton);
        QLineEdit* editor = nullptr;
        // The editor that Rename opens is taken as the focused line edit. It is polled for because
        // the editor appears after the click.
        QTRY_VERIFY((editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())));
        // Selecting all first makes the typed text replace the old title instead of joining it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Results"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(storedBookmarks(), renamed); // the delegate commits queued
        QTRY_COMPARE(treeRows(dialog.model()), renamed);
        // Reloading the tree is not an edit: the store was written once.
        QTest::qWait(50);
        QCOMPARE(writes.count(), 1);
    }

    void openAndDoubleClickAskForAJump()
    {
        seed(m_seed);
        BookmarkListDialog dialog({QStringLiteral("a.pdf")}, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy jumps(&dialog, &BookmarkListDialog::jumpToPage);

        // "a.pdf|Method|3" is selected, so Open should ask for a jump to a.pdf page 3.
        select(dialog, bookmarkIndex(dialog, 0, 1));
        QTest::mouseClick(dialog.openButton(), Qt::LeftButton);
        // Double-clicking also serves documents that are not open; so does a file row not.
        for (const QModelIndex& index : {bookmarkIndex(dialog, 1, 0), dialog.model()->index(0, 0)}) {
            const QPoint centre = dialog.treeView()->visualRect(index).center();
            // The first click of a double-click arrives as a click of its own.
            QTest::mouseClick(dialog.treeView()->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(dialog.treeView()->viewport(), Qt::LeftButton, {}, centre);
        }
        // Two jumps come in, from Open and from the double-click on b.pdf's bookmark, while the
        // file row's double-click adds none. The dialog stays open after both.
        QCOMPARE(jumps.count(), 2);
        QCOMPARE(jumps.at(0), (QVariantList{"a.pdf", 3}));
        QCOMPARE(jumps.at(1), (QVariantList{"b.pdf", 2}));
        QVERIFY(dialog.isVisible());
    }

    void fileNamesOfTheOpenDocuments()
    {
        // The empty path is dropped, and the second "a.pdf" is kept only once. "B.pdf" and "b.pdf"
        // differ in case and are both kept, in first-seen order.
        const QStringList open{"/docs/a.pdf", "", "/other/B.pdf", "/else/a.pdf", "/x/b.pdf"};
        QCOMPARE(bookmarkFileNames(open), (QStringList{"a.pdf", "B.pdf", "b.pdf"}));
    }

    void jumpTarget_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("told");

        // The result is the index of the first open path whose file name equals fileName exactly,
        // or -1. The case-different and not-open names get a message box, while an empty name and
        // page 0 give -1 silently.
        QTest::newRow("the first tab of that name") << "a.pdf" << 3 << 0 << false;
        QTest::newRow("another tab") << "b.pdf" << 1 << 1 << false;
        QTest::newRow("names differ in case") << "A.pdf" << 1 << -1 << true;
        QTest::newRow("not open") << "c.pdf" << 2 << -1 << true;
        QTest::newRow("no name") << "" << 2 << -1 << false;
        QTest::newRow("page 0") << "a.pdf" << 0 << -1 << false;
    }

    void jumpTarget()
    {
        QFETCH(QString, fileName);
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(bool, told);

        // Answers each message box that jumpTarget opens with OK, keeping its title and text for
        // the checks below.
        workspacetest::MessageBoxCatcher boxes;
        // A file of that name in the current folder is never opened in its place.
        QDir::setCurrent(testsupport::temporaryHome());
        QFile stray(QStringLiteral("c.pdf"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        const QStringList open{"/docs/a.pdf", "/other/b.pdf", "/else/a.pdf"};
        QCOMPARE(bookmarkJumpTarget(open, fileName, page, nullptr), tab);
        QCOMPARE(boxes.texts.size(), told ? 1 : 0);
        if (told) {
            // The box names the wanted file and is titled "Bookmarks".
            QVERIFY(boxes.texts.constFirst().contains(fileName));
            QCOMPARE(boxes.titles.constFirst(), QStringLiteral("Bookmarks"));
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_BookmarkDialogs)
#include "tst_bookmarkdialogs.moc"
