#pragma once

#include "main/CustomWindowFrameServices.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>

class AppMenu;
class QMimeData;
class QPushButton;

namespace Ui {
class CustomWindowFrame;
}

// The program's only top-level window: a frameless window hosting one content window (the
// launcher) below a title bar of its own with the icon, the title, a home button, the application
// menu and the minimise, maximise and close buttons. It moves by its title bar, resizes from every
// edge, maximises on a double-click, and in launcher mode opens dropped files. Off Windows, moves
// and resizes are handed to the window manager, and done here where it refuses. Created once by
// showInCustomWindowFrame; it owns the content, and main keeps it until the process ends. GUI
// thread only.
class CustomWindowFrame : public QMainWindow
{
    Q_OBJECT

public:
    // content may be null; otherwise the frame takes it over as its child. launcherMode makes
    // the home button a launcher control and lets the frame take drops (with services.openFile).
    CustomWindowFrame(QWidget* content, QWidget* parent, bool launcherMode,
                      const CustomWindowFrameServices& services);
    ~CustomWindowFrame() override;

    // The first show sizes and centres the window before the base class creates and maps its
    // native window.
    void setVisible(bool visible) override;

public Q_SLOTS:
    // The home button hides while the content's home page is shown.
    void setHomePageActive(bool active);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void setupUi();
    void retranslateUi();
    void setupTitleBar();
    void setupAppMenu();
    void setupHomeButton();
    void connectSignals();
    void applyNativeFrame();
    void updateResizeCursor();
    void toggleMaximized();
    void updateTitle();
    void onHomeClicked();
    // Takes the content's size and centres the window on the primary screen.
    void placeForFirstShow();
    QRect titleBarArea() const;
    // The dropped file to open, or an empty string when this frame does not take the drop.
    QString droppedFile(const QMimeData* mimeData) const;

    int resizeEdges = 0;
    bool maximized = false;
    bool dragging = false;
    bool resizing = false;
    bool nativeFrameEnabled = false;
    // Taken over as a child and deleted with the frame; watched all the same, so nothing here
    // reaches it once it is gone.
    QPointer<QWidget> contentWidget;
    std::unique_ptr<Ui::CustomWindowFrame> ui;
    QPoint lastDragPos;
    QPoint resizePressPos;
    QRect resizeStartGeometry;
    AppMenu* appMenu = nullptr;
    QPushButton* homeButton = nullptr;
    bool launcherMode = false;
    CustomWindowFrameServices services;
    // The first show has placed the window; later shows keep where the user put it.
    bool firstShowDone = false;
    QSize contentSize;
};

// Wraps content in a new frame, which takes it over, and shows it; a null content does nothing and
// gives null.
std::unique_ptr<CustomWindowFrame> showInCustomWindowFrame(QWidget* content,
                                                           const CustomWindowFrameServices& services);
