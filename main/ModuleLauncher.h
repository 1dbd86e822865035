#pragma once

#include "main/LauncherModule.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The command line of one module launch.
struct ModuleLaunchCommand
{
    QString program;
    QStringList arguments;
};

// Starts installed modules as programs of their own and reports when each one ends. A module is
// not the launcher's child: it keeps running, with its unsaved work, when the launcher quits. GUI
// thread; several modules may run at once.
class ModuleLauncher : public QObject
{
    Q_OBJECT

public:
    explicit ModuleLauncher(QObject* parent = nullptr);

    // Starts the module's program with filePath as its only argument (none when empty). False
    // when the module is not installed or its program cannot be started; see lastError.
    bool launch(const LauncherModule& module, const QString& filePath);
    // The text of the last failed launch; a later success leaves it.
    QString lastError() const;

    static ModuleLaunchCommand buildLaunchCommand(const LauncherModule& module, const QString& filePath,
                                                  bool isMac, const QString& appDir);

Q_SIGNALS:
    // The module's program has ended, however it ended.
    void moduleFinished(LauncherModule module);

private:
    QString m_lastError;
};
