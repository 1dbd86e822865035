#include "bench/BenchSupport.h"
#include "bench/CoreBench.h"
#include "bench/ImagesBench.h"
#include "bench/ModuleBench.h"
#include "bench/OpenBench.h"
#include "bench/OrderBench.h"
#include "bench/PresentBench.h"
#include "bench/RenderBench.h"
#include "bench/ResultsBench.h"
#include "bench/SearchBench.h"
#include "bench/StartupBench.h"

#include "platform/AllocatorTuning.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>

// One line per sub-command; each lives in its own source file.
static const bench::Command kCommands[] = {
    {"core", "FILE [--dpi N] [--word W] [--pages N]", bench::runCore},
    {"module", "SETUP_TEMPLATE [--size-mb N] [--runs N]", bench::runModule},
    {"open", "FILE [--width W] [--height H] [--scale F] [--resizes N] [--password P]", bench::runOpen},
    {"order", "FILE [--text-out FILE] [--pages N]", bench::runOrder},
    {"startup", "FILE [--runs N]", runStartupBench},
    {"render", "FILE [--dpi N] [--png-dir DIR] [--second FILE]", bench::runRender},
    {"search", "FILE [--word W] [--parallel] [--rebuild-ms N] [--no-texts] [--no-pdftotext] [--password P]",
     bench::runSearch},
    {"images", "FILE [--out DIR]", bench::runImages},
    {"results", "FILE [--word W] [--width W] [--height H] [--no-pdftotext] [--password P]",
     bench::runResults},
    {"present", "FILE [--width W] [--height H] [--pages N] [--pdftoppm-runs N]", bench::runPresent},
    {nullptr, nullptr, nullptr},
};

static void printUsage()
{
    std::fprintf(stderr, "usage: pagemoor-bench COMMAND [ARGUMENTS]\n");
    for (const bench::Command& command : kCommands) {
        if (command.name) {
            std::fprintf(stderr, "  %s %s\n", command.name, command.usage);
        }
    }
}

int main(int argc, char** argv)
{
    // Widgets and pixmaps need a platform; benchmarks never show anything.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // As the program does, so that memory figures match it.
    limitAllocatorArenas();
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage();
        return 2;
    }
    const QString name = arguments.takeFirst();

    // Every sub-command runs against settings stores of its own: a document view writes its modes
    // back, and the user's reader settings must neither change nor steer a measurement.
    const QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) {
        return bench::fail(QStringLiteral("no temporary folder for the settings"));
    }
    bench::useSettingsFolder(settingsDir.path());

    for (const bench::Command& command : kCommands) {
        if (command.name && name == QLatin1String(command.name)) {
            return command.run(arguments);
        }
    }
    printUsage();
    return 2;
}
