#pragma once

#include "main/AppMenu.h"

#include <QList>
#include <QString>

#include <functional>

// What the window frame, its menu and the single-instance server may ask of the window they
// serve. Copied by value wherever it is kept; any callback may be empty and every caller tests it
// first. The callbacks main fills in refer to the launcher window, which outlives the event loop.
struct CustomWindowFrameServices
{
    // 1: the content is the launcher window; anything else: a plain reader window.
    int mode = 0;
    std::function<void(const QString& filePath)> openFile;
    std::function<void(AppMenu::FileAction action)> fileAction;
    std::function<QList<AppMenu::LauncherModuleRemovalItem>()> installedModules;
    std::function<void(const QString& moduleId)> removeInstalledModule;
    std::function<void()> removeAllInstalledModules;
};
