#include "reader/workspace/DocumentTabWidget.h"

#include "reader/workspace/BookmarkDialog.h"
#include "reader/workspace/LeftPanel.h"
#include "reader/workspace/NoDragFilter.h"
#include "reader/workspace/SearchRefreshScheduler.h"

#include "reader/view/DocumentView.h"
#include "reader/view/PrintOptions.h"
#include "reader/view/SearchModel.h"

#include "services/NativeMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitterHandle>
#include <QVBoxLayout>

using tesserin::DocumentView;
using tesserin::SearchModel;

namespace {

const QList<int> collapsedSizes{0, 1000};
const QList<int> openSizes{180, 1000};

DocumentTabWidget::PrintDialogFunction& printDialogForTesting()
{
    static DocumentTabWidget::PrintDialogFunction function;
    return function;
}

} // namespace

DocumentTabWidget::DocumentTabWidget(QWidget* parent)
    : QWidget(parent), m_services(DocumentTabWidgetServices::readerServices())
{
    m_splitter = new NoDragFilter(Qt::Horizontal, this);
    m_leftPanel = new LeftPanel(m_splitter);
    m_documentView = new DocumentView(m_splitter);
    m_splitter->addWidget(m_leftPanel);
    m_splitter->addWidget(m_documentView);

    m_splitter->setHandleWidth(0);
    m_splitter->setSizes(collapsedSizes);
    m_splitter->handle(1)->installEventFilter(m_splitter);
    m_splitter->handle(1)->setCursor(Qt::ArrowCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    connect(m_documentView, &DocumentView::currentPageChanged, this,
            [this](int page) { onCurrentPageChanged(page); });
    m_searchRefreshScheduler = new SearchRefreshScheduler(50, this);
    connect(m_searchRefreshScheduler, &SearchRefreshScheduler::refreshRequested, this,
            &DocumentTabWidget::refreshSearchResults);
    m_searchModel = SearchModel::instance();
    connect(m_searchModel, &QAbstractItemModel::rowsInserted, this,
            &DocumentTabWidget::scheduleSearchRefresh);
    connect(m_searchModel, &QAbstractItemModel::rowsRemoved, this, &DocumentTabWidget::scheduleSearchRefresh);
    connect(m_searchModel, &QAbstractItemModel::dataChanged, this, &DocumentTabWidget::scheduleSearchRefresh);
    connect(m_documentView, &DocumentView::searchFinished, this, &DocumentTabWidget::onSearchFinished);
    connect(m_documentView, &DocumentView::documentModified, this, [this] { m_hasChanges = true; });
    connect(m_documentView, &DocumentView::documentChanged, this, [this] { m_hasChanges = false; });
    connect(m_leftPanel, &LeftPanel::searchResultActivated, this,
            &DocumentTabWidget::onSearchResultActivated);
    // Rows that come into view get their items and texts at once, not after the next model change.
    connect(m_leftPanel, &LeftPanel::resultRowsInViewChanged, this, &DocumentTabWidget::refreshSearchResults);
}

DocumentTabWidget::~DocumentTabWidget()
{
    // The view clears its hits in the model while it is destroyed, after this part of the tab is
    // gone: nothing of that may reach the tab.
    if (m_searchModel) {
        disconnect(m_searchModel, nullptr, this, nullptr);
    }
    disconnect(m_documentView, nullptr, this, nullptr);
}

bool DocumentTabWidget::openDocument(const QString& filePath, const QString& loadedFilePath)
{
    m_filePath = filePath;
    m_loadedFilePath = loadedFilePath;
    if (!m_documentView->open(loadedFilePath)) {
        NativeMessageBox::show(this, NativeMessageBox::OpenFailed);
        return false;
    }
    applyInitialViewSettings();
    return true;
}

void DocumentTabWidget::applyInitialViewSettings()
{
    m_documentView->setContinuousMode(true);
    m_documentView->setLayoutMode(tesserin::SinglePageMode);
    m_documentView->setScaleMode(tesserin::FitToPageSizeMode);
    m_documentView->setDragMode(QGraphicsView::NoDrag);
    m_documentView->setRubberBandMode(tesserin::ModifiersMode);
    m_documentView->setThumbnailsOrientation(Qt::Vertical);
    m_documentView->setThumbnailsViewportSize(QSize(180, 600));
    m_leftPanel->setThumbnailsScene(m_documentView->thumbnailsScene());
}

void DocumentTabWidget::setServices(DocumentTabWidgetServices services)
{
    m_services = std::move(services);
}

void DocumentTabWidget::addBookmark()
{
    // An overlay over the tab, not modal; it deletes itself when closed.
    auto* dialog = new BookmarkDialog(QFileInfo(m_filePath).fileName(), m_documentView->currentPage(), this);
    dialog->show();
}

// The left panel.

int DocumentTabWidget::leftPanelMode() const
{
    const int mode = m_leftPanel->mode();
    return mode == LeftPanel::ThumbnailsMode || mode == LeftPanel::ResultsMode ? mode : LeftPanel::HiddenMode;
}

void DocumentTabWidget::showThumbnails()
{
    m_leftPanel->showThumbnails();
    m_splitter->setSizes(openSizes);
    m_leftPanel->highlightThumbnail(m_documentView->thumbnailItems(), m_documentView->currentPage());
}

void DocumentTabWidget::hideLeftPanel()
{
    m_leftPanel->resetMode();
    m_splitter->setSizes(collapsedSizes);
}

void DocumentTabWidget::onCurrentPageChanged(int page)
{
    // Also while the thumbnails are hidden, so that they show the right page when they appear.
    m_leftPanel->highlightThumbnail(m_documentView->thumbnailItems(), page);
}

// Search.

void DocumentTabWidget::startSearch(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        clearSearch();
        return;
    }
    m_leftPanel->showResults();
    m_splitter->setSizes(openSizes);
    m_leftPanel->clearResults();
    m_lastNoTextQuery.clear();
    m_documentView->startSearch(text, false, false);
}

