#include "main/HomeModuleCard.h"
#include "main/LauncherMainWindow.h"
#include "main/LauncherServices.h"
#include "main/ModuleCatalogue.h"
#include "main/ModuleLauncher.h"
#include "reader/workspace/BookmarkDialog.h"
#include "reader/workspace/BookmarkListDialog.h"
#include "reader/workspace/BrowserTabWidget.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/PdfReaderPage.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModuleStandIn.h"
#include "tests/support/TestEnvironment.h"

#include "services/AppConfig.h"
#include "services/ProductConstants.h"
#include "services/RecentFiles.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Answers every modal dialog that opens while it lives, after letting it stand for a moment (so
// that whatever else is queued gets its chance to run inside the dialog's event loop): a message
// box by its OK or Cancel button, any other dialog by rejecting it. Records each one as
// "title|text" and notes the most modal dialogs that were open at once and any without a parent.
class ModalAnswerer : public QObject
{
public:
    // standMs is how long one dialog must stay the active modal widget before it is answered;
    // polling starts at once, every 5 ms.
    explicit ModalAnswerer(int standMs = 60) : standMs(standMs)
    {
        // Polling is used because a timer also fires inside the nested event loop of a dialog's
        // exec(), which is how a dialog opened by a blocking call gets answered at all.
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(5);
    }

    // One entry per answered dialog, in the order answered; dialogs other than message boxes give
    // "title|" with empty text.
    QStringList shown;
    // Measured on every poll while a modal dialog is active, so a dialog hidden behind the active
    // one still counts.
    int mostOpenAtOnce = 0;
    // Counted at the moment each dialog is answered.
    int withoutParent = 0;
    // Called with each dialog before it is answered; may answer it itself (then return true).
    std::function<bool(QDialog*)> handler;

private:
    // Two-step state machine: the first poll that sees a dialog only records it and starts the
    // clock; a later poll answers it once standMs has passed. With the default 60 ms and 5 ms
    // polls a dialog is answered roughly 60 to 65 ms after it was first seen.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        // Nothing modal, or a dialog that is already hidden: nothing is recorded and the pending
        // dialog stays remembered.
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        // Counts every visible modal top-level dialog, not just the active one.
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            open += qobject_cast<QDialog*>(widget) && widget->isVisible() && widget->isModal() ? 1 : 0;
        }
        mostOpenAtOnce = std::max(mostOpenAtOnce, open);
        // A different active dialog, including one opened on top of the one being timed, restarts
        // the wait. Because current is a QPointer, a deleted dialog reads as null, so a new dialog
        // at the same address still counts as new.
        if (dialog != current) {
            current = dialog;
            since.start();
            return;
        }
        if (since.elapsed() < standMs) {
            return;
        }
        // Cleared before answering, so a dialog that is still active after its answer is timed
        // afresh and recorded a second time.
        current = nullptr;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // Recorded before the handler runs, so dialogs the handler answers itself appear in shown
        // too.
        shown.append(dialog->windowTitle() + QLatin1Char('|') + (box ? box->text() : QString()));
        withoutParent += dialog->parentWidget() ? 0 : 1;
        // A handler that returns true has answered the dialog; the default answer is skipped.
        if (handler && handler(dialog)) {
            return;
        }
        if (box) {
            // OK is clicked when the box has one; otherwise Cancel.
            QAbstractButton* button = box->button(QMessageBox::Ok);
            box->button(button ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        } else {
            // Non-message dialogs, such as download or file dialogs, are closed as rejected.
            dialog->reject();
        }
    }

    const int standMs;
    QTimer timer;
    // QPointer so that a dialog deleted between polls does not leave a dangling pointer to compare
    // against.
    QPointer<QDialog> current;
    QElapsedTimer since;
};

// Expected records in the "title|text" form that ModalAnswerer builds.
const QString kMissingFile = QStringLiteral("Open Failed|File does not exist.");
const QString kNoModule = QStringLiteral("Open Failed|No document module can open this file.");
const QString kDocumentFailed = QStringLiteral("Open Failed|Unable to open the document.");

// Delivers a drag-enter and then a drop to the middle of target, both synchronously, and reports
// whether each was accepted. The mime data lives on the stack, which is enough because sendEvent
// returns only after handling.
void sendDrop(QWidget* target, const QList<QUrl>& urls, bool* enterAccepted, bool* dropAccepted)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint position = target->rect().center();
    QDragEnterEvent enter(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts unaccepted so that only the target's handler can mark the event accepted.
    enter.setAccepted(false);
    QApplication::sendEvent(target, &enter);
    *enterAccepted = enter.isAccepted();
    // The drop is sent even when the enter was refused, unlike a real drag, so a test can check
    // that the drop handler refuses it as well.
    QDropEvent drop(QPointF(position), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(target, &drop);
    *dropAccepted = drop.isAccepted();
}

} // namespace

