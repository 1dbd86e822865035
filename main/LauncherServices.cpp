#include "main/LauncherServices.h"

#include "main/LauncherMainWindow.h"

#include "reader/workspace/PdfReaderPage.h"

#include <QPointer>

CustomWindowFrameServices launcherServices(LauncherMainWindow* launcher)
{
    const QPointer<LauncherMainWindow> window = launcher;
    CustomWindowFrameServices services;
    services.mode = 1;
    services.openFile = [window](const QString& filePath) {
        if (window) {
            window->openFile(filePath);
        }
    };
    services.fileAction = [window](AppMenu::FileAction action) {
        if (!window) {
            return;
        }
        switch (action) {
        case AppMenu::AddFile:
            window->promptAddFile();
            break;
        case AppMenu::AddBookmark:
            // The add overlay lies over the current tab, and the list's jumps select a tab: both
            // are seen only with the viewer page in front. Without a tab there is nothing to mark,
            // and the page shown stays.
            if (window->pdfReaderPage()->currentDocumentTab()) {
                window->showReaderPage();
                window->pdfReaderPage()->on_btnBookmarks_clicked();
            }
            break;
        case AppMenu::OpenManagerBookmarks:
            window->showReaderPage();
            window->pdfReaderPage()->showBookmarkList();
            break;
        default:
            break;
        }
    };
    services.installedModules = [window] {
        return window ? window->installedRemovalItems() : QList<AppMenu::LauncherModuleRemovalItem>();
    };
    services.removeInstalledModule = [window](const QString& moduleId) {
        if (window) {
            window->removeModule(moduleId);
        }
    };
    services.removeAllInstalledModules = [window] {
        if (window) {
            window->removeAllModules();
        }
    };
    return services;
}
