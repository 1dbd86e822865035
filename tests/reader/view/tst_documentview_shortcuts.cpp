/*
 * Stores remapped shortcuts in the reader's shortcut store: J moves down, K moves up and Space
 * skips forward. Each data row then sends one unmodified key press to a freshly opened twelve-page
 * view. The test checks whether the view accepted the key and which way its vertical scroll bar
 * moved.
 */
#include "reader/view/DocumentView.h"

#include "reader/core/ShortcutHandler.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace tesserin;

// The shortcut table reads the user's keys once, when it is first used; this executable stores
// them before that.
class tst_DocumentViewShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void remappedKeys_data();
    void remappedKeys();
};

void tst_DocumentViewShortcuts::initTestCase()
{
    const std::unique_ptr<QSettings> shortcuts = testsupport::readerStore(SettingsStores::Shortcuts);
    shortcuts->setValue(QStringLiteral("moveDown"), QStringList{QStringLiteral("J")});
    shortcuts->setValue(QStringLiteral("moveUp"), QStringList{QStringLiteral("K")});
    shortcuts->setValue(QStringLiteral("skipForward"), QStringList{QStringLiteral("Space")});
    // Flushes the keys to the store so the shortcut table finds them when it first reads.
    shortcuts->sync();
    // Stops the run early if J is not bound to move down, since the rows below would then not test
    // the remapped table.
    QVERIFY(ShortcutHandler::instance()->matchesMoveDown(QKeySequence(Qt::Key_J)));
}

void tst_DocumentViewShortcuts::remappedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("scrollDirection"); // -1 up, 0 none, 1 down
    QTest::newRow("J moves down") << int(Qt::Key_J) << true << 1;
    QTest::newRow("K moves up") << int(Qt::Key_K) << true << -1;
    QTest::newRow("Space skips forward") << int(Qt::Key_Space) << true << 1;
    // Binding moveDown to J alone replaces the arrow key, so the view must refuse it and leave the
    // scroll bar where it was.
    QTest::newRow("bare Down is no longer bound") << int(Qt::Key_Down) << false << 0;
    QTest::newRow("bare Up is no longer bound") << int(Qt::Key_Up) << false << 0;
    QTest::newRow("bare Page Down is no longer bound") << int(Qt::Key_PageDown) << false << 0;
}

void tst_DocumentViewShortcuts::remappedKeys()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    QFETCH(int, scrollDirection);
    DocumentView view;
    view.resize(600, 500);
    QVERIFY(view.open(testsupport::fixturePath(QStringLiteral("pages-12.pdf"))));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContinuousMode(true);
    QScrollBar* vertical = view.verticalScrollBar();
    // Starting mid-range lets both directions move; at the top, K would show 0 and hide a failure.
    vertical->setValue(vertical->maximum() / 2);
    const int before = vertical->value();

    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // A QEvent starts out accepted, so clearing the flag leaves acceptance to the view alone.
    event.setAccepted(false);
    QApplication::sendEvent(&view, &event);
    QCOMPARE(event.isAccepted(), accepted);
    const int moved = vertical->value() - before;
    // Reduces the change to its sign: a move of 37 gives 1, -12 gives -1, and 0 gives 0.
    QCOMPARE(moved > 0 ? 1 : (moved < 0 ? -1 : 0), scrollDirection);
}

PAGEMOOR_TEST_MAIN(tst_DocumentViewShortcuts)
#include "tst_documentview_shortcuts.moc"
