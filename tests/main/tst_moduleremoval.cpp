#include "main/LauncherMainWindow.h"
#include "main/ModuleCatalogue.h"
#include "main/ModuleRemovalManager.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/ModuleStandIn.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Answers the message boxes that open one after another with buttons, in this order, and records
// each as "title|text".
class MessageBoxAnswers : public QObject
{
public:
    // Every 5 ms the timer looks at the active modal widget and only acts on a visible QMessageBox
    // while answers remain; once the list is used up, later boxes are left alone.
    explicit MessageBoxAnswers(QList<QMessageBox::StandardButton> buttons) : buttons(std::move(buttons))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || this->buttons.isEmpty()) {
                return;
            }
            // Recorded before clicking, since the click closes the box.
            shown.append(box->windowTitle() + QLatin1Char('|') + box->text());
            box->button(this->buttons.takeFirst())->click();
        });
        // The timer fires from whatever event loop is running, so a box that blocks its caller
        // still gets answered.
        timer.start(5);
    }

    QStringList shown;

private:
    QList<QMessageBox::StandardButton> buttons;
    QTimer timer;
};

// Replaces the folder at path with a link to a new folder at target. Removing the folder then
// fails, for any user: its contents go, the link stays.
bool linkFolder(const QString& path, const QString& target)
{
    // Stops at the first step that fails: the old folder goes, the target and the link's parent
    // folder are created, and the link is made at path.
    return QDir(path).removeRecursively() && QDir().mkpath(target) &&
           QDir().mkpath(QFileInfo(path).absolutePath()) && QFile::link(target, path);
}

} // namespace

