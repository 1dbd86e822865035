#pragma once

#include <QString>

#include <functional>

// Shows files and folders in the desktop's file manager. A path travels only as a file URL (over
// D-Bus or to the desktop's URL handler), never through a shell, so no file name can change what
// runs. Both calls return at once. GUI thread only.

// Selects the file in a file-manager window (org.freedesktop.FileManager1.ShowItems on the session
// bus); when no file manager takes the request, opens the file's folder instead.
void revealFileInFileManager(const QString& filePath);
// Opens the folder with the desktop's handler for folders.
void openFolderInFileManager(const QString& folderPath);

enum class FileManagerRequest
{
    ShowItems,  // select a file in a file-manager window
    OpenFolder, // open a folder
};

// For tests: while set, every request goes to the handler instead of the desktop, which answers
// whether the request was taken (a refused ShowItems falls back to opening the folder).
using FileManagerHandler = std::function<bool(FileManagerRequest request, const QString& path)>;
void setFileManagerHandler(FileManagerHandler handler);
