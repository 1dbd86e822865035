/*
 * Tests the language service: localizedUrl rewrites a page address according to the language
 * number kept in the user's native settings, and setLanguage switches translations and the
 * platform localization manager's code. Each localizedUrl row first writes or removes that stored
 * number, then asks the singleton for the rewritten address. Each setLanguage row first resets the
 * stored number to English and the manager to a code no language yields. It then switches and
 * checks for one change signal, the mapped manager code and two translated texts.
 */
#include "services/AppConfig.h"
#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLocalizationMgr.h"

#include <QSettings>
#include <QSignalSpy>

namespace {

// The product page address. initTestCase checks it against the product constant, so every row
// built from it stays in step.
const QString kPage = QStringLiteral("https://www.orvane.com/pagemoor.html");

// An invalid QVariant removes the key instead of writing it, which gives the "absent" row a store
// with no language entry at all.
void storeLanguage(const QVariant& number)
{
    // Names the same organisation and application that initTestCase sets, so both point at one
    // native user-scope store.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                    QStringLiteral("Orvane Pagemoor"));
    if (number.isValid()) {
        store.setValue(QStringLiteral("language"), number);
    } else {
        store.remove(QStringLiteral("language"));
    }
}

} // namespace

class tst_MultiLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        // Fails at once if the constant changes, since each kPage row assumes this exact address.
        QCOMPARE(ProductConstants::PRODUCT_PAGE_URL, kPage);
    }

    void localizedUrl_data()
    {
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        // An absent key, 0, 9, English (1) and a string value all expect the address unchanged.
        // Only 2 to 7 add a folder: for 2, the folder fr/ goes right after the host, so
        // /pagemoor.html becomes /fr/pagemoor.html, and 7 gives jp/.
        QTest::newRow("absent") << QVariant() << kPage << kPage;
        QTest::newRow("English") << QVariant(1) << kPage << kPage;
        QTest::newRow("0") << QVariant(0) << kPage << kPage;
        QTest::newRow("9") << QVariant(9) << kPage << kPage;
        QTest::newRow("not a number") << QVariant(QStringLiteral("fr")) << kPage << kPage;
        QTest::newRow("French") << QVariant(2) << kPage << "https://www.orvane.com/fr/pagemoor.html";
        QTest::newRow("Portuguese") << QVariant(3) << kPage << "https://www.orvane.com/pt/pagemoor.html";
        QTest::newRow("Italian") << QVariant(4) << kPage << "https://www.orvane.com/it/pagemoor.html";
        QTest::newRow("German") << QVariant(5) << kPage << "https://www.orvane.com/de/pagemoor.html";
        QTest::newRow("Spanish") << QVariant(6) << kPage << "https://www.orvane.com/es/pagemoor.html";
        QTest::newRow("Japanese") << QVariant(7) << kPage << "https://www.orvane.com/jp/pagemoor.html";
        // The folder goes directly after the host even when the path has several segments.
        QTest::newRow("deeper path")
            << QVariant(7) << ProductConstants::USER_GUIDE_URL
            << "https://www.orvane.com/jp/resource/orvane-pagemoor-windows-user-guide.html";
        // The host text occurs twice. Only its first occurrence, the real host, gets the folder,
        // and the query after it is left alone.
        QTest::newRow("only the first marker")
            << QVariant(2) << "https://www.orvane.com/a?next=www.orvane.com/b"
            << "https://www.orvane.com/fr/a?next=www.orvane.com/b";
        // An address on any other host, or on the product host with nothing after it, comes back
        // unchanged even for a translated language.
        QTest::newRow("another host") << QVariant(2) << "https://example.org/pagemoor.html"
                                      << "https://example.org/pagemoor.html";
        QTest::newRow("host without a path") << QVariant(2) << "https://www.orvane.com"
                                             << "https://www.orvane.com";
    }

    void localizedUrl()
    {
        QFETCH(QVariant, language);
        QFETCH(QString, url);
        QFETCH(QString, expected);

        // All rows share one process and one singleton, so the stored value is set again before
        // each call.
        storeLanguage(language);
        QCOMPARE(MultiLanguage::instance()->localizedUrl(url), expected);
    }

    void setLanguage_data()
    {
        // The manager's codes do not follow the service's numbers: 5 maps to 3, 3 to 6, 6 to 5, 7
        // to 1, while 0 and 9 fall back to English's 0.
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("managerCode");
        QTest::addColumn<QString>("moreInfo");
        QTest::addColumn<QString>("cancel");

        // Only French has translation files here; every other language shows the source texts.
        QTest::newRow("French") << 2 << 2 << "Plus d'infos"
                                << "Annuler";
        // Coming right after French, this row shows that French translations are removed when a
        // language without files is chosen.
        QTest::newRow("German, no files") << 5 << 3 << "More Info"
                                          << "Cancel";
        // Switching back after German shows that French translations can be installed a second
        // time.
        QTest::newRow("French again") << 2 << 2 << "Plus d'infos"
                                      << "Annuler";
        // English after French again checks that the French texts are gone.
        QTest::newRow("English") << 1 << 0 << "More Info"
                                 << "Cancel";
        QTest::newRow("Portuguese") << 3 << 6 << "More Info"
                                    << "Cancel";
        QTest::newRow("Italian") << 4 << 4 << "More Info"
                                 << "Cancel";
        QTest::newRow("Spanish") << 6 << 5 << "More Info"
                                 << "Cancel";
        QTest::newRow("9 is English") << 9 << 0 << "More Info"
                                      << "Cancel";
        QTest::newRow("Japanese") << 7 << 1 << "More Info"
                                  << "Cancel";
        QTest::newRow("0 is English") << 0 << 0 << "More Info"
                                      << "Cancel";
    }

    void setLanguage()
    {
        QFETCH(int, number);
        QFETCH(int, managerCode);
        QFETCH(QString, moreInfo);
        QFETCH(QString, cancel);

        // Stores English first, so the last check can tell whether setLanguage wrote the new
        // number.
        storeLanguage(1);
        // No code that a language passes on.
        IKSVLocalizationMgr::SharedLocalizationMgr()->SetLanguage(-1);
        // The spy is made after the resets, so only the signal from setLanguage itself is counted.
        // Exactly one is expected even for a language without files.
        QSignalSpy changed(MultiLanguage::instance(), &MultiLanguage::languageChanged);
        MultiLanguage::instance()->setLanguage(number);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(IKSVLocalizationMgr::SharedLocalizationMgr()->Language(), managerCode);
        // Checks one application text and one text in the QPlatformTheme context, so both the
        // program's translations and Qt's own are covered.
        QCOMPARE(QCoreApplication::translate("About", "More Info"), moreInfo);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        // Choosing a language does not store it.
        QCOMPARE(AppConfig::instance()->language(), 1);
    }
};

PAGEMOOR_TEST_MAIN(tst_MultiLanguage)
#include "tst_multilanguage.moc"