class tst_ModuleRemoval : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir appDir;
    // Recreated in init, so each test starts with no "uninstalled" record; deleting the old
    // QTemporaryDir removes it with its contents.
    std::unique_ptr<QTemporaryDir> records;
    const LauncherModule pst = modules().at(1);
    // Catalogue entry at index 4, used as the second module alongside pst.
    const LauncherModule dxf = modules().at(4);

    void install(const LauncherModule& module, bool withUninstaller)
    {
        const QByteArray package = testsupport::standInPackage(
            testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")),
            testsupport::SetupMode::Normal, module.windowsExecutableName, records->path());
        QVERIFY(testsupport::runStandInSetup(package, records->path(), moduleInstallDir(module)));
        if (!withUninstaller) {
            // Leaves the module installed but without an uninstaller to run.
            QVERIFY(QFile::remove(moduleInstallDir(module) + QStringLiteral("/unins000.exe")));
        }
        // A package left in the download cache.
        QVERIFY(QDir().mkpath(moduleDownloadCacheDir()));
        // Opening for writing creates an empty package file; the tests only check whether it
        // exists.
        QFile file(moduleDownloadFilePath(module));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The folders the uninstallers ran in, in order.
    QStringList uninstalled() const
    {
        QFile file(records->filePath(QStringLiteral("uninstalled")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // SkipEmptyParts drops the empty piece after the last newline; a missing record means no
        // uninstaller ran.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QStringList ids(const QList<AppMenu::LauncherModuleRemovalItem>& items)
    {
        QStringList result;
        for (const AppMenu::LauncherModuleRemovalItem& item : items) {
            // Each item becomes "id=display name", e.g. "pst=PST Vellix", so whole lists compare
            // in one QCOMPARE.
            result.append(item.moduleId + QLatin1Char('=') + item.displayName);
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        setModuleApplicationDirForTesting(appDir.path());
    }

    void init()
    {
        records = std::make_unique<QTemporaryDir>();
        QVERIFY(records->isValid());
        // A folder that removeAllFails turned into a link is removed as a link first, so the next
        // test starts with real, empty folders.
        for (const QString& folder : {modulesRootDir(false, appDir.path()), moduleDownloadCacheDir()}) {
            if (QFileInfo(folder).isSymLink()) {
                QVERIFY(QFile::remove(folder));
            }
            QDir(folder).removeRecursively();
        }
    }

    void removeOne_data()
    {
        QTest::addColumn<bool>("withUninstaller");
        QTest::newRow("with uninstaller") << true;
        QTest::newRow("without uninstaller") << false;
    }

    void removeOne()
    {
        QFETCH(bool, withUninstaller);
        install(pst, withUninstaller);
        install(dxf, true);
        const QString folder = moduleInstallDir(pst);
        // Something the uninstaller leaves behind goes with the folder.
        QFile settings(folder + QStringLiteral("/settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));

        QVERIFY(removeInstalledModule(pst));
        // With an uninstaller it ran once, in pst's folder; without one none ran, yet the folder,
        // its leftover settings.ini and the cached package are still gone.
        QCOMPARE(uninstalled(), withUninstaller ? QStringList{folder} : QStringList());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(moduleDownloadFilePath(pst)));
        // The other module is untouched.
        QVERIFY(isModuleInstalled(dxf));
        QVERIFY(QFileInfo::exists(moduleDownloadFilePath(dxf)));
    }

    void removeNotInstalled()
    {
        QVERIFY(QDir().mkpath(moduleDownloadCacheDir()));
        QFile package(moduleDownloadFilePath(pst));
        QVERIFY(package.open(QIODevice::WriteOnly));
        // Removing a module that is not installed still succeeds and deletes its cached package,
        // running no uninstaller.
        QVERIFY(removeInstalledModule(pst));
        QVERIFY(!package.exists());
        QVERIFY(uninstalled().isEmpty());
    }

    void removeAll()
    {
        install(pst, true);
        install(dxf, true);
        // A folder of no catalogue entry gets no uninstaller run and goes with the root.
        const QString stray = modulesRootDir(false, appDir.path()) + QStringLiteral("/Stray");
        // The stray folder gets a copy of a working uninstaller, so its absence from the record
        // shows it was not run.
        QVERIFY(QDir().mkpath(stray + QStringLiteral("/deep")));
        QVERIFY(QFile::copy(moduleInstallDir(pst) + QStringLiteral("/unins000.exe"),
                            stray + QStringLiteral("/unins000.exe")));

        QString error;
        QVERIFY(removeAllInstalledModules(&error));
        QVERIFY(error.isEmpty());
        // Only the two catalogue modules' uninstallers ran, pst's before dxf's.
        QCOMPARE(uninstalled(), QStringList({moduleInstallDir(pst), moduleInstallDir(dxf)}));
        QVERIFY(!QFileInfo::exists(modulesRootDir(false, appDir.path())));
        QVERIFY(!QFileInfo::exists(moduleDownloadCacheDir()));
    }

    void removeAllFails_data()
    {
        QTest::addColumn<bool>("rootLinked"); // else the download cache is
        QTest::addColumn<QString>("error");

        // The download cache is then left alone.
        QTest::newRow("modules folder") << true << "Unable to remove installed modules.";
        QTest::newRow("download cache") << false << "Unable to remove download cache.";
    }

    void removeAllFails()
    {
        QFETCH(bool, rootLinked);
        QFETCH(QString, error);
        const QString root = modulesRootDir(false, appDir.path());
        // The link target lies inside records, and install runs after linking, so pst is installed
        // through the link when the root is the linked folder.
        QVERIFY(linkFolder(rootLinked ? root : moduleDownloadCacheDir(),
                           records->filePath(QStringLiteral("elsewhere"))));
        install(pst, true);

        QString message;
        QVERIFY(!removeAllInstalledModules(&message));
        QCOMPARE(message, error);
        // The uninstaller still ran and the module is no longer installed; the cached package
        // survives only when the root was the linked folder, and a linked cache leaves the root
        // gone.
        QCOMPARE(uninstalled(), QStringList{moduleInstallDir(pst)});
        QVERIFY(!isModuleInstalled(pst));
        QCOMPARE(QFileInfo::exists(moduleDownloadFilePath(pst)), rootLinked);
        QVERIFY(rootLinked || !QFileInfo::exists(root));
        // The link is still there, so the second attempt fails too; a null error pointer is
        // accepted.
        QVERIFY(!removeAllInstalledModules(nullptr));

        // The launcher window reports it after its question.
        install(dxf, true);
        LauncherMainWindow window;
        // Yes answers the removal question and Ok closes the failure box that follows.
        MessageBoxAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
        window.removeAllModules();
        QCOMPARE(
            answers.shown,
            QStringList({"Note|Remove all downloaded Pagemoor modules?\nYou can re-download them anytime.",
                         "Remove Failed|" + error}));
    }

    void removeAllWithNothingThere()
    {
        QString error;
        QVERIFY(removeAllInstalledModules(&error));
        QVERIFY(error.isEmpty());
    }

    void launcherWindowCommands()
    {
        install(pst, true);
        install(dxf, false);
        LauncherMainWindow window;
        // A module without an uninstaller is still listed, after pst.
        QCOMPARE(ids(window.installedRemovalItems()), QStringList({"pst=PST Vellix", "dxf=DXF Vellix"}));

        testsupport::ShownMessageBox shown;
        // Prepares the answer for the next message box and records its title and text into shown.
        testsupport::answerNextMessageBox(QMessageBox::Cancel, &shown);
        window.removeModule(QStringLiteral("pst"));
        QCOMPARE(shown.title, QStringLiteral("Remove Module"));
        QCOMPARE(shown.text,
                 QStringLiteral("Remove PST Vellix from this computer?\nYou can re-download them anytime."));
        // Cancel leaves the module in place.
        QVERIFY(isModuleInstalled(pst));

        // An id that is not installed asks nothing.
        shown = {};
        testsupport::answerNextMessageBox(QMessageBox::Yes, &shown);
        window.removeModule(QStringLiteral("winmail"));
        // Gives any box a chance to appear before checking that none was shown.
        QCoreApplication::processEvents();
        QVERIFY(shown.title.isEmpty());

        testsupport::answerNextMessageBox(QMessageBox::Yes, &shown);
        window.removeModule(QStringLiteral("pst"));
        QCOMPARE(shown.title, QStringLiteral("Remove Module"));
        QVERIFY(!isModuleInstalled(pst));
        // The window's list reflects the removal at once.
        QCOMPARE(ids(window.installedRemovalItems()), QStringList({"dxf=DXF Vellix"}));

        shown = {};
        testsupport::answerNextMessageBox(QMessageBox::Cancel, &shown);
        window.removeAllModules();
        QCOMPARE(shown.title, QStringLiteral("Note"));
        QCOMPARE(
            shown.text,
            QStringLiteral("Remove all downloaded Pagemoor modules?\nYou can re-download them anytime."));
        // Cancelling the remove-all question keeps the remaining module.
        QVERIFY(isModuleInstalled(dxf));

        testsupport::answerNextMessageBox(QMessageBox::Yes, &shown);
        window.removeAllModules();
        QVERIFY(window.installedRemovalItems().isEmpty());
        QVERIFY(!QFileInfo::exists(modulesRootDir(false, appDir.path())));

        // With nothing installed there is nothing to ask.
        shown = {};
        testsupport::answerNextMessageBox(QMessageBox::Yes, &shown);
        window.removeAllModules();
        QCoreApplication::processEvents();
        // With nothing installed, removeAllModules shows no question at all.
        QVERIFY(shown.title.isEmpty());
    }
};

PAGEMOOR_TEST_MAIN(tst_ModuleRemoval)
#include "tst_moduleremoval.moc"
