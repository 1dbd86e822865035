/*
 * Builds the launcher window's home page of module cards and its PDF viewer page in one stack, and
 * routes every request to open something. Drops, the Add File dialog and outside callers reach
 * openFile, and card clicks reach onCardClicked; both go through runInTurn, so only one open runs
 * at a time and the others follow in the order they came. openNow looks up the file's module in
 * the catalogue and shows PDFs in the viewer page. For other modules it installs the module
 * through a modal download dialog if needed, starts it with ModuleLauncher, and hides the window
 * until moduleFinished brings the home page back.
 */
#include "main/LauncherMainWindow.h"

#include "main/HomeModuleCard.h"
#include "main/ModuleCatalogue.h"
#include "main/ModuleDownloadDialog.h"
#include "main/ModuleLauncher.h"
#include "main/ModuleRemovalManager.h"
#include "main/SingleInstance.h"

#include "reader/workspace/PdfReaderPage.h"

#include "services/AppConfig.h"
#include "services/LogLine.h"
#include "services/NativeMessageBox.h"
#include "services/ProductConstants.h"
#include "services/RecentFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

LauncherMainWindow::LauncherMainWindow(QWidget* parent) : QMainWindow(parent)
{
    // Dragged files are then handled by dragEnterEvent and dropEvent, which pass the first local
    // file to openFile.
    setAcceptDrops(true);

    stack = new QStackedWidget(this);
    homePage = new QWidget(this);
    auto* homeLayout = new QVBoxLayout(homePage);
    homeLayout->setContentsMargins(32, 28, 32, 28);
    homeLayout->setSpacing(18);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    // The grid is filled before it is placed between the two stretches.
    populateModules(grid);
    // The cards sit in the middle of the page, however tall the window is.
    homeLayout->addStretch();
    homeLayout->addLayout(grid);
    homeLayout->addStretch();

    readerPage = new PdfReaderPage(this);
    // A page of this window, not a window of its own: the window's minimum governs, and the frame
    // takes its title bar out of it. A larger minimum of the page's own would cut off its bottom.
    readerPage->setMinimumSize(0, 0);
    // Every document the viewer page opens, by whatever route, is a recent file.
    readerPage->fileOpenedCallback = [](const QString& path) {
        LogLine(logInfo) << "Document opened:" << path;
        addRecentFile(path);
    };
    // The viewer page's own way home leads to the same page switch as a finished module.
    connect(readerPage, &PdfReaderPage::homeRequested, this, &LauncherMainWindow::showHomePage);

    moduleLauncher = new ModuleLauncher(this);
    // moduleFinished is the only route by which the window, hidden by launchModule, is shown
    // again.
    connect(moduleLauncher, &ModuleLauncher::moduleFinished, this, &LauncherMainWindow::onModuleFinished);

    stack->addWidget(homePage);
    stack->addWidget(readerPage);
    setCentralWidget(stack);

    // Equals the smaller of the two sizes applyInitialSize returns, so the first size is never
    // below the minimum.
    setMinimumSize(900, 560);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen an invalid QSize is passed, and applyInitialSize treats it as a
    // 1920x1080 screen.
    resize(applyInitialSize(screen ? screen->availableGeometry().size() : QSize()));
    showHomePage();
    setWindowTitle(ProductConstants::PRODUCT_FULL_NAME);
}

LauncherMainWindow::~LauncherMainWindow() = default;

void LauncherMainWindow::populateModules(QGridLayout* grid)
{
    const QList<LauncherModule> entries = modules();
    for (int i = 0; i < entries.size(); ++i) {
        const LauncherModule& entry = entries.at(i);
        auto* card =
            new HomeModuleCard(entry.id, entry.name, entry.description, badgeForModule(entry.id), this);
        // entry is captured by value, so each card's handler keeps its own copy of the module
        // after the local list is gone.
        card->setClickHandler([this, entry] { onCardClicked(entry); });
        // Three cards per row: the fifth entry (i = 4) goes to row 4 / 3 = 1, column 4 % 3 = 1.
        grid->addWidget(card, i / 3, i % 3);
        // Keyed by module id, so refreshModuleCards and moduleCard can find a card again.
        moduleCards.insert(entry.id, card);
    }
}

void LauncherMainWindow::openFile(const QString& filePath)
{
    runInTurn([this, filePath] { openNow(filePath); });
}

