#pragma once

#include "reader/workspace/DocumentTabWidgetServices.h"

#include "reader/view/SearchModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class LeftPanel;
class QPrinter;
class NoDragFilter;
class SearchRefreshScheduler;

namespace tesserin {
class DocumentView;
}

// One open PDF document of the viewer page: its document view beside a left panel of thumbnails
// or search hits. It forwards the toolbar's commands to the view, searches and keeps its result
// list current, prints and saves a copy of its file.
class DocumentTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentTabWidget(QWidget* parent = nullptr);
    ~DocumentTabWidget() override;

    // The tab's identity (bookmarks, image extraction, closing).
    const QString& filePath() const { return m_filePath; }
    // The file the view shows and a saved copy copies.
    const QString& loadedFilePath() const { return m_loadedFilePath; }
    tesserin::DocumentView* documentView() const { return m_documentView; }
    LeftPanel* leftPanel() const { return m_leftPanel; }
    NoDragFilter* splitter() const { return m_splitter; }
    SearchRefreshScheduler* searchRefreshScheduler() const { return m_searchRefreshScheduler; }

    // Opens the document; on failure shows the "unable to open" message and returns false.
    bool openDocument(const QString& filePath, const QString& loadedFilePath);
    void setServices(DocumentTabWidgetServices services);

    // LeftPanel::ThumbnailsMode or ResultsMode, else HiddenMode.
    int leftPanelMode() const;
    void showThumbnails();
    void hideLeftPanel();

    // Searches text as typed; a text of blanks clears the search instead.
    void startSearch(const QString& text);
    void clearSearch();

    // Prints the document on the printer and pages chosen in the print dialog.
    void print();
    // For tests, which cannot answer the system's print dialog: while set, it runs in the dialog's
    // place on the printer and returns whether printing goes ahead.
    using PrintDialogFunction = std::function<bool(QPrinter* printer, QWidget* parent)>;
    static void setPrintDialogForTesting(PrintDialogFunction function);
    // Saves a copy where the user chooses: the file as it is, or the document with the entries
    // typed into it since it was opened.
    void exportAsPdf();

    void firstPage();
    void lastPage();
    void nextPage();
    void previousPage();
    void jumpToPage(int page);
    void rotateAllPages(bool clockwise);
    void rotateCurrentPage(bool clockwise);
    void setContinuousMode(bool on);
    void setSinglePageLayout();
    void setTwoPagesLayout();
    void zoomIn();
    void zoomOut();
    void fitToPageWidth();
    void originalSize();

public Q_SLOTS:
    void addBookmark();

    void scheduleSearchRefresh();
    void refreshSearchResults();
    void onSearchFinished();
    void onSearchResultActivated(QPersistentModelIndex index);

private:
    void onCurrentPageChanged(int page);
    void applyInitialViewSettings();
    // Writes the copy to target through a temporary file beside it: the file's bytes as they are,
    // or, when the document has changes, the document with them. False with a reason.
    bool writeCopyTo(const QString& target, QString* error) const;
    static bool copyFile(const QString& source, const QString& target, QString* error);

    QString m_filePath;
    QString m_loadedFilePath;
    QString m_lastNoTextQuery;
    // Form entries or notes typed since the document was opened or reloaded, which its file does
    // not have. Saved copies do not clear it: the file still lacks them.
    bool m_hasChanges = false;
    DocumentTabWidgetServices m_services;
    NoDragFilter* m_splitter;
    LeftPanel* m_leftPanel;
    tesserin::DocumentView* m_documentView;
    SearchRefreshScheduler* m_searchRefreshScheduler;
    // The model lives as long as the application; the guard only matters when a tab outlives it.
    QPointer<tesserin::SearchModel> m_searchModel;
};
