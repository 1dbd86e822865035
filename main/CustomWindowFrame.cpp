#include "main/CustomWindowFrame.h"

#include "services/ProductConstants.h"

#include <QCloseEvent>
#include <QCoreApplication>

CustomWindowFrame::CustomWindowFrame(QWidget* content, QWidget* parent, bool launcherMode,
                                     const CustomWindowFrameServices& services)
    : QMainWindow(parent), contentWidget(content), launcherMode(launcherMode), services(services)
{
    if (!contentWidget) {
        setWindowTitle(ProductConstants::DISPLAY_NAME);
        return;
    }
    const QSize contentSize = contentWidget->size();
    setCentralWidget(contentWidget);
    resize(contentSize);
    const QString title = contentWidget->windowTitle();
    setWindowTitle(title.isEmpty() ? ProductConstants::DISPLAY_NAME : title);
}

void CustomWindowFrame::closeEvent(QCloseEvent* event)
{
    if (contentWidget) {
        contentWidget->close();
    }
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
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
