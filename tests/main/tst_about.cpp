/*
 * Checks the About dialog that showAboutDialog opens: its texts, fixed size, title-bar buttons and
 * icon, the window it is parented to, and the localized page its More Info button opens.
 * showAboutDialog returns only once the dialog closes, so each test hands its checks to
 * withAboutDialog. withAboutDialog queues them on a zero-delay timer, finds the dialog as the
 * active modal widget, runs them and closes it. initTestCase sets the application name and window
 * icon that the labels and icon are compared with.
 */
#include "main/About.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TestEnvironment.h"

#include "services/AppConfig.h"
#include "services/ProductConstants.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs check on the About dialog once showAboutDialog has opened it, then closes it.
void withAboutDialog(QWidget* parent, const std::function<void(QDialog*)>& check)
{
    // Set only inside the timer callback and checked after showAboutDialog returns, so a dialog
    // that never opened fails the test.
    bool seen = false;
    // When no dialog opens, the check is dropped with this function instead of running later.
    const QObject answering;
    // A zero-delay timer fires only once an event loop runs, which here is the one showAboutDialog
    // keeps while the dialog is up. A failing QVERIFY or QCOMPARE inside the lambda returns from
    // the lambda, not from withAboutDialog.
    QTimer::singleShot(0, &answering, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("About"));
        seen = true;
        check(dialog);
        // Closing ends the dialog's loop, which lets showAboutDialog return.
        dialog->close();
    });
    showAboutDialog(parent);
    QVERIFY(seen);
}

// Returns "(missing)" when no label has that object name, so a comparison fails with a readable
// value instead of dereferencing null.
QString labelText(QDialog* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(missing)");
}

} // namespace

class tst_About : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/img/icons/pagemoor_icon.ico")));
    }

    void texts()
    {
        QWidget window;
        window.show();
        // A QPointer turns null once the dialog is deleted, which the check after withAboutDialog
        // relies on.
        QPointer<QDialog> about;
        withAboutDialog(&window, [&](QDialog* dialog) {
            about = dialog;
            QCOMPARE(dialog->parentWidget(), &window);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
            QCOMPARE(labelText(dialog, "lab_product"), QStringLiteral("Orvane Pagemoor"));
            QCOMPARE(labelText(dialog, "lab_version"), QStringLiteral("Version 2.0.0"));
            const QString copyright = labelText(dialog, "lab_copyright");
            // The current year is used so that the expectation does not go stale.
            QVERIFY2(copyright.contains(QString::number(QDate::currentDate().year())), qPrintable(copyright));
            QVERIFY(copyright.contains(QStringLiteral("&copy;")));
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("btnMoreInfo"))->text(),
                     QStringLiteral("More Info"));
            QCOMPARE(dialog->size(), QSize(340, 240));
            // Equal minimum and maximum sizes mean the dialog cannot be resized.
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            // A title bar with a close button only.
            QVERIFY(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
            const QPixmap icon = dialog->findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap();
            QVERIFY(!icon.isNull());
            // The device-independent size keeps the check the same on screens with any device
            // pixel ratio.
            QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(75, 75));
        });
        // Closed, the dialog deletes itself.
        QTRY_VERIFY(!about);
    }

    void formIconIsTheProgramIcon()
    {
        // The pixmap the form names, before the constructor puts the window icon in its place.
        QFile formIcon(QStringLiteral(":/resource/logo.ico"));
        QFile programIcon(QStringLiteral(":/img/icons/pagemoor_icon.ico"));
        QVERIFY(formIcon.open(QIODevice::ReadOnly) && programIcon.open(QIODevice::ReadOnly));
        QCOMPARE(formIcon.readAll(), programIcon.readAll());
        // The resource must also decode as a pixmap, not only match byte for byte.
        QVERIFY(!QPixmap(QStringLiteral(":/resource/logo.ico")).isNull());
    }

    void parentIsTheActiveWindow_data()
    {
        QTest::addColumn<bool>("activeWindow");
        QTest::newRow("active window") << true;
        // Then the window system places the dialog.
        QTest::newRow("none") << false;
    }

    // showAboutDialog gets a null parent here, and the dialog is expected to take the active
    // window as its parent, or none when no window is active.
    void parentIsTheActiveWindow()
    {
        QFETCH(bool, activeWindow);
        QWidget window;
        if (activeWindow) {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        // Guards the precondition, so the "none" row cannot pass while a window is still active.
        QVERIFY(bool(QApplication::activeWindow()) == activeWindow);
        withAboutDialog(nullptr, [&](QDialog* dialog) {
            QCOMPARE(dialog->parentWidget(), activeWindow ? &window : nullptr);
        });
    }

    void moreInfoOpensTheLocalizedPage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("page");

        QTest::newRow("English") << 1 << ProductConstants::PRODUCT_PAGE_URL;
        QTest::newRow("Japanese") << 7 << "https://www.orvane.com/jp/pagemoor.html";
        QTest::newRow("Italian") << 4 << "https://www.orvane.com/it/pagemoor.html";
    }

    void moreInfoOpensTheLocalizedPage()
    {
        QFETCH(int, language);
        QFETCH(QString, page);

        // The language is set before the dialog opens. English is 1 and goes to the product page
        // constant, while 7 and 4 get their own pages.
        AppConfig::instance()->setLanguage(language);
        testsupport::OpenedUrls opened;
        QWidget window;
        window.show();
        withAboutDialog(&window, [&](QDialog* dialog) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("btnMoreInfo"));
            QTest::mouseClick(button, Qt::LeftButton);
            // Two clicks must give two entries in opened.urls, the same page each time.
            QTest::mouseClick(button, Qt::LeftButton);
            // The dialog stays open.
            QVERIFY(dialog->isVisible());
        });
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl(page), QUrl(page)}));
    }
};

PAGEMOOR_TEST_MAIN(tst_About)
#include "tst_about.moc"
