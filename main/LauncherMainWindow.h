#pragma once

#include "main/AppMenu.h"

#include <QList>
#include <QMainWindow>
#include <QString>

// The content of the program's top-level window. Every way of opening a file ends in openFile.
// TODO: the home page of module cards, the viewer page and opening files in modules come with
// the launcher; until then the window is empty and openFile only logs what it was asked to open.
class LauncherMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LauncherMainWindow(QWidget* parent = nullptr);

    void openFile(const QString& filePath);
    // The menu's Add File command: asks for a file and opens it.
    void promptAddFile();

    // The installed downloadable modules, for the menu's removal submenu.
    QList<AppMenu::LauncherModuleRemovalItem> installedRemovalItems() const;
    void removeModule(const QString& moduleId);
    void removeAllModules();
};
