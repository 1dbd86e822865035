#include "main/LauncherMainWindow.h"

#include "main/ModuleCatalogue.h"
#include "main/ModuleRemovalManager.h"

#include "services/AppConfig.h"
#include "services/LogLine.h"
#include "services/NativeMessageBox.h"
#include "services/ProductConstants.h"

#include <QFileDialog>
#include <QMessageBox>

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
    QList<AppMenu::LauncherModuleRemovalItem> items;
    const QList<LauncherModule> installed = installedModules();
    for (const LauncherModule& module : installed) {
        items.append({module.id, module.name});
    }
    return items;
}

void LauncherMainWindow::removeModule(const QString& moduleId)
{
    const QList<LauncherModule> installed = installedModules();
    for (const LauncherModule& module : installed) {
        if (module.id != moduleId) {
            continue;
        }
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Remove Module"),
            tr("Remove %1 from this computer?\nYou can re-download them anytime.").arg(module.name),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            removeInstalledModule(module);
        }
        return;
    }
}

void LauncherMainWindow::removeAllModules()
{
    if (installedModules().isEmpty()) {
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Note"), tr("Remove all downloaded Pagemoor modules?\nYou can re-download them anytime."),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) {
        return;
    }
    QString error;
    if (!removeAllInstalledModules(&error)) {
        NativeMessageBox::warning(this, tr("Remove Failed"), error);
    }
}
