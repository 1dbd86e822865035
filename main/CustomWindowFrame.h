#pragma once

#include "main/CustomWindowFrameServices.h"

#include <QMainWindow>

class QCloseEvent;

// The program's only top-level window, hosting the launcher window. Created once, never deleted
// before the process ends; closing it ends the event loop.
// TODO: the frameless title bar with its menu, home button, moving, resizing and drops comes
// with the window frame; until then the content is shown in a plain window.
class CustomWindowFrame : public QMainWindow
{
    Q_OBJECT

public:
    CustomWindowFrame(QWidget* content, QWidget* parent, bool launcherMode,
                      const CustomWindowFrameServices& services);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* contentWidget = nullptr;
    bool launcherMode = false;
    CustomWindowFrameServices services;
};

// Wraps content in a new frame and shows it; a null content does nothing.
void showInCustomWindowFrame(QWidget* content, const CustomWindowFrameServices& services);
