#pragma once

#include "main/LauncherModule.h"

#include <QString>

// Removing installed modules again. Each uninstaller is waited for on the calling (GUI) thread, up
// to 30 seconds, and killed when it takes longer.

// Runs the module's uninstaller when its folder has one, then deletes the folder and the
// module's downloaded package. Always true: a folder that cannot be deleted is not reported.
bool removeInstalledModule(const LauncherModule& module);

// Runs the uninstaller of every installed module, then deletes the whole modules root and the
// download cache. False, with a message in error (when non-null), when either cannot be deleted.
bool removeAllInstalledModules(QString* error);
