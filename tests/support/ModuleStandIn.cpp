/*
 * Builds setup packages by filling placeholders in a shell-script template with the mode name, the
 * program name and the record folder, and can pad the result to an exact size. runStandInSetup
 * runs such a package with /bin/sh, the way a setup program is run. sha256Hex gives the digest
 * that a test compares against.
 */
#include "tests/support/ModuleStandIn.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {

QString modeName(SetupMode mode)
{
    switch (mode) {
    case SetupMode::Normal:
        return QStringLiteral("normal");
    case SetupMode::ExitFailure:
        return QStringLiteral("fail");
    case SetupMode::NoProgram:
        return QStringLiteral("no-program");
    case SetupMode::Crash:
        return QStringLiteral("crash");
    case SetupMode::Slow:
        return QStringLiteral("slow");
    }
    // Reached only for a value outside the enumeration, in which case the mode placeholder becomes
    // empty.
    return QString();
}

} // namespace

QByteArray standInPackage(const QString& templatePath, SetupMode mode, const QString& executableName,
                          const QString& recordDir, qint64 padTo)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    QString script = QString::fromUtf8(file.readAll());
    script.replace(QLatin1String("@MODE@"), modeName(mode));
    script.replace(QLatin1String("@EXECUTABLE@"), executableName);
    script.replace(QLatin1String("@RECORD@"), recordDir);
    QByteArray package = script.toUtf8();
    // The shell stops at the script's "exit", long before the padding: comment lines of filler.
    const QByteArray line = "#" + QByteArray(78, 'x') + "\n";
    // Each filler line is 80 bytes. With 100 bytes of script and a padTo of 300, two lines bring
    // it to 260, then 39 '#' and a newline make exactly 300. A padTo at or below the script's size
    // adds nothing.
    while (package.size() + line.size() <= padTo) {
        package += line;
    }
    if (package.size() < padTo) {
        package += QByteArray(padTo - package.size() - 1, '#') + "\n";
    }
    return package;
}

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool runStandInSetup(const QByteArray& package, const QString& workDir, const QString& installDir)
{
    const QString path = workDir + QStringLiteral("/stand-in-setup.sh");
    QFile file(path);
    // A short write fails the run, so a truncated script is never executed.
    if (!file.open(QIODevice::WriteOnly) || file.write(package) != package.size()) {
        return false;
    }
    file.close();
    QProcess setup;
    setup.start(QStringLiteral("/bin/sh"),
                {path, QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                 QStringLiteral("/NORESTART"), QStringLiteral("/SP-"), QStringLiteral("/DIR=") + installDir});
    // Waits at most 30 seconds. A time-out, a crash or any nonzero exit gives false.
    return setup.waitForFinished(30000) && setup.exitStatus() == QProcess::NormalExit &&
           setup.exitCode() == 0;
}

} // namespace testsupport
