/*
 * Hosts the viewer as a stack: the reader page shows either the empty page or the tab page, and
 * the toolbar is usable only while a document tab is current. File paths come from the open
 * dialog, from drops on the filtered widgets, or from callers of openFile. Each path is checked by
 * isPdfFile and made absolute, then either matched against the tab widget's list of open files or
 * loaded into a new DocumentTabWidget. Toolbar slots forward to the current tab, or to every tab
 * for layout changes. Bookmark jumps turn a file name into a tab index through tabFilePaths, whose
 * entries line up with tab indexes.
 */
#include "reader/workspace/PdfReaderPage.h"

#include "reader/workspace/BookmarkJump.h"
#include "reader/workspace/BookmarkListDialog.h"
#include "reader/workspace/BrowserTabWidget.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/DocumentTabWidgetServices.h"
#include "reader/workspace/ImageExtractionJob.h"
#include "ui_PdfReaderPage.h"

#include "services/AppConfig.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QUrl>

namespace {

// The only files the page opens: existing regular files whose suffix is "pdf" in any case.
bool isPdfFile(const QFileInfo& info)
{
    // QFileInfo::suffix is the text after the last dot, so "a.PDF" and "x.tar.pdf" pass while
    // "a.pdf.bak" fails; isFile is false for missing paths and folders.
    return info.isFile() && info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

} // namespace

PdfReaderPage::PdfReaderPage(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>())
{
    ui->setupUi(this);

    ui->stackedWidget->setCurrentWidget(ui->readerPage);
    ui->readerContentStack->setCurrentWidget(ui->emptyPage);
    ui->btnView->setChecked(false);
    // The empty page is current here, so both calls leave every toolbar child disabled until a
    // document tab is shown.
    updateToolbarState();
    setToolbarEnabled(false);

    // Drags that reach these children go through eventFilter; setAcceptDrops is needed or Qt never
    // delivers drag events to them.
    for (QWidget* widget : {static_cast<QWidget*>(ui->tabWidget), ui->emptyPage, ui->readerPage}) {
        widget->installEventFilter(this);
        widget->setAcceptDrops(true);
    }
    setAcceptDrops(true);

    ui->searchBox->addAction(QIcon(QStringLiteral(":/img/search.png")), QLineEdit::LeadingPosition);

    // The tab bar's add button opens the same file dialog as the toolbar's open button.
    connect(ui->tabWidget, &BrowserTabWidget::addFileClicked, this, &PdfReaderPage::on_btnOpenFile_clicked);
    connect(ui->tabWidget, &BrowserTabWidget::allTabClosed, this, &PdfReaderPage::onAllTabsClosed);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &PdfReaderPage::onCurrentTabChanged);
    connect(ui->searchBox, &QLineEdit::editingFinished, this, &PdfReaderPage::onSearchEditingFinished);
}

PdfReaderPage::~PdfReaderPage()
{
    // The form's widgets go after this destructor has run: the search box that loses its focus
    // then, and the tabs that are removed, must not call into the page any more.
    disconnect(ui->searchBox, nullptr, this, nullptr);
    disconnect(ui->tabWidget, nullptr, this, nullptr);
}

BrowserTabWidget* PdfReaderPage::tabWidget() const
{
    return ui->tabWidget;
}

DocumentTabWidget* PdfReaderPage::currentDocumentTab() const
{
    // Null both when there is no tab and when the current tab is another kind of widget.
    return qobject_cast<DocumentTabWidget*>(ui->tabWidget->currentWidget());
}

QList<DocumentTabWidget*> PdfReaderPage::documentTabs() const
{
    QList<DocumentTabWidget*> tabs;
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        if (auto* tab = qobject_cast<DocumentTabWidget*>(ui->tabWidget->widget(i))) {
            tabs.append(tab);
        }
    }
    return tabs;
}

QStringList PdfReaderPage::tabFilePaths() const
{
    QStringList paths;
    // An empty string stands in for a non-document tab so that list positions stay equal to tab
    // indexes, which onBookmarkJumpRequested depends on.
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        auto* tab = qobject_cast<DocumentTabWidget*>(ui->tabWidget->widget(i));
        paths.append(tab ? tab->filePath() : QString());
    }
    return paths;
}

// Opening files.

