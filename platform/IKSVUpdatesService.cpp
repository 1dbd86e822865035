#include "platform/IKSVUpdatesService.h"

#include "platform/IKSVLogConfig.h"
#include "platform/IKSVProductMeta.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QUrl>

namespace {

// The report comes from outside the program: its texts are cut to these lengths before they are
// shown.
constexpr int kMaxVersionLength = 64;
constexpr int kMaxDetailsLength = 2000;
constexpr int kMaxUrlLength = 2048;

// Trims whitespace; past maxLength it keeps the first maxLength characters and appends an
// ellipsis, so a 70-character version becomes 64 characters plus the ellipsis, 65 in all.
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
    return QCoreApplication::translate("IKSVUpdatesService", text);
}

// The download address when it is a well-formed https address, else an invalid one.
QUrl downloadAddress(const std::string& text)
{
    // Over-long text is rejected before parsing, and StrictMode rejects malformed addresses
    // instead of correcting them.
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
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

void logReport(const KSVUpdateReport& report)
{
    IKSVLogConfig::Info(std::string("Update check:") + statusName(report.status));
}

// The product as the program named itself at start-up, and the version it handed over with its
// metadata.
QString productName()
{
    return QCoreApplication::applicationName();
}

QString runningVersion(const std::shared_ptr<IKSVProductMeta>& productMeta)
{
    // Empty when no metadata was set, which leaves the version in the message blank.
    return productMeta ? QString::fromStdString(productMeta->Version()) : QString();
}

void showReport(QWidget* parent, const KSVUpdateReport& report, const QString& running)
{
    auto* box = new QMessageBox(parent);
    // The box deletes itself once closed, and open() returns at once, so nothing here keeps hold
    // of it.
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
        box->setText(tr("You have the latest version of %1 (%2).").arg(productName(), running));
        break;
    case KSVUpdateReport::Status::UpdateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(version.isEmpty() ? tr("A new version of %1 is available.").arg(productName())
                                       : tr("Version %1 of %2 is available. You have version %3.")
                                             .arg(version, productName(), running));
        const QUrl address = downloadAddress(report.downloadUrl);
        // An invalid address adds no button, leaving only Close.
        if (address.isValid()) {
            QPushButton* download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
            // The connection uses the box as its context, so it goes away when the box is deleted.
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
}

} // namespace

std::shared_ptr<IKSVUpdatesService> IKSVUpdatesService::Shared()
{
    static const std::shared_ptr<IKSVUpdatesService> service = std::make_shared<IKSVUpdatesService>();
    return service;
}

void IKSVUpdatesService::SetProductMeta(const std::shared_ptr<IKSVProductMeta>& productMeta, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_productMeta = productMeta;
    m_enabled = enabled;
}

// The parameters are not used.
void IKSVUpdatesService::CheckForUpdates(const std::shared_ptr<void>&)
{
    CheckSource source;
    std::shared_ptr<IKSVProductMeta> productMeta;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every call is counted, whether or not a report is shown.
        ++m_checkCount;
        source = m_source;
        productMeta = m_productMeta;
    }
    // The report is made without the lock, so a source may call back in.
    const KSVUpdateReport report = source ? source() : KSVUpdateReport();
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) {
        logReport(report);
        return;
    }

    // The box belongs to the window that asked; it opens from the event loop, as a report of the
    // real service arrives, and only while that window still exists.
    QWidget* asking = QApplication::activeWindow();
    // The QPointer turns null if the asking window is deleted before the queued call runs;
    // hadWindow tells that case apart from having had no active window at all.
    const QPointer<QWidget> guardedWindow(asking);
    const bool hadWindow = asking != nullptr;
    const QString running = runningVersion(productMeta);
    // Queued even on the GUI thread, so the box opens only after control returns to the event
    // loop.
    QMetaObject::invokeMethod(
        application,
        [guardedWindow, hadWindow, report, running] {
            logReport(report);
            QWidget* parent = hadWindow ? guardedWindow.data() : QApplication::activeWindow();
            if (parent) {
                showReport(parent, report, running);
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<IKSVProductMeta> IKSVUpdatesService::ProductMeta() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_productMeta;
}

bool IKSVUpdatesService::Enabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

int IKSVUpdatesService::CheckCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checkCount;
}

void IKSVUpdatesService::SetCheckSource(CheckSource source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
}
