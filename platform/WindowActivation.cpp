/*
 * Raises and activates a top-level window through Qt, and on Windows also hands its native handle
 * to SetForegroundWindow.
 */
#include "platform/WindowActivation.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void activateTopLevelWindow(QWidget* window)
{
    if (!window) {
        return;
    }
    window->raise();
    window->activateWindow();
#ifdef Q_OS_WIN
    if (const WId id = window->winId()) {
        SetForegroundWindow(reinterpret_cast<HWND>(id));
    }
#endif
}
