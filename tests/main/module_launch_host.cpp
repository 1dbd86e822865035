#include "main/ModuleCatalogue.h"
#include "main/ModuleLauncher.h"

#include <QCoreApplication>
#include <QTimer>

// A launcher that starts one module, as opening a file does, and quits at once while the module
// runs. Arguments: the folder that holds "Modules", the module id, the file to open.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        return 2;
    }
    setModuleApplicationDirForTesting(arguments.at(1));
    ModuleLauncher launcher;
    for (const LauncherModule& module : modules()) {
        if (module.id == arguments.at(2)) {
            if (!launcher.launch(module, arguments.at(3))) {
                return 1;
            }
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            return QCoreApplication::exec();
        }
    }
    return 2;
}
