/*
 * Drives ModuleDownloadDialog against a local HTTP server that serves a package built from a setup
 * script fixture. It checks the dialog's starting widgets, a full install that closes the dialog
 * as accepted, progress and cancellation with and without an announced length, and a failed
 * download that stays open until Close is clicked. initTestCase sets the application folder and
 * the loopback server before building the package. init clears installed modules and the download
 * cache before each test so earlier runs don't count.
 */
#include "main/ModuleCatalogue.h"
#include "main/ModuleDownloadDialog.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModuleStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using testsupport::LoopbackHttpServer;

class tst_ModuleDownloadDialog : public QObject
{
    Q_OBJECT

private:
    // Application folder for the modules installed by these tests.
    QTemporaryDir appDir;
    // Folder handed to the package builder for the files the setup writes while it runs.
    QTemporaryDir records;
    LoopbackHttpServer server;
    // Built once in initTestCase and reused by every test.
    QByteArray package;

    // The dialog's one label, bar and button.
    static QLabel* label(QDialog& dialog) { return dialog.findChild<QLabel*>(); }
    static QProgressBar* bar(QDialog& dialog) { return dialog.findChild<QProgressBar*>(); }
    static QPushButton* button(QDialog& dialog) { return dialog.findChild<QPushButton*>(); }

    // Registers the response under the path of the pst Windows address, and sets the expected
    // checksum to the SHA-256 of the body served. The fourth response field is a byte count after
    // which the tests expect the transfer to halt; -1 sends everything.
    LauncherModule serve(const LoopbackHttpServer::Response& response)
    {
        LauncherModule module = modules().at(1);
        server.setResponse(QUrl(module.windowsDownloadUrl).path(), response);
        module.windowsPackageSha256 = testsupport::sha256Hex(response.body);
        return module;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(appDir.isValid() && records.isValid());
        setModuleApplicationDirForTesting(appDir.path());
        QVERIFY(server.listen());
        // Must follow listen so the base address carries the chosen port. Only a loopback server
        // is accepted.
        QVERIFY(setModuleDownloadServerForTesting(server.baseUrl()));
        package = testsupport::standInPackage(
            testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")),
            testsupport::SetupMode::Normal, modules().at(1).windowsExecutableName, records.path());
        // An empty result means the package could not be built, and every test would fail.
        QVERIFY(!package.isEmpty());
    }

    void init()
    {
        QDir(modulesRootDir(false, appDir.path())).removeRecursively();
        QDir(moduleDownloadCacheDir()).removeRecursively();
    }

    void installsAndCloses()
    {
        const LauncherModule module = serve({200, package, true, -1});
        ModuleDownloadDialog dialog(module, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Install PST Vellix"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.size(), QSize(420, 120));
        QCOMPARE(label(dialog)->text(), QStringLiteral("Preparing PST Vellix..."));
        // A maximum of 0 makes QProgressBar show a busy indicator until the size is known.
        QCOMPARE(bar(dialog)->maximum(), 0);
        QCOMPARE(button(dialog)->text(), QStringLiteral("Cancel"));

        QSignalSpy closed(&dialog, &QDialog::finished);
        dialog.show();
        // The dialog runs download and setup on its own; up to 20 seconds are allowed before it
        // must close.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(closed.at(0).at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(label(dialog)->text(), QStringLiteral("PST Vellix is installed."));
        QCOMPARE(bar(dialog)->value(), 100);
        QVERIFY(isModuleInstalled(module));
    }

    void progressAndCancel_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("size announced") << true;
        QTest::newRow("size not announced") << false;
    }

    void progressAndCancel()
    {
        QFETCH(bool, announceLength);
        // The server stops after half the package, so the file must stay at that size. For a
        // 1000-byte package, half is 500 and the bar should read 500 * 100 / 1000 = 50.
        const qint64 half = package.size() / 2;
        const LauncherModule module = serve({200, package, announceLength, half});
        // Held by pointer so the dialog can be destroyed before the end of the test.
        auto dialog = std::make_unique<ModuleDownloadDialog>(module, nullptr);
        QSignalSpy closed(dialog.get(), &QDialog::finished);
        dialog->show();
        QTRY_COMPARE(label(*dialog)->text(), QStringLiteral("Downloading PST Vellix..."));
        const QString file = moduleDownloadFilePath(module);
        QTRY_COMPARE(QFileInfo(file).size(), half);
        if (announceLength) {
            QTRY_COMPARE(bar(*dialog)->value(), int(half * 100 / package.size()));
            QCOMPARE(bar(*dialog)->maximum(), 100);
        } else {
            // A busy indicator until the end.
            QCOMPARE(bar(*dialog)->maximum(), 0);
        }

        QTest::mouseClick(button(*dialog), Qt::LeftButton);
        // Clicking Cancel emits finished at once with Rejected.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), int(QDialog::Rejected));
        // Destroying the dialog must close the server connection, which the next check waits for.
        dialog.reset();
        // Cancelling ends the transfer and keeps the partial package for the next download to replace.
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(QFileInfo(file).size(), half);
        QVERIFY(!isModuleInstalled(module));
    }

    void failureStaysUntilClosed()
    {
        // The server answers 404, so the download fails before any setup runs.
        const LauncherModule module = serve({404, QByteArray("missing"), true, -1});
        ModuleDownloadDialog dialog(module, nullptr);
        QSignalSpy closed(&dialog, &QDialog::finished);
        dialog.show();
        QTRY_COMPARE(label(dialog)->text(), QStringLiteral("Download failed."));
        // After a failure the bar leaves busy mode and shows 0 of 100.
        QCOMPARE(bar(dialog)->maximum(), 100);
        QCOMPARE(bar(dialog)->value(), 0);
        QCOMPARE(button(dialog)->text(), QStringLiteral("Close"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(closed.count(), 0);

        QTest::mouseClick(button(dialog), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), int(QDialog::Rejected));
    }
};

PAGEMOOR_TEST_MAIN(tst_ModuleDownloadDialog)
#include "tst_moduledownloaddialog.moc"
