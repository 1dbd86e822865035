/*
 * Exercises the reader's small widget subclasses through real input: synthesized mouse and key
 * events, signal spies and grabbed pixels check click-to-select-all, Return reporting, the
 * progress band, delayed search, tab bar gestures and visibility policy, menu tool tips, a style
 * hint override, model-stored tree expansion and focus tracking in a splitter. Each slot builds
 * its own widgets, so no state passes between tests. The helpers in the anonymous namespace build
 * a small tree model, walk it recursively, and show a widget and wait until it is exposed before
 * mouse input is sent to it.
 */
#include "reader/view/ComboBox.h"
#include "reader/view/LineEdit.h"
#include "reader/view/ProgressLineEdit.h"
#include "reader/view/ProxyStyle.h"
#include "reader/view/SearchLineEdit.h"
#include "reader/view/SpinBox.h"
#include "reader/view/Splitter.h"
#include "reader/view/TabBar.h"
#include "reader/view/TabWidget.h"
#include "reader/view/ToolTipMenu.h"
#include "reader/view/TreeView.h"
#include "tests/support/TestEnvironment.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>

#include <memory>

using namespace tesserin;

namespace {

// Role under which TreeView stores each item's expansion in the model; the views get it in their
// constructor and expandedRoles reads the same role, so both sides must use this one constant.
const int kExpandedRole = Qt::UserRole + 7;

// Two top-level items; "a" holds "a1" (which holds "a1x") and "a2"; "b" has no children.
std::unique_ptr<QStandardItemModel> treeModel()
{
    auto model = std::make_unique<QStandardItemModel>();
    auto* a = new QStandardItem(QStringLiteral("a"));
    auto* a1 = new QStandardItem(QStringLiteral("a1"));
    a1->appendRow(new QStandardItem(QStringLiteral("a1x")));
    a->appendRow(a1);
    a->appendRow(new QStandardItem(QStringLiteral("a2")));
    // The model takes ownership of appended items, so the items created with new are freed when
    // the returned unique_ptr deletes the model.
    model->appendRow(a);
    model->appendRow(new QStandardItem(QStringLiteral("b")));
    return model;
}

// Depth-first, parents-before-children list of the column-0 items the view shows expanded; with a
// and a1 expanded it gives {"a", "a1"}. It also recurses into collapsed items, so an expanded
// child under a collapsed parent still appears.
QStringList expandedItems(const QTreeView& view, const QAbstractItemModel& model,
                          const QModelIndex& parent = QModelIndex())
{
    QStringList items;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (view.isExpanded(index)) {
            items.append(index.data().toString());
        }
        items += expandedItems(view, model, index);
    }
    return items;
}

// Same walk as expandedItems, but it reads the flag stored in the model under kExpandedRole, so it
// reports what TreeView wrote there regardless of any view's own state.
QStringList expandedRoles(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList items;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(kExpandedRole).toBool()) {
            items.append(index.data().toString());
        }
        items += expandedRoles(model, index);
    }
    return items;
}