void DocumentTabWidget::clearSearch()
{
    m_documentView->cancelSearch();
    m_documentView->clearResults();
    m_leftPanel->clearResults();
    m_leftPanel->leaveResults();
    m_lastNoTextQuery.clear();
}

void DocumentTabWidget::scheduleSearchRefresh()
{
    m_searchRefreshScheduler->schedule();
}

void DocumentTabWidget::refreshSearchResults()
{
    if (m_leftPanel->mode() != LeftPanel::ResultsMode || !m_searchModel) {
        return;
    }
    SearchModel* model = m_searchModel;
    const QModelIndex parent = model->indexOfView(m_documentView);
    if (!parent.isValid()) {
        m_leftPanel->clearResults();
        return;
    }

    // The panel asks only for the rows in view, and only they ask for their texts, which the model
    // then fetches in the background: a refresh costs what the panel shows, however many hits
    // there are.
    const QString query = m_documentView->searchText();
    m_leftPanel->setResults(model->rowCount(parent), [model, &parent, &query](int row) {
        const QModelIndex child = model->index(row, 0, parent);
        SearchResultEntry entry;
        entry.pageNumber = model->data(child, SearchModel::PageRole).toInt();
        entry.text = model->data(child, SearchModel::SurroundingTextRole).toString();
        if (entry.text.isEmpty()) {
            entry.text = model->data(child, SearchModel::MatchedTextRole).toString();
        }
        if (entry.text.isEmpty()) {
            entry.text = query;
        }
        entry.index = QPersistentModelIndex(child);
        return entry;
    });
}

void DocumentTabWidget::onSearchFinished()
{
    refreshSearchResults();
    const QString query = m_documentView->searchText().trimmed();
    if (!query.isEmpty() && !m_documentView->searchWasCanceled() && !m_documentView->hasSearchResults() &&
        !m_documentView->hasSearchableText() && query != m_lastNoTextQuery) {
        m_lastNoTextQuery = query;
        NativeMessageBox::information(this, tr("Search"),
                                      tr("This document does not contain searchable text."));
    }
}

void DocumentTabWidget::onSearchResultActivated(QPersistentModelIndex index)
{
    if (index.isValid()) {
        m_documentView->findResult(QModelIndex(index));
    }
}

// Printing and saving a copy.

