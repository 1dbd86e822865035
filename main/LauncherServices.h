#pragma once

#include "main/CustomWindowFrameServices.h"

class LauncherMainWindow;

// The record that ties the window frame, its menu and the single-instance server to the launcher
// window: mode 1, files opened through LauncherMainWindow::openFile, Add File and the two bookmark
// commands, and the module list and removal. Each callback holds a guarded pointer and does
// nothing once the window is gone.
CustomWindowFrameServices launcherServices(LauncherMainWindow* launcher);
