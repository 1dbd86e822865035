#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;

// The drop-down menu behind the title bar's menu button: recent files, bookmark commands, help
// pages, the log folder, the update check, About and, in the launcher, the removal of installed
// modules. Everything that touches documents or modules leaves it as a signal. Owns its menus and
// their actions. GUI thread only.
class AppMenu : public QObject
{
    Q_OBJECT

public:
    // The file commands of the menu and the title bar; the values are fixed.
    enum FileAction
    {
        AddFile = 1,
        ClearAll = 2,
        SelectAll = 3,
        AppClose = 4,
        ClearFinishedItems = 5,
        AddBookmark = 6,
        OpenManagerBookmarks = 7,
    };
    Q_ENUM(FileAction)

    // One installed module in the "Remove Installed Modules" submenu.
    struct LauncherModuleRemovalItem
    {
        QString moduleId;
        QString displayName;
    };

    // kind: 0 a plain reader window, 1 the launcher window (which adds module removal); any other
    // kind has neither recent files nor bookmarks.
    explicit AppMenu(int kind, QObject* parent = nullptr);
    ~AppMenu() override;

    // Assembles the menu on the first call and returns it; later calls return the same menu.
    QMenu* menu();

    // Lists the installed modules each time the removal submenu is about to show; may be empty.
    void setInstalledModulesProvider(std::function<QList<LauncherModuleRemovalItem>()> provider);

Q_SIGNALS:
    void fileActionTriggered(AppMenu::FileAction action);
    void recentFileTriggered(const QString& filePath);
    void removeInstalledModuleRequested(const QString& moduleId);
    void removeAllInstalledModulesRequested();

private Q_SLOTS:
    void onHelpMenuTriggered(QAction* action);
    void onBookmarkMenuTriggered(QAction* action);
    // Takes the language number from the sending action's data. No entry of this menu is
    // connected to it: the program offers no language choice.
    void onLanguageActionTriggered();

private:
    void rebuildRecentFilesMenu();
    void rebuildRemoveModulesMenu();
    void retranslateUi();

    // Menus have no parent widget (they are top-level popups); these own them.
    std::unique_ptr<QMenu> helpMenu;
    std::unique_ptr<QMenu> bookmarksMenu;
    std::unique_ptr<QMenu> removeModulesMenu;
    QAction* userGuideAction = nullptr;
    QAction* faqAction = nullptr;
    QAction* feedbackAction = nullptr;
    QAction* showLogAction = nullptr;
    QAction* removeModulesMenuAction = nullptr;
    QAction* checkUpdatesAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* addBookmarkAction = nullptr;
    QAction* manageBookmarksAction = nullptr;
    QAction* recentFilesMenuAction = nullptr;
    std::unique_ptr<QMenu> recentFilesMenu;
    int kind;
    std::function<QList<LauncherModuleRemovalItem>()> installedModulesProvider;
};

// Gives button a new menu of the given kind, owned by parent (or by the button when parent is
// null). A null button gives null.
AppMenu* attachAppMenu(QPushButton* button, QObject* parent, int kind);
