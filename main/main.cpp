#include "main/ApplicationFont.h"
#include "main/CustomWindowFrame.h"
#include "main/LauncherMainWindow.h"
#include "main/LauncherServices.h"
#include "main/SingleInstance.h"

#include "reader/view/SearchTask.h"

#include "services/AppEnvironment.h"
#include "services/LogLine.h"

#include "platform/AllocatorTuning.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// How long the end of the program waits for the jobs of the global pool, and for the searches the
// closed tabs left to end on their own, once every tab is gone.
const int kPoolDrainMs = 1000;

// The application object waits for every job of the global pool when it goes. The tabs have
// cancelled their renders, and Poppler stops a cancelled render between its drawing operations;
// but a page that it draws in one long operation (a single image of billions of pixels) would hold
// the exit for as long as it renders, as would a search left inside Poppler's search of a heavy
// page. Past a short wait the process ends here instead, once the settings are written, without
// the destructors that would wait for them.
void exitUnlessPoolDrains(int exitCode)
{
    const QDeadlineTimer deadline(kPoolDrainMs);
    if (QThreadPool::globalInstance()->waitForDone(kPoolDrainMs) &&
        tesserin::SearchTask::waitForDetached(deadline)) {
        return;
    }
    // Settings with unsaved changes write them when their update request is handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace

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
    std::unique_ptr<CustomWindowFrame> frame = showInCustomWindowFrame(launcher.release(), services);
    LogLine(logInfo) << "Program startup: home page shown.";

    const int exitCode = QApplication::exec();
    shutdownAppEnvironment();
    frame.reset();
    exitUnlessPoolDrains(exitCode);
    return exitCode;
}