class tst_LauncherMainWindow : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case and serves as the module application folder; init() empties
    // its module root before each test.
    QTemporaryDir appDir;
    // Held through unique_ptr so init() can replace them for every test, which deletes the
    // previous folders.
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<QTemporaryDir> records;
    // Only listens and serves nothing, so module downloads fail.
    testsupport::LoopbackHttpServer server;

    // Only builds the path; nothing is created.
    QString filePath(const QString& name) const { return files->filePath(name); }

    // Returns the absolute path of the written file, or an empty string if it cannot be opened or
    // fully written, which callers check with isEmpty(). The default content is a single byte.
    QString createFile(const QString& name, const QByteArray& content = QByteArray("x")) const
    {
        QFile file(filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            return QString();
        }
        return QFileInfo(file).absoluteFilePath();
    }

    void install(const LauncherModule& module)
    {
        const QByteArray package = testsupport::standInPackage(
            testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")),
            testsupport::SetupMode::Normal, module.windowsExecutableName, records->path());
        QVERIFY(testsupport::runStandInSetup(package, records->path(), moduleInstallDir(module)));
    }

    // The module's program file, present but impossible to run.
    static bool writeUnstartableProgram(const LauncherModule& module)
    {
        const QString program = moduleExecutablePath(module, false, moduleApplicationDir());
        QFile file(program);
        // The chain stops at the first failing step. The file exists and is executable by its
        // owner, but its interpreter line points nowhere, so starting it fails.
        return QDir().mkpath(QFileInfo(program).absolutePath()) && file.open(QIODevice::WriteOnly) &&
               file.write("#!/nonexistent/interpreter\n") > 0 &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool holdModule() const
    {
        QFile hold(records->filePath(QStringLiteral("hold")));
        // Creates an empty "hold" file in the records folder; the result tells whether it could be
        // created.
        return hold.open(QIODevice::WriteOnly);
    }

    // The arguments the stand-in module was started with, once it has ended; null before.
    QStringList moduleArguments() const
    {
        // Before the file exists the result is a one-entry placeholder list, which never equals a
        // real expectation, so QTRY_COMPARE keeps waiting.
        QFile file(records->filePath(QStringLiteral("module-arguments")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {QStringLiteral("<not ended>")};
        }
        QStringList arguments;
        // Arguments are NUL-separated. Empty pieces are dropped, so a trailing NUL adds nothing
        // and a run without arguments gives an empty list.
        for (const QByteArray& argument : file.readAll().split('\0')) {
            if (!argument.isEmpty()) {
                arguments.append(QString::fromUtf8(argument));
            }
        }
        return arguments;
    }

    // Runs steps in the application's event loop and tells whether the last window was seen to
    // close meanwhile, which ends the program.
    static bool quitRequestedWhile(const std::function<void()>& steps)
    {
        // Created before the loop starts, so a close that happens inside steps is caught.
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        // steps is captured by reference, which holds because exec() returns before this function
        // does; exit(0) after the steps makes exec() return.
        QTimer::singleShot(0, qApp, [&steps] {
            steps();
            QCoreApplication::exit(0);
        });
        // The application's own loop is used instead of QTest waiting, because this is where
        // closing the last window leads to the program quitting.
        QCoreApplication::exec();
        return lastClosed.count() > 0;
    }

    static LauncherModule module(const QString& id)
    {
        // A linear search of the catalogue by id; an unknown id gives a default-constructed
        // LauncherModule.
        const QList<LauncherModule> catalogue = modules();
        for (const LauncherModule& entry : catalogue) {
            if (entry.id == id) {
                return entry;
            }
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before anything reads settings, so recent files and the last-open folder are stored
        // under these names.
        QCoreApplication::setOrganizationName(ProductConstants::COMPANY_NAME);
        QCoreApplication::setApplicationName(ProductConstants::PRODUCT_FULL_NAME);
        QVERIFY(appDir.isValid());
        // Module installs and lookups go to the temporary application folder, not a real
        // installation.
        setModuleApplicationDirForTesting(appDir.path());
        // Nothing is served: a download fails at once and its dialog waits to be closed.
        QVERIFY(server.listen());
        // Downloads are pointed at the local server, which fails them.
        QVERIFY(setModuleDownloadServerForTesting(server.baseUrl()));
    }

    void init()
    {
        // Replacing the pointers deletes the previous test's folders and their contents.
        files = std::make_unique<QTemporaryDir>();
        records = std::make_unique<QTemporaryDir>();
        QVERIFY(files->isValid() && records->isValid());
        // Uninstalls every module an earlier test installed.
        QDir(modulesRootDir(false, appDir.path())).removeRecursively();
        // Recent files and the last-open folder start empty, so each row's expected values are
        // exact.
        saveRecentFiles({});
        AppConfig::instance()->setLastOpenPath(QString());
    }

    void openFile_data()
    {
        QTest::addColumn<QString>("name");    // created in a temporary folder, unless below
        QTest::addColumn<QString>("created"); // "file", "folder" or "" (nothing)
        // A module id to install first; a suffix of ", cannot start" writes an unstartable program
        // instead.
        QTest::addColumn<QString>("installed");
        // Expected "title|text" records in order; "%1" is replaced by the launcher's own error
        // text.
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("readerPage");
        QTest::addColumn<int>("tabs");        // of the viewer page
        QTest::addColumn<bool>("remembered"); // last-open folder and recent files
        QTest::addColumn<bool>("launched");

        // A missing file is reported and nothing is remembered.
        QTest::newRow("missing file") << "gone.pdf"
                                      << ""
                                      << "" << QStringList{kMissingFile} << false << 0 << false << false;
        // A folder whose name looks like a PDF is reported as a missing file.
        QTest::newRow("directory") << "folder.pdf"
                                   << "folder"
                                   << "" << QStringList{kMissingFile} << false << 0 << false << false;
        // An upper-case suffix still reaches the viewer; openFile copies a real PDF fixture for
        // such a row because its suffix check ignores case.
        QTest::newRow("pdf") << "Report.PDF"
                             << "file"
                             << "" << QStringList() << true << 1 << true << false;
        // The viewer page reports it and stays in front, without a tab.
        QTest::newRow("damaged pdf") << "broken.pdf"
                                     << "damaged"
                                     << "" << QStringList{kDocumentFailed} << true << 0 << true << false;
        // A file no module opens is still remembered as a recent file.
        QTest::newRow("unknown suffix") << "notes.txt"
                                        << "file"
                                        << "" << QStringList{kNoModule} << false << 0 << true << false;
        // A known format whose module has no home card gets the same message.
        QTest::newRow("format without a card") << "drawing.vsdx"
                                               << "file"
                                               << "" << QStringList{kNoModule} << false << 0 << true << false;
        QTest::newRow("no suffix") << "README"
                                   << "file"
                                   << "" << QStringList{kNoModule} << false << 0 << true << false;
        // The space in the name checks that the module receives the path as a single argument.
        QTest::newRow("module installed") << "mail box.pst"
                                          << "file"
                                          << "pst" << QStringList() << false << 0 << true << true;
        // The program is there but cannot be run: the launcher's own error is shown.
        QTest::newRow("module cannot start")
            << "plan.dxf"
            << "file"
            << "dxf, cannot start" << QStringList{"Open Failed|%1"} << false << 0 << true << false;
        // The download fails (nothing is served) and the dialog is closed: nothing is started.
        QTest::newRow("module missing")
            << "plan.dxf"
            << "file"
            << "" << QStringList{"Install DXF Vellix|"} << false << 0 << true << false;
    }

    void openFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, created);
        QFETCH(QString, installed);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, readerPage);
        QFETCH(int, tabs);
        QFETCH(bool, remembered);
        QFETCH(bool, launched);

        // A PDF header with no valid document behind it, so the viewer fails to open it.
        if (created == QLatin1String("damaged")) {
            QVERIFY(!createFile(name, "%PDF-1.4\nnot a document\n").isEmpty());
        } else if (created == QLatin1String("file") &&
                   QFileInfo(name).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
            QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("pages-1.pdf")), filePath(name)));
        } else if (created == QLatin1String("file")) {
            QVERIFY(!createFile(name).isEmpty());
        } else if (created == QLatin1String("folder")) {
            QVERIFY(QDir(files->path()).mkdir(name));
        }
        // ", cannot start" is 14 characters, so chop(14) turns "dxf, cannot start" into "dxf".
        const bool cannotStart = installed.endsWith(QLatin1String(", cannot start"));
        if (cannotStart) {
            installed.chop(14);
            QVERIFY(writeUnstartableProgram(module(installed)));
        } else if (!installed.isEmpty()) {
            install(module(installed));
        }
        // Shown and exposed before the spy is made, so page changes during start-up are not
        // counted.
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy pageChanges(&window, &LauncherMainWindow::homePageActiveChanged);

        // Must exist before openFile, which blocks inside any dialog it opens.
        ModalAnswerer answerer;
        window.openFile(filePath(name));

        if (cannotStart) {
            // The error text depends on the platform, so the same failing launch is repeated here
            // to learn it and put it into the expected record.
            ModuleLauncher launcher;
            QVERIFY(!launcher.launch(module(installed), filePath(name)));
            QVERIFY(!launcher.lastError().isEmpty());
            dialogs.replaceInStrings(QStringLiteral("%1"), launcher.lastError());
        }
        QCOMPARE(answerer.shown, dialogs);
        QCOMPARE(answerer.withoutParent, 0);
        // The viewer page is active exactly when the home page is not.
        QCOMPARE(!window.isHomePageActive(), readerPage);
        QCOMPARE(window.windowTitle(),
                 readerPage ? QStringLiteral("PDF Vellix") : QStringLiteral("Orvane Pagemoor"));
        // Showing the viewer emits exactly one page change; staying on the home page emits none.
        QCOMPARE(pageChanges.count(), readerPage ? 1 : 0);
        QCOMPARE(window.pdfReaderPage()->tabWidget()->count(), tabs);
        // Recent files hold the absolute path.
        const QString absolute = QFileInfo(filePath(name)).absoluteFilePath();
        QCOMPARE(loadRecentFiles(), remembered ? QStringList{absolute} : QStringList());
        // The last-open folder is the folder of the opened file.
        QCOMPARE(AppConfig::instance()->lastOpenPath(), remembered ? files->path() : QString());

        // A started module hides the window until it ends.
        QCOMPARE(window.isVisible(), !launched);
        if (launched) {
            QTRY_COMPARE(moduleArguments(), QStringList{absolute});
            QTRY_VERIFY(window.isVisible());
            QVERIFY(window.isHomePageActive());
            // Quit-on-close, cleared while the module runs, is set again once it ends.
            QVERIFY(window.testAttribute(Qt::WA_QuitOnClose));
        }
    }

    void queuedFilesOpenOneAfterAnother()
    {
        // As the program queues its own file arguments: one zero-delay timer each. The first
        // waits in its download dialog; the others must wait for it, not open inside it.
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList paths{createFile(QStringLiteral("plan.dxf")), filePath(QStringLiteral("gone.pdf")),
                                createFile(QStringLiteral("notes.txt"))};
        // The longer stand gives the other two zero-delay timers time to fire inside the first
        // dialog's loop, if the window did not hold them back.
        ModalAnswerer answerer(150);
        for (const QString& path : paths) {
            // path is captured by value, since the loop variable is gone when the timer fires.
            QTimer::singleShot(0, &window, [&window, path] { window.openFile(path); });
        }
        QTRY_COMPARE(answerer.shown.size(), 3);
        QCOMPARE(answerer.shown, QStringList({"Install DXF Vellix|", kMissingFile, kNoModule}));
        // The later files never opened a second modal dialog over the first.
        QCOMPARE(answerer.mostOpenAtOnce, 1);
        // Opened in their order: the newest recent file is the last one.
        QCOMPARE(loadRecentFiles(), QStringList({paths.at(2), paths.at(0)}));
    }

    void hiddenWindowSurvivesItsDialogs()
    {
        // While a module runs the window is hidden; a message about a later file must not end the
        // program when it is closed. Run in the application's own event loop, as in the program,
        // where closing the last window asks the application to quit.
        const LauncherModule pst = module(QStringLiteral("pst"));
        install(pst);
        // The hold keeps the module running for the whole test, so the window stays hidden.
        QVERIFY(holdModule());
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openFile(createFile(QStringLiteral("box.pst")));
        QVERIFY(!window.isVisible());

        ModalAnswerer answerer;
        // The missing-file message is shown and closed inside the application's loop; false means
        // the last-window-closed signal never came.
        QCOMPARE(quitRequestedWhile([&] { window.openFile(filePath(QStringLiteral("gone.pdf"))); }), false);
        QCOMPARE(answerer.shown, QStringList{kMissingFile});
        QCOMPARE(answerer.withoutParent, 0);

        // Removing the hold lets the module end, after which the window is shown again.
        QVERIFY(QFile::remove(records->filePath(QStringLiteral("hold"))));
        QTRY_VERIFY(window.isVisible());
    }

    void drops_data()
    {
        // Dropped in this order: "create:NAME" is a file made in a temporary folder, anything else
        // a local path ("/...") or an address.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("dialogs");
        // The single path expected in recent files afterwards; empty when none.
        QTest::addColumn<QString>("opened"); // the one file opened, by name

        // Only the first local file is opened, so there is one message and one recent file.
        QTest::newRow("three files") << QStringList{"create:a.txt", "create:b.txt", "create:c.txt"} << true
                                     << QStringList{kNoModule} << "a.txt";
        // A web address ahead of it is skipped, not opened.
        QTest::newRow("web address first") << QStringList{"https://example.org/first.pdf", "create:a.txt"}
                                           << true << QStringList{kNoModule} << "a.txt";
        // The temporary folder path starts with '/' on Unix, so it is dropped as a local path and
        // reported as missing.
        QTest::newRow("folder") << QStringList{QDir::tempPath()} << true << QStringList{kMissingFile} << "";
        QTest::newRow("missing path")
            << QStringList{"/nonexistent/x.pdf"} << true << QStringList{kMissingFile} << "";
        // With no local file at all both the enter and the drop are refused and no dialog appears.
        QTest::newRow("no local file")
            << QStringList{"https://example.org/a.pdf"} << false << QStringList() << "";
    }

    void drops()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, accepted);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, opened);

        QList<QUrl> urls;
        for (const QString& item : items) {
            if (item.startsWith(QLatin1String("create:"))) {
                // mid(7) strips the seven characters of "create:".
                urls.append(QUrl::fromLocalFile(createFile(item.mid(7))));
            } else if (item.startsWith(QLatin1Char('/'))) {
                urls.append(QUrl::fromLocalFile(item));
            } else {
                urls.append(QUrl(item));
            }
        }

        LauncherMainWindow window;
        // Without this the window would never get the drag events.
        QVERIFY(window.acceptDrops());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModalAnswerer answerer;
        bool enterAccepted = false;
        bool dropAccepted = false;
        // Any dialog the drop opens is answered inside this synchronous call.
        sendDrop(&window, urls, &enterAccepted, &dropAccepted);
        QCOMPARE(enterAccepted, accepted);
        QCOMPARE(dropAccepted, accepted);
        QCOMPARE(answerer.shown, dialogs);
        QCOMPARE(loadRecentFiles(), opened.isEmpty() ? QStringList() : QStringList{filePath(opened)});
    }

    void cardClicks()
    {
        const LauncherModule pst = module(QStringLiteral("pst"));
        install(pst);
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy pageChanges(&window, &LauncherMainWindow::homePageActiveChanged);

        // The pdf card shows the viewer page; only a left click released over a card counts.
        HomeModuleCard* pdfCard = window.moduleCard(QStringLiteral("pdf"));
        QVERIFY(pdfCard);
        // A right click does nothing.
        QTest::mouseClick(pdfCard, Qt::RightButton);
        // Pressed inside the card and released outside it, at x = -5, so no click counts.
        QTest::mousePress(pdfCard, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(pdfCard, Qt::LeftButton, {}, QPoint(-5, 10));
        QVERIFY(window.isHomePageActive());
        QTest::mouseClick(pdfCard, Qt::LeftButton);
        QVERIFY(!window.isHomePageActive());
        QCOMPARE(window.windowTitle(), QStringLiteral("PDF Vellix"));
        window.showHomePage();
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvane Pagemoor"));
        // The signal's argument is true when the home page becomes active: first false for the
        // viewer, then true for home.
        QCOMPARE(pageChanges.count(), 2);
        QCOMPARE(pageChanges.at(0).at(0).toBool(), false);
        QCOMPARE(pageChanges.at(1).at(0).toBool(), true);

        // A module that is not installed offers its download; closing the dialog starts nothing.
        {
            // Scoped, so this answerer's timer is gone before the module start below.
            ModalAnswerer answerer;
            QTest::mouseClick(window.moduleCard(QStringLiteral("winmail")), Qt::LeftButton);
            QCOMPARE(answerer.shown, QStringList{"Install Winmail Vellix|"});
            QCOMPARE(answerer.withoutParent, 0);
            // Nothing was started, so the window stays visible.
            QVERIFY(window.isVisible());
        }

        // An installed module starts without a file while the window hides, and its end brings the
        // home page back to the front.
        window.showReaderPage();
        QVERIFY(holdModule());
        QTest::mouseClick(window.moduleCard(QStringLiteral("pst")), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        // Cleared while hidden so that the hidden window counts as closed for quitting.
        QVERIFY(!window.testAttribute(Qt::WA_QuitOnClose));
        // Waits for the module to report its start before releasing the hold, so the run really
        // happened.
        QTRY_VERIFY(QFileInfo::exists(records->filePath(QStringLiteral("module-started"))));
        QVERIFY(QFile::remove(records->filePath(QStringLiteral("hold"))));
        QTRY_VERIFY(window.isVisible());
        // An empty list: the module was started without a file.
        QCOMPARE(moduleArguments(), QStringList());
        QVERIFY(window.isHomePageActive());
        QVERIFY(window.testAttribute(Qt::WA_QuitOnClose));
    }

    void viewerPageAndBookmarkRoutes()
    {
        QStringList paths;
        for (const QString& name :
             {QStringLiteral("first.pdf"), QStringLiteral("second.pdf"), QStringLiteral("third.pdf")}) {
            QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("pages-12.pdf")), filePath(name)));
            paths.append(filePath(name));
        }
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A services record bound to this window, used as the menu and frame would use it.
        const CustomWindowFrameServices services = launcherServices(&window);
        PdfReaderPage* page = window.pdfReaderPage();

        // One tab per document; the same document again selects its tab.
        services.openFile(paths.at(0));
        services.openFile(paths.at(1));
        // Reopening the first document selects tab 0 and keeps two tabs.
        services.openFile(paths.at(0));
        QCOMPARE(page->tabWidget()->count(), 2);
        QCOMPARE(page->tabWidget()->currentIndex(), 0);
        // What the viewer page opens by its own ways is a recent file too.
        QVERIFY(page->openFile(paths.at(2)));
        // Newest first: third; first, reopened after second, comes before it.
        QCOMPARE(loadRecentFiles(), QStringList({paths.at(2), paths.at(0), paths.at(1)}));

        // Home and back: the pdf card shows the tabs as they were.
        Q_EMIT page->homeRequested();
        QVERIFY(window.isHomePageActive());
        QTest::mouseClick(window.moduleCard(QStringLiteral("pdf")), Qt::LeftButton);
        QVERIFY(!window.isHomePageActive());
        QCOMPARE(page->tabWidget()->count(), 3);
        // Tab 2 is the third document, opened last by the page itself.
        QCOMPARE(page->tabWidget()->currentIndex(), 2);

        // The menu's bookmark commands, chosen on the home page, bring the viewer page forward
        // with the add overlay on the current tab, or with the bookmark list.
        window.showHomePage();
        services.fileAction(AppMenu::AddBookmark);
        QVERIFY(!window.isHomePageActive());
        // The add overlay is a child of the current document tab.
        auto* overlay = page->currentDocumentTab()->findChild<BookmarkDialog*>();
        QVERIFY(overlay);
        // QTRY because the overlay may appear only after queued events run.
        QTRY_VERIFY(overlay->isVisible());
        overlay->close();

        window.showHomePage();
        services.fileAction(AppMenu::OpenManagerBookmarks);
        QVERIFY(!window.isHomePageActive());
        // The bookmark list is a child of the viewer page.
        auto* list = page->findChild<BookmarkListDialog*>();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        list->close();
    }

    void addBookmarkWithoutATabKeepsThePage_data()
    {
        QTest::addColumn<bool>("tabClosed");
        QTest::newRow("nothing opened") << false;
        QTest::newRow("last tab closed") << true;
    }

    void addBookmarkWithoutATabKeepsThePage()
    {
        QFETCH(bool, tabClosed);
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const CustomWindowFrameServices services = launcherServices(&window);
        PdfReaderPage* page = window.pdfReaderPage();
        if (tabClosed) {
            QVERIFY(
                QFile::copy(testsupport::fixturePath(QStringLiteral("pages-1.pdf")), filePath("one.pdf")));
            services.openFile(filePath("one.pdf"));
            QCOMPARE(page->tabWidget()->count(), 1);
            // Emitted as the tab bar would when its close button is pressed.
            Q_EMIT page->tabWidget()->tabCloseRequested(0);
            QCOMPARE(page->tabWidget()->count(), 0);
            window.showHomePage();
        }

        QVERIFY(window.isHomePageActive());
        services.fileAction(AppMenu::AddBookmark);
        // Lets any queued page switch or overlay happen before the checks.
        QCoreApplication::processEvents();
        QVERIFY(window.isHomePageActive());
        QVERIFY(window.findChildren<BookmarkDialog*>().isEmpty());
    }

    void cardsAndBadges()
    {
        LauncherMainWindow window;
        // Card ids in their expected grid order.
        const QStringList ids{"pdf", "pst", "winmail", "djvu", "dxf"};
        QGridLayout* grid = nullptr;
        // Picks the grid layout that contains the pdf card.
        for (QGridLayout* layout : window.findChildren<QGridLayout*>()) {
            grid = layout->indexOf(window.moduleCard(QStringLiteral("pdf"))) >= 0 ? layout : grid;
        }
        QVERIFY(grid);
        // The grid holds exactly these five cards and nothing else.
        QCOMPARE(grid->count(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            HomeModuleCard* card = window.moduleCard(ids.at(i));
            QVERIFY2(card, qPrintable(ids.at(i)));
            int row = -1;
            int column = -1;
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(grid->indexOf(card), &row, &column, &rowSpan, &columnSpan);
            // Three columns filled row by row: i = 3 gives column 0, row 1, and i = 4 gives column
            // 1, row 1.
            QCOMPARE(QPoint(column, row), QPoint(i % 3, i / 3));
            // Only the first card carries a badge.
            QCOMPARE(card->badgeText(), i == 0 ? QStringLiteral("Free") : QString());
            QVERIFY(card->hasIcon());
            QCOMPARE(card->focusPolicy(), Qt::NoFocus);
        }
        // Every module of the catalogue has its icon, also those without a card.
        for (const LauncherModule& entry : moduleCatalogue(true)) {
            // Icons are resources named after the module id, for example id "pdf" gives
            // ":/img/pdf_btn_icon.png".
            QVERIFY2(!QPixmap(QStringLiteral(":/img/%1_btn_icon.png").arg(entry.id)).isNull(),
                     qPrintable(entry.id));
        }

        // An installation changes no badge.
        install(module(QStringLiteral("dxf")));
        // Refreshes the cards so they reflect the new installation.
        window.refreshModuleCards();
        QCOMPARE(window.moduleCard(QStringLiteral("dxf"))->badgeText(), QString());
        QCOMPARE(window.moduleCard(QStringLiteral("pdf"))->badgeText(), QStringLiteral("Free"));

        // The cards share the width of a row at a fixed height.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomeModuleCard* first = window.moduleCard(QStringLiteral("pdf"));
        // Fixed height of 190 pixels.
        QCOMPARE(first->height(), 190);
        // The first cards of the two rows get the same width.
        QCOMPARE(window.moduleCard(QStringLiteral("djvu"))->width(), first->width());
        // The card renders to a non-null image.
        QVERIFY(!first->grab().isNull());
    }

    void initialSize_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        // The larger size 1120 x 750 is used only when the available area holds it in both
        // directions; otherwise the minimum 900 x 560, even when the area is smaller still. A
        // missing screen, an empty size, gives the larger size.
        QTest::newRow("laptop 1366 x 728") << QSize(1366, 728) << QSize(900, 560);
        QTest::newRow("full HD 1920 x 1040") << QSize(1920, 1040) << QSize(1120, 750);
        QTest::newRow("just large enough") << QSize(1120, 750) << QSize(1120, 750);
        // 1119 x 900 is one pixel short in width alone, yet falls back to 900 x 560.
        QTest::newRow("one pixel too narrow") << QSize(1119, 900) << QSize(900, 560);
        QTest::newRow("one pixel too low") << QSize(1600, 749) << QSize(900, 560);
        QTest::newRow("smaller than the minimum") << QSize(640, 480) << QSize(900, 560);
        QTest::newRow("no screen") << QSize() << QSize(1120, 750);
    }

    void initialSize()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        // Static, so no window or screen is needed.
        QCOMPARE(LauncherMainWindow::applyInitialSize(available), expected);
    }

    void windowSizes()
    {
        LauncherMainWindow window;
        // The minimum equals the smaller initial size.
        QCOMPARE(window.minimumSize(), QSize(900, 560));
        // The constructor sizes the window from the primary screen's available area.
        QCOMPARE(window.size(), LauncherMainWindow::applyInitialSize(
                                    QGuiApplication::primaryScreen()->availableGeometry().size()));
    }

    void addFileDialog()
    {
        const QString path = createFile(QStringLiteral("notes.txt"));
        // The dialog must start in this folder.
        AppConfig::instance()->setLastOpenPath(files->path());
        LauncherMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ModalAnswerer answerer;
        QStringList filters;
        QString folder;
        // Only a file dialog is answered here; any other dialog falls back to the default answer.
        answerer.handler = [&](QDialog* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            if (!fileDialog) {
                return false;
            }
            filters = fileDialog->nameFilters();
            // Recorded before answering, while the dialog is still open.
            folder = fileDialog->directory().absolutePath();
            // As a user types the name into the dialog's name field and presses Return.
            auto* nameField = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nameField) {
                return false;
            }
            nameField->setText(QFileInfo(path).fileName());
            // Return accepts the dialog with the typed name, which hands the file on to openFile.
            QTest::keyClick(nameField, Qt::Key_Return);
            return true;
        };
        // Blocks until the file dialog and the message that follows have both been answered.
        window.promptAddFile();
        QCOMPARE(answerer.withoutParent, 0);
        QCOMPARE(folder, files->path());
        QCOMPARE(filters, QStringList({"Documents (*.pdf *.pst *.dat *.tnef *.djvu *.djv *.xps *.oxps *.vsd "
                                       "*.vsdx *.vdx *.wpd *.wp *.wp5 *.wp6 *.w51 *.w52 *.w60 *.w61 *.wpt "
                                       "*.frm *.dxf)",
                                       "All Files (*)"}));
        // The chosen file went through openFile: its format has no module.
        QCOMPARE(answerer.shown, QStringList({"Open Document|", kNoModule}));
        // Remembered even though no module could open it.
        QCOMPARE(loadRecentFiles(), QStringList{path});
    }

    void servicesRecord()
    {
        install(module(QStringLiteral("dxf")));
        // Held by pointer so the window can be destroyed while copies of the services record live
        // on.
        auto window = std::make_unique<LauncherMainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const CustomWindowFrameServices services = launcherServices(window.get());
        QCOMPARE(services.mode, 1);
        {
            ModalAnswerer answerer;
            services.openFile(filePath(QStringLiteral("gone.pdf")));
            // Opens the file dialog, which the answerer rejects.
            services.fileAction(AppMenu::AddFile);
            // Commands the launcher does not serve do nothing.
            for (const AppMenu::FileAction action :
                 {AppMenu::ClearAll, AppMenu::SelectAll, AppMenu::AppClose, AppMenu::ClearFinishedItems}) {
                services.fileAction(action);
            }
            // The unserved commands added no dialogs.
            QCOMPARE(answerer.shown, QStringList({kMissingFile, "Open Document|"}));
            QCOMPARE(answerer.withoutParent, 0);
        }
        // init() cleared earlier installs, so only dxf is installed.
        QCOMPARE(services.installedModules().size(), 1);
        QCOMPARE(services.installedModules().constFirst().moduleId, QStringLiteral("dxf"));
        {
            ModalAnswerer answerer;
            // Both questions come, and are cancelled.
            services.removeInstalledModule(QStringLiteral("dxf"));
            services.removeAllInstalledModules();
            QCOMPARE(answerer.shown.size(), 2);
            // Only prefixes are checked; the texts continue past them.
            QVERIFY(answerer.shown.at(0).startsWith(QLatin1String("Remove Module|Remove DXF Vellix")));
            QVERIFY(answerer.shown.at(1).startsWith(QLatin1String("Note|Remove all downloaded")));
            QVERIFY(isModuleInstalled(module(QStringLiteral("dxf"))));
        }

        // Copies of the record may outlive the window: then they do nothing.
        window.reset();
        ModalAnswerer answerer;
        services.openFile(filePath(QStringLiteral("gone.pdf")));
        services.fileAction(AppMenu::AddFile);
        services.fileAction(AppMenu::AddBookmark);
        services.fileAction(AppMenu::OpenManagerBookmarks);
        services.removeInstalledModule(QStringLiteral("dxf"));
        services.removeAllInstalledModules();
        // With the window gone no modules are reported.
        QVERIFY(services.installedModules().isEmpty());
        // Lets any queued dialog appear before checking that none did.
        QCoreApplication::processEvents();
        QVERIFY(answerer.shown.isEmpty());
    }

    void firstLocalFile_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QList<QUrl>() << QString();
        QTest::newRow("web only") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.pdf"))}
                                  << QString();
        QTest::newRow("first local after a web address")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.pdf")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/b c.pdf")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/d.pdf"))}
            << QStringLiteral("/tmp/b c.pdf");
    }

    void firstLocalFile()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, expected);
        QMimeData mime;
        mime.setUrls(urls);
        QCOMPARE(firstLocalFileFromMime(&mime), expected);
        // A null mime object gives an empty string.
        QCOMPARE(firstLocalFileFromMime(nullptr), QString());
    }
};

PAGEMOOR_TEST_MAIN(tst_LauncherMainWindow)
#include "tst_launchermainwindow.moc"
