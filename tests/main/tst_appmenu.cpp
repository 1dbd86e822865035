/*
 * Exercises the application menu that attachAppMenu hangs on a button. It covers the entries each
 * window kind gets, retranslation on a language change, and the Recent Files and Remove Installed
 * Modules submenus, which rebuild each time they are shown. It also covers what choosing each
 * entry opens or emits. Helpers read a menu as a list of texts, pop submenus up so they rebuild,
 * and drive the menu by keyboard; MenuHost builds a shown window, its button and the menu for each
 * test. Emitted signals are counted with QSignalSpy, and requested URLs are read from
 * testsupport::OpenedUrls.
 */
#include "main/AppMenu.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TestEnvironment.h"

#include "services/AppConfig.h"
#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"
#include "services/RecentFiles.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

namespace {

// The entries of a menu, top to bottom: the text of each action (a submenu's title), "-" for a
// separator.
QStringList menuEntries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // A submenu's action carries the submenu's title as its text, so it shows up like any
        // other entry.
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Returns the first action whose text matches exactly, or null. The text is compared as stored, so
// an ampersand must be given doubled.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Opens the menu and its submenus along path with the keyboard, as a user does, and chooses the
// last entry with Return.
void choose(QMenu* menu, const QStringList& path)
{
    // Waits until the menu is exposed, so that the key clicks reach a visible menu.
    menu->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (int i = 0; i < path.size(); ++i) {
        QAction* action = actionNamed(menu, path.at(i));
        QVERIFY2(action, qPrintable(path.at(i)));
        // Highlighting the entry makes the following Return or Right act on it.
        menu->setActiveAction(action);
        if (i + 1 == path.size()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        // Right opens the highlighted entry's submenu; the loop then descends into it and waits
        // until it is visible before the next step.
        QTest::keyClick(menu, Qt::Key_Right);
        menu = action->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
    }
}

// Shows a submenu of the menu (so it rebuilds itself) and returns it.
QMenu* shownSubmenu(QMenu* menu, const QString& title)
{
    QAction* action = actionNamed(menu, title);
    QMenu* submenu = action ? action->menu() : nullptr;
    if (submenu) {
        // popup emits aboutToShow, which the submenus rebuild on; the submenu is hidden at once so
        // that it does not stay open.
        submenu->popup(QPoint(20, 20));
        submenu->hide();
    }
    return submenu;
}

// A window with a menu button, as the title bar holds one.
struct MenuHost
{
    // kind picks which entries the menu gets: 1 for the launcher, 0 for a reader window, any other
    // value for the short list.
    explicit MenuHost(int kind)
        : button(new QPushButton(&window)), appMenu(attachAppMenu(button, &window, kind))
    {
        window.show();
    }

    // Declared before button and appMenu so that it is built before their initializers take its
    // address; as the button's parent it also deletes the button.
    QWidget window;
    QPushButton* button;
    AppMenu* appMenu;
};

// Translates the menu's texts the way a language's translation file would.
class GermanTranslator : public QTranslator
{
public:
    // No translation file is loaded, so the translator reports itself non-empty to be asked for
    // translations at all.
    bool isEmpty() const override { return false; }
    // A null string for any other context or text leaves that text untranslated.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "AppMenu") != 0) {
            return QString();
        }
        if (qstrcmp(sourceText, "About") == 0) {
            return QStringLiteral("Info");
        }
        if (qstrcmp(sourceText, "Recent Files") == 0) {
            return QStringLiteral("Zuletzt verwendet");
        }
        return QString();
    }
};

// The launcher's entries; of the three kinds, only this one has Remove Installed Modules with its
// separator.
const QStringList kLauncherMenu = {"Recent Files",
                                   "-",
                                   "Bookmarks",
                                   "-",
                                   "User Guide",
                                   "Feedback and Support",
                                   "-",
                                   "Remove Installed Modules",
                                   "Show Log in Explorer",
                                   "Check for Updates",
                                   "About"};

} // namespace

