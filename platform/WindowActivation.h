#pragma once

class QWidget;

// Raises a top-level window above the others and gives it the keyboard focus. On Windows the
// window manager is asked as well, since it refuses a plain activation from a background process.
// Does nothing for a null window.
void activateTopLevelWindow(QWidget* window);
