/*
 * Shows one module's installation in a fixed-size modal dialog, while a ModuleInstaller owned by
 * the dialog does the work. The constructor wires the installer's state text to the label, its
 * byte counts to the progress bar and its end signals to handlers, then queues install(). Success
 * fills the bar and accepts the dialog. Failure shows the message, empties the bar and renames
 * Cancel to Close, and the dialog stays open until the user rejects it.
 */
#include "main/ModuleDownloadDialog.h"

#include "main/ModuleInstaller.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ModuleDownloadDialog::ModuleDownloadDialog(const LauncherModule& module, QWidget* parent)
    : QDialog(parent), module(module), installer(new ModuleInstaller(this))
{
    setWindowTitle(tr("Install %1").arg(module.name));
    setModal(true);
    setFixedSize(420, 120);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 12);
    layout->setSpacing(0);

    statusLabel = new QLabel(tr("Preparing %1...").arg(module.name), this);
    statusLabel->setFixedHeight(16);
    layout->addWidget(statusLabel);

    progressBar = new QProgressBar(this);
    // A 0..0 range turns the bar into a busy indicator until a known total arrives.
    progressBar->setRange(0, 0);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);

    layout->addSpacing(10);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    actionButton = buttons->button(QDialogButtonBox::Cancel);
    connect(actionButton, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(installer, &ModuleInstaller::stateChanged, statusLabel, &QLabel::setText);
    connect(installer, &ModuleInstaller::progressChanged, this, &ModuleDownloadDialog::onProgressChanged);
    connect(installer, &ModuleInstaller::finished, this, &ModuleDownloadDialog::onFinished);
    connect(installer, &ModuleInstaller::failed, this, &ModuleDownloadDialog::onFailed);

    // Deferred to the event loop, so the job starts once the dialog runs rather than inside the
    // constructor. With the installer as context, the call is dropped if the installer is
    // destroyed first.
    QTimer::singleShot(0, installer, [this] { installer->install(this->module); });
}

void ModuleDownloadDialog::onProgressChanged(qlonglong received, qlonglong total)
{
    // Qt reports an unknown total as -1, and 0 is treated the same way, so both switch back to the
    // busy indicator.
    if (total <= 0) {
        progressBar->setRange(0, 0);
        return;
    }
    progressBar->setRange(0, 100);
    // The percentage comes from integer division and is clamped to 0..100. For example, 3,000 of
    // 12,000 bytes gives 25, and received above total still shows 100.
    progressBar->setValue(int(qBound(qlonglong(0), received * 100 / total, qlonglong(100))));
}

void ModuleDownloadDialog::onFinished()
{
    progressBar->setRange(0, 100);
    progressBar->setValue(100);
    statusLabel->setText(tr("%1 is installed.").arg(module.name));
    actionButton->setText(tr("Close"));
    accept();
}

void ModuleDownloadDialog::onFailed(const QString& message)
{
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    statusLabel->setText(message);
    actionButton->setText(tr("Close"));
}
