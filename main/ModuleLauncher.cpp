/*
 * Starts an installed module as a detached process and reports when it ends. launch() checks the
 * installation, builds the non-Mac command with buildLaunchCommand and starts it with all three
 * standard streams on the null device. It then hands the returned pid to a ProcessExitWatcher,
 * whose exited signal becomes moduleFinished. buildLaunchCommand is static and takes the platform
 * and application folder as parameters.
 */
#include "main/ModuleLauncher.h"

#include "main/ModuleCatalogue.h"

#include "services/LogLine.h"

#include "platform/ProcessExitWatcher.h"

#include <QProcess>

ModuleLauncher::ModuleLauncher(QObject* parent) : QObject(parent) {}

bool ModuleLauncher::launch(const LauncherModule& module, const QString& filePath)
{
    if (!isModuleInstalled(module)) {
        m_lastError = tr("%1 is not installed.").arg(module.name);
        return false;
    }
    // Always the non-Mac form here, so the program is the module's executable itself and filePath
    // its only argument.
    const ModuleLaunchCommand command = buildLaunchCommand(module, filePath, false, moduleApplicationDir());
    LogLine(logInfo) << "Launch module:" << module.id << "file:" << filePath;

    // Started detached, so that quitting the launcher neither kills the module nor loses its
    // unsaved work, and with nowhere to send output: none of it collects in the launcher.
    QProcess starter;
    starter.setProgram(command.program);
    starter.setArguments(command.arguments);
    starter.setStandardInputFile(QProcess::nullDevice());
    starter.setStandardOutputFile(QProcess::nullDevice());
    starter.setStandardErrorFile(QProcess::nullDevice());
    // pid is used only after a successful start.
    qint64 pid = 0;
    if (!starter.startDetached(&pid)) {
        m_lastError = starter.errorString();
        LogLine(logWarning) << "Module launch failed:" << module.id << m_lastError;
        return false;
    }

    // Each launch gets its own watcher, so several modules can run and end independently. The
    // watcher deletes itself after its exited signal, and the lambda holds its own copy of module.
    auto* watcher = new ProcessExitWatcher(pid, this);
    connect(watcher, &ProcessExitWatcher::exited, this, [this, watcher, module] {
        watcher->deleteLater();
        Q_EMIT moduleFinished(module);
    });
    return true;
}

QString ModuleLauncher::lastError() const
{
    return m_lastError;
}

ModuleLaunchCommand ModuleLauncher::buildLaunchCommand(const LauncherModule& module, const QString& filePath,
                                                       bool isMac, const QString& appDir)
{
    ModuleLaunchCommand command;
    if (isMac) {
        // open -W waits until the app quits and -n starts a new instance, so open keeps running as
        // long as that instance does.
        command.program = QStringLiteral("/usr/bin/open");
        command.arguments = {QStringLiteral("-W"), QStringLiteral("-n"), QStringLiteral("-a"),
                             moduleExecutablePath(module, true, appDir)};
    } else {
        command.program = moduleExecutablePath(module, false, appDir);
    }
    // The file goes last, after the app path in the Mac form, and is left out when empty.
    if (!filePath.isEmpty()) {
        command.arguments.append(filePath);
    }
    return command;
}
