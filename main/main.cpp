#include "main/ApplicationFont.h"
#include "main/CustomWindowFrame.h"
#include "main/CustomWindowFrameServices.h"
#include "main/LauncherMainWindow.h"
#include "main/SingleInstance.h"

#include "services/AppEnvironment.h"
#include "services/LogLine.h"

#include "platform/AllocatorTuning.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace {

// What the frame, its menu and the single-instance server may ask of the launcher window. The
// callbacks hold a guarded pointer: any of them that outlives the window does nothing.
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
        case AppMenu::OpenManagerBookmarks:
            // TODO: the viewer page's bookmark commands, once the viewer page is in place.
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

} // namespace

int main(int argc, char** argv)
{
    limitAllocatorArenas();
    QApplication application(argc, argv);
    applyApplicationFont();

    if (forwardToRunningInstance(&application)) {
        return 0;
    }
    // A logout or a service manager's stop ends the program through the normal shutdown below.
    quitOnTerminationSignal();

    startAppEnvironment();

    auto launcher = std::make_unique<LauncherMainWindow>(nullptr);
    const CustomWindowFrameServices services = launcherServices(launcher.get());
    startSingleInstanceServer(&application, launcher.get(), services);
    // The frame takes the launcher window over as its child and deletes it; main owns the frame
    // alone, so the window has exactly one owner on every path.
    const std::unique_ptr<CustomWindowFrame> frame = showInCustomWindowFrame(launcher.release(), services);
    LogLine(logInfo) << "Program startup: home page shown.";

    const int exitCode = QApplication::exec();
    shutdownAppEnvironment();
    return exitCode;
}
