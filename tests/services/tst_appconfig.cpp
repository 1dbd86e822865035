/*
 * Tests AppConfig against the settings store that a plain QSettings opens once the organization
 * and application names are set: defaults on an empty store, setters a second reader can see, and
 * reads that convert stored values of the wrong type. The slots run in declaration order and share
 * that store, so each one relies on the state the previous one leaves.
 */
#include "services/AppConfig.h"
#include "services/ProductConstants.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QSettings>

class tst_AppConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the program's start-up sets them; the values themselves are checked with it.
        QCoreApplication::setOrganizationName(ProductConstants::COMPANY_NAME);
        QCoreApplication::setApplicationName(ProductConstants::PRODUCT_FULL_NAME);
    }

    void defaultsWhenAbsent()
    {
        // This runs first, so the store holds no keys yet and every getter falls back to its
        // default.
        AppConfig* config = AppConfig::instance();
        QCOMPARE(config->language(), 1);
        QCOMPARE(config->lastOpenPath(), QDir::homePath());
        QCOMPARE(config->lastSavePath(), QDir::homePath());
    }

    void settersWriteThrough()
    {
        AppConfig* config = AppConfig::instance();
        config->setLastOpenPath(QStringLiteral("/srv/documents"));
        config->setLastSavePath(QStringLiteral("/srv/exports"));
        config->setLanguage(9); // no clamping here
        QCOMPARE(config->lastOpenPath(), QStringLiteral("/srv/documents"));
        QCOMPARE(config->language(), 9);

        // Another reader of the store (as a fresh process would be) sees the values at once.
        QSettings other;
        QCOMPARE(other.value(QStringLiteral("LastOpenPath")).toString(), QStringLiteral("/srv/documents"));
        QCOMPARE(other.value(QStringLiteral("LastSavePath")).toString(), QStringLiteral("/srv/exports"));
        QCOMPARE(other.value(QStringLiteral("language")).toInt(), 9);
    }

    void wrongTypesConvert()
    {
        QSettings other;
        other.setValue(QStringLiteral("language"), QStringLiteral("french"));
        other.setValue(QStringLiteral("LastOpenPath"), 42);
        other.sync();
        // These are the values just written through the other QSettings, so AppConfig reads the
        // store on each call; a string that is not a number converts to 0, and 42 converts to
        // "42".
        QCOMPARE(AppConfig::instance()->language(), 0);
        QCOMPARE(AppConfig::instance()->lastOpenPath(), QStringLiteral("42"));
    }
};

PAGEMOOR_TEST_MAIN(tst_AppConfig)
#include "tst_appconfig.moc"
