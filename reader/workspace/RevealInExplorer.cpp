/*
 * Turns the path into an absolute one and has the platform file manager show it, only when it
 * exists.
 */
#include "reader/workspace/RevealInExplorer.h"

#include "platform/FileManager.h"

#include <QFileInfo>

void revealInExplorer(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (info.exists()) {
        revealFileInFileManager(info.absoluteFilePath());
    }
}
