/*
 * Checks how the shortcut handler maps key sequences to six navigation actions: its built-in
 * defaults, sequences read from the shortcuts settings store, the static conversions between
 * stored text and key sequences, and its role as a two-column item model whose edits take effect
 * only on submit. init empties the store before every test and cleanup deletes the handler after
 * it, so the next instance() call builds a handler from the defaults. freshHandler repeats that
 * deletion mid-test after a test has written to the store. Matches are read back through
 * matchingActions as a string of initials.
 */
#include "reader/core/ShortcutHandler.h"
#include "reader/core/SettingsStores.h"
#include "tests/support/TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>

using tesserin::ShortcutHandler;
namespace SettingsStores = tesserin::SettingsStores;

// Registers the list type with Qt's meta-type system so that toShortcuts_data can use it as a
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(QList<QKeySequence>)

class tst_ShortcutHandler : public QObject
{
    Q_OBJECT

private:
    static QSettings* store()
    {
        // Opened once on the first call and parented to the application object, so every test
        // shares this one QSettings and no test deletes it.
        static QSettings* settings = SettingsStores::open(SettingsStores::Shortcuts, qApp);
        return settings;
    }

    // A handler built from the store as it is now.
    static ShortcutHandler* freshHandler()
    {
        // Deleting the current handler is what makes instance() build a new one, and that call
        // reads whatever the store holds at that moment.
        delete ShortcutHandler::instance();
        return ShortcutHandler::instance();
    }

    // Which of the six actions match the sequence, as a string of their initials.
    static QString matchingActions(const ShortcutHandler* handler, const QKeySequence& keySequence)
    {
        // Initials are appended in a fixed order, B, F, U, D, L, R, so a sequence bound to both
        // skip backward and move up would give "BU"; an empty string means no action matches.
        QString result;
        result += handler->matchesSkipBackward(keySequence) ? QStringLiteral("B") : QString();
        result += handler->matchesSkipForward(keySequence) ? QStringLiteral("F") : QString();
        result += handler->matchesMoveUp(keySequence) ? QStringLiteral("U") : QString();
        result += handler->matchesMoveDown(keySequence) ? QStringLiteral("D") : QString();
        result += handler->matchesMoveLeft(keySequence) ? QStringLiteral("L") : QString();
        result += handler->matchesMoveRight(keySequence) ? QStringLiteral("R") : QString();
        return result;
    }

private Q_SLOTS:
    void init()
    {
        // Syncing after the clear makes the empty store the state a new handler reads, so each
        // test starts from the defaults that the defaults, model, setData and revert checks
        // expect.
        store()->clear();
        store()->sync();
    }

    // Without this, edits or submitted sequences from one test would survive in the handler into
    // the next.
    void cleanup() { delete ShortcutHandler::instance(); }

    void defaults_data()
    {
        QTest::addColumn<QKeySequence>("keySequence");
        QTest::addColumn<QString>("actions");

        QTest::newRow("page up") << QKeySequence(Qt::Key_PageUp) << "B";
        QTest::newRow("keypad page up") << QKeySequence(Qt::KeypadModifier | Qt::Key_PageUp) << "B";
        // Matching compares the whole sequence, modifiers included: PageUp and keypad PageUp both
        // skip backward, but Ctrl+PageUp matches nothing.
        QTest::newRow("ctrl page up") << QKeySequence(Qt::ControlModifier | Qt::Key_PageUp) << "";
        QTest::newRow("page down") << QKeySequence(Qt::Key_PageDown) << "F";
        QTest::newRow("up") << QKeySequence(Qt::Key_Up) << "U";
        QTest::newRow("keypad down") << QKeySequence(Qt::KeypadModifier | Qt::Key_Down) << "D";
        QTest::newRow("left") << QKeySequence(Qt::Key_Left) << "L";
        QTest::newRow("keypad right") << QKeySequence(Qt::KeypadModifier | Qt::Key_Right) << "R";
        QTest::newRow("shift right") << QKeySequence(Qt::ShiftModifier | Qt::Key_Right) << "";
        // A two-key sequence starting with Up still matches nothing, so a press counts only when
        // it equals a bound sequence.
        QTest::newRow("two-key sequence") << QKeySequence(Qt::Key_Up, Qt::Key_Down) << "";
    }

