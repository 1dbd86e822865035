/*
 * Performs the once-per-process start-up and take-down around a single owned AppEnvironment
 * object. The constructor does all the set-up work in a fixed order, and startAppEnvironment
 * creates the object only on the first call. shutdownAppEnvironment restores the message handler,
 * ends crash reporting and drops the object. The folder helpers compute their paths anew on each
 * call from the home folder.
 */
#include "services/AppEnvironment.h"

#include "services/LogLine.h"
#include "services/MessageHandler.h"
#include "services/ProductConstants.h"

#include "platform/IKSVLogConfig.h"
#include "platform/IKSVProductMeta.h"
#include "platform/IKSVSentryService.h"
#include "platform/IKSVUpdatesService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#include <memory>

namespace {

// The one owner of the instance.
std::unique_ptr<AppEnvironment>& instanceHolder()
{
    // Function-local, so it is built on first use; an instance not shut down is deleted during
    // static destruction.
    static std::unique_ptr<AppEnvironment> instance;
    return instance;
}

void initializeAppServices()
{
    // The log library is configured before anything logs, so the start-up line below already has a
    // folder, which ensureAppFolders created just before.
    IKSVLogConfig::InitializeLogConfig(appLogFolder().toStdString());
    logInfo(QStringLiteral("Program startup: initialization in progress..."));

    QGuiApplication::setWindowIcon(
        QIcon(QStringLiteral(":/img/icons/%1").arg(ProductConstants::APP_ICON_FILE)));

    const std::shared_ptr<IKSVProductMeta> productMeta =
        IKSVProductMeta::MallocProductMeta(ProductConstants::PRODUCT_META_ID.toStdString());
    productMeta->SetVersion(ProductConstants::APP_VERSION.toStdString());
    productMeta->SetVendor(ProductConstants::VENDOR_NAME.toStdString());
    IKSVUpdatesService::Shared()->SetProductMeta(productMeta, true);
}

} // namespace

AppEnvironment::AppEnvironment()
{
    // These two names select where the application settings are stored.
    QCoreApplication::setOrganizationName(ProductConstants::COMPANY_NAME);
    QCoreApplication::setApplicationName(ProductConstants::PRODUCT_FULL_NAME);

    // The order matters: the folders must exist before old logs are pruned and the log library
    // writes there, and Qt messages are redirected only once logging is set up.
    ensureAppFolders();
    removeOldLogFiles();
    initializeAppServices();
    installMessageHandler();
    IKSVSentryService::StartSentryWith(ProductConstants::CRASH_REPORT_DSN.toStdString());
}

AppEnvironment* AppEnvironment::instance()
{
    return instanceHolder().get();
}

AppEnvironment* startAppEnvironment()
{
    std::unique_ptr<AppEnvironment>& instance = instanceHolder();
    // A second call returns the existing object without repeating any set-up.
    if (!instance) {
        instance.reset(new AppEnvironment);
    }
    return instance.get();
}

void shutdownAppEnvironment()
{
    // Logged first, while the log library and the message handler are still in place.
    logInfo(QStringLiteral("Program is exiting."));
    restoreMessageHandler();
    IKSVSentryService::EndSentry();
    instanceHolder().reset();
}

QString appLogFolder()
{
    return QDir::homePath() + ProductConstants::LOG_DIR;
}

QString appConfigFolder()
{
    return QDir::homePath() + ProductConstants::CONFIG_DIR;
}

QString appTempFolder()
{
    return QDir::homePath() + ProductConstants::TEMP_DIR;
}

void ensureAppFolders()
{
    for (const QString& folder : {appLogFolder(), appConfigFolder(), appTempFolder()}) {
        const QString path = QDir::toNativeSeparators(folder);
        // mkpath also creates any missing parent folders; its result is not checked.
        if (!QDir(path).exists()) {
            QDir().mkpath(path);
        }
    }
}

void removeOldLogFiles()
{
    const QDir logDir(appLogFolder());
    if (!logDir.exists()) {
        return;
    }
    // The cut-off is the same clock time one calendar month earlier; when that month is shorter,
    // the day is clamped to its last day.
    const QDateTime cutOff = QDateTime::currentDateTime().addMonths(-1);
    const QFileInfoList entries =
        logDir.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.fileTime(QFileDevice::FileModificationTime) < cutOff) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}
