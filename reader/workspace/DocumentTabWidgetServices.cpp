/*
 * Fills the viewer's save-copy callbacks; remembering is a no-op rather than left empty, because
 * the tab requires that callback to be set.
 */
#include "reader/workspace/DocumentTabWidgetServices.h"

#include "reader/workspace/RevealInExplorer.h"

#include <QDir>
#include <QStandardPaths>

DocumentTabWidgetServices DocumentTabWidgetServices::readerServices()
{
    DocumentTabWidgetServices services;
    services.defaultExportFolder = [] {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // An empty result means Qt found no documents folder, so the home folder is used instead.
        return documents.isEmpty() ? QDir::homePath() : documents;
    };
    services.rememberExportFolder = [](const QString&) {};
    services.revealExportedFile = &revealInExplorer;
    return services;
}