void showAndWait(QWidget& widget)
{
    widget.show();
    // A failure here marks the test failed but returns only from this helper, so the calling test
    // keeps running.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

class tst_SmallWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A click selects the whole text, so that typing replaces it.
    void clickSelectsAll_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << "line edit";
        QTest::newRow("combo box") << "combo box";
        QTest::newRow("spin box") << "spin box";
    }

    // Each row wraps a different widget but ends with the QLineEdit that receives the click; the
    // qobject_cast check confirms that the combo box and spin box editors are LineEdit too, so all
    // three share one select-all behaviour.
    void clickSelectsAll()
    {
        QFETCH(QString, kind);
        std::unique_ptr<QWidget> widget;
        QLineEdit* lineEdit = nullptr;
        if (kind == QLatin1String("line edit")) {
            auto* edit = new LineEdit;
            edit->setText(QStringLiteral("some words"));
            widget.reset(edit);
            lineEdit = edit;
        } else if (kind == QLatin1String("combo box")) {
            auto* comboBox = new ComboBox;
            comboBox->addItem(QStringLiteral("some words"));
            widget.reset(comboBox);
            lineEdit = comboBox->lineEdit();
        } else {
            auto* spinBox = new SpinBox;
            spinBox->setRange(0, 100000);
            spinBox->setValue(12345);
            widget.reset(spinBox);
            // The spin box editor is reached only as a child object; the value 12345 gives it a
            // non-empty text.
            lineEdit = spinBox->findChild<QLineEdit*>();
        }
        QVERIFY(qobject_cast<LineEdit*>(lineEdit));
        showAndWait(*widget);
        // Nothing is selected before the click, so the equality afterwards can only come from the
        // click itself.
        QVERIFY(!lineEdit->hasSelectedText());
        QTest::mouseClick(lineEdit, Qt::LeftButton, Qt::NoModifier, QPoint(5, lineEdit->height() / 2));
        QCOMPARE(lineEdit->selectedText(), lineEdit->text());
        // Without this check, an empty text with an empty selection would pass the comparison
        // above.
        QVERIFY(!lineEdit->text().isEmpty());
    }

    // Return with or without Shift and keypad Enter count as a Return press; any other key, here
    // X, does not.
    void returnKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reported");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
        QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    }

    void returnKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, reported);

        SpinBox spinBox;
        QSignalSpy spinBoxSpy(&spinBox, &SpinBox::returnPressed);
        QTest::keyClick(&spinBox, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spinBoxSpy.count(), reported ? 1 : 0);

        ProgressLineEdit lineEdit;
        QSignalSpy lineEditSpy(&lineEdit, &ProgressLineEdit::returnPressed);
        QTest::keyClick(&lineEdit, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(lineEditSpy.count(), reported ? 1 : 0);
        if (reported) {
            // The signal carries the key's modifiers as its first argument; for the Enter row this
            // includes KeypadModifier.
            QCOMPARE(lineEditSpy.first().first().value<Qt::KeyboardModifiers>(),
                     Qt::KeyboardModifiers(modifiers));
        }
    }

    // The progress multiplies the highlight colour into the left part: the base turns to the
    // highlight there and stays as it was on the right.
    void progressBand()
    {
        ProgressLineEdit lineEdit;
        QPalette palette = lineEdit.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(200, 0, 0));
        lineEdit.setPalette(palette);
        lineEdit.resize(200, 30);
        // Progress is clamped: 150 reads back as 100.
        lineEdit.setProgress(150);
        QCOMPARE(lineEdit.progress(), 100);
        // At 50 the band covers the left half, so the sample at a quarter of the width lies inside
        // it and the one at three quarters lies outside.
        lineEdit.setProgress(50);

        const QImage image = lineEdit.grab().toImage();
        const int y = image.height() / 2;
        // A white base multiplied by (200, 0, 0) gives exactly (200, 0, 0). That is why the base
        // is set to white: the expected colour needs no rounding.
        QCOMPARE(image.pixelColor(image.width() / 4, y), QColor(200, 0, 0));
        QCOMPARE(image.pixelColor(image.width() * 3 / 4, y), QColor(Qt::white));
    }

    void searchLineEdit()
    {
        SearchLineEdit lineEdit;
        QSignalSpy spy(&lineEdit, &SearchLineEdit::searchInitiated);
        lineEdit.setText(QStringLiteral("needle"));

        // Shift+Return reports the text with true, and Ctrl+Shift+Return with false, as the two
        // comparisons below require.
        QTest::keyClick(&lineEdit, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(&lineEdit, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0), QVariantList({QStringLiteral("needle"), true}));
        QCOMPARE(spy.at(1), QVariantList({QStringLiteral("needle"), false}));

        // Not before the event loop runs.
        lineEdit.startSearch();
        QCOMPARE(spy.count(), 2);
        // QTRY_COMPARE runs the event loop until the queued emission arrives.
        QTRY_COMPARE(spy.count(), 3);

        // Typing starts the search two seconds after the last edit; Return stops that timer.
        QTest::keyClicks(&lineEdit, QStringLiteral("s"));
        // Half a second after the "s" the timer has not fired; within the next three seconds it
        // has, and it carries the whole text "needles".
        QTest::qWait(500);
        QCOMPARE(spy.count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 4, 3000);
        QCOMPARE(spy.last(), QVariantList({QStringLiteral("needles"), false}));

        QTest::keyClicks(&lineEdit, QStringLiteral("!"));
        // Return emits at once (count 5). Waiting 2.5 s, longer than the typing delay, adds
        // nothing, so the timer started by "!" was stopped.
        QTest::keyClick(&lineEdit, Qt::Key_Return);
        QCOMPARE(spy.count(), 5);
        QTest::qWait(2500);
        QCOMPARE(spy.count(), 5);
    }

    void tabBarMouse()
    {
        TabWidget tabWidget;
        tabWidget.addTab(new QWidget, QStringLiteral("First"));
        tabWidget.addTab(new QWidget, QStringLiteral("Second"));
        showAndWait(tabWidget);
        QTabBar* bar = tabWidget.tabBar();
        // TabWidget installs its own TabBar, which handles the gestures checked below.
        QVERIFY(qobject_cast<TabBar*>(bar));
        const QPoint second = bar->tabRect(1).center();

        QSignalSpy closeSpy(bar, &QTabBar::tabCloseRequested);
        // A middle click on a tab requests closing that tab, here index 1.
        QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, second);
        QCOMPARE(closeSpy.count(), 1);
        QCOMPARE(closeSpy.first().first().toInt(), 1);

        // A Shift drag asks once; a shorter move or a plain drag does not.
        QSignalSpy dragSpy(&tabWidget, &TabWidget::tabDragRequested);
        const int distance = QApplication::startDragDistance();
        QTest::mousePress(bar, Qt::LeftButton, Qt::ShiftModifier, second);
        // One pixel short of the start-drag distance emits nothing. Reaching it emits once, and
        // the farther move in the same drag does not emit again.
        QTest::mouseMove(bar, second + QPoint(distance - 1, 0));
        QCOMPARE(dragSpy.count(), 0);
        QTest::mouseMove(bar, second + QPoint(distance, 0));
        QTest::mouseMove(bar, second + QPoint(3 * distance, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::ShiftModifier, second + QPoint(3 * distance, 0));
        QCOMPARE(dragSpy.count(), 1);
        QCOMPARE(dragSpy.first().first().toInt(), 1);

        // The same drag without Shift leaves the count at 1.
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseMove(bar, second + QPoint(3 * distance, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, second + QPoint(3 * distance, 0));
        QCOMPARE(dragSpy.count(), 1);

        QSignalSpy menuSpy(&tabWidget, &TabWidget::tabContextMenuRequested);
        // The signal is emitted directly instead of sending a right click. The second point lies
        // 20 px past the last tab, hits no tab, and must emit nothing.
        emit bar->customContextMenuRequested(second);
        emit bar->customContextMenuRequested(QPoint(bar->tabRect(1).right() + 20, second.y()));
        QCOMPARE(menuSpy.count(), 1);
        // The request carries the global position of the click and the index of the tab under it.
        QCOMPARE(menuSpy.first().at(0).toPoint(), bar->mapToGlobal(second));
        QCOMPARE(menuSpy.first().at(1).toInt(), 1);
    }

    void tabWidgetBarAndSteps()
    {
        TabWidget tabWidget;
        tabWidget.resize(600, 400);
        showAndWait(tabWidget);
        tabWidget.addTab(new QWidget, QStringLiteral("One"));
        // Under the starting policy, one tab leaves the bar hidden and three tabs show it.
        QVERIFY(!tabWidget.tabBar()->isVisible());
        tabWidget.addTab(new QWidget, QStringLiteral("Two"));
        tabWidget.addTab(new QWidget, QStringLiteral("Three"));
        QVERIFY(tabWidget.tabBar()->isVisible());
        tabWidget.setTabBarPolicy(TabWidget::TabBarAlwaysOff);
        QVERIFY(!tabWidget.tabBar()->isVisible());
        tabWidget.setTabBarPolicy(TabWidget::TabBarAsNeeded);
        // Deleting a page widget removes its tab. Index 2 goes first, so index 1 still names the
        // second page when it is deleted.
        delete tabWidget.widget(2);
        delete tabWidget.widget(1);
        QVERIFY(!tabWidget.tabBar()->isVisible());
        tabWidget.setTabBarPolicy(TabWidget::TabBarAlwaysOn);
        QVERIFY(tabWidget.tabBar()->isVisible());

        tabWidget.addTab(new QWidget, QStringLiteral("Two"));
        tabWidget.addTab(new QWidget, QStringLiteral("Three"));
        tabWidget.setCurrentIndex(0);
        // Stepping wraps: previous from 0 goes to the last tab (2), and next from 2 returns to 0.
        tabWidget.previousTab();
        QCOMPARE(tabWidget.currentIndex(), 2);
        tabWidget.nextTab();
        QCOMPARE(tabWidget.currentIndex(), 0);

        // Evenly spread tabs share the bar's length.
        const int narrow = tabWidget.tabBar()->tabRect(0).width();
        tabWidget.setSpreadTabs(true);
        // The relayout may come later, hence the retrying check. With three tabs, each gets at
        // least a third of the bar's width, less 1 for rounding.
        QTRY_VERIFY(tabWidget.tabBar()->tabRect(0).width() > narrow);
        QVERIFY(tabWidget.tabBar()->tabRect(0).width() >= tabWidget.tabBar()->width() / 3 - 1);
    }

    // Only an action that carries data shows its tool tip.
    void toolTipMenu()
    {
        ToolTipMenu menu;
        QAction* described = menu.addAction(QStringLiteral("Described"));
        described->setToolTip(QStringLiteral("The tool tip"));
        described->setData(1);
        QAction* plain = menu.addAction(QStringLiteral("Plain"));
        plain->setToolTip(QStringLiteral("Not shown"));
        // The menu must be shown before tool tip events can raise a visible tip.
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));

        const QPoint pos = menu.actionGeometry(described).center();
        menu.setActiveAction(described);
        QHelpEvent help(QEvent::ToolTip, pos, menu.mapToGlobal(pos));
        QApplication::sendEvent(&menu, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("The tool tip"));

        menu.setActiveAction(plain);
        // The position is the same as before and only the active action changes, so the choice of
        // tool tip follows the active action, not the point.
        QHelpEvent plainHelp(QEvent::ToolTip, pos, menu.mapToGlobal(pos));
        QApplication::sendEvent(&menu, &plainHelp);
        // The plain action's tip must not appear, and the tip shown before is hidden.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void proxyStyleScrollableMenus()
    {
        ProxyStyle style;
        // Before setScrollableMenus the hint is forwarded from the base style; afterwards it is 1
        // whatever the base says.
        const int base = style.baseStyle()->styleHint(QStyle::SH_Menu_Scrollable);
        QCOMPARE(style.styleHint(QStyle::SH_Menu_Scrollable), base);
        style.setScrollableMenus(true);
        QCOMPARE(style.styleHint(QStyle::SH_Menu_Scrollable), 1);
    }

    // The expansion lives in the model, so that another view of it can be expanded the same way.
    void treeViewKeepsExpansion()
    {
        const auto model = treeModel();
        TreeView view(kExpandedRole);
        view.setModel(model.get());
        const QModelIndex a = model->index(0, 0);
        const QModelIndex a1 = model->index(0, 0, a);
        const QModelIndex a1x = model->index(0, 0, a1);

        // Expands the ancestors a and a1 of a1x; from the root this leaves three visible levels:
        // a, a1 and a1x.
        view.expandAbove(a1x);
        QCOMPARE(expandedRoles(*model), QStringList({"a", "a1"}));
        QCOMPARE(view.expandedDepth(QModelIndex()), 3);
        view.collapse(a1);
        QCOMPARE(expandedRoles(*model), QStringList({"a"}));
        QCOMPARE(view.expandedDepth(QModelIndex()), 2);
        // Below a collapsed a1 no level is expanded, so its depth is 0.
        QCOMPARE(view.expandedDepth(a1), 0);

        TreeView other(kExpandedRole);
        other.setModel(model.get());
        QVERIFY(expandedItems(other, *model).isEmpty());
        // The second view starts with nothing expanded in itself and takes the expansion of "a"
        // from the role stored by the first view.
        other.restoreExpansion();
        QCOMPARE(expandedItems(other, *model), QStringList({"a"}));

        view.expandAll();
        // Only items with children are reported expanded, and the model's role matches the view.
        QCOMPARE(expandedItems(view, *model), QStringList({"a", "a1"}));
        QCOMPARE(expandedRoles(*model), QStringList({"a", "a1"}));
        // Keeps depth 0 (a) expanded and collapses a1 at depth 1, in the view and in the model
        // alike.
        view.collapseFromDepth(1);
        QCOMPARE(expandedItems(view, *model), QStringList({"a"}));
        QCOMPARE(expandedRoles(*model), QStringList({"a"}));
        view.collapseAll();
        QVERIFY(expandedRoles(*model).isEmpty());
        // Both the view and the model report a and a1 again after the full collapse.
        view.expandToDepth(2);
        QCOMPARE(expandedItems(view, *model), QStringList({"a", "a1"}));
        QCOMPARE(expandedRoles(*model), QStringList({"a", "a1"}));
    }

    void splitterFollowsFocus()
    {
        Splitter splitter(Qt::Horizontal);
        auto* left = new QWidget;
        // The line edit sits inside left, so the signal must name the splitter's direct child, not
        // the focused widget.
        auto* leftEdit = new QLineEdit(left);
        auto* right = new QLineEdit;
        splitter.addWidget(left);
        splitter.addWidget(right);
        showAndWait(splitter);
        splitter.activateWindow();
        // Focus changes take effect only in the active window, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&splitter));

        QSignalSpy spy(&splitter, &Splitter::currentWidgetChanged);
        right->setFocus();
        QTRY_COMPARE(spy.count(), 1);
        leftEdit->setFocus();
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.last().first().value<QWidget*>(), left);
        QCOMPARE(splitter.currentWidget(), left);
        // Focus moving within the same child is no change.
        left->setFocusPolicy(Qt::StrongFocus);
        left->setFocus();
        QTest::qWait(10);
        QCOMPARE(spy.count(), 2);
    }
};

PAGEMOOR_TEST_MAIN(tst_SmallWidgets)
#include "tst_smallwidgets.moc"