bool PdfReaderPage::openFile(const QString& filePath)
{
    const QFileInfo info(filePath);
    // Missing files and other suffixes are rejected before any tab is made, so nothing is shown to
    // the user.
    if (!isPdfFile(info)) {
        return false;
    }
    // The absolute path is the dedup key: "a.pdf" and "./a.pdf" opened from the same folder map to
    // one tab.
    const QString path = info.absoluteFilePath();

    // A position in the open-file list is used directly as a tab index, so this relies on that
    // list following tab order.
    const int index = ui->tabWidget->openFiles().indexOf(path);
    if (index >= 0) {
        ui->tabWidget->setCurrentIndex(index);
        showTabPage();
    } else {
        // The tab is parented to the tab widget at once and deleted again if loading fails, so a
        // failed open leaves nothing behind.
        auto* tab = new DocumentTabWidget(ui->tabWidget);
        tab->setServices(DocumentTabWidgetServices::readerServices());
        if (!tab->openDocument(path, path)) {
            // The tab has told the user already.
            delete tab;
            return false;
        }
        tab->setProperty("sourceFilePath", path);
        const int added = ui->tabWidget->addTab(tab, info.fileName());
        ui->tabWidget->setTabToolTip(added, info.fileName());
        // Recording the path is what lets a later open of the same file find this tab at the
        // lookup above.
        ui->tabWidget->addOpenFile(path);
        ui->tabWidget->setCurrentIndex(added);
        showTabPage();
    }
    // Refreshed after both branches, because the tab page may only now have become current.
    updateToolbarState();

    // Fires for a reselected tab as well as for a new one.
    if (fileOpenedCallback) {
        fileOpenedCallback(path);
    }
    return true;
}

void PdfReaderPage::on_btnOpenFile_clicked()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Open PDF"), AppConfig::instance()->lastOpenPath(), tr("PDF Files (*.pdf)"));
    if (files.isEmpty()) {
        return;
    }
    // All files chosen in one dialog share a folder, so the first one's folder is remembered.
    AppConfig::instance()->setLastOpenPath(QFileInfo(files.first()).absolutePath());
    // Each file is opened on its own; a failure does not stop the rest, and the callback fires
    // once per success.
    for (const QString& file : files) {
        openFile(file);
    }
}

bool PdfReaderPage::eventFilter(QObject* watched, QEvent* event)
{
    // Drag and drop events are consumed here; every other event goes on to the base class.
    if (handleDragDropEvent(event)) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool PdfReaderPage::handleDragDropEvent(QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        // Without URLs the event is left to the widget's own handling rather than refused.
        if (!mime || !mime->hasUrls()) {
            return false;
        }
        // One file that is not a PDF refuses the whole drag.
        const QList<QUrl> urls = mime->urls();
        // Example: dropping a.pdf together with notes.txt refuses both. A non-local URL yields an
        // empty local path, which fails isFile and so refuses the drag as well.
        for (const QUrl& url : urls) {
            if (!isPdfFile(QFileInfo(url.toLocalFile()))) {
                drag->ignore();
                return true;
            }
        }
        // A copy action leaves the files where they are at the source.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (const QMimeData* mime = drop->mimeData()) {
            const QList<QUrl> urls = mime->urls();
            for (const QUrl& url : urls) {
                // toLocalFile is empty for URLs that are not local files; openFile checks each
                // remaining path again.
                const QString localFile = url.toLocalFile();
                if (!localFile.isEmpty()) {
                    openFile(localFile);
                }
            }
        }
        // The drop is accepted even when no file ended up opening.
        drop->acceptProposedAction();
        return true;
    }
    return false;
}

// Page state.

void PdfReaderPage::showTabPage()
{
    ui->stackedWidget->setCurrentWidget(ui->readerPage);
    ui->readerContentStack->setCurrentWidget(ui->tabPage);
}

void PdfReaderPage::updateToolbarState()
{
    // Enabled only while the reader page and the tab page are both showing and the current tab is
    // a document tab.
    setToolbarEnabled(ui->stackedWidget->currentWidget() == ui->readerPage &&
                      ui->readerContentStack->currentWidget() == ui->tabPage && currentDocumentTab());
}

void PdfReaderPage::setToolbarEnabled(bool enabled)
{
    // Each widget on its own, so that the labels and the search box grey out with the buttons
    // while the bar itself stays enabled.
    const QList<QWidget*> widgets = ui->toolbarWidget->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}

void PdfReaderPage::onCurrentTabChanged(int /*index*/)
{
    if (DocumentTabWidget* tab = currentDocumentTab()) {
        // A nonzero left panel mode means a panel is shown (on_btnView_clicked hides it in that
        // case), so the check mark follows the newly selected tab.
        ui->btnView->setChecked(tab->leftPanelMode() != 0);
    }
    updateToolbarState();
}

void PdfReaderPage::onAllTabsClosed()
{
    // Falls back to the empty page; updateToolbarState then disables the toolbar.
    ui->stackedWidget->setCurrentWidget(ui->readerPage);
    ui->readerContentStack->setCurrentWidget(ui->emptyPage);
    ui->btnView->setChecked(false);
    updateToolbarState();
}

