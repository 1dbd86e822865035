/*
 * Reduces the paths of the open documents to bare file names. The names are used to list the
 * documents whose bookmarks can be opened and to find the tab that serves a bookmark's jump.
 */
#include "reader/workspace/BookmarkJump.h"

#include "services/NativeMessageBox.h"

#include <QFileInfo>

QStringList bookmarkFileNames(const QStringList& openFilePaths)
{
    QStringList names;
    for (const QString& path : openFilePaths) {
        const QString name = QFileInfo(path).fileName();
        // Case-sensitive, so names differing only in case are both kept; a path ending in a
        // separator gives an empty name and is dropped.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseSensitive)) {
            names.append(name);
        }
    }
    return names;
}

int bookmarkJumpTarget(const QStringList& openFilePaths, const QString& fileName, int page, QWidget* parent)
{
    if (fileName.isEmpty() || page <= 0) {
        return -1;
    }
    for (int i = 0; i < openFilePaths.size(); ++i) {
        if (QFileInfo(openFilePaths.at(i)).fileName() == fileName) {
            return i;
        }
    }
    NativeMessageBox::information(
        parent, QStringLiteral("Bookmarks"),
        QStringLiteral("\"%1\" is not open. Open the document, then choose its bookmark again.")
            .arg(fileName));
    return -1;
}
