#include "main/ApplicationFont.h"
#include "main/CustomWindowFrame.h"
#include "main/LauncherMainWindow.h"
#include "main/LauncherServices.h"
#include "main/SingleInstance.h"

#include "services/AppEnvironment.h"
#include "services/LogLine.h"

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
