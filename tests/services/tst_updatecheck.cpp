/*
 * Tests the update check. requestUpdateCheck asks the platform updates service, whose report is
 * replaced here by a fixed one through SetCheckSource, and the result is shown as a plain-text box
 * that belongs to the window that asked. The rows check the text built from the status, version
 * and details. They also check that a Download button appears only for an https address with a
 * host, that nothing opens before that button is clicked, that long texts are cut with an
 * ellipsis, and that without a window the report only goes to the log. initTestCase sets the name
 * and the installed version 2.0.0 that the texts quote, and cleanup clears the source after every
 * test.
 */
#include "services/UpdateCheck.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLogConfig.h"
#include "platform/IKSVProductMeta.h"
#include "platform/IKSVUpdatesService.h"

#include <QMessageBox>
#include <QPushButton>

// Lets the status enum serve as a column type in data rows.
Q_DECLARE_METATYPE(KSVUpdateReport::Status)

namespace {

// Returns the window's only message box; null when there is none or more than one, so a second box
// also fails the tests.
QMessageBox* reportBox(QWidget* parent)
{
    const QList<QMessageBox*> boxes = parent->findChildren<QMessageBox*>();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

// Finds the button by its visible text; null when the box has none.
QPushButton* downloadButton(QMessageBox* box)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String("Download")) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

// The report is captured by value, so every check made until cleanup returns the same copy.
void reportWith(const KSVUpdateReport& report)
{
    IKSVUpdatesService::Shared()->SetCheckSource([report] { return report; });
}

// The report box is looked for among the window's children, so the window is shown, made active
// and waited for. false means it never became active.
bool activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As the program names itself and hands its metadata over at start-up.
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        const std::shared_ptr<IKSVProductMeta> meta = IKSVProductMeta::MallocProductMeta("pagemoor");
        meta->SetVersion("2.0.0");
        // Hands the service metadata with version 2.0.0, which the expected texts quote as the
        // installed version.
        IKSVUpdatesService::Shared()->SetProductMeta(meta, true);
    }

    void cleanup() { IKSVUpdatesService::Shared()->SetCheckSource({}); }

    void reportShownAsReported_data()
    {
        QTest::addColumn<KSVUpdateReport::Status>("status");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("download");

        using S = KSVUpdateReport::Status;
        QTest::newRow("no service") << S::Unavailable << ""
                                    << ""
                                    << ""
                                    << "Updates cannot be checked on this system." << false;
        QTest::newRow("up to date") << S::UpToDate << "2.0.0"
                                    << ""
                                    << ""
                                    << "You have the latest version of Orvane Pagemoor (2.0.0)." << false;
        QTest::newRow("update, https")
            << S::UpdateAvailable << "2.1.0"
            << "https://www.orvane.com/get/2.1.0"
            << ""
            << "Version 2.1.0 of Orvane Pagemoor is available. You have version 2.0.0." << true;
        // Without a version, the text names neither the new nor the installed version, but the
        // button is still offered.
        QTest::newRow("update, no version") << S::UpdateAvailable << ""
                                            << "https://www.orvane.com/get"
                                            << ""
                                            << "A new version of Orvane Pagemoor is available." << true;
        // Only https with a host gets a button. http, a file address and https without a host
        // still show the version text, but with no button.
        QTest::newRow("update, http")
            << S::UpdateAvailable << "2.1.0"
            << "http://www.orvane.com/get"
            << ""
            << "Version 2.1.0 of Orvane Pagemoor is available. You have version 2.0.0." << false;
        QTest::newRow("update, local program")
            << S::UpdateAvailable << "2.1.0"
            << "file:///usr/bin/xterm"
            << ""
            << "Version 2.1.0 of Orvane Pagemoor is available. You have version 2.0.0." << false;
        QTest::newRow("update, no host")
            << S::UpdateAvailable << "2.1.0"
            << "https:///setup.exe"
            << ""
            << "Version 2.1.0 of Orvane Pagemoor is available. You have version 2.0.0." << false;
        // Markup in the report is shown as the characters it is made of.
        QTest::newRow("failed, markup")
            << S::Failed << ""
            << ""
            << "<a href=\"file:///etc\">retry</a> <b>now</b>"
            << "The update check failed.\n\n<a href=\"file:///etc\">retry</a> <b>now</b>" << false;
        // The version is put into the text as given, since the box shows plain text.
        QTest::newRow("markup in the version")
            << S::UpdateAvailable << "<img src=x>"
            << ""
            << ""
            << "Version <img src=x> of Orvane Pagemoor is available. You have version 2.0.0." << false;
    }

    void reportShownAsReported()
    {
        QFETCH(KSVUpdateReport::Status, status);
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, details);
        QFETCH(QString, text);
        QFETCH(bool, download);

        testsupport::OpenedUrls opened;
        reportWith({status, version.toStdString(), url.toStdString(), details.toStdString()});
        QWidget window;
        QVERIFY(activate(&window));
        // Exactly one more check than before shows that the request reached the service once.
        const int checks = IKSVUpdatesService::Shared()->CheckCount();
        requestUpdateCheck();
        QCOMPARE(IKSVUpdatesService::Shared()->CheckCount(), checks + 1);

        // The box may only appear after the event loop has run, so QTRY_VERIFY polls for it.
        QTRY_VERIFY(reportBox(&window));
        QMessageBox* box = reportBox(&window);
        QCOMPARE(box->windowTitle(), QStringLiteral("Check for Updates"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        // Details from a failed report go into the main text after a blank line, never into the
        // informative text.
        QVERIFY(box->informativeText().isEmpty());
        QCOMPARE(downloadButton(box) != nullptr, download);
        // Nothing is opened without the user's click.
        QCoreApplication::processEvents();
        QVERIFY(opened.urls.isEmpty());

        if (download) {
            downloadButton(box)->click();
            // The click opens exactly the reported address, once.
            QCOMPARE(opened.urls, QList<QUrl>{QUrl(url)});
        }
    }

    void longTextsAreCut()
    {
        // A 500-character version and 100000 characters of details must still give under 2100
        // characters, ending with the ellipsis character U+2026.
        reportWith({KSVUpdateReport::Status::Failed, std::string(500, '9'), "", std::string(100000, 'x')});
        QWidget window;
        QVERIFY(activate(&window));
        requestUpdateCheck();
        QTRY_VERIFY(reportBox(&window));
        const QString text = reportBox(&window)->text();
        // On failure, the message shows the actual length.
        QVERIFY2(text.size() < 2100, qPrintable(QString::number(text.size())));
        QVERIFY(text.endsWith(QChar(0x2026)));
    }

    void noBoxWithoutAWindow_data()
    {
        QTest::addColumn<bool>("askedFromAWindow");
        // The report arrives after the window that asked has gone.
        QTest::newRow("asking window gone") << true;
        QTest::newRow("no window") << false;
    }

    void noBoxWithoutAWindow()
    {
        QFETCH(bool, askedFromAWindow);
        reportWith({KSVUpdateReport::Status::UpToDate, "2.0.0", "", ""});
        QStringList logged;
        // Collects every log line written. The guard removes the observer at every exit, because
        // it refers to the local list.
        IKSVLogConfig::SetWriteObserver(
            [&logged](const std::string& line) { logged.append(QString::fromStdString(line)); });
        const auto stopWatching = qScopeGuard([] { IKSVLogConfig::SetWriteObserver({}); });
        auto* window = new QWidget;
        if (askedFromAWindow) {
            QVERIFY(activate(window));
        }
        requestUpdateCheck();
        // The window is deleted right after the request, before the event loop runs. With
        // askedFromAWindow false it was never shown, so no window was ever active.
        delete window;
        QVERIFY(!QApplication::activeWindow());

        // The report did arrive, and went only to the log.
        QTRY_COMPARE(logged, QStringList{"Update check:up to date"});
        // No top-level message box may open in place of a box inside the window.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(!qobject_cast<QMessageBox*>(widget));
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
