#include "main/ApplicationFont.h"
#include "main/CustomWindowFrame.h"
#include "main/CustomWindowFrameServices.h"
#include "main/LauncherMainWindow.h"
#include "main/SingleInstance.h"

#include "services/AppEnvironment.h"

#include "platform/AllocatorTuning.h"
#include "platform/TerminationSignal.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    limitAllocatorArenas();
    QApplication application(argc, argv);
    applyApplicationFont();

    int forwardExitCode = 0;
    if (forwardToRunningInstance(&application, &forwardExitCode)) {
        return forwardExitCode;
    }
    // A logout or a service manager's stop ends the program through the normal shutdown below.
    quitOnTerminationSignal();

    startAppEnvironment();

    auto launcher = std::make_unique<LauncherMainWindow>(nullptr);
    LauncherMainWindow* window = launcher.get();

    CustomWindowFrameServices services;
    services.mode = 1;
    services.openFile = [window](const QString& filePath) { window->openFile(filePath); };
    services.fileAction = [window](AppMenu::FileAction action) {
        switch (action) {
        case AppMenu::AddFile:
            window->promptAddFile();
            break;
        case AppMenu::AddBookmark:
        case AppMenu::OpenManagerBookmarks:
            // TODO: served by the viewer page's bookmark commands, which the launcher window does
            // not hold yet.
            break;
        default:
            break;
        }
    };
    services.installedModules = [window] { return window->installedRemovalItems(); };
    services.removeInstalledModule = [window](const QString& moduleId) { window->removeModule(moduleId); };
    services.removeAllInstalledModules = [window] { window->removeAllModules(); };

    startSingleInstanceServer(&application, window, services);
    // The frame takes the launcher window over; main keeps the frame until the end.
    const std::unique_ptr<CustomWindowFrame> frame = showInCustomWindowFrame(launcher.release(), services);

    const int exitCode = QApplication::exec();
    shutdownAppEnvironment();
    return exitCode;
}
