#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BrowserTabWidget;
class DocumentTabWidget;
class QEvent;

namespace Ui {
class MainWindow;
}

// The built-in PDF viewer, one page of the launcher window: a toolbar with a search box above
// browser-like tabs, one document tab per open file (an empty page that invites files while none
// is open). It decides which files open, keeps one tab per absolute path, routes the toolbar to
// the current tab or to all tabs, accepts dropped PDF files, and serves the bookmark and image
// extraction commands. GUI thread only.
class PdfReaderPage : public QMainWindow
{
    Q_OBJECT

public:
    explicit PdfReaderPage(QWidget* parent = nullptr);
    ~PdfReaderPage() override;

    // Called with the absolute path after every successful openFile, for a new tab and for one
    // that was open already. The launcher assigns it.
    std::function<void(const QString& absolutePath)> fileOpenedCallback;

    // Opens an existing file with the suffix "pdf" (any case) in a tab of its own, or selects the
    // tab that shows it already. A missing file or another suffix gives false without a word; a
    // document that cannot be loaded gives false after the tab has said so.
    bool openFile(const QString& filePath);

    BrowserTabWidget* tabWidget() const;
    // The current tab when it is a document tab, else null.
    DocumentTabWidget* currentDocumentTab() const;

    // Drags and drops of PDF files on the tabs, the empty page and the reader page.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Declared for the launcher, which connects it to its home page; the page never emits it.
    void homeRequested();

public Q_SLOTS:
    // Adds a bookmark on the current tab's page (the toolbar button and the menu's command).
    void on_btnBookmarks_clicked();
    // The list of every bookmark, not modal; it deletes itself when closed.
    void showBookmarkList();
    // A bookmark's jump: selects the first tab of a document named fileName and shows the page.
    // A document that is not open is not looked for on disk (a bare file name says nothing of its
    // folder): the user is told instead.
    void onBookmarkJumpRequested(const QString& fileName, int page);

private Q_SLOTS:
    void on_btnOpenFile_clicked();
    void on_btnView_clicked();
    void on_btnDoublePage_clicked();
    void on_btnSinglePage_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomIn_clicked();
    void on_btnZoomToOne_clicked();
    void on_btnZoomToFit_clicked();
    void on_btnFirstPage_clicked();
    void on_btnPreviousPage_clicked();
    void on_btnNextPage_clicked();
    void on_btnLastPage_clicked();
    void on_btnAllPageLeftRotate_clicked();
    void on_btnAllPageRightRotate_clicked();
    void on_btnSinglePageLeftRotate_clicked();
    void on_btnSinglePageRightRotate_clicked();
    void on_btnPrint_clicked();
    void on_btnSave_clicked();
    void on_btnExport_clicked();

    void onAllTabsClosed();
    void onCurrentTabChanged(int index);
    void onSearchEditingFinished();

private:
    void showTabPage();
    void updateToolbarState();
    void setToolbarEnabled(bool enabled);
    bool handleDragDropEvent(QEvent* event);
    // Every document tab, in tab order.
    QList<DocumentTabWidget*> documentTabs() const;
    // The path of each tab in tab order; empty for a tab that is not a document tab.
    QStringList tabFilePaths() const;
    // Runs a command on the current tab; nothing when it is not a document tab.
    template <typename... Args>
    void runOnCurrentTab(void (DocumentTabWidget::*command)(Args...), Args... args);

    std::unique_ptr<Ui::MainWindow> ui;
};
