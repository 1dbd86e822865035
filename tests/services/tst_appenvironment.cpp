/*
 * Checks the application environment helpers: the product constants, the folders derived from the
 * home directory, the pruning of old log files, and the full start-up and shutdown cycle with the
 * log file it leaves. removeOldLogFiles calls ensureAppFolders first so the log folder exists.
 * startupAndShutdown expects no environment to be running when it begins and leaves none running.
 */
#include "services/AppEnvironment.h"
#include "services/LogLine.h"
#include "services/ProductConstants.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLogConfig.h"
#include "platform/IKSVProductMeta.h"
#include "platform/IKSVSentryService.h"
#include "platform/IKSVUpdatesService.h"

#include <QDir>

namespace {

// Creates or overwrites a one-byte file and backdates its modification time, so age-based pruning
// can be tested without waiting.
void touch(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush on close would move the time again
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class tst_AppEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constants()
    {
        QCOMPARE(ProductConstants::DISPLAY_NAME, QStringLiteral("Orvane Pagemoor"));
        QVERIFY(!ProductConstants::CRASH_REPORT_DSN.isNull());
        QVERIFY(ProductConstants::CRASH_REPORT_DSN.isEmpty());
        QVERIFY(ProductConstants::PRODUCT_PAGE_URL.startsWith(QLatin1String("https://")));
        QVERIFY(ProductConstants::PRODUCT_PAGE_URL.endsWith(QLatin1String("/pagemoor.html")));
    }

    void foldersFollowHome()
    {
        // A home folder with a space and non-Latin letters.
        const QString home = QDir::homePath() + QStringLiteral("/Ångström user");
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", QFile::encodeName(home));
        // appLogFolder is derived from HOME at the time of the call, so changing the variable
        // moves every folder, including paths with spaces and non-Latin letters.
        QCOMPARE(appLogFolder(), home + QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Log"));
        ensureAppFolders();
        QVERIFY(QDir(appLogFolder()).exists());
        QVERIFY(QDir(appConfigFolder()).exists());
        QVERIFY(QDir(appTempFolder()).exists());
        // Points HOME back at the isolated test home, so later slots do not write under the folder
        // created here.
        qputenv("HOME", QFile::encodeName(testsupport::temporaryHome()));
    }

    void removeOldLogFiles()
    {
        ensureAppFolders();
        const QDir logDir(appLogFolder());
        const QDateTime now = QDateTime::currentDateTime();
        // Ages of 32 and 27 days fall on either side of the cut-off, so only old.log is old enough
        // to go; old.txt and sub/old.log are far older but must stay, because only .log files
        // directly in the log folder are pruned.
        touch(logDir.filePath(QStringLiteral("old.log")), now.addDays(-32));
        touch(logDir.filePath(QStringLiteral("recent.log")), now.addDays(-27));
        touch(logDir.filePath(QStringLiteral("old.txt")), now.addDays(-400));
        QVERIFY(logDir.mkpath(QStringLiteral("sub")));
        touch(logDir.filePath(QStringLiteral("sub/old.log")), now.addDays(-400));

        ::removeOldLogFiles();

        // The :: qualifier in the call above is needed because this slot has the same name as the
        // function under test.
        QVERIFY(!logDir.exists(QStringLiteral("old.log")));
        QVERIFY(logDir.exists(QStringLiteral("recent.log")));
        QVERIFY(logDir.exists(QStringLiteral("old.txt")));
        QVERIFY(logDir.exists(QStringLiteral("sub/old.log")));
    }

    void startupAndShutdown()
    {
        QVERIFY(!AppEnvironment::instance());
        AppEnvironment* environment = startAppEnvironment();
        QVERIFY(environment);
        QCOMPARE(AppEnvironment::instance(), environment);
        // A second start returns the same object instead of building another one.
        QCOMPARE(startAppEnvironment(), environment);
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvane"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Orvane Pagemoor"));
        QVERIFY(IKSVSentryService::IsRunning());
        QCOMPARE(IKSVSentryService::Configuration(), std::string());
        const std::shared_ptr<IKSVProductMeta> meta = IKSVUpdatesService::Shared()->ProductMeta();
        QVERIFY(meta);
        QCOMPARE(meta->Identifier(), std::string("0"));
        QCOMPARE(meta->Version(), std::string("2.0.0"));
        QCOMPARE(meta->Vendor(), std::string("Orvane"));
        QVERIFY(IKSVUpdatesService::Shared()->Enabled());

        // Only the start-up line is written before this warning, which is why it must be the log's
        // second line.
        qWarning("a warning while running");
        shutdownAppEnvironment();
        QVERIFY(!AppEnvironment::instance());
        QVERIFY(!IKSVSentryService::IsRunning());
        qWarning("after shutdown"); // back at Qt's own handler

        // The log must end with the exit line, so the warning raised after shutdown never reaches
        // the file.
        const QString logFile = QString::fromStdString(IKSVLogConfig::CurrentLogFile());
        QVERIFY(logFile.startsWith(appLogFolder()));
        QVERIFY(logFile.endsWith(QLatin1String(".log")));
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 3);
        QVERIFY(lines.first().endsWith(QLatin1String("Program startup: initialization in progress...")));
        QVERIFY(lines.at(1).endsWith(QLatin1String("a warning while running")));
        QVERIFY(lines.last().endsWith(QLatin1String("Program is exiting.")));
    }
};

PAGEMOOR_TEST_MAIN(tst_AppEnvironment)
#include "tst_appenvironment.moc"
