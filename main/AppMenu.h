#pragma once

#include <QObject>
#include <QString>

// The drop-down menu behind the title bar's menu button. Everything in it that touches documents
// or modules leaves it as a file action or a removal request for the window's services.
// TODO: the menu itself (recent files, bookmarks, help pages, module removal) comes with the
// window frame; for now only the types the launcher's services exchange exist.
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

    // kind: 0 a plain reader window, 1 the launcher window.
    explicit AppMenu(int kind, QObject* parent = nullptr);

private:
    int kind;
};