class tst_AppMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        // Makes sure the user guide row below compares against a real address.
        QVERIFY(!ProductConstants::USER_GUIDE_URL.isEmpty());
    }

    void order_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("launcher") << 1 << kLauncherMenu;
        QTest::newRow("reader window") << 0 << QStringList{"Recent Files",
                                                           "-",
                                                           "Bookmarks",
                                                           "-",
                                                           "User Guide",
                                                           "Feedback and Support",
                                                           "Show Log in Explorer",
                                                           "Check for Updates",
                                                           "About"};
        QTest::newRow("other kind") << 2
                                    << QStringList{"User Guide", "Feedback and Support",
                                                   "Show Log in Explorer", "Check for Updates", "About"};
    }

    void order()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);

        MenuHost host(kind);
        QVERIFY(host.appMenu);
        // With a parent window the window owns the AppMenu; without one the button does, as
        // attachWithoutButtonOrParent shows.
        QCOMPARE(host.appMenu->parent(), &host.window);
        QMenu* menu = host.button->menu();
        QCOMPARE(menu, host.appMenu->menu());
        QCOMPARE(menuEntries(menu), expected);
        QVERIFY(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
        if (QAction* bookmarks = actionNamed(menu, QStringLiteral("Bookmarks"))) {
            QCOMPARE(menuEntries(bookmarks->menu()), (QStringList{"Add Bookmarks", "Manage Bookmarks"}));
        }
        if (QAction* removal = actionNamed(menu, QStringLiteral("Remove Installed Modules"))) {
            QVERIFY(removal->menu()->windowFlags().testFlag(Qt::FramelessWindowHint));
        }
    }

    void retranslatedWhenTheLanguageChanges()
    {
        MenuHost host(1);
        GermanTranslator german;
        QCoreApplication::installTranslator(&german);
        // The translator is removed right after setLanguage, yet the texts are German, so the menu
        // must retranslate during the language change rather than on a later lookup.
        MultiLanguage::instance()->setLanguage(5);
        QCoreApplication::removeTranslator(&german);
        const QStringList texts = menuEntries(host.appMenu->menu());
        QCOMPARE(texts.first(), QStringLiteral("Zuletzt verwendet"));
        QCOMPARE(texts.last(), QStringLiteral("Info"));
    }

    void attachWithoutButtonOrParent()
    {
        // With neither a button nor a parent there is nothing to attach to, and a null AppMenu
        // comes back.
        QVERIFY(!attachAppMenu(nullptr, nullptr, 1));
        QPushButton button;
        AppMenu* appMenu = attachAppMenu(&button, nullptr, 0);
        QCOMPARE(appMenu->parent(), &button);
        QCOMPARE(button.menu(), appMenu->menu());
    }

    void recentFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("none") << QStringList() << QStringList{"No Recent Files"};
        QStringList ten;
        QStringList numbered;
        for (int i = 1; i <= 10; ++i) {
            ten << QStringLiteral("/srv/docs/file%1.pdf").arg(i);
            // arg fills both %1 markers, so i = 3 gives "3. file3.pdf": entries show the number
            // and the file name only.
            numbered << QStringLiteral("%1. file%1.pdf").arg(i);
        }
        QTest::newRow("ten") << ten << numbered;
        QTest::newRow("same name, two folders") << QStringList{"/srv/a/report.pdf", "/srv/b/report.pdf"}
                                                << QStringList{"1. report.pdf", "2. report.pdf"};
        // The ampersand is doubled so the menu shows it literally instead of taking it as a
        // shortcut marker.
        QTest::newRow("ampersand") << QStringList{"/srv/R&D notes.pdf"} << QStringList{"1. R&&D notes.pdf"};
    }

    void recentFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);

        MenuHost host(1);
        QSignalSpy chosen(host.appMenu, &AppMenu::recentFileTriggered);
        // A different list is shown first, so the second showing must replace it rather than keep
        // it.
        saveRecentFiles({QStringLiteral("/srv/earlier.pdf")});
        // The pointer is kept, since the same submenu object is rebuilt on each showing.
        QMenu* recent = shownSubmenu(host.appMenu->menu(), QStringLiteral("Recent Files"));
        QCOMPARE(menuEntries(recent), QStringList{"1. earlier.pdf"});

        // Rebuilt from the file each time it is about to show.
        saveRecentFiles(files);
        shownSubmenu(host.appMenu->menu(), QStringLiteral("Recent Files"));
        QCOMPARE(menuEntries(recent), expected);
        const QList<QAction*> actions = recent->actions();
        if (files.isEmpty()) {
            // The "No Recent Files" placeholder is disabled, so there is nothing to choose.
            QVERIFY(!actions.first()->isEnabled());
            return;
        }
        for (int i = 0; i < files.size(); ++i) {
            // Data and tooltip hold the full path, which tells apart entries with the same name,
            // such as the two report.pdf files.
            QCOMPARE(actions.at(i)->data().toString(), files.at(i));
            QCOMPARE(actions.at(i)->toolTip(), files.at(i));
        }
        // Files that no longer exist are offered too: the launcher reports them when chosen.
        choose(host.appMenu->menu(), {"Recent Files", expected.last()});
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), files.last());
    }

    void removeModules_data()
    {
        QTest::addColumn<bool>("withProvider");
        QTest::addColumn<int>("moduleCount");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no provider") << false << 0 << QStringList{"No Installed Modules", "-", "All Modules"};
        QTest::newRow("nothing installed")
            << true << 0 << QStringList{"No Installed Modules", "-", "All Modules"};
        QTest::newRow("two installed")
            << true << 2 << QStringList{"PST Viewer", "DjVu Viewer", "-", "All Modules"};
    }

    void removeModules()
    {
        QFETCH(bool, withProvider);
        QFETCH(int, moduleCount);
        QFETCH(QStringList, expected);

        MenuHost host(1);
        int calls = 0;
        if (withProvider) {
            host.appMenu->setInstalledModulesProvider([&calls, moduleCount] {
                ++calls;
                const QList<AppMenu::LauncherModuleRemovalItem> all = {{"pst", "PST Viewer"},
                                                                       {"djvu", "DjVu Viewer"}};
                // mid keeps the first moduleCount items, so 0 gives an empty list and 2 gives
                // both.
                return all.mid(0, moduleCount);
            });
        }
        QSignalSpy one(host.appMenu, &AppMenu::removeInstalledModuleRequested);
        QSignalSpy all(host.appMenu, &AppMenu::removeAllInstalledModulesRequested);
        QMenu* removal = shownSubmenu(host.appMenu->menu(), QStringLiteral("Remove Installed Modules"));
        // Showing the submenu twice must call the provider twice, proving the list is fetched on
        // every showing.
        shownSubmenu(host.appMenu->menu(), QStringLiteral("Remove Installed Modules"));
        QCOMPARE(menuEntries(removal), expected);
        QCOMPARE(calls, withProvider ? 2 : 0);
        // All Modules is enabled only when something is installed.
        QCOMPARE(actionNamed(removal, QStringLiteral("All Modules"))->isEnabled(), moduleCount > 0);
        if (moduleCount == 0) {
            QVERIFY(!removal->actions().first()->isEnabled());
            return;
        }
        // Choosing one module emits its id, not its title.
        choose(host.appMenu->menu(), {"Remove Installed Modules", "DjVu Viewer"});
        QCOMPARE(one.count(), 1);
        QCOMPARE(one.first().first().toString(), QStringLiteral("djvu"));
        // All Modules emits only its own signal, so the single-module count stays at 1.
        choose(host.appMenu->menu(), {"Remove Installed Modules", "All Modules"});
        QCOMPARE(all.count(), 1);
        QCOMPARE(one.count(), 1);
    }

    void helpAndBookmarkEntries_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("fileAction");

        // The help pages open exactly as the product holds them, whatever the language.
        QTest::newRow("user guide") << QStringList{"User Guide"} << ProductConstants::USER_GUIDE_URL << 0;
        QTest::newRow("support") << QStringList{"Feedback and Support"} << ProductConstants::SUPPORT_URL << 0;
        QTest::newRow("log folder")
            << QStringList{"Show Log in Explorer"}
            << QUrl::fromLocalFile(QDir::homePath() + ProductConstants::LOG_DIR).toString() << 0;
        QTest::newRow("add bookmark")
            << QStringList{"Bookmarks", "Add Bookmarks"} << QString() << int(AppMenu::AddBookmark);
        QTest::newRow("manage bookmarks") << QStringList{"Bookmarks", "Manage Bookmarks"} << QString()
                                          << int(AppMenu::OpenManagerBookmarks);
    }

    void helpAndBookmarkEntries()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, opened);
        QFETCH(int, fileAction);

        // A language other than English, which is 1 in the About test, so the comparison with the
        // unlocalized addresses means something.
        AppConfig::instance()->setLanguage(2);
        testsupport::OpenedUrls urls;
        MenuHost host(1);
        QSignalSpy actions(host.appMenu, &AppMenu::fileActionTriggered);
        choose(host.appMenu->menu(), path);
        QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        // A fileAction of 0 marks rows that must emit no file action.
        QCOMPARE(actions.count(), fileAction ? 1 : 0);
        if (fileAction) {
            QCOMPARE(int(actions.first().first().value<AppMenu::FileAction>()), fileAction);
        }
    }

    void aboutOverTheActiveWindow_data()
    {
        QTest::addColumn<QString>("active");
        QTest::newRow("the menu's window") << "menu";
        QTest::newRow("another window") << "other";
        // Then the window system places the dialog.
        QTest::newRow("none") << "none";
    }

    void aboutOverTheActiveWindow()
    {
        QFETCH(QString, active);
        MenuHost host(1);
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window) && QTest::qWaitForWindowExposed(&other));
        // Each row picks which window should be active, and so which one must become the dialog's
        // parent.
        QWidget* const expected = active == QLatin1String("menu")    ? &host.window
                                  : active == QLatin1String("other") ? &other
                                                                     : nullptr;
        QApplication::setActiveWindow(expected);
        QCOMPARE(QApplication::activeWindow(), expected);

        bool seen = false;
        QWidget* parent = nullptr;
        // Watches for the modal dialog that choosing the entry runs, and closes it.
        QTimer watcher;
        // Polling every 10 ms keeps working inside the dialog's own loop while choose is blocked.
        // The dialog's parent is read before it is closed.
        connect(&watcher, &QTimer::timeout, &watcher, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                watcher.stop();
                seen = true;
                parent = dialog->parentWidget();
                dialog->close();
            }
        });
        watcher.start(10);
        choose(host.appMenu->menu(), {"About"});
        QVERIFY(seen);
        QCOMPARE(parent, expected);
    }

    void updateCheckOverTheMenusWindow()
    {
        MenuHost host(1);
        QApplication::setActiveWindow(&host.window);
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        choose(host.appMenu->menu(), {"Check for Updates"});
        // QTRY waits until the message box appears as a child of the menu's window, since it may
        // show only after events are processed.
        QTRY_COMPARE(host.window.findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(host.window.findChild<QMessageBox*>()->text(),
                 QStringLiteral("Updates cannot be checked on this system."));
    }
};

PAGEMOOR_TEST_MAIN(tst_AppMenu)
#include "tst_appmenu.moc"
