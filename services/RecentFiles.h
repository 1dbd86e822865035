#pragma once

#include <QString>
#include <QStringList>

// The last ten files opened, newest first, in "recent_files.json" in the Config folder. No cache:
// every call reads or writes the file. GUI thread only.

// Makes sure the Config folder exists and returns the path of the file in it.
QString recentFilesFilePath();
// The list; empty when the file is missing, unreadable, not JSON or not a JSON array.
QStringList loadRecentFiles();
// Puts the file's absolute path at the front (replacing an entry that differs only in letter case).
void addRecentFile(const QString& filePath);
// Replaces the file's content; a file that cannot be written keeps its old content.
void saveRecentFiles(const QStringList& list);
