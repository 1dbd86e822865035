#include "services/UpdateCheck.h"

#include "services/LogLine.h"
#include "services/ProductConstants.h"

#include "platform/IKSVUpdatesService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

// The report comes from outside the program: its texts are cut to these lengths before they are
// shown.
constexpr int kMaxVersionLength = 64;
constexpr int kMaxDetailsLength = 2000;
constexpr int kMaxUrlLength = 2048;

QString reportText(const std::string& text, int maxLength)
{
    QString value = QString::fromStdString(text).trimmed();
    if (value.size() > maxLength) {
        value.truncate(maxLength);
        value += QChar(0x2026);
    }
    return value;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("UpdateCheck", text);
}

// The download address when it is a well-formed https address, else an invalid one.
QUrl downloadAddress(const std::string& text)
{
    if (text.size() > size_t(kMaxUrlLength)) {
        return {};
    }
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return {};
    }
    return url;
}

const char* statusName(KSVUpdateReport::Status status)
{
    switch (status) {
    case KSVUpdateReport::Status::Unavailable:
        return "unavailable";
    case KSVUpdateReport::Status::UpToDate:
        return "up to date";
    case KSVUpdateReport::Status::UpdateAvailable:
        return "update available";
    case KSVUpdateReport::Status::Failed:
        return "failed";
    }
    return "unknown";
}

} // namespace

void requestUpdateCheck(QWidget* parent)
{
    const QPointer<QWidget> guardedParent(parent);
    const bool hadParent = parent != nullptr;
    // The service may report from another thread: the box is opened on the GUI thread, and only
    // while the widget it belongs to still exists.
    IKSVUpdatesService::Shared()->CheckForUpdates(
        std::shared_ptr<void>(), [guardedParent, hadParent](const KSVUpdateReport& report) {
            QMetaObject::invokeMethod(
                qApp,
                [guardedParent, hadParent, report] {
                    LogLine(logInfo) << "Update check:" << QString::fromLatin1(statusName(report.status));
                    if (hadParent && !guardedParent) {
                        return;
                    }
                    showUpdateReport(guardedParent, report);
                },
                Qt::QueuedConnection);
        });
}

QWidget* showUpdateReport(QWidget* parent, const KSVUpdateReport& report)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    if (!parent) {
        return nullptr;
    }

    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Check for Updates"));
    box->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Close);

    const QString version = reportText(report.latestVersion, kMaxVersionLength);
    const QString details = reportText(report.details, kMaxDetailsLength);
    switch (report.status) {
    case KSVUpdateReport::Status::Unavailable:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("Updates cannot be checked on this system."));
        break;
    case KSVUpdateReport::Status::UpToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You have the latest version of %1 (%2).")
                         .arg(ProductConstants::PRODUCT_FULL_NAME, ProductConstants::APP_VERSION));
        break;
    case KSVUpdateReport::Status::UpdateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(
            version.isEmpty()
                ? tr("A new version of %1 is available.").arg(ProductConstants::PRODUCT_FULL_NAME)
                : tr("Version %1 of %2 is available. You have version %3.")
                      .arg(version, ProductConstants::PRODUCT_FULL_NAME, ProductConstants::APP_VERSION));
        const QUrl address = downloadAddress(report.downloadUrl);
        if (address.isValid()) {
            QPushButton* download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
            QObject::connect(download, &QPushButton::clicked, box,
                             [address] { QDesktopServices::openUrl(address); });
        }
        break;
    }
    case KSVUpdateReport::Status::Failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("The update check failed."));
        break;
    }
    // Not the informative text: its label would read the details as rich text with live links.
    if (!details.isEmpty()) {
        box->setText(box->text() + QStringLiteral("\n\n") + details);
    }
    box->open();
    return box;
}
