/*
 * Tests the Settings singleton and its cache-size parser against the viewer settings store. Some
 * groups are read once, when the singleton is created, and kept; others are read from the store on
 * every call. The first instance test writes values before the singleton exists, so it can check
 * both kinds. The singleton lives for the whole run, so later tests see what earlier ones set, and
 * storedLiveKeys removes each key it writes so that later checks see defaults again.
 */
#include "reader/core/Settings.h"
#include "reader/core/SettingsStores.h"
#include "tests/support/TestEnvironment.h"

#include <QSettings>

#include <functional>

using tesserin::Settings;
namespace SettingsStores = tesserin::SettingsStores;

class tst_Settings : public QObject
{
    Q_OBJECT

private:
    static QSettings* store()
    {
        // Opened on first use and parented to the application; this is the store the singleton
        // reads, so tests write here to steer it.
        static QSettings* settings = SettingsStores::open(SettingsStores::Viewer, qApp);
        return settings;
    }

private Q_SLOTS:
    // Results are in KiB: "64M" is 64 × 1024 = 65536, "1048576" bytes is 1024, and "1023" bytes
    // divides down to 0. Only upper-case units count, and an unreadable value falls back to the
    // default.
    void parseCacheSize_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");

        QTest::newRow("absent") << QVariant() << 131072;
        QTest::newRow("megabytes") << QVariant(QStringLiteral("64M")) << 65536;
        QTest::newRow("kilobytes") << QVariant(QStringLiteral("2048K")) << 2048;
        QTest::newRow("bytes") << QVariant(QStringLiteral("1048576")) << 1024;
        QTest::newRow("trimmed") << QVariant(QStringLiteral("  12M ")) << 12288;
        QTest::newRow("lower-case unit") << QVariant(QStringLiteral("12m")) << 131072;
        QTest::newRow("no number") << QVariant(QStringLiteral("xM")) << 131072;
        QTest::newRow("below one KiB") << QVariant(QStringLiteral("1023")) << 0;
        // 64-bit arithmetic: these used to wrap around in int.
        QTest::newRow("huge megabytes clamp")
            << QVariant(QStringLiteral("4000000M")) << std::numeric_limits<int>::max();
        // A number that fits in int but whose product does not, such as 4000000 × 1024, is clamped
        // to int max; a number that does not fit in int at all gives the default instead.
        QTest::newRow("int max megabytes")
            << QVariant(QStringLiteral("2147483647M")) << std::numeric_limits<int>::max();
        QTest::newRow("negative clamps to zero") << QVariant(QStringLiteral("-5M")) << 0;
        // A number beyond int is no number, whatever its unit: the default, not an unbounded cache.
        QTest::newRow("megabytes beyond int") << QVariant(QStringLiteral("9000000000000000000M")) << 131072;
        QTest::newRow("very negative megabytes")
            << QVariant(QStringLiteral("-9000000000000000000M")) << 131072;
        QTest::newRow("kilobytes beyond int") << QVariant(QStringLiteral("3000000000K")) << 131072;
        QTest::newRow("bytes beyond int") << QVariant(QStringLiteral("3000000000")) << 131072;
        QTest::newRow("number beyond 64 bits") << QVariant(QStringLiteral("99999999999999999999K")) << 131072;
        // A value stored as a number is taken as bytes: 4096 × 1024 bytes is 4096 KiB.
        QTest::newRow("stored as a number") << QVariant(4096 * 1024) << 4096;
    }

    void parseCacheSize()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        // A separate application name keeps these writes out of the viewer store used by the other
        // tests.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, SettingsStores::Organization,
                           QStringLiteral("parse"));
        // Removing the key first keeps the absent row from seeing a value left by an earlier row.
        settings.remove(QStringLiteral("pageItem/cacheSize"));
        if (stored.isValid()) {
            settings.setValue(QStringLiteral("pageItem/cacheSize"), stored);
        }
        QCOMPARE(Settings::parseCacheSize(&settings, QStringLiteral("pageItem/cacheSize"), 131072), expected);
    }

    // Runs first among the instance tests: the cached groups are read at creation.
    void cachedAndLiveKeys()
    {
        store()->setValue(QStringLiteral("pageItem/tileSize"), 512);
        store()->setValue(QStringLiteral("pageItem/paperColor"), QColor(Qt::red));
        store()->setValue(QStringLiteral("documentView/pagesPerRow"), 4);
        store()->setValue(QStringLiteral("documentView/zoomFactor"), 1.5);
        store()->sync();

        // The first instance() call in the run creates the singleton and reads the cached groups,
        // which is why the values are written and synced above.
        Settings* settings = Settings::instance();
        QCOMPARE(settings->parent(), qApp);
        QCOMPARE(settings->pageItem().tileSize, 512);
        QCOMPARE(settings->pageItem().paperColor, QColor(Qt::red));
        QCOMPARE(settings->documentView().pagesPerRow, 4);
        QCOMPARE(settings->documentView().zoomFactor(), 1.5);

        // A cached key changed while the program runs keeps its old value; a live key follows.
        store()->setValue(QStringLiteral("pageItem/tileSize"), 2048);
        store()->setValue(QStringLiteral("documentView/zoomFactor"), 1.25);
        store()->sync();
        QCOMPARE(settings->pageItem().tileSize, 512);
        QCOMPARE(settings->documentView().zoomFactor(), 1.25);
    }

    void defaults()
    {
        // These are the values given for keys the store does not hold; the keys written by the
        // tests above are other ones.
        Settings* settings = Settings::instance();
        const Settings::PageItem& pageItem = settings->pageItem();
        QCOMPARE(pageItem.cacheSize, 131072);
        QCOMPARE(pageItem.useTiling, false);
        QCOMPARE(pageItem.useDevicePixelRatio, true);
        QCOMPARE(pageItem.decoratePages, true);
        QCOMPARE(pageItem.highlightColor, QColor(Qt::yellow));
        QVERIFY(pageItem.errorIcon.isNull());
        QCOMPARE(pageItem.annotationColor(), QColor(Qt::yellow));
        QCOMPARE(pageItem.zoomToSelectionModifiers(), Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pageItem.openInSourceEditorModifiers(), Qt::NoModifier);

        // documentView() returns a non-const reference, which the setters test uses to change
        // values.
        Settings::DocumentView& view = settings->documentView();
        QCOMPARE(view.prefetch, true);
        QCOMPARE(view.prefetchDistance, 1);
        QCOMPARE(view.pageSpacing, 5.0);
        QCOMPARE(view.thumbnailSize, 150.0);
        QCOMPARE(view.openUrl(), true);
        QCOMPARE(view.autoRefreshTimeout(), 750);
        QCOMPARE(view.maximumScaleFactor(), 50.0);
        QCOMPARE(view.highlightDuration(), 5000);
        // Without a stored value, right-to-left mode follows the system locale's text direction.
        QCOMPARE(view.rightToLeftMode(), QLocale::system().textDirection() == Qt::RightToLeft);
        QCOMPARE(view.scrollModifiers(), Qt::AltModifier);

        // The presentation background has no default colour: an invalid QColor.
        QVERIFY(!settings->presentationView().backgroundColor().isValid());
        QCOMPARE(settings->mainWindow().documentAsTabTitle(), true);
    }

    void setters()
    {
        // Each setter is read back at once through the same view object.
        Settings::DocumentView& view = Settings::instance()->documentView();
        view.setScaleFactor(2.0);
        QCOMPARE(view.scaleFactor(), 2.0);
        view.setContinuousMode(true);
        QCOMPARE(view.continuousMode(), true);
        view.setLayoutMode(tesserin::TwoPagesWithCoverPageMode);
        QCOMPARE(view.layoutMode(), tesserin::TwoPagesWithCoverPageMode);
        view.setScaleMode(tesserin::FitToPageSizeMode);
        QCOMPARE(view.scaleMode(), tesserin::FitToPageSizeMode);
    }

    // Keys read on every call: a stored value wins over the default at once, and enumerations are
    // passed on without a range check.
    void storedLiveKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("annotationColor")
            << "pageItem/annotationColor" << QVariant(QColor(Qt::blue)) << QVariant(QColor(Qt::blue));
        QTest::newRow("addAnnotationModifiers")
            << "pageItem/addAnnotationModifiers" << QVariant(int(Qt::AltModifier))
            << QVariant(int(Qt::AltModifier));
        QTest::newRow("autoRefresh") << "documentView/autoRefresh" << QVariant(true) << QVariant(true);
        // 7 lies beyond the layout modes yet comes back as 7; it is stored unsigned and compared
        // as int.
        QTest::newRow("layoutMode out of range") << "documentView/layoutMode" << QVariant(7u) << QVariant(7);
        QTest::newRow("scaleMode") << "documentView/scaleMode" << QVariant(2u) << QVariant(2);
        QTest::newRow("compositionMode") << "documentView/compositionMode" << QVariant(2) << QVariant(2);
        QTest::newRow("rightToLeftMode stored")
            << "documentView/rightToLeftMode" << QVariant(true) << QVariant(true);
        QTest::newRow("presentation backgroundColor")
            << "presentationView/backgroundColor" << QVariant(QColor(Qt::black))
            << QVariant(QColor(Qt::black));
        QTest::newRow("documentAsTabTitle")
            << "mainWindow/documentAsTabTitle" << QVariant(false) << QVariant(false);
    }

    void storedLiveKeys()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);

        Settings* settings = Settings::instance();
        // Maps each key to the getter that reads it, so each data row only needs to name its key.
        const QHash<QString, std::function<QVariant()>> getters{
            {QStringLiteral("pageItem/annotationColor"),
             [settings] { return QVariant(settings->pageItem().annotationColor()); }},
            {QStringLiteral("pageItem/addAnnotationModifiers"),
             [settings] { return QVariant(int(settings->pageItem().addAnnotationModifiers())); }},
            {QStringLiteral("documentView/autoRefresh"),
             [settings] { return QVariant(settings->documentView().autoRefresh()); }},
            {QStringLiteral("documentView/layoutMode"),
             [settings] { return QVariant(int(settings->documentView().layoutMode())); }},
            {QStringLiteral("documentView/scaleMode"),
             [settings] { return QVariant(int(settings->documentView().scaleMode())); }},
            {QStringLiteral("documentView/compositionMode"),
             [settings] { return QVariant(int(settings->documentView().compositionMode())); }},
            {QStringLiteral("documentView/rightToLeftMode"),
             [settings] { return QVariant(settings->documentView().rightToLeftMode()); }},
            {QStringLiteral("presentationView/backgroundColor"),
             [settings] { return QVariant(settings->presentationView().backgroundColor()); }},
            {QStringLiteral("mainWindow/documentAsTabTitle"),
             [settings] { return QVariant(settings->mainWindow().documentAsTabTitle()); }},
        };
        // Guards against a row naming a key that has no getter, which would otherwise call an
        // empty function.
        QVERIFY(getters.contains(key));
        store()->setValue(key, stored);
        QCOMPARE(getters.value(key)(), expected);
        // Removing the key returns later rows and later tests to the default.
        store()->remove(key);
    }

    void presentationScreen_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        // The offscreen platform has one screen.
        QTest::newRow("beyond the screens") << 5 << -1;
        QTest::newRow("below -1") << -2 << -1;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("default") << -1 << -1;
    }

    void presentationScreen()
    {
        QFETCH(int, stored);
        QFETCH(int, expected);
        store()->setValue(QStringLiteral("presentationView/screen"), stored);
        QCOMPARE(Settings::instance()->presentationView().screen(), expected);
    }
};

PAGEMOOR_TEST_MAIN(tst_Settings)
#include "tst_settings.moc"
