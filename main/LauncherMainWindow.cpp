#include "main/LauncherMainWindow.h"

#include "services/AppConfig.h"
#include "services/LogLine.h"
#include "services/ProductConstants.h"

#include <QFileDialog>

LauncherMainWindow::LauncherMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setCentralWidget(new QWidget(this));
    setMinimumSize(900, 560);
    resize(1120, 750);
    setWindowTitle(ProductConstants::PRODUCT_FULL_NAME);
}

void LauncherMainWindow::openFile(const QString& filePath)
{
    LogLine(logInfo) << "Open file:" << filePath;
}

void LauncherMainWindow::promptAddFile()
{
    const QString filePath =
        QFileDialog::getOpenFileName(this, tr("Open Document"), AppConfig::instance()->lastOpenPath());
    if (!filePath.isEmpty()) {
        openFile(filePath);
    }
}

QList<AppMenu::LauncherModuleRemovalItem> LauncherMainWindow::installedRemovalItems() const
{
    // No module can be installed before the module catalogue exists.
    return {};
}

void LauncherMainWindow::removeModule(const QString& moduleId)
{
    Q_UNUSED(moduleId)
}

void LauncherMainWindow::removeAllModules() {}
