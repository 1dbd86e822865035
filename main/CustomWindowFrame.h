#pragma once

#include "main/CustomWindowFrameServices.h"

#include <QMainWindow>

#include <memory>

class QCloseEvent;

// The program's only top-level window, hosting the launcher window, which it owns. Created once and
// kept by main until the process ends; closing it ends the event loop.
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

// Wraps content in a new frame, which takes it over, and shows it; a null content does nothing and
// gives null.
std::unique_ptr<CustomWindowFrame> showInCustomWindowFrame(QWidget* content,
                                                           const CustomWindowFrameServices& services);
