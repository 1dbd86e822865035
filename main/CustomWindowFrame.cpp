#include "main/CustomWindowFrame.h"
#include "ui_CustomWindowFrame.h"

#include "main/AppMenu.h"
#include "main/LauncherMainWindow.h"

#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"

#include "platform/NativeWindowFrame.h"
#include "platform/WindowFrameGeometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// A title-bar icon: the 16-pixel drawing for 16 x 16 and the 32-pixel one for 32 x 32.
QIcon titleBarIcon(const QString& name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/img/%1-16.png").arg(name), QSize(16, 16), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/img/%1-32.png").arg(name), QSize(32, 32), QIcon::Normal, QIcon::Off);
    return icon;
}

bool hasSignal(const QObject* object, const char* signature)
{
    return object && object->metaObject()->indexOfSignal(signature) >= 0;
}

bool hasMethod(const QObject* object, const char* signature)
{
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

CustomWindowFrame::CustomWindowFrame(QWidget* content, QWidget* parent, bool launcherMode,
                                     const CustomWindowFrameServices& services)
    : QMainWindow(parent), ui(std::make_unique<Ui::CustomWindowFrame>()), launcherMode(launcherMode),
      services(services)
{
    setupUi();
    setAcceptDrops(launcherMode && bool(this->services.openFile));

    if (content) {
        contentWidget = content;
        contentSize = content->size();
        const QSize minimum = content->minimumSize();
        content->setParent(this);
        ui->gridLayout_2->addWidget(content);
        // The title bar takes part of the content's minimum height: the frame as a whole keeps the
        // minimum the content asked for.
        const int titleHeight = ui->frame_title->maximumHeight() > 0 ? ui->frame_title->maximumHeight()
                                                                     : ui->frame_title->minimumHeight();
        if (!minimum.isEmpty()) {
            content->setMinimumSize(minimum.width(), std::max(minimum.height() - titleHeight, 0));
            setMinimumSize(minimum);
        }
        connect(content, &QWidget::windowTitleChanged, this, &CustomWindowFrame::updateTitle);
    }

    setupTitleBar();
    setupAppMenu();
    setupHomeButton();
    connectSignals();
    updateTitle();
}

CustomWindowFrame::~CustomWindowFrame()
{
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
    }
}

void CustomWindowFrame::setupUi()
{
    // Also translates the form's texts and connects slots by name.
    ui->setupUi(this);
}

void CustomWindowFrame::retranslateUi()
{
    ui->retranslateUi(this);
    if (homeButton) {
        homeButton->setToolTip(tr("Home"));
    }
}

void CustomWindowFrame::setupTitleBar()
{
    setWindowFlags(Qt::FramelessWindowHint);

    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull()) {
        icon = QIcon(QStringLiteral(":/img/icons/%1").arg(ProductConstants::APP_ICON_FILE));
        QGuiApplication::setWindowIcon(icon);
    }
    setWindowIcon(icon);

    nativeFrameEnabled = true;
    ui->centralwidget->layout()->setContentsMargins(0, 0, 0, 0);
    applyNativeFrame();

    ui->label_icon->setPixmap(icon.pixmap(QSize(32, 32)));
    ui->btn_close->setIcon(titleBarIcon(QStringLiteral("close")));
    ui->btn_menu->setIcon(titleBarIcon(QStringLiteral("menu")));
    ui->btn_menu->setIconSize(QSize(16, 16));
    ui->btn_minimize->setIcon(titleBarIcon(QStringLiteral("mini")));
    ui->btn_minimize->setIconSize(QSize(16, 16));
    ui->btn_maximize->setIcon(titleBarIcon(QStringLiteral("max")));
    ui->btn_maximize->setIconSize(QSize(16, 16));
    ui->btn_menu->setStyleSheet(QStringLiteral(
        "QPushButton{padding:0px;background:transparent;border:none;}"
        "QPushButton:hover{background-color:rgb(229, 229, 229);}"
        "QPushButton::menu-indicator{image:none;width:0px;height:0px;margin:0px;padding:0px;}"));
}

void CustomWindowFrame::setupAppMenu()
{
    appMenu = attachAppMenu(ui->btn_menu, this, launcherMode ? 1 : 0);
    if (!appMenu) {
        return;
    }
    appMenu->setInstalledModulesProvider(services.installedModules);
    // Each request goes to the services' callback, and nowhere when that is empty.
    connect(appMenu, &AppMenu::recentFileTriggered, this, [this](const QString& filePath) {
        if (services.openFile) {
            services.openFile(filePath);
        }
    });
    connect(appMenu, &AppMenu::fileActionTriggered, this, [this](AppMenu::FileAction action) {
        if (services.fileAction) {
            services.fileAction(action);
        }
    });
    connect(appMenu, &AppMenu::removeInstalledModuleRequested, this, [this](const QString& moduleId) {
        if (services.removeInstalledModule) {
            services.removeInstalledModule(moduleId);
        }
    });
    connect(appMenu, &AppMenu::removeAllInstalledModulesRequested, this, [this] {
        if (services.removeAllInstalledModules) {
            services.removeAllInstalledModules();
        }
    });
}

