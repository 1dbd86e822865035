#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// How the stand-in setup package behaves once it has checked its switches.
enum class SetupMode
{
    Normal,      // installs the module's program and the uninstaller, exit code 0
    ExitFailure, // exit code 1, installs nothing
    NoProgram,   // exit code 0, installs only the uninstaller
    Crash,       // killed by a signal
    Slow,        // runs until it is killed
};

// A stand-in setup package made from the template FILE (tests/fixtures/modules/setup-package.sh):
// a shell script that installs a module whose program is executableName into the folder that
// "/DIR=" names. The package, the module and the uninstaller note what they do in recordDir:
// "setup-runs" (one line per setup run), "module-started", "module-arguments" (each argument
// followed by a NUL byte), "uninstalled" (one folder per line). While recordDir holds a file
// "hold", the module waits before it writes its arguments and ends. A positive padTo pads the
// package to that many bytes. Empty when the template cannot be read.
QByteArray standInPackage(const QString& templatePath, SetupMode mode, const QString& executableName,
                          const QString& recordDir, qint64 padTo = 0);

// Lower-case hex SHA-256 of data.
QString sha256Hex(const QByteArray& data);

// Runs package as a setup program would be run, into installDir; true when it exits with 0.
bool runStandInSetup(const QByteArray& package, const QString& workDir, const QString& installDir);

} // namespace testsupport
