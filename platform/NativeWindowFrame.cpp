/*
 * Implements the frameless-window helpers. On Windows it restores the overlapped style and the DWM
 * frame, and it claims the whole window as client area. It also answers border hit tests through
 * nativeBorderHitTest. Elsewhere it only forwards moves and resizes to the QWindow's system move
 * and resize.
 */
#include "platform/NativeWindowFrame.h"

#include "platform/WindowFrameGeometry.h"

#include <QByteArray>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dwmapi.h>
#endif

namespace {

#ifdef Q_OS_WIN
int windowsBorderWidth()
{
    // The resizable border thickness in pixels: the padded border plus the sizing frame.
    return GetSystemMetrics(SM_CXPADDEDBORDER) + GetSystemMetrics(SM_CXFRAME);
}
#else
QWindow* windowHandleOf(QWidget* window)
{
    return window ? window->windowHandle() : nullptr;
}
#endif

} // namespace

void applyNativeWindowFrame(QWidget* window)
{
#ifdef Q_OS_WIN
    if (!window) {
        return;
    }
    const int margin = (window->isMaximized() || window->isMinimized()) ? 0 : 1;
    // winId() creates the native window if there is none yet; zero means no handle could be had.
    const WId id = window->winId();
    if (!id) {
        return;
    }
    const HWND hwnd = reinterpret_cast<HWND>(id);
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
    const DWORD policy = DWMNCRP_ENABLED;
    DwmSetWindowAttribute(hwnd, DWMWA_NCRENDERING_POLICY, &policy, sizeof(policy));
    const MARGINS margins = {margin, margin, margin, margin};
    DwmExtendFrameIntoClientArea(hwnd, &margins);
    // SWP_FRAMECHANGED makes the window recompute its non-client area with the new style; the
    // other flags keep position, size, z-order and activation as they are.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
#else
    Q_UNUSED(window)
#endif
}

int maximizedFrameInset()
{
#ifdef Q_OS_WIN
    return windowsBorderWidth();
#else
    return 0;
#endif
}

bool handleNativeFrameMessage(QWidget* window, const QByteArray& eventType, void* message, qintptr* result)
{
#ifdef Q_OS_WIN
    if (!window || !message || !result || eventType != "windows_generic_MSG") {
        return false;
    }
    const MSG* msg = static_cast<const MSG*>(message);
    // Answering WM_NCCALCSIZE with 0 keeps the client rectangle equal to the window rectangle, so
    // no system title bar or border is drawn.
    if (msg->message == WM_NCCALCSIZE) {
        *result = 0;
        return true;
    }
    // A maximised window has no resize border, so its hit tests go to the default handling.
    if (msg->message != WM_NCHITTEST || window->isMaximized()) {
        return false;
    }
    RECT rect;
    if (!GetWindowRect(msg->hwnd, &rect)) {
        return false;
    }
    // The cursor comes as two signed 16-bit screen coordinates.
    const QPoint cursor(short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam)));
    const NativeHitTestCode code =
        nativeBorderHitTest(rect.left, rect.top, rect.right, rect.bottom, cursor, windowsBorderWidth());
    // A cursor away from the border is left to the default handling.
    if (code == NativeHitNowhere) {
        return false;
    }
    *result = code;
    return true;
#else
    Q_UNUSED(window)
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
#endif
}

bool startSystemWindowMove(QWidget* window)
{
#ifdef Q_OS_WIN
    // The frame moves itself on Windows, where it keeps the native frame's behaviour.
    Q_UNUSED(window)
    return false;
#else
    QWindow* handle = windowHandleOf(window);
    return handle && handle->startSystemMove();
#endif
}

bool startSystemWindowResize(QWidget* window, int edges)
{
#ifdef Q_OS_WIN
    Q_UNUSED(window)
    Q_UNUSED(edges)
    return false;
#else
    QWindow* handle = windowHandleOf(window);
    if (!handle || edges == 0) {
        return false;
    }
    Qt::Edges qtEdges;
    // Each ResizeEdge bit maps to one Qt edge; a corner sets two.
    qtEdges.setFlag(Qt::TopEdge, edges & ResizeEdgeTop);
    qtEdges.setFlag(Qt::BottomEdge, edges & ResizeEdgeBottom);
    qtEdges.setFlag(Qt::LeftEdge, edges & ResizeEdgeLeft);
    qtEdges.setFlag(Qt::RightEdge, edges & ResizeEdgeRight);
    return handle->startSystemResize(qtEdges);
#endif
}