void CustomWindowFrame::setupHomeButton()
{
    if (ProductConstants::PRODUCT_CODE != QLatin1String("PAGEMOOR") || !contentWidget) {
        return;
    }
    homeButton = new QPushButton(ui->frame_buttons);
    homeButton->setToolTip(tr("Home"));
    homeButton->setIcon(QIcon(QStringLiteral(":/img/home_btn_icon2.png")));
    homeButton->setIconSize(QSize(20, 30));
    homeButton->setFocusPolicy(Qt::NoFocus);
    homeButton->setFixedSize(30, 30);
    homeButton->setStyleSheet(
        QStringLiteral("QPushButton{border:none;padding:0;} QPushButton:hover{background:rgba(0,0,0,18);}"));
    ui->horizontalLayout_2->insertWidget(0, homeButton);
    connect(homeButton, &QPushButton::clicked, this, &CustomWindowFrame::onHomeClicked);
    // The content starts on its home page; it says when another page is shown.
    homeButton->hide();
    if (launcherMode && hasSignal(contentWidget, "homePageActiveChanged(bool)")) {
        connect(contentWidget, SIGNAL(homePageActiveChanged(bool)), this, SLOT(setHomePageActive(bool)));
    }
}

void CustomWindowFrame::connectSignals()
{
    connect(ui->btn_minimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    // Ends the event loop at once; main's shutdown follows. A close by the window system (Alt+F4)
    // comes through closeEvent instead.
    connect(ui->btn_close, &QPushButton::clicked, this, &QCoreApplication::quit);
    connect(ui->btn_maximize, &QPushButton::clicked, this, &CustomWindowFrame::toggleMaximized);
    connect(MultiLanguage::instance(), &MultiLanguage::languageChanged, this, [this] {
        retranslateUi();
        updateTitle();
        update();
    });
}

void CustomWindowFrame::setHomePageActive(bool active)
{
    if (homeButton) {
        homeButton->setVisible(!active);
    }
}

void CustomWindowFrame::onHomeClicked()
{
    if (launcherMode) {
        if (hasMethod(contentWidget, "showHomePage()")) {
            QMetaObject::invokeMethod(contentWidget, "showHomePage");
        }
    } else if (services.fileAction) {
        services.fileAction(AppMenu::AddFile);
    }
}

void CustomWindowFrame::updateTitle()
{
    const QString contentTitle = contentWidget ? contentWidget->windowTitle() : QString();
    ui->label_title->setText(contentTitle.isEmpty() ? ProductConstants::DISPLAY_NAME : contentTitle);
    setWindowTitle(ui->label_title->text());
}

void CustomWindowFrame::applyNativeFrame()
{
    if (nativeFrameEnabled) {
        applyNativeWindowFrame(this);
    }
}

void CustomWindowFrame::toggleMaximized()
{
    if (maximized) {
        showNormal();
        maximized = false;
        ui->btn_maximize->setIcon(titleBarIcon(QStringLiteral("max")));
        ui->centralwidget->layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        showMaximized();
        maximized = true;
        ui->btn_maximize->setIcon(titleBarIcon(QStringLiteral("restore")));
        const int inset = maximizedFrameInset();
        ui->centralwidget->layout()->setContentsMargins(inset, inset, inset, inset);
    }
    applyNativeFrame();
}

QRect CustomWindowFrame::titleBarArea() const
{
    return QRect(QPoint(0, 0), ui->frame_title->size());
}

void CustomWindowFrame::updateResizeCursor()
{
    if (resizing || isMaximized()) {
        return;
    }
    const EdgeHit hit = edgesNearCursor(frameGeometry(), QCursor::pos());
    resizeEdges = hit.edges;
    setCursor(hit.cursor);
}

bool CustomWindowFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        updateResizeCursor();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool CustomWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The border belongs to the frame even where a child that takes presses itself (a scroll bar,
    // a document view) reaches the window's edge: presses on it and the resize they start are
    // taken from the window before any child sees them.
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || resizing || isMaximized()) {
                break;
            }
            // Taken from the press itself: the last hover may be stale (none arrive while a
            // popup is open).
            resizeEdges = edgesNearCursor(frameGeometry(), mouse->globalPosition().toPoint()).edges;
            if (resizeEdges != 0) {
                mousePressEvent(mouse);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (resizing) {
                mouseMoveEvent(static_cast<QMouseEvent*>(event));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (resizing) {
                mouseReleaseEvent(static_cast<QMouseEvent*>(event));
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CustomWindowFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint global = event->globalPosition().toPoint();
        if (resizeEdges != 0) {
            resizePressPos = global;
            resizeStartGeometry = geometry();
            resizing = true;
        } else if (titleBarArea().contains(event->position().toPoint())) {
            lastDragPos = global;
            dragging = true;
        }
    }
    QMainWindow::mousePressEvent(event);
}

void CustomWindowFrame::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
    const QPoint global = event->globalPosition().toPoint();
    if (dragging) {
        if (maximized) {
            // Dragged out of the maximised state: restore, then put the window under the cursor
            // at the same relative horizontal place. The restored width is taken from the normal
            // geometry, since the window system may report the restore only later.
            const double ratio = width() > 0 ? event->position().x() / width() : 0.5;
            const int restoredWidth = normalGeometry().isValid() ? normalGeometry().width() : width();
            toggleMaximized();
            // Later steps of the drag move the window from here on.
            lastDragPos = global;
            QTimer::singleShot(0, this, [this, ratio, restoredWidth] {
                move(dragOutPosition(lastDragPos, ratio, restoredWidth));
            });
            return;
        }
        // The window system moves the window when it can, and the drag ends here.
        if (startSystemWindowMove(this)) {
            dragging = false;
            return;
        }
        move(pos() + (global - lastDragPos));
        lastDragPos = global;
    } else if (resizing && resizeEdges != 0) {
        if (startSystemWindowResize(this, resizeEdges)) {
            resizing = false;
            return;
        }
        setGeometry(resizedGeometry(resizeStartGeometry, resizeEdges, global - resizePressPos, minimumSize(),
                                    maximumSize()));
    }
}

void CustomWindowFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = false;
        resizing = false;
    }
    QMainWindow::mouseReleaseEvent(event);
}

void CustomWindowFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && titleBarArea().contains(event->position().toPoint())) {
        toggleMaximized();
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

void CustomWindowFrame::closeEvent(QCloseEvent* event)
{
    // The content goes first; the program then ends as its last window closes.
    if (contentWidget) {
        contentWidget->close();
    }
    QMainWindow::closeEvent(event);
}

QString CustomWindowFrame::droppedFile(const QMimeData* mimeData) const
{
    if (!launcherMode || !services.openFile) {
        return {};
    }
    return firstLocalFileFromMime(mimeData);
}

void CustomWindowFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFile(event->mimeData()).isEmpty()) {
        QMainWindow::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void CustomWindowFrame::dropEvent(QDropEvent* event)
{
    const QString filePath = droppedFile(event->mimeData());
    if (filePath.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    services.openFile(filePath);
}

void CustomWindowFrame::setVisible(bool visible)
{
    // The first show places the window before the base class creates its native window, so that
    // the window system creates it in place. A frameless window moved between its creation and
    // its mapping lands in place all the same, but under a reparenting window manager Qt may keep
    // the position the manager reports relative to its own frame; every pop-up placed from a
    // widget (the menu, a form field's list) then opens away from it until the window is moved.
    if (visible && !firstShowDone) {
        firstShowDone = true;
        placeForFirstShow();
    }
    QMainWindow::setVisible(visible);
}

void CustomWindowFrame::placeForFirstShow()
{
    // Sized as the show would lay it out: polished first, since style sheets change sizes.
    ensurePolished();
    if (layout()) {
        layout()->activate();
    }
    const QSize size = contentSize.isValid() ? contentSize
                       : contentWidget       ? contentWidget->size()
                                             : this->size();
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(centredPosition(screen->availableGeometry(), this->size()));
    }
}

void CustomWindowFrame::showEvent(QShowEvent* event)
{
    applyNativeFrame();
    // The native window may be new since the last show; installing again is harmless.
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this);
    }
    QMainWindow::showEvent(event);
}

bool CustomWindowFrame::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (nativeFrameEnabled && message && handleNativeFrameMessage(this, eventType, message, result)) {
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

std::unique_ptr<CustomWindowFrame> showInCustomWindowFrame(QWidget* content,
                                                           const CustomWindowFrameServices& services)
{
    if (!content) {
        return nullptr;
    }
    auto frame = std::make_unique<CustomWindowFrame>(content, nullptr, services.mode == 1, services);
    frame->show();
    return frame;
}
