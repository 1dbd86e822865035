#pragma once

#include <QtGlobal>

class QByteArray;
class QWidget;

// What a frameless top-level window asks of the window system. On Windows the window keeps the
// native frame's behaviour that a frameless window loses (resizing from the border, the shadow)
// through the window style, the desktop window manager and the non-client messages, and moves and
// resizes itself at the Qt level; elsewhere those calls do nothing and moves and resizes go to the
// window manager where it takes them.

// Gives the window the overlapped-window style and extends the system frame into the client area
// by one pixel (none while maximised or minimised). Does nothing off Windows.
void applyNativeWindowFrame(QWidget* window);

// How far a maximised window reaches beyond the screen on each side (the padded border plus the
// sizing frame on Windows; 0 elsewhere), which its content must keep clear of.
int maximizedFrameInset();

// Answers the non-client messages of the window on Windows: the client area covers the whole
// window, and while the window is not maximised a cursor on its border resizes it. True when the
// message was answered (result then holds the answer); always false off Windows.
bool handleNativeFrameMessage(QWidget* window, const QByteArray& eventType, void* message, qintptr* result);

// Hands a move or a resize of the given ResizeEdge bits (with the left button held) to the window
// manager, which on Linux may not let a window place itself. False when it refuses, as it does
// without a window manager, and always on Windows: the caller then moves or resizes the window
// itself.
bool startSystemWindowMove(QWidget* window);
bool startSystemWindowResize(QWidget* window, int edges);
