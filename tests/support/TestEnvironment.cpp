/*
 * Creates a temporary home folder, points the user and XDG folder variables into it, and keeps it
 * in a function-local static for later lookups. The other helpers build paths from build-time
 * macros or open a settings store.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {

std::unique_ptr<QTemporaryDir>& homeDir()
{
    // The static keeps the folder alive past main's locals. A second isolateEnvironment call
    // replaces the pointer, so the earlier folder is destroyed.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setPath(const char* name, const QString& path)
{
    QDir().mkpath(path);
    qputenv(name, QFile::encodeName(path));
}

} // namespace

void isolateEnvironment()
{
    // A platform the caller already chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    homeDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pagemoor-test-XXXXXX"));
    if (!homeDir()->isValid()) {
        qFatal("Cannot create a temporary home folder");
    }
    const QString home = homeDir()->path();
    setPath("HOME", home);
    setPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setPath("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setPath("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
    // XDG runtime folders must be owner-only.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setPath("TMPDIR", home + QStringLiteral("/tmp"));
}

QString temporaryHome()
{
    // Empty until isolateEnvironment has run.
    return homeDir() ? homeDir()->path() : QString();
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(PAGEMOOR_FIXTURE_DIR "/") + name;
}

QString binaryDir()
{
    return QStringLiteral(PAGEMOOR_BINARY_DIR);
}

std::unique_ptr<QSettings> readerStore(QLatin1String application)
{
    // No Qt parent is given, so the unique_ptr alone owns the store.
    return std::unique_ptr<QSettings>(tesserin::SettingsStores::open(application, nullptr));
}

} // namespace testsupport
