/*
 * Keeps the user's bookmarks in one JSON object whose "bookmarks" array holds an entry per file
 * name, each with a "children" array of title and page objects. Each editing method loads the
 * whole object with loadJson, changes its copy of the array, writes it back with saveJson and
 * emits bookmarksChanged only if that write succeeded. Qt's JSON types are values, so a changed
 * bookmark must be stored back into its children array, that array into its entry, the entry into
 * the array and the array into the root. Otherwise the file would not change.
 */
#include "reader/workspace/BookmarkManager.h"

#include "services/LogLine.h"
#include "services/ProductConstants.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

namespace {

// Keys of the stored JSON; every method reads and writes through these, so a change here orphans
// existing files.
const QString kBookmarks = QStringLiteral("bookmarks");
const QString kFileName = QStringLiteral("fileName");
const QString kChildren = QStringLiteral("children");
const QString kTitle = QStringLiteral("title");
const QString kPage = QStringLiteral("page");

// Lenient reading: a page that is missing or not an integer reads as 0.
int pageOf(const QJsonValue& bookmark)
{
    // A value that is not an object reads as an empty object, so it lands on page 0 too.
    return bookmark.toObject().value(kPage).toInt(0);
}

// Linear scan for an exact, case-sensitive match; only the first entry of a duplicated name is
// found, and -1 means none.
int findEntry(const QJsonArray& entries, const QString& fileName)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toObject().value(kFileName).toString() == fileName) {
            return i;
        }
    }
    return -1;
}

} // namespace

BookmarkManager* BookmarkManager::instance()
{
    static BookmarkManager manager;
    return &manager;
}

QString BookmarkManager::filePath()
{
    return QDir::homePath() + ProductConstants::CONFIG_DIR + QStringLiteral("_bookmarks.json");
}

QJsonObject BookmarkManager::loadJson() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool BookmarkManager::saveJson(const QJsonObject& object)
{
    // Written beside the old file and renamed over it only when complete, so an interrupted or
    // failed write keeps every bookmark the file held.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Indented output keeps the file readable by hand; loadJson accepts either layout.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // An error of the final flush does not stop commit() from renaming a cut-off file over the
    // old one: flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Drops the temporary file without touching the existing one.
        file.cancelWriting();
        return false;
    }
    // False when the rename over the old file fails; the old file then stays as it was.
    return file.commit();
}

void BookmarkManager::addBookmark(const QString& fileName, int page, const QString& title)
{
    QJsonObject root = loadJson();
    QJsonArray entries = root.value(kBookmarks).toArray();
    // New entries are appended, so findEntry returns the oldest entry of that name.
    const int index = findEntry(entries, fileName);
    if (index >= 0) {
        QJsonObject entry = entries.at(index).toObject();
        QJsonArray children = entry.value(kChildren).toArray();
        // A match needs both title and page: with {"Intro", 3} stored, adding ("Intro", 3) changes
        // nothing, while ("Ch1", 3) adds a second bookmark on page 3.
        const bool exists = std::any_of(children.cbegin(), children.cend(), [&](const QJsonValue& child) {
            return child.toObject().value(kTitle).toString() == title && pageOf(child) == page;
        });
        if (!exists) {
            children.append(QJsonObject{{kTitle, title}, {kPage, page}});
            // Stored back level by level because entry and children are copies.
            entry.insert(kChildren, children);
            entries.replace(index, entry);
        }
    } else {
        // A file seen for the first time gets an entry at the end holding this single bookmark.
        entries.append(QJsonObject{{kFileName, fileName},
                                   {kChildren, QJsonArray{QJsonObject{{kTitle, title}, {kPage, page}}}}});
    }
    // Replaces only the array; any other keys of the root object are written back unchanged.
    root.insert(kBookmarks, entries);
    if (!saveJson(root)) {
        // No signal: listeners keep showing the file's old content, which is what the file still
        // holds.
        LogLine(logWarning) << "Bookmark not saved:" << fileName;
        return;
    }
    Q_EMIT bookmarksChanged();
    LogLine(logInfo) << "Bookmark added:" << fileName << "page" << page;
}

void BookmarkManager::removeBookmark(const QString& fileName, int page)
{
    QJsonObject root = loadJson();
    QJsonArray entries = root.value(kBookmarks).toArray();
    const int index = findEntry(entries, fileName);
    // Unknown file: nothing is written and no signal is emitted.
    if (index < 0) {
        return;
    }
    if (page == -1) {
        entries.removeAt(index);
    } else {
        QJsonObject entry = entries.at(index).toObject();
        QJsonArray children = entry.value(kChildren).toArray();
        // Matched by page alone, whatever the title; with two bookmarks on a page the earlier one
        // goes.
        const auto found = std::find_if(children.cbegin(), children.cend(),
                                        [page](const QJsonValue& child) { return pageOf(child) == page; });
        if (found == children.cend()) {
            return;
        }
        // The iterator's distance from the start is the child's index.
        children.removeAt(int(found - children.cbegin()));
        // An entry is never left without children by a removal.
        if (children.isEmpty()) {
            entries.removeAt(index);
        } else {
            entry.insert(kChildren, children);
            entries.replace(index, entry);
        }
    }
    root.insert(kBookmarks, entries);
    if (saveJson(root)) {
        Q_EMIT bookmarksChanged();
    }
}

void BookmarkManager::renameBookmark(const QString& fileName, int page, const QString& title)
{
    QJsonObject root = loadJson();
    // Without the key there is nothing to rename and no write is made.
    if (!root.contains(kBookmarks)) {
        return;
    }
    QJsonArray entries = root.value(kBookmarks).toArray();
    // Unlike findEntry, this scans every entry of that name, so a page missing from the first one
    // is still looked for in later ones.
    for (int i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        if (entry.value(kFileName).toString() != fileName) {
            continue;
        }
        QJsonArray children = entry.value(kChildren).toArray();
        for (int j = 0; j < children.size(); ++j) {
            // Matched by page alone; the old title plays no part.
            if (pageOf(children.at(j)) != page) {
                continue;
            }
            QJsonObject bookmark = children.at(j).toObject();
            bookmark.insert(kTitle, title);
            children.replace(j, bookmark);
            entry.insert(kChildren, children);
            entries.replace(i, entry);
            root.insert(kBookmarks, entries);
            // Only a matching bookmark leads to a write; if none matches, the loop ends without
            // saving or signalling.
            if (saveJson(root)) {
                Q_EMIT bookmarksChanged();
            }
            return;
        }
    }
}
