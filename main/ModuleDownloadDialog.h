#pragma once

#include "main/LauncherModule.h"

#include <QDialog>

class ModuleInstaller;
class QLabel;
class QProgressBar;
class QPushButton;

// The small modal dialog in which a missing module is downloaded and installed. The installation
// starts by itself once the dialog's event loop runs; exec() returns Accepted once the module is
// installed and Rejected when the user cancels or closes it (after a failure or not). Destroying
// the dialog destroys the installer, which ends whatever it is doing.
class ModuleDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    ModuleDownloadDialog(const LauncherModule& module, QWidget* parent);

private:
    void onProgressChanged(qlonglong received, qlonglong total);
    void onFinished();
    void onFailed(const QString& message);

    LauncherModule module;
    ModuleInstaller* installer = nullptr;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* actionButton = nullptr;
};