void LauncherMainWindow::runInTurn(const std::function<void()>& work)
{
    // A modal dialog of one open runs an event loop of its own, in which timers and forwarded
    // files would start the next open on top of it.
    if (opening) {
        // The queued work runs from the drain loop below, in the call that set opening, once its
        // own work has returned.
        waitingOpens.append(work);
        return;
    }
    opening = true;
    work();
    while (!waitingOpens.isEmpty()) {
        // The item is taken off the list before it runs, so any open it queues in turn is appended
        // behind it and still drained here. opening stays true for the whole drain.
        waitingOpens.takeFirst()();
    }
    opening = false;
}

void LauncherMainWindow::openNow(const QString& filePath)
{
    LogLine(logInfo) << "Open file:" << filePath;
    const QFileInfo info(filePath);
    // A missing path and a folder both end here, with the same message.
    if (!info.exists() || !info.isFile()) {
        LogLine(logWarning) << "File not found:" << filePath;
        NativeMessageBox::show(this, NativeMessageBox::FileNotFound);
        return;
    }
    const QString absolutePath = info.absoluteFilePath();
    // The folder, not the file, is stored so the next file dialog starts there.
    AppConfig::instance()->setLastOpenPath(info.absolutePath());
    // The file is recorded before its module is looked up, so a file no module can open is still
    // added to the recent list.
    addRecentFile(absolutePath);

    LauncherModule module;
    // moduleForFile searches only the five entries of modules(), so suffixes that only the full
    // catalogue lists, such as xps or vsd, end in the warning below.
    if (!moduleForFile(absolutePath, &module)) {
        LogLine(logWarning) << "No module for file:" << filePath;
        NativeMessageBox::warning(this, tr("Open Failed"), tr("No document module can open this file."));
        return;
    }
    if (module.builtIn || module.id == QLatin1String("pdf")) {
        showReaderPage();
        // A document that cannot be loaded has been reported by the viewer page itself.
        readerPage->openFile(absolutePath);
        return;
    }
    // False when the download dialog was cancelled or the program file is still missing after it.
    // Nothing is launched then.
    if (ensureModuleInstalled(module)) {
        launchModule(module, absolutePath);
    }
}

void LauncherMainWindow::promptAddFile()
{
    // Returns an empty string when the dialog is cancelled, and then nothing is opened.
    const QString filePath =
        QFileDialog::getOpenFileName(this, tr("Open Document"), AppConfig::instance()->lastOpenPath(),
                                     tr("Documents (*.pdf *.pst *.dat *.tnef *.djvu *.djv *.xps *.oxps *.vsd "
                                        "*.vsdx *.vdx *.wpd *.wp *.wp5 "
                                        "*.wp6 *.w51 *.w52 *.w60 *.w61 *.wpt *.frm *.dxf);;All Files (*)"));
    if (!filePath.isEmpty()) {
        openFile(filePath);
    }
}

void LauncherMainWindow::onCardClicked(const LauncherModule& module)
{
    // Routed through runInTurn like a file, because the download dialog would otherwise let a
    // second open start inside its event loop.
    runInTurn([this, module] {
        if (module.builtIn || module.id == QLatin1String("pdf")) {
            showReaderPage();
        } else if (ensureModuleInstalled(module)) {
            // An empty path starts the module with no file.
            launchModule(module, QString());
        }
    });
}

bool LauncherMainWindow::ensureModuleInstalled(const LauncherModule& module)
{
    if (isModuleInstalled(module)) {
        return true;
    }
    ModuleDownloadDialog dialog(module, this);
    // exec runs a nested event loop until the dialog closes. This is why opens are queued in
    // runInTurn.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    refreshModuleCards();
    // Checked again, because an accepted dialog alone does not prove the program file exists.
    return isModuleInstalled(module);
}

void LauncherMainWindow::launchModule(const LauncherModule& module, const QString& filePath)
{
    // On failure the window stays visible and shows the launcher's lastError text.
    if (!moduleLauncher->launch(module, filePath)) {
        NativeMessageBox::warning(this, tr("Open Failed"), moduleLauncher->lastError());
        return;
    }
    // The program goes on running behind the module and comes back when it ends.
    QWidget* topLevel = window();
    // Cleared before hiding, so the window going away does not end the application while the
    // module runs.
    topLevel->setAttribute(Qt::WA_QuitOnClose, false);
    topLevel->hide();
}

