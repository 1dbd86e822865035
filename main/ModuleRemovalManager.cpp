/*
 * Uninstalls modules synchronously. Each removal runs the install folder's uninstaller under a
 * time limit, then deletes folders and downloaded packages through the catalogue helpers.
 */
#include "main/ModuleRemovalManager.h"

#include "main/ModuleCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Time each uninstaller gets before it is killed.
constexpr int kUninstallerTimeoutMs = 30000;

// Runs the folder's "unins000.exe" silently when there is one.
void runUninstaller(const QString& folder)
{
    const QString uninstaller = folder + QStringLiteral("/unins000.exe");
    // A missing folder or uninstaller is not an error; the caller deletes whatever is there.
    if (!QFileInfo(folder).isDir() || !QFileInfo::exists(uninstaller)) {
        return;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(uninstaller, {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES")},
                  QIODevice::ReadWrite);
    // A timeout leaves the uninstaller running, so it is killed and waited for before its folder
    // is deleted. An uninstaller that failed to start is already NotRunning and is skipped.
    if (!process.waitForFinished(kUninstallerTimeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

bool removeInstalledModule(const LauncherModule& module)
{
    const QString folder = moduleInstallDir(module);
    if (QFileInfo(folder).isDir()) {
        runUninstaller(folder);
        // Deleted even when the uninstaller left files or did not run; the result is ignored.
        QDir(folder).removeRecursively();
    }
    removeModuleDownloadFile(module);
    return true;
}

bool removeAllInstalledModules(QString* error)
{
    const QList<LauncherModule> installed = installedModules();
    for (const LauncherModule& module : installed) {
        // All uninstallers run before anything is deleted, because removing the root below takes
        // every module folder with it.
        runUninstaller(moduleInstallDir(module));
    }
    QDir root(modulesRootDir(false, moduleApplicationDir()));
    if (root.exists() && !root.removeRecursively()) {
        if (error) {
            *error =
                QCoreApplication::translate("ModuleRemovalManager", "Unable to remove installed modules.");
        }
        return false;
    }
    // Reached only when the root is gone or was never there; the cache removal's result and error
    // become the result.
    return removeModuleDownloadCache(error);
}
