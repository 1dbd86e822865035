#include "services/RecentFiles.h"

#include "services/ProductConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

constexpr int kMaximumRecentFiles = 10;

} // namespace

QString recentFilesFilePath()
{
    const QString folder = QDir::toNativeSeparators(QDir::homePath() + ProductConstants::CONFIG_DIR);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("recent_files.json"));
}

QStringList loadRecentFiles()
{
    QFile file(recentFilesFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) {
        return {};
    }

    QStringList list;
    const QJsonArray array = document.array();
    for (const QJsonValue& value : array) {
        const QString path = value.toString();
        if (!path.isEmpty() && !list.contains(path, Qt::CaseSensitive)) {
            list.append(path);
        }
        if (list.size() == kMaximumRecentFiles) {
            break;
        }
    }
    return list;
}

void addRecentFile(const QString& filePath)
{
    const QString absolutePath = QFileInfo(filePath).absoluteFilePath();
    if (absolutePath.isEmpty()) {
        return;
    }
    QStringList list = loadRecentFiles();
    list.removeIf([&absolutePath](const QString& entry) {
        return QString::compare(entry, absolutePath, Qt::CaseInsensitive) == 0;
    });
    list.prepend(absolutePath);
    while (list.size() > kMaximumRecentFiles) {
        list.removeLast();
    }
    saveRecentFiles(list);
}

void saveRecentFiles(const QStringList& list)
{
    // Written beside the old file and renamed over it, so that a failed write never leaves a
    // truncated list behind.
    QSaveFile file(recentFilesFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    QJsonArray array;
    for (const QString& path : list) {
        array.append(path);
    }
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // The data sits in the device's buffer until it is flushed, and an error of that final
    // flush does not stop commit() from renaming a cut-off file over the list: flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