void LauncherMainWindow::onModuleFinished()
{
    showHomePage();
    bringWindowToFront(this);
}

void LauncherMainWindow::refreshModuleCards()
{
    const QList<LauncherModule> entries = modules();
    for (const LauncherModule& entry : entries) {
        if (HomeModuleCard* card = moduleCards.value(entry.id)) {
            card->setBadge(badgeForModule(entry.id));
        }
    }
}

QString LauncherMainWindow::badgeForModule(const QString& id)
{
    // Only the built-in PDF entry gets a badge; every other id gets an empty text, which shows
    // none.
    return id == QLatin1String("pdf") ? QStringLiteral("Free") : QString();
}

QSize LauncherMainWindow::applyInitialSize(const QSize& availableSize)
{
    const QSize available = availableSize.isValid() ? availableSize : QSize(1920, 1080);
    // Both sides must fit: a 1366x728 area fails on height (728 < 750) and gets 900x560.
    if (available.width() >= 1120 && available.height() >= 750) {
        return QSize(1120, 750);
    }
    return QSize(900, 560);
}

void LauncherMainWindow::showHomePage()
{
    stack->setCurrentWidget(homePage);
    homePage->updateGeometry();
    stack->updateGeometry();
    setWindowTitle(ProductConstants::PRODUCT_FULL_NAME);
    // Tells listeners which page is now in front. showReaderPage sends false.
    Q_EMIT homePageActiveChanged(true);
}

void LauncherMainWindow::showReaderPage()
{
    stack->setCurrentWidget(readerPage);
    setWindowTitle(tr("PDF Vellix"));
    Q_EMIT homePageActiveChanged(false);
}

bool LauncherMainWindow::isHomePageActive() const
{
    return stack->currentWidget() == homePage;
}

HomeModuleCard* LauncherMainWindow::moduleCard(const QString& id) const
{
    return moduleCards.value(id);
}

PdfReaderPage* LauncherMainWindow::pdfReaderPage() const
{
    return readerPage;
}

QList<AppMenu::LauncherModuleRemovalItem> LauncherMainWindow::installedRemovalItems() const
{
    QList<AppMenu::LauncherModuleRemovalItem> items;
    // installedModules skips built-in entries, so the viewer never appears in the removal list.
    const QList<LauncherModule> installed = installedModules();
    for (const LauncherModule& module : installed) {
        items.append({module.id, module.name});
    }
    return items;
}

void LauncherMainWindow::removeModule(const QString& moduleId)
{
    const QList<LauncherModule> installed = installedModules();
    for (const LauncherModule& module : installed) {
        if (module.id != moduleId) {
            continue;
        }
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Remove Module"),
            tr("Remove %1 from this computer?\nYou can re-download them anytime.").arg(module.name),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        // On Cancel the cards are left as they are and the method returns.
        if (answer == QMessageBox::Yes) {
            removeInstalledModule(module);
            refreshModuleCards();
        }
        return;
    }
    // Reached only when moduleId is not an installed module; nothing is asked or removed, and the
    // badges are refreshed.
    refreshModuleCards();
}

void LauncherMainWindow::removeAllModules()
{
    // With nothing installed there is no question; only the badges are refreshed.
    if (installedModules().isEmpty()) {
        refreshModuleCards();
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Note"), tr("Remove all downloaded Pagemoor modules?\nYou can re-download them anytime."),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) {
        return;
    }
    QString error;
    // On failure the error text is shown and the cards are not refreshed.
    if (!removeAllInstalledModules(&error)) {
        NativeMessageBox::warning(this, tr("Remove Failed"), error);
        return;
    }
    refreshModuleCards();
}

void LauncherMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when it carries at least one local file, so other drags are refused
    // at once.
    if (!firstLocalFileFromMime(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void LauncherMainWindow::dropEvent(QDropEvent* event)
{
    const QString filePath = firstLocalFileFromMime(event->mimeData());
    if (filePath.isEmpty()) {
        QWidget::dropEvent(event);
        return;
    }
    // The drop is accepted before openFile, which may only queue the open if another is still
    // running.
    event->acceptProposedAction();
    openFile(filePath);
}

// Non-local URLs are skipped, not rejected: an http address followed by a local file gives that
// file's path.
QString firstLocalFileFromMime(const QMimeData* mimeData)
{
    if (!mimeData) {
        return {};
    }
    const QList<QUrl> urls = mimeData->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}
