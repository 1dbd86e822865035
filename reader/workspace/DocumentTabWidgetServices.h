#pragma once

#include <QString>

#include <functional>

// What a document tab asks of its owner when it saves a copy of its file. The first two callbacks
// must be set; revealExportedFile may be empty.
struct DocumentTabWidgetServices
{
    // The folder the save dialog opens in.
    std::function<QString()> defaultExportFolder;
    // After a successful copy, with the absolute folder of the copy.
    std::function<void(const QString& folder)> rememberExportFolder;
    // Right after rememberExportFolder, with the path of the copy.
    std::function<void(const QString& filePath)> revealExportedFile;

    // The viewer's services: the documents folder (else the home folder), nothing remembered, the
    // copy revealed in the file manager.
    static DocumentTabWidgetServices readerServices();
};
