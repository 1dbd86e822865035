/*
 * Sends reveal and open-folder requests either to a test handler or to the desktop. Folders go
 * through QDesktopServices. A reveal asks the session bus's FileManager1 service, without waiting,
 * to select the file. It falls back to opening the containing folder when there is no bus, the
 * call fails, or the handler refuses.
 */
#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

FileManagerHandler& fileManagerHandler()
{
    // A function-local static, so the handler exists before any call; while the std::function is
    // empty, the desktop is used.
    static FileManagerHandler handler;
    return handler;
}

// A file manager that is not running is started by the bus; give it time to come up.
constexpr int showItemsTimeoutMs = 5000;

} // namespace

void setFileManagerHandler(FileManagerHandler handler)
{
    fileManagerHandler() = std::move(handler);
}

void openFolderInFileManager(const QString& folderPath)
{
    if (const FileManagerHandler& handler = fileManagerHandler()) {
        handler(FileManagerRequest::OpenFolder, folderPath);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}

void revealFileInFileManager(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (const FileManagerHandler& handler = fileManagerHandler()) {
        if (!handler(FileManagerRequest::ShowItems, filePath)) {
            openFolderInFileManager(folder);
        }
        return;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderInFileManager(folder);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id; the empty string passes no startup id.
    message << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message, showItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* call) {
                         if (call->isError()) {
                             openFolderInFileManager(folder);
                         }
                         call->deleteLater();
                     });
}