void DocumentTabWidget::print()
{
    QPrinter printer(QPrinter::HighResolution);
    bool accepted = false;
    if (const PrintDialogFunction& function = printDialogForTesting()) {
        accepted = function(&printer, this);
    } else {
        QPrintDialog dialog(&printer, this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted) {
        // The page range chosen in the dialog reaches printing through the printer.
        m_documentView->print(&printer, tesserin::PrintOptions{false, QString()});
    }
}

void DocumentTabWidget::setPrintDialogForTesting(PrintDialogFunction function)
{
    printDialogForTesting() = std::move(function);
}

void DocumentTabWidget::exportAsPdf()
{
    QString folder = m_services.defaultExportFolder ? m_services.defaultExportFolder() : QString();
    // The dialog takes the last name of a folder that does not exist for a proposed file name: on
    // an account without a documents folder a first copy would be named "Documents".
    if (!QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QString target =
        QFileDialog::getSaveFileName(this, tr("Export as PDF"), folder, tr("PDF Files (*.pdf)"));
    if (target.isEmpty()) {
        return;
    }
    QString error;
    if (!writeCopyTo(target, &error)) {
        NativeMessageBox::warning(
            this, tr("Export as PDF"),
            tr("The copy could not be saved as %1:\n%2").arg(QDir::toNativeSeparators(target), error));
        return;
    }
    if (m_services.rememberExportFolder) {
        m_services.rememberExportFolder(QFileInfo(target).absolutePath());
    }
    if (m_services.revealExportedFile) {
        m_services.revealExportedFile(target);
    }
}

bool DocumentTabWidget::writeCopyTo(const QString& target, QString* error) const
{
    const QString source = QFileInfo(m_loadedFilePath).canonicalFilePath();
    // The document itself, perhaps reached through a link or "..": replacing it would pull the
    // file from under the view.
    const bool isDocument = !source.isEmpty() && QFileInfo(target).canonicalFilePath() == source;
    if (!m_hasChanges) {
        if (source.isEmpty()) {
            *error = tr("The document's file no longer exists.");
            return false;
        }
        // The file already is the copy.
        return isDocument || copyFile(source, target, error);
    }
    if (isDocument) {
        *error = tr("The document's own file cannot be replaced while it is open. Choose another name.");
        return false;
    }
    // The view writes the whole document to a temporary file and renames a temporary copy beside
    // the target over it, so a failure leaves a file of that name as it was.
    if (!m_documentView->save(target, true)) {
        *error = tr("The document could not be written with its changes.");
        return false;
    }
    return true;
}

bool DocumentTabWidget::copyFile(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // Written beside the target and renamed over it at the end, so a failed copy leaves a file of
    // that name as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    constexpr qint64 chunkSize = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *error = chunk.isEmpty() ? in.errorString() : out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // A failure to write the last buffered block does not stop commit() from renaming a cut-off
    // copy over the target: flush first, and give up on failure.
    if (!out.flush()) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// Forwarded to the view.

void DocumentTabWidget::firstPage()
{
    m_documentView->firstPage();
}

void DocumentTabWidget::lastPage()
{
    m_documentView->lastPage();
}

void DocumentTabWidget::nextPage()
{
    m_documentView->nextPage();
}

void DocumentTabWidget::previousPage()
{
    m_documentView->previousPage();
}

void DocumentTabWidget::jumpToPage(int page)
{
    m_documentView->jumpToPage(page, true);
}

void DocumentTabWidget::rotateAllPages(bool clockwise)
{
    if (clockwise) {
        m_documentView->rotateRight();
    } else {
        m_documentView->rotateLeft();
    }
}

void DocumentTabWidget::rotateCurrentPage(bool clockwise)
{
    if (clockwise) {
        m_documentView->rotatePageRight(m_documentView->currentPage());
    } else {
        m_documentView->rotatePageLeft(m_documentView->currentPage());
    }
}

void DocumentTabWidget::setContinuousMode(bool on)
{
    m_documentView->setContinuousMode(on);
}

void DocumentTabWidget::setSinglePageLayout()
{
    m_documentView->setLayoutMode(tesserin::SinglePageMode);
}

void DocumentTabWidget::setTwoPagesLayout()
{
    m_documentView->setLayoutMode(tesserin::TwoPagesMode);
}

void DocumentTabWidget::zoomIn()
{
    m_documentView->zoomIn();
}

void DocumentTabWidget::zoomOut()
{
    m_documentView->zoomOut();
}

void DocumentTabWidget::fitToPageWidth()
{
    m_documentView->setScaleMode(tesserin::FitToPageWidthMode);
}

void DocumentTabWidget::originalSize()
{
    m_documentView->originalSize();
}
