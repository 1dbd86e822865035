#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The bare file names of the open documents (their paths in tab order) whose bookmarks the list
// dialog offers to open: empty names left out, each name once.
QStringList bookmarkFileNames(const QStringList& openFilePaths);

// Where a bookmark's jump request goes. Bookmarks know a document only by its bare file name, so
// the jump is served by an open tab of that name and never by opening a file of that name from
// some folder: the result is the index in openFilePaths (the open tabs' paths in tab order) of
// the first document named fileName. Returns -1 without a word for an empty name or a page below
// 1, and -1 after telling the user (a message box over parent) when no open document has the name.
int bookmarkJumpTarget(const QStringList& openFilePaths, const QString& fileName, int page, QWidget* parent);