    void defaults()
    {
        QFETCH(QKeySequence, keySequence);
        QFETCH(QString, actions);
        ShortcutHandler* handler = ShortcutHandler::instance();
        // The handler that instance() creates is a child of the application object.
        QCOMPARE(handler->parent(), qApp);
        QCOMPARE(matchingActions(handler, keySequence), actions);
    }

    void storedSequences_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QKeySequence>("pressed");
        QTest::addColumn<QString>("actions");

        // A stored list replaces the action's default list as a whole: J moves down, and the Down
        // arrow then no longer does.
        QTest::newRow("J moves down")
            << "moveDown" << QVariant(QStringList{QStringLiteral("J")}) << QKeySequence(Qt::Key_J) << "D";
        QTest::newRow("arrow no longer moves down")
            << "moveDown" << QVariant(QStringList{QStringLiteral("J")}) << QKeySequence(Qt::Key_Down) << "";
        QTest::newRow("texts trimmed") << "moveUp" << QVariant(QStringList{QStringLiteral("  Ctrl+K ")})
                                       << QKeySequence(Qt::ControlModifier | Qt::Key_K) << "U";
        // An empty stored list and a list whose every text fails to parse both leave the action
        // with no sequence at all, rather than falling back to its defaults.
        QTest::newRow("empty list clears")
            << "skipBackward" << QVariant(QStringList()) << QKeySequence(Qt::Key_PageUp) << "";
        QTest::newRow("unparsable texts clear")
            << "skipForward"
            << QVariant(QStringList{QStringLiteral("garbage"), QStringLiteral("Ctrl+Foo"),
                                    QStringLiteral("Ctrl+")})
            << QKeySequence(Qt::Key_PageDown) << "";
        // Parsing goes text by text, so "Ctrl+" is dropped while "H" is kept.
        QTest::newRow("unparsable text dropped, parsable kept")
            << "moveLeft" << QVariant(QStringList{QStringLiteral("Ctrl+"), QStringLiteral("H")})
            << QKeySequence(Qt::Key_H) << "L";
    }

    void storedSequences()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QKeySequence, pressed);
        QFETCH(QString, actions);

        store()->setValue(key, stored);
        // The value is synced before freshHandler so that the new handler reads it.
        store()->sync();
        ShortcutHandler* handler = freshHandler();
        QCOMPARE(matchingActions(handler, pressed), actions);
    }

    void unparsableStoredTextsLeaveNothing()
    {
        store()->setValue(
            QStringLiteral("skipForward"),
            QStringList{QStringLiteral("garbage"), QStringLiteral("Ctrl+Foo"), QStringLiteral("Ctrl+")});
        ShortcutHandler* handler = freshHandler();
        // Row 1 is skip forward and column 1 holds its sequences as text; all three stored texts
        // were dropped, so the cell is empty.
        QCOMPARE(handler->data(handler->index(1, 1)).toString(), QString());
        // Qt parses such text to Key_unknown; a key event Qt cannot name must not match either.
        QVERIFY(!handler->matchesSkipForward(QKeySequence(Qt::Key_unknown)));
    }

    void toShortcuts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QKeySequence>>("expected");

        // toShortcuts trims each text and drops empty, blank and unparsable ones. It keeps a
        // multi-key text only when every key parses, so "Ctrl+X, garbage" yields nothing while
        // "Ctrl+X, Ctrl+S" yields one two-key sequence.
        QTest::newRow("none") << QStringList() << QList<QKeySequence>();
        QTest::newRow("two") << QStringList{QStringLiteral("Ctrl+K"), QStringLiteral(" PgUp ")}
                             << QList<QKeySequence>{QKeySequence(Qt::ControlModifier | Qt::Key_K),
                                                    QKeySequence(Qt::Key_PageUp)};
        QTest::newRow("empty and blank dropped")
            << QStringList{QString(), QStringLiteral("  ")} << QList<QKeySequence>();
        QTest::newRow("unknown key dropped") << QStringList{QStringLiteral("Ctrl+Foo"), QStringLiteral("F5")}
                                             << QList<QKeySequence>{QKeySequence(Qt::Key_F5)};
        QTest::newRow("dangling modifier dropped")
            << QStringList{QStringLiteral("Ctrl+")} << QList<QKeySequence>();
        QTest::newRow("unparsable second key dropped")
            << QStringList{QStringLiteral("Ctrl+X, garbage")} << QList<QKeySequence>();
        QTest::newRow("two-key sequence kept")
            << QStringList{QStringLiteral("Ctrl+X, Ctrl+S")}
            << QList<QKeySequence>{
                   QKeySequence(Qt::ControlModifier | Qt::Key_X, Qt::ControlModifier | Qt::Key_S)};
    }

    void toShortcuts()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<QKeySequence>, expected);
        // toShortcuts is static: it needs no handler and reads no store.
        QCOMPARE(ShortcutHandler::toShortcuts(texts), expected);
    }

    void defaultsRoundTripThroughTheStoreFormat()
    {
        // The defaults are stored as portable text and read back as native text: the keypad
        // sequences must survive that.
        const QList<QKeySequence> defaults{QKeySequence(Qt::Key_PageUp),
                                           QKeySequence(Qt::KeypadModifier | Qt::Key_PageUp)};
        QCOMPARE(ShortcutHandler::toShortcuts(ShortcutHandler::toStringList(defaults)), defaults);
    }

    void model()
    {
        ShortcutHandler* handler = ShortcutHandler::instance();
        // Six rows, one per action in the order of matchingActions, and two columns. Column 0
        // holds the action's name and column 1 its sequences joined by ';' in native text, such as
        // "Up;Num+Up" for move up.
        QCOMPARE(handler->rowCount(), 6);
        QCOMPARE(handler->columnCount(), 2);
        QCOMPARE(handler->data(handler->index(0, 0)).toString(), QStringLiteral("Skip backward"));
        QCOMPARE(handler->data(handler->index(5, 0), Qt::EditRole).toString(), QStringLiteral("Move right"));
        QCOMPARE(handler->data(handler->index(2, 1)).toString(), QStringLiteral("Up;Num+Up"));
        // Only the display and edit roles carry text; a tooltip request on a name cell gives an
        // invalid value.
        QVERIFY(!handler->data(handler->index(0, 0), Qt::ToolTipRole).isValid());
        QCOMPARE(handler->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Action"));
        // The header title follows the section number, not the orientation: section 1 asked
        // vertically still gives "Key sequence", and section 2 gives nothing.
        QCOMPARE(handler->headerData(1, Qt::Vertical).toString(), QStringLiteral("Key sequence"));
        QVERIFY(!handler->headerData(2, Qt::Horizontal).isValid());
        // Only the key sequence column is editable.
        QCOMPARE(handler->flags(handler->index(0, 0)), Qt::ItemIsEnabled);
        QCOMPARE(handler->flags(handler->index(0, 1)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }

    void setData_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");

        // setData splits the text on ';' and skips blank parts. An empty text is accepted and
        // clears the row, but a text in which nothing parses is refused and the row keeps
        // "PgUp;Num+PgUp".
        QTest::newRow("two sequences, blank part skipped")
            << 1 << int(Qt::EditRole) << "Ctrl+K; ;Ctrl+L" << true << "Ctrl+K;Ctrl+L";
        QTest::newRow("empty clears") << 1 << int(Qt::EditRole) << "" << true << "";
        QTest::newRow("only unparsable")
            << 1 << int(Qt::EditRole) << "garbage;Ctrl+" << false << "PgUp;Num+PgUp";
        QTest::newRow("unparsable part dropped") << 1 << int(Qt::EditRole) << "garbage;F7" << true << "F7";
        // Only EditRole on column 1 is accepted; the same text through DisplayRole, or on the name
        // column, is refused.
        QTest::newRow("display role refused")
            << 1 << int(Qt::DisplayRole) << "F7" << false << "PgUp;Num+PgUp";
        QTest::newRow("action column refused") << 0 << int(Qt::EditRole) << "F7" << false << "PgUp;Num+PgUp";
    }

    void setData()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);

        ShortcutHandler* handler = ShortcutHandler::instance();
        QSignalSpy changed(handler, &QAbstractItemModel::dataChanged);
        // Row 0 is skip backward; an accepted edit emits exactly one dataChanged and a refused
        // edit emits none.
        QCOMPARE(handler->setData(handler->index(0, column), text, role), accepted);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(handler->data(handler->index(0, 1)).toString(), shown);
        // Edits stay in the model until submitted.
        QVERIFY(handler->matchesSkipBackward(QKeySequence(Qt::Key_PageUp)));
    }

    void submitAppliesAndStores()
    {
        ShortcutHandler* handler = ShortcutHandler::instance();
        // Row 3 is move down; setData is called here with its default role.
        QVERIFY(handler->setData(handler->index(3, 1), QStringLiteral("J;Ctrl+J")));
        QVERIFY(handler->submit());
        QVERIFY(handler->matchesMoveDown(QKeySequence(Qt::Key_J)));
        QVERIFY(!handler->matchesMoveDown(QKeySequence(Qt::Key_Down)));
        // submit writes the store as well as applying the sequences: the edited moveDown holds
        // both texts, and the unedited moveUp holds its defaults.
        QCOMPARE(store()->value(QStringLiteral("moveDown")).toStringList(),
                 (QStringList{QStringLiteral("J"), QStringLiteral("Ctrl+J")}));
        QCOMPARE(store()->value(QStringLiteral("moveUp")).toStringList(),
                 (QStringList{QStringLiteral("Up"), QStringLiteral("Num+Up")}));

        // A new handler reads what was stored.
        handler = freshHandler();
        // Ctrl+J, the second stored text, still matches after the round trip, so every stored
        // sequence is read back, not just the first.
        QVERIFY(handler->matchesMoveDown(QKeySequence(Qt::ControlModifier | Qt::Key_J)));
    }

    void revertDropsEdits()
    {
        ShortcutHandler* handler = ShortcutHandler::instance();
        QVERIFY(handler->setData(handler->index(4, 1), QStringLiteral("F9")));
        // revert throws away the unsubmitted "F9" for move left, and the cell shows that row's
        // defaults again.
        handler->revert();
        QCOMPARE(handler->data(handler->index(4, 1)).toString(), QStringLiteral("Left;Num+Left"));
    }

    void resetRestoresDefaultsAndReportsColumnOne()
    {
        store()->setValue(QStringLiteral("moveRight"), QStringList{QStringLiteral("L")});
        // The new handler reads the stored "L" in place of move right's defaults.
        ShortcutHandler* handler = freshHandler();
        QCOMPARE(handler->data(handler->index(5, 1)).toString(), QStringLiteral("L"));

        QSignalSpy changed(handler, &QAbstractItemModel::dataChanged);
        handler->reset();
        // reset reports its change as one dataChanged spanning column 1 from row 0 to row 5, not
        // one signal per row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), handler->index(0, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), handler->index(5, 1));
        QCOMPARE(handler->data(handler->index(5, 1)).toString(), QStringLiteral("Right;Num+Right"));
        // The actions keep their sequences until submit.
        QVERIFY(handler->matchesMoveRight(QKeySequence(Qt::Key_L)));
    }
};

PAGEMOOR_TEST_MAIN(tst_ShortcutHandler)
#include "tst_shortcuthandler.moc"