void PdfReaderPage::onSearchEditingFinished()
{
    DocumentTabWidget* tab = currentDocumentTab();
    if (!tab) {
        return;
    }
    // The button's click runs its slot too: the panel opens (or closes) and the check mark
    // follows it.
    const QString text = ui->searchBox->text();
    // editingFinished fires on Return and also when focus leaves the box. Whitespace-only text
    // such as "  " counts as empty and clears the search, but non-empty text is passed on
    // untrimmed.
    if (!text.trimmed().isEmpty()) {
        if (!ui->btnView->isChecked()) {
            ui->btnView->click();
        }
        tab->startSearch(text);
    } else {
        tab->clearSearch();
        if (ui->btnView->isChecked()) {
            ui->btnView->click();
        }
    }
}

// The toolbar.

template <typename... Args>
void PdfReaderPage::runOnCurrentTab(void (DocumentTabWidget::*command)(Args...), Args... args)
{
    // Args is deduced from both the member pointer and the arguments, so they must agree exactly;
    // rotateAllPages with the literal false deduces bool from both.
    if (DocumentTabWidget* tab = currentDocumentTab()) {
        (tab->*command)(args...);
    }
}

void PdfReaderPage::on_btnView_clicked()
{
    DocumentTabWidget* tab = currentDocumentTab();
    if (!tab) {
        return;
    }
    // The check state is set from the tab's panel state, not from the toggle the click made, so
    // button and panel cannot drift apart.
    if (tab->leftPanelMode() != 0) {
        tab->hideLeftPanel();
        ui->btnView->setChecked(false);
    } else {
        tab->showThumbnails();
        ui->btnView->setChecked(true);
    }
}

void PdfReaderPage::on_btnDoublePage_clicked()
{
    const bool twoPages = ui->btnDoublePage->isChecked();
    // The layout change reaches every document tab that is open now; tabs opened later are not
    // changed here.
    for (DocumentTabWidget* tab : documentTabs()) {
        if (twoPages) {
            tab->setTwoPagesLayout();
        } else {
            tab->setSinglePageLayout();
        }
    }
}

void PdfReaderPage::on_btnSinglePage_clicked()
{
    // A checked single-page button means non-continuous mode.
    const bool continuous = !ui->btnSinglePage->isChecked();
    for (DocumentTabWidget* tab : documentTabs()) {
        tab->setContinuousMode(continuous);
    }
}

void PdfReaderPage::on_btnZoomOut_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::zoomOut);
}

void PdfReaderPage::on_btnZoomIn_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::zoomIn);
}

void PdfReaderPage::on_btnZoomToOne_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::originalSize);
}

void PdfReaderPage::on_btnZoomToFit_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::fitToPageWidth);
}

void PdfReaderPage::on_btnFirstPage_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::firstPage);
}

void PdfReaderPage::on_btnPreviousPage_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::previousPage);
}

void PdfReaderPage::on_btnNextPage_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::nextPage);
}

void PdfReaderPage::on_btnLastPage_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::lastPage);
}

void PdfReaderPage::on_btnAllPageLeftRotate_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::rotateAllPages, false);
}

void PdfReaderPage::on_btnAllPageRightRotate_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::rotateAllPages, true);
}

void PdfReaderPage::on_btnSinglePageLeftRotate_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::rotateCurrentPage, false);
}

void PdfReaderPage::on_btnSinglePageRightRotate_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::rotateCurrentPage, true);
}

void PdfReaderPage::on_btnBookmarks_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::addBookmark);
}

void PdfReaderPage::on_btnPrint_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::print);
}

void PdfReaderPage::on_btnSave_clicked()
{
    runOnCurrentTab(&DocumentTabWidget::exportAsPdf);
}

void PdfReaderPage::on_btnExport_clicked()
{
    // The job asks for the folder, runs on a thread of its own and cleans up after itself.
    if (DocumentTabWidget* tab = currentDocumentTab()) {
        ImageExtractionJob::extractImages(tab->filePath(), this);
    }
}

// Bookmarks.

void PdfReaderPage::showBookmarkList()
{
    auto* dialog = new BookmarkListDialog(bookmarkFileNames(tabFilePaths()), this);
    // The dialog is parented to the page, so it is also removed with the page if it is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &BookmarkListDialog::jumpToPage, this, &PdfReaderPage::onBookmarkJumpRequested);
    dialog->show();
}

void PdfReaderPage::onBookmarkJumpRequested(const QString& fileName, int page)
{
    // A negative index means no open tab matches, and the jump stops there.
    const int index = bookmarkJumpTarget(tabFilePaths(), fileName, page, this);
    if (index < 0) {
        return;
    }
    // The tab must be made current first, because currentDocumentTab below picks the tab that
    // receives the page jump.
    ui->tabWidget->setCurrentIndex(index);
    showTabPage();
    updateToolbarState();
    if (DocumentTabWidget* tab = currentDocumentTab()) {
        tab->jumpToPage(page);
    }
}
