#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The user's bookmarks: titled page numbers per document file name (not path, so every file of
// that name shares them), kept in one JSON file beside the Config folder. Nothing is cached: each
// operation reads the whole file, changes it and writes it back. GUI thread only.
class BookmarkManager : public QObject
{
    Q_OBJECT

public:
    // The process-wide store, created on first use and destroyed at exit.
    static BookmarkManager* instance();

    // The file: the Config folder's path followed directly by "_bookmarks.json".
    static QString filePath();

    // Adds a bookmark unless the file already has one with this title on this page; the file is
    // rewritten and the change announced either way.
    void addBookmark(const QString& fileName, int page, const QString& title);
    // Removes the file's first bookmark on page, and the file's entry once it has none left;
    // page -1 removes the entry with all its bookmarks.
    void removeBookmark(const QString& fileName, int page);
    // Gives the file's first bookmark on page a new title.
    void renameBookmark(const QString& fileName, int page, const QString& title);

    // The whole file as an object; empty when it is missing, unreadable or not a JSON object.
    QJsonObject loadJson() const;
    // Replaces the file's content. The old file stays as it was unless the new one was written
    // completely; returns whether it was.
    bool saveJson(const QJsonObject& object);

Q_SIGNALS:
    // After each successful write made by the three editing operations.
    void bookmarksChanged();

private:
    BookmarkManager() = default;
};
