/*
 * Checks the per-document tab widget against real PDF fixtures. It covers opening, the left
 * panel's modes, the results list fed by the shared SearchModel through a SearchRefreshScheduler,
 * printing through a dialog hook, and the no-text message. It also covers saving a copy, with and
 * without form entries. ModalAnswers answers modal dialogs in advance, and
 * DocumentTabWidgetServices swaps in the export folder and reveal steps so their calls can be
 * recorded. Saved and printed files are read back with Poppler to check that failed writes leave
 * both the target and the open document unchanged.
 */
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/LeftPanel.h"
#include "reader/workspace/NoDragFilter.h"
#include "reader/workspace/SearchRefreshScheduler.h"
#include "reader/workspace/SearchResultsTable.h"
#include "reader/workspace/ThumbnailView.h"
#include "tests/reader/workspace/ModalAnswers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include "tests/reader/view/ViewTestSupport.h"

#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "reader/view/SearchModel.h"
#include "reader/view/ThumbnailItem.h"

#include "reader/core/FormField.h"

#include "platform/FileManager.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QListWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTemporaryDir>

#include <poppler-form.h>
#include <poppler-qt6.h>

using tesserin::DocumentView;
using tesserin::SearchModel;

namespace {

QString fixture(const char* name)
{
    return testsupport::fixturePath(QString::fromLatin1(name));
}

// An empty array for a missing or unreadable file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A shown tab on a document; the table needs a real viewport to know its rows in view.
std::unique_ptr<DocumentTabWidget> shownTab(const QString& path, const QSize& size = QSize(900, 500))
{
    // Sized before opening and showing; a failed open gives nullptr, which every caller checks
    // with QVERIFY.
    auto tab = std::make_unique<DocumentTabWidget>();
    tab->resize(size);
    if (!tab->openDocument(path, path)) {
        return nullptr;
    }
    tab->show();
    return tab;
}

// Searches and waits until the search has finished and the refresh after it has run.
void searchAndSettle(DocumentTabWidget& tab, const QString& text)
{
    // The spy exists before startSearch, so a search that finishes at once is still counted.
    QSignalSpy finished(tab.documentView(), &DocumentView::searchFinished);
    tab.startSearch(text);
    QTRY_COMPARE(finished.count(), 1);
    // Finished hits are not enough: this also waits until the scheduled refresh has run and the
    // model has no text jobs left.
    QTRY_VERIFY(!tab.searchRefreshScheduler()->isScheduled() &&
                SearchModel::instance()->numberOfTextJobs() == 0);
}

QStringList rowTexts(const SearchResultsTable* table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows whose text was never fetched have no item in column 1, which reads here as an empty
        // string.
        texts.append(table->item(row, 1) ? table->item(row, 1)->text() : QString());
    }
    return texts;
}

// The values of the form fields of the first page of a PDF file as Poppler reads them, by field
// name; the buttons of a radio group share their group's name and give one "on" or "off" each.
QMap<QString, QString> formValues(const QString& path)
{
    QMap<QString, QString> values;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    const std::unique_ptr<Poppler::Page> page(document ? document->page(0) : nullptr);
    if (!page) {
        // An error entry rather than an empty map, so a comparison against expected values fails
        // with a readable reason.
        values.insert(QStringLiteral("<error>"), QStringLiteral("not a readable PDF file"));
        return values;
    }
    for (const std::unique_ptr<Poppler::FormField>& field : page->formFields()) {
        QString value;
        if (field->type() == Poppler::FormField::FormText) {
            value = static_cast<Poppler::FormFieldText*>(field.get())->text();
        } else if (field->type() == Poppler::FormField::FormChoice) {
            QStringList choices;
            // A choice field gives the indices of its selected entries joined by commas, such as
            // 0,1,2.
            for (int choice : static_cast<Poppler::FormFieldChoice*>(field.get())->currentChoices()) {
                choices.append(QString::number(choice));
            }
            value = choices.join(QLatin1Char(','));
        } else if (field->type() == Poppler::FormField::FormButton) {
            value = static_cast<Poppler::FormFieldButton*>(field.get())->state() ? QStringLiteral("on")
                                                                                 : QStringLiteral("off");
        }
        QString& entry = values[field->fullyQualifiedName()];
        // Fields sharing a name, the buttons of a radio group, are joined with | in Poppler's
        // order, giving for example on|off|off.
        entry = entry.isEmpty() ? value : entry + QLatin1Char('|') + value;
    }
    return values;
}

// A page of a PDF file rendered by Poppler at 72 dpi; a null image when there is no such page.
QImage renderedPage(const QString& path, int index)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    const std::unique_ptr<Poppler::Page> page(document ? document->page(index) : nullptr);
    // At 72 dpi one pixel is one PDF point, so ink sizes compare directly between a source page
    // and a printed one.
    return page ? page->renderToImage(72.0, 72.0) : QImage();
}

// The bounding box of the dark pixels of an image.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // Uniting with the starting null rectangle gives the first dark pixel's rectangle;
                // each later dark pixel then widens it.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The editor open on a page, when there is exactly one.
QWidget* openEditor(const tesserin::PageItem* item)
{
    QList<QGraphicsProxyWidget*> proxies;
    for (QGraphicsItem* child : item->childItems()) {
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(child)) {
            proxies.append(proxy);
        }
    }
    // No proxy, or more than one, gives nullptr, so callers can wait until exactly one editor is
    // open.
    return proxies.size() == 1 ? proxies.first()->widget() : nullptr;
}

} // namespace

class tst_DocumentTabWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Both hooks are global, so they are reset after every test to keep one test's handler or
        // print dialog from reaching the next.
        setFileManagerHandler(nullptr);
        DocumentTabWidget::setPrintDialogForTesting(nullptr);
    }

    // A burst of requests gives one refresh; a running window is neither restarted nor extended.
    void schedulerCoalescesBursts()
    {
        SearchRefreshScheduler scheduler(50);
        QSignalSpy refreshed(&scheduler, &SearchRefreshScheduler::refreshRequested);
        scheduler.schedule();
        scheduler.schedule();
        // Two requests in a row open a single window, whose remaining time is the reference.
        const int remaining = scheduler.remainingTime();
        QTest::qWait(20);
        scheduler.schedule();
        // After 20 ms, a further request must leave the remaining time at least 10 ms lower, which
        // a restart to the full 50 ms would not.
        QVERIFY2(scheduler.remainingTime() <= remaining - 10, "the window was restarted");
        QCOMPARE(refreshed.count(), 0);
        QTRY_COMPARE(refreshed.count(), 1);
        // Waiting past where a restarted or extended window would end shows the burst gave no
        // second refresh.
        QTest::qWait(80);
        QCOMPARE(refreshed.count(), 1);
        scheduler.schedule(); // a change after the refresh opens a new window
        QTRY_COMPARE(refreshed.count(), 2);
    }

    void openingAndPanelModes()
    {
        DocumentTabWidget failed;
        ModalAnswers answers;
        // The failed open shows one message box, which this answer closes.
        answers.press(QMessageBox::Ok);
        QVERIFY(!failed.openDocument(fixture("malformed-garbage.pdf"), fixture("malformed-garbage.pdf")));
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Unable to open the document.")});
        // The path is kept even though opening failed.
        QCOMPARE(failed.filePath(), fixture("malformed-garbage.pdf"));

        auto tab = shownTab(fixture("pages-8.pdf"));
        QVERIFY(tab);
        DocumentView* view = tab->documentView();
        QVERIFY(view->continuousMode());
        QCOMPARE(view->layoutMode(), tesserin::SinglePageMode);
        QCOMPARE(view->scaleMode(), tesserin::FitToPageSizeMode);
        QCOMPARE(view->dragMode(), QGraphicsView::NoDrag);
        QCOMPARE(tab->leftPanel()->thumbnailView()->scene(), view->thumbnailsScene());
        // The left panel starts collapsed to zero width.
        QCOMPARE(tab->splitter()->sizes().first(), 0);

        // The highlight follows the page while the panel is collapsed.
        tab->jumpToPage(5);
        // Pages count from 1 and thumbnail items from 0, so page 5 is item 4.
        QCOMPARE(tab->leftPanel()->thumbnailView()->currentThumbnail(), view->thumbnailItems().at(4));
        tab->showThumbnails();
        QCOMPARE(tab->leftPanelMode(), int(LeftPanel::ThumbnailsMode));
        QVERIFY(tab->splitter()->sizes().first() > 0);
        tab->hideLeftPanel();
        QCOMPARE(tab->leftPanelMode(), int(LeftPanel::HiddenMode));
        QCOMPARE(tab->splitter()->sizes().first(), 0);

        // Clearing from the collapsed panel keeps it collapsed; a query of blanks clears.
        tab->clearSearch();
        QCOMPARE(tab->leftPanelMode(), int(LeftPanel::HiddenMode));
        tab->startSearch(QStringLiteral("Page"));
        QCOMPARE(tab->leftPanelMode(), int(LeftPanel::ResultsMode));
        // A query of blanks only also removes this view's entry from the shared search model.
        tab->startSearch(QStringLiteral("  "));
        QCOMPARE(tab->leftPanelMode(), int(LeftPanel::ThumbnailsMode));
        QVERIFY(!SearchModel::instance()->indexOfView(view).isValid());
    }

    void splitterHandleCannotBeDragged()
    {
        auto tab = shownTab(fixture("pages-1.pdf"));
        QVERIFY(tab);
        tab->showThumbnails();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        NoDragFilter* splitter = tab->splitter();
        QCOMPARE(splitter->handleWidth(), 0);
        const QList<int> sizes = splitter->sizes();
        // Index 1 is the handle between the panel and the view; a 150 px press, move and release
        // on it must leave the sizes as they were.
        QSplitterHandle* handle = splitter->handle(1);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, 10));
        QTest::mouseMove(handle, QPoint(150, 10));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(150, 10));
        QCOMPARE(splitter->sizes(), sizes);
    }

    // Every tab hears every search; each lists its own view's hits only, and a panel that does not
    // show results is left alone.
    void tabsListOnlyTheirOwnHits()
    {
        auto a = shownTab(fixture("search.pdf"));
        auto b = shownTab(fixture("search.pdf"));
        auto thumbnails = shownTab(fixture("pages-1.pdf"));
        auto hidden = shownTab(fixture("pages-1.pdf"));
        QVERIFY(a && b && thumbnails && hidden);
        thumbnails->showThumbnails();
        // A made-up row on page 7, placed in a panel showing thumbnails and in a hidden one; both
        // must still hold it after the searches.
        const QList<SearchResultEntry> preset{{7, QStringLiteral("preset"), QPersistentModelIndex()}};
        thumbnails->leftPanel()->setResults(preset);
        hidden->leftPanel()->setResults(preset);

        searchAndSettle(*a, QStringLiteral("needle"));
        searchAndSettle(*b, QStringLiteral("absent"));
        searchAndSettle(*a, QStringLiteral("needle")); // b refreshes while a's hits change

        const SearchResultsTable* table = a->leftPanel()->resultsTable();
        QCOMPARE(table->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            // Each row keeps its model index in column 1's user role, and that index must lead
            // back to a's view, not b's, although both show the same file.
            const QPersistentModelIndex index =
                table->item(row, 1)->data(Qt::UserRole).value<QPersistentModelIndex>();
            QCOMPARE(SearchModel::instance()->viewForIndex(index), a->documentView());
            QCOMPARE(table->item(row, 0)->text(), QStringLiteral("1"));
        }
        // Texts arrive after the rows, so this waits for the first row's surrounding text.
        QTRY_VERIFY2(rowTexts(table).first().contains(QStringLiteral("The first needle is here")),
                     qPrintable(rowTexts(table).join(QLatin1Char('|'))));
        QCOMPARE(b->leftPanel()->resultsTable()->rowCount(), 0);
        for (DocumentTabWidget* other : {thumbnails.get(), hidden.get()}) {
            QCOMPARE(rowTexts(other->leftPanel()->resultsTable()), QStringList{QStringLiteral("preset")});
        }
    }

    // Only the rows in view ask for their texts; a row scrolled into view later gets its own.
    void rowScrolledIntoViewGetsItsText()
    {
        // A tab 150 px high leaves room for only a few rows, so the last hit for "e" lies below
        // the visible ones.
        auto tab = shownTab(fixture("search.pdf"), QSize(700, 150));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        searchAndSettle(*tab, QStringLiteral("e"));
        SearchResultsTable* table = tab->leftPanel()->resultsTable();
        SearchModel* model = SearchModel::instance();
        const int last = table->rowCount() - 1;
        // rowsInView gives the first and last visible row; a last visible row above the table's
        // last row means some rows are out of view.
        const QPair<int, int> inView = table->rowsInView(table->rowCount());
        QVERIFY2(inView.second < last, "the panel shows every row");
        const QModelIndex lastHit = model->index(last, 0, model->indexOfView(tab->documentView()));
        // Before scrolling, the last row has no text item and the model caches no text for it,
        // since texts are fetched only for rows in view.
        QVERIFY(!table->item(last, 1));
        QVERIFY(model->cachedText(lastHit, SearchModel::SurroundingTextRole).isEmpty());
        QTRY_COMPARE(table->item(0, 1)->text(), model->cachedText(model->index(0, 0, lastHit.parent()),
                                                                  SearchModel::SurroundingTextRole));

        // Scrolling the last row into view must fetch its own text and show it.
        table->scrollToBottom();
        QTRY_VERIFY(table->item(last, 1) &&
                    !model->cachedText(lastHit, SearchModel::SurroundingTextRole).isEmpty());
        QTRY_COMPARE(table->item(last, 1)->text(),
                     model->cachedText(lastHit, SearchModel::SurroundingTextRole));
        QVERIFY2(table->item(last, 1)->text().contains(QStringLiteral("this page")),
                 qPrintable(table->item(last, 1)->text()));
        // The last hit lies on page 2.
        QCOMPARE(table->item(last, 0)->text(), QStringLiteral("2"));
    }

    // A click on a row, in either column, moves the view to that hit and marks it.
    void clickingAResultShowsItsHit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");

        // There is one hit per page, so row r is on page r + 1; because the view starts on page 4,
        // row 2 is a move backwards.
        QTest::newRow("a later page, result column") << 5 << 1;
        QTest::newRow("the last hit, page column") << 7 << 0;
        QTest::newRow("back to an earlier page") << 2 << 1;
    }

    void clickingAResultShowsItsHit()
    {
        QFETCH(int, row);
        QFETCH(int, column);

        auto tab = shownTab(fixture("pages-8.pdf"));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        DocumentView* view = tab->documentView();
        tab->jumpToPage(4);
        searchAndSettle(*tab, QStringLiteral("Page"));
        const SearchResultsTable* table = tab->leftPanel()->resultsTable();
        QCOMPARE(table->rowCount(), 8);
        const QTableWidgetItem* item = table->item(row, column);
        QVERIFY(item);
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));

        // The click goes to the table's viewport, the widget that receives mouse events over the
        // items.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
        QCOMPARE(view->currentPage(), row + 1);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QList<const QGraphicsRectItem*> highlights;
        // A visible, non-empty rectangle item in the scene is taken as the hit's highlight; there
        // must be exactly one, and it must lie inside the area the viewport shows.
        for (const QGraphicsItem* sceneItem : view->scene()->items()) {
            const auto* rect = qgraphicsitem_cast<const QGraphicsRectItem*>(sceneItem);
            if (rect && rect->isVisible() && !rect->rect().isEmpty()) {
                highlights.append(rect);
            }
        }
        QCOMPARE(highlights.size(), 1);
        QVERIFY2(shown.contains(highlights.first()->sceneBoundingRect()), "the hit is not in view");
    }

    // Printing prints what the dialog chose, each page at its own size; a rejected dialog prints
    // nothing.
    void print_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("fromPage"); // chosen in the dialog, 0 for all pages
        QTest::addColumn<int>("toPage");
        QTest::addColumn<int>("printedPages");

        QTest::newRow("rejected") << false << 0 << 0 << 0;
        QTest::newRow("all pages") << true << 0 << 0 << 8;
        // A range of 2 to 3 gives two printed pages.
        QTest::newRow("pages 2 to 3") << true << 2 << 3 << 2;
    }

    void print()
    {
        QFETCH(bool, accept);
        QFETCH(int, fromPage);
        QFETCH(int, toPage);
        QFETCH(int, printedPages);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        DocumentTabWidget tab;
        QVERIFY(tab.openDocument(fixture("pages-8.pdf"), fixture("pages-8.pdf")));
        QList<QWidget*> dialogParents;
        // The hook stands in for the print dialog: it records the parent it was given and returns
        // whether the dialog was accepted.
        DocumentTabWidget::setPrintDialogForTesting([&](QPrinter* printer, QWidget* parent) {
            dialogParents.append(parent);
            // What a user may choose in the dialog: a PDF file on a sheet larger than the pages,
            // at a low resolution so that the test stays quick, and a range of pages.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            printer->setPageSize(QPageSize(QPageSize::A3));
            printer->setResolution(72);
            printer->setFromTo(fromPage, toPage);
            return accept;
        });
        tab.print();
        // The dialog is opened once, with the tab as parent, even when it is rejected.
        QCOMPARE(dialogParents, QList<QWidget*>{&tab});
        if (!accept) {
            // A rejected dialog must not even create the output file.
            QVERIFY(!QFileInfo::exists(output));
            return;
        }

        const std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(output);
        QVERIFY(printed);
        QCOMPARE(printed->numPages(), printedPages);
        // Not fitted to the sheet: the first page printed has the ink of its page at the same size.
        const QRect source = inkBox(renderedPage(fixture("pages-8.pdf"), qMax(fromPage, 1) - 1));
        const QRect copy = inkBox(renderedPage(output, 0));
        QVERIFY(!source.isEmpty());
        // Ink within 2 pixels of the source's size in each direction shows the page kept its own
        // size on the A3 sheet and was not scaled to it.
        QVERIFY2(qAbs(copy.width() - source.width()) <= 2 && qAbs(copy.height() - source.height()) <= 2,
                 qPrintable(QStringLiteral("printed %1 x %2, page %3 x %4")
                                .arg(copy.width())
                                .arg(copy.height())
                                .arg(source.width())
                                .arg(source.height())));
    }

    // The "no searchable text" message: once per search of a document without text, never after a
    // cancel, never when the document has text.
    void noTextMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("messages"); // after two searches, each finishing twice

        QTest::newRow("image-only document")
            << fixture("image-only.pdf") << QStringLiteral("text") << false << 2;
        // Blanks around the query still give one message per search.
        QTest::newRow("blanks around the query")
            << fixture("image-only.pdf") << QStringLiteral(" text ") << false << 2;
        // Cancelling right after the start keeps both searches silent.
        QTest::newRow("cancelled") << fixture("image-only.pdf") << QStringLiteral("text") << true << 0;
        // A document with text never shows the message, with hits or without.
        QTest::newRow("hits") << fixture("search.pdf") << QStringLiteral("needle") << false << 0;
        QTest::newRow("text without hits") << fixture("search.pdf") << QStringLiteral("absent") << false << 0;
    }

    void noTextMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(bool, cancel);
        QFETCH(int, messages);

        DocumentTabWidget tab;
        QVERIFY(tab.openDocument(file, file));
        DocumentView* view = tab.documentView();
        ModalAnswers answers;
        // Three answers, one more than any row expects, so a surplus message is still answered and
        // shows in the count.
        answers.press(QMessageBox::Ok).press(QMessageBox::Ok).press(QMessageBox::Ok);
        QSignalSpy finished(view, &DocumentView::searchFinished);
        for (int round = 1; round <= 2; ++round) {
            tab.startSearch(query);
            if (cancel) {
                view->cancelSearch();
            }
            // Round 1 waits for the first finish and round 2 for the third; the manual signal
            // below supplies the second and fourth.
            QTRY_COMPARE(finished.count(), 2 * round - 1);
            Q_EMIT view->searchFinished(); // finishing again without a new search shows nothing new
            // Gives a message caused by the repeated finish time to appear before the next round.
            QTest::qWait(30);
        }
        QCOMPARE(answers.messages.size(), messages);
        for (const QString& message : qAsConst(answers.messages)) {
            QCOMPARE(message, QStringLiteral("This document does not contain searchable text."));
        }
    }

    // Saving a copy: through a temporary file renamed over the target, the open document never
    // replaced, a failure reported, the callbacks only after a copy was made.
    void exportAsPdf_data()
    {
        QTest::addColumn<QString>("target");   // relative to the folder of the document
        QTest::addColumn<QString>("existing"); // "file", "link to the document" or none
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("removeDocument");
        QTest::addColumn<bool>("copied");

        QTest::newRow("new file") << "out/copy.pdf"
                                  << "" << false << false << true;
        QTest::newRow("replacing a file") << "copy.pdf"
                                          << "file" << false << false << true;
        // sub/../doc.pdf names the open document through a detour, and link.pdf is a symbolic link
        // to it; both count as copied while the document itself stays untouched.
        QTest::newRow("the document through ..") << "sub/../doc.pdf"
                                                 << "" << false << false << true;
        QTest::newRow("the document through a link") << "link.pdf"
                                                     << "link to the document" << false << false << true;
        // Cancelling the dialog keeps the existing file's "old" content.
        QTest::newRow("cancelled") << "copy.pdf"
                                   << "file" << true << false << false;
        // The document is deleted before the export, so the copy fails.
        QTest::newRow("failed copy") << "copy.pdf"
                                     << "file" << false << true << false;
    }

    void exportAsPdf()
    {
        QFETCH(QString, target);
        QFETCH(QString, existing);
        QFETCH(bool, cancel);
        QFETCH(bool, removeDocument);
        QFETCH(bool, copied);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")) &&
                QDir(dir.path()).mkpath(QStringLiteral("sub")));
        const QString document = dir.filePath(QStringLiteral("doc.pdf"));
        QVERIFY(QFile::copy(fixture("search.pdf"), document));
        const QByteArray original = contents(document);
        const QString targetPath = dir.filePath(target);
        if (existing == QLatin1String("file")) {
            // An existing target holds "old", which the rows without a copy must keep.
            QVERIFY(writeFile(targetPath, "old"));
        } else if (!existing.isEmpty()) {
            QVERIFY(QFile::link(document, targetPath));
        }

        DocumentTabWidget tab;
        QVERIFY(tab.openDocument(document, document));
        QStringList calls;
        DocumentTabWidgetServices services;
        services.defaultExportFolder = [&dir] { return dir.path(); };
        services.rememberExportFolder = [&calls](const QString& folder) {
            calls << QStringLiteral("folder ") + folder;
        };
        services.revealExportedFile = [&calls](const QString& path) {
            calls << QStringLiteral("reveal ") + path;
        };
        tab.setServices(services);
        // Taken before any export, so a rewrite of the document, even with identical bytes, would
        // show as a changed time.
        const QDateTime documentTime = QFileInfo(document).lastModified();
        if (removeDocument) {
            // Deleted after opening, so the tab stays open on a file it can no longer copy from.
            QVERIFY(QFile::remove(document));
        }

        ModalAnswers answers;
        if (cancel) {
            answers.cancel();
        } else {
            answers.choose(targetPath);
            if (QFileInfo(targetPath).exists()) {
                answers.press(QMessageBox::Yes); // the dialog's overwrite question
            }
            if (!copied) {
                // A failed copy shows an error box that must be closed.
                answers.press(QMessageBox::Ok);
            }
        }
        tab.exportAsPdf();
        // Every queued answer was used, and no modal came up without one.
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unanswered, QStringList());

        if (copied) {
            // A copy first reports its folder and then reveals the file; the prefixes "folder "
            // and "reveal " are seven characters, stripped by mid(7).
            QCOMPARE(calls.size(), 2);
            QVERIFY2(calls.at(0).startsWith(QStringLiteral("folder ")), qPrintable(calls.at(0)));
            // Canonical paths, because the target may be given through .. or a link.
            QCOMPARE(QDir(calls.at(0).mid(7)).canonicalPath(), QFileInfo(targetPath).dir().canonicalPath());
            QVERIFY2(calls.at(1).startsWith(QStringLiteral("reveal ")), qPrintable(calls.at(1)));
            QCOMPARE(QFileInfo(calls.at(1).mid(7)).canonicalFilePath(),
                     QFileInfo(targetPath).canonicalFilePath());
            QCOMPARE(contents(targetPath), original);
            QCOMPARE(answers.messages.filter(QStringLiteral("could not be saved")), QStringList());
        } else {
            QVERIFY2(calls.isEmpty(), qPrintable(calls.join(QLatin1Char('|'))));
            QCOMPARE(contents(targetPath), QByteArray("old"));
        }
        if (removeDocument) {
            // Only the row with the removed document expects this message, and exactly once.
            QCOMPARE(answers.messages.filter(QStringLiteral("The copy could not be saved")).size(), 1);
        } else {
            // The open document is never replaced, not even by an identical file.
            QCOMPARE(contents(document), original);
            QCOMPARE(QFileInfo(document).lastModified(), documentTime);
        }
        if (existing == QLatin1String("link to the document")) {
            QVERIFY(QFileInfo(targetPath).isSymLink());
        }
        // After any outcome, no file matching *.pdf.* may remain next to the target.
        const QStringList leftOver = QDir(QFileInfo(targetPath).absolutePath())
                                         .entryList({QStringLiteral("*.pdf.*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(leftOver.isEmpty(), qPrintable(leftOver.join(QLatin1Char(' '))));
    }

    // The save dialog opens in the documents folder without a proposed name; without that folder,
    // in the home folder, never with the missing folder's name as the file name.
    void saveDialogStartsInAnExistingFolder_data()
    {
        QTest::addColumn<QString>("documents"); // what stands at ~/Documents: "folder", "file" or none
        QTest::addColumn<QString>("expected");  // relative to the home folder

        QTest::newRow("documents folder") << "folder"
                                          << "Documents";
        // Without a Documents folder, or with a file by that name, the expected folder is the home
        // folder itself: cleanPath of home.filePath("") is home.
        QTest::newRow("no documents folder") << ""
                                             << "";
        QTest::newRow("a file named Documents") << "file"
                                                << "";
    }

    void saveDialogStartsInAnExistingFolder()
    {
        QFETCH(QString, documents);
        QFETCH(QString, expected);

        const QDir home(testsupport::temporaryHome());
        const QString documentsPath = home.filePath(QStringLiteral("Documents"));
        // Whatever an earlier row left under that name, folder or file, is removed first.
        QDir(documentsPath).removeRecursively();
        QFile::remove(documentsPath);
        if (documents == QLatin1String("folder")) {
            QVERIFY(home.mkdir(QStringLiteral("Documents")));
        } else if (documents == QLatin1String("file")) {
            QVERIFY(writeFile(documentsPath, "not a folder"));
        }
        // Removed again when the test ends, pass or fail, so later tests find no Documents entry.
        auto cleanUp = qScopeGuard([&] {
            QDir(documentsPath).removeRecursively();
            QFile::remove(documentsPath);
        });

        DocumentTabWidget tab;
        QVERIFY(tab.openDocument(fixture("pages-1.pdf"), fixture("pages-1.pdf")));
        QString folder;
        // Starts with a marker, so a callback that never ran fails the comparison with an empty
        // name.
        QString proposedName = QStringLiteral("<not seen>");
        ModalAnswers answers;
        answers.cancel([&](QWidget* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            QVERIFY2(fileDialog, dialog->metaObject()->className());
            folder = fileDialog->directory().absolutePath();
            // fileNameEdit is the name field of Qt's own file dialog, and its text is the proposed
            // name.
            proposedName = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        });
        tab.exportAsPdf();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(folder, QDir::cleanPath(home.filePath(expected)));
        QCOMPARE(proposedName, QString());
    }

    // What the user typed, ticked and picked in the form goes into the saved copy, also into a second
    // one; an unchanged document is copied byte for byte, and its own file is never replaced.
    void saveAsPdfKeepsFormEntries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString document = dir.filePath(QStringLiteral("form.pdf"));
        // Edits and saves work on a copy in a temporary folder, so the fixture itself is never
        // changed.
        QVERIFY(QFile::copy(fixture("forms.pdf"), document));
        const QByteArray original = contents(document);
        // Read before any edit; the expected values are built from these, so every field the test
        // does not touch must keep its value.
        const QMap<QString, QString> originalValues = formValues(document);

        DocumentTabWidget tab;
        tab.resize(900, 1000);
        QVERIFY(tab.openDocument(document, document));
        QStringList saved;
        DocumentTabWidgetServices services;
        services.defaultExportFolder = [&dir] { return dir.path(); };
        services.rememberExportFolder = [](const QString&) {};
        services.revealExportedFile = [&saved](const QString& path) { saved << QFileInfo(path).fileName(); };
        tab.setServices(services);
        tab.show();
        tab.activateWindow();
        // The window must be active for an opened editor to take the focus.
        QVERIFY(QTest::qWaitForWindowActive(&tab));
        DocumentView* view = tab.documentView();
        tesserin::PageItem* item = viewtest::pageItemsOf(view->scene()).value(0);
        QVERIFY(item);
        // Form fields arrive after the page, so this waits for them.
        QTRY_VERIFY(!item->formFields().isEmpty());

        const auto pointOf = [view, item](const QPointF& normalizedPos) {
            return viewtest::viewportPointOf(*view, item, normalizedPos);
        };
        // Opens the editor of the field at a point with a click.
        const auto editAt = [&](const QPointF& normalizedPos) -> QWidget* {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(normalizedPos));
            // Waits until exactly one editor exists and has the focus, and otherwise gives
            // nullptr.
            return QTest::qWaitFor([item] { return openEditor(item) && openEditor(item)->hasFocus(); })
                       ? openEditor(item)
                       : nullptr;
        };
        const auto edit = [&](const QString& name) -> QWidget* {
            for (const tesserin::Model::FormField* field : item->formFields()) {
                if (field->name() == name) {
                    // Clicks the centre of the field's boundary.
                    return editAt(field->boundary().center());
                }
            }
            return nullptr;
        };
        const auto endEditing = [&] {
            // A click on an empty spot of the page ends any editing, and the wait makes sure the
            // overlay is gone before the next step.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              pointOf(viewtest::letterPagePoint(500.0, 100.0)));
            QTRY_VERIFY(!item->hasEditingOverlay());
        };
        const auto saveAs = [&](const QString& fileName, const QStringList& messages) {
            // A fresh ModalAnswers for each save, so no answer carries over from one save to the
            // next.
            ModalAnswers answers;
            answers.choose(dir.filePath(fileName));
            if (QFileInfo::exists(dir.filePath(fileName))) {
                answers.press(QMessageBox::Yes);
            }
            if (!messages.isEmpty()) {
                answers.press(QMessageBox::Ok);
            }
            tab.exportAsPdf();
            QCOMPARE(answers.pending(), 0);
            tab.activateWindow(); // back from the dialogs, for the next editor's focus
            QVERIFY(QTest::qWaitForWindowActive(&tab));
            // The number of messages containing "could not be saved" must equal the number of
            // expected reasons, so each failure message carries that phrase together with its
            // reason.
            QCOMPARE(answers.messages.filter(QStringLiteral("could not be saved")).size(), messages.size());
            for (const QString& message : messages) {
                QVERIFY2(answers.messages.join(QLatin1Char('|')).contains(message),
                         qPrintable(answers.messages.join(QLatin1Char('|'))));
            }
        };

        // An editor opened and left without a change changes nothing.
        QVERIFY(edit(QStringLiteral("name")));
        // Escape leaves the editor without a change, so the copy must equal the original byte for
        // byte.
        QTest::keyClick(view, Qt::Key_Escape);
        saveAs(QStringLiteral("unchanged.pdf"), {});
        QCOMPARE(contents(dir.filePath(QStringLiteral("unchanged.pdf"))), original);
        // A byte copy cut off by a full disk leaves the old file of that name as it was too, also
        // when the whole file fits in the last buffered write.
        {
            // Cut to 100 bytes first, so an untouched file can be told apart from both a full copy
            // and a truncated one.
            QVERIFY(QFile::resize(dir.filePath(QStringLiteral("unchanged.pdf")), 100));
            const testsupport::FileSizeLimit limit;
            // Inside this block writes stop at 4096 bytes, so the byte copy cannot finish.
            QVERIFY(testsupport::FileSizeLimit::lower(4096));
            saveAs(QStringLiteral("unchanged.pdf"), {QStringLiteral("could not be saved")});
        }
        QCOMPARE(contents(dir.filePath(QStringLiteral("unchanged.pdf"))), original.left(100));

        QVERIFY(edit(QStringLiteral("name")));
        // Typed after the field's existing text, which the expected value gives as "Alice Bob".
        QTest::keyClicks(view, QStringLiteral(" Bob"));
        endEditing();
        QVERIFY(edit(QStringLiteral("notes")));
        QTest::keyClicks(view, QStringLiteral(" too"));
        endEditing();
        QVERIFY(edit(QStringLiteral("agree")));
        // Space toggles the check box, here to off.
        QTest::keyClick(view, Qt::Key_Space);
        endEditing();
        QVERIFY(editAt(viewtest::letterPagePoint(210.0, 334.0))); // button A of the group "choice"
        QTest::keyClick(view, Qt::Key_Space);
        endEditing();
        QVERIFY(edit(QStringLiteral("color")));
        QTest::keyClick(view, Qt::Key_Down); // picks the next entry and ends the editing
        QTRY_VERIFY(!item->hasEditingOverlay());
        auto* list = qobject_cast<QListWidget*>(edit(QStringLiteral("fruits")));
        QVERIFY(list);
        // The list lives inside a graphics proxy, so the second entry's centre is mapped from the
        // list's viewport to the list, through the proxy into the scene and on to the view's
        // viewport, where the click is sent.
        const QPoint banana = list->viewport()->mapTo(list, list->visualItemRect(list->item(1)).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(list->graphicsProxyWidget()->mapToScene(banana)));
        endEditing();

        QMap<QString, QString> expected = originalValues;
        expected[QStringLiteral("name")] = QStringLiteral("Alice Bob");
        expected[QStringLiteral("notes")] = QStringLiteral("First line\nSecond line too");
        expected[QStringLiteral("agree")] = QStringLiteral("off");
        expected[QStringLiteral("choice")] = QStringLiteral("on|off|off");
        expected[QStringLiteral("color")] = QStringLiteral("2");
        expected[QStringLiteral("fruits")] = QStringLiteral("0,1,2");
        // Makes sure the edits really changed some value, so the comparisons below cannot pass on
        // untouched fields alone.
        QVERIFY(expected != originalValues);
        saveAs(QStringLiteral("filled.pdf"), {});
        // A second save must carry the same entries, not only the first one.
        saveAs(QStringLiteral("again.pdf"), {});
        QCOMPARE(formValues(dir.filePath(QStringLiteral("filled.pdf"))), expected);
        QCOMPARE(formValues(dir.filePath(QStringLiteral("again.pdf"))), expected);
        // Only successful saves reveal their file, so the failed byte copy is absent.
        QCOMPARE(saved, QStringList({QStringLiteral("unchanged.pdf"), QStringLiteral("filled.pdf"),
                                     QStringLiteral("again.pdf")}));

        // A copy that cannot be written in full, as on a full disk, leaves the old file of that
        // name as it was and nothing beside it.
        {
            const QByteArray filled = contents(dir.filePath(QStringLiteral("filled.pdf")));
            {
                const testsupport::FileSizeLimit limit;
                QVERIFY(testsupport::FileSizeLimit::lower(4096));
                // This time the expected reason is that the copy could not be written.
                saveAs(QStringLiteral("filled.pdf"), {QStringLiteral("could not be written")});
            }
            QCOMPARE(contents(dir.filePath(QStringLiteral("filled.pdf"))), filled);
        }

        // The open file stays as it is, also when it is chosen as the target.
        saveAs(QStringLiteral("form.pdf"), {QStringLiteral("cannot be replaced")});
        // Choosing the open file as the target is refused with a message, leaves its bytes as they
        // were and reveals nothing new.
        QCOMPARE(contents(document), original);
        QCOMPARE(saved.size(), 3);
        const QStringList leftOver = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Exactly these four files: no save, failed ones included, leaves another file behind.
        QCOMPARE(leftOver, QStringList({QStringLiteral("again.pdf"), QStringLiteral("filled.pdf"),
                                        QStringLiteral("form.pdf"), QStringLiteral("unchanged.pdf")}));
    }

    void readerServicesRevealTheCopy()
    {
        QStringList requests;
        bool taken = true;
        // Records each request and answers with taken, which the test switches to false below.
        setFileManagerHandler([&](FileManagerRequest request, const QString& path) {
            requests << (request == FileManagerRequest::ShowItems ? QStringLiteral("show ")
                                                                  : QStringLiteral("open ")) +
                            path;
            return taken;
        });
        const DocumentTabWidgetServices services = DocumentTabWidgetServices::readerServices();
        QVERIFY(!services.defaultExportFolder().isEmpty());
        const QString file = fixture("pages-1.pdf");

        services.revealExportedFile(file);
        QCOMPARE(requests, QStringList{QStringLiteral("show ") + file});
        // No file manager takes the request: the folder opens instead.
        requests.clear();
        taken = false;
        services.revealExportedFile(file);
        QCOMPARE(requests, QStringList({QStringLiteral("show ") + file,
                                        QStringLiteral("open ") + QFileInfo(file).absolutePath()}));
        requests.clear();
        // A file that does not exist leads to no request at all.
        services.revealExportedFile(testsupport::temporaryHome() + QStringLiteral("/missing.pdf"));
        QVERIFY(requests.isEmpty());
    }

    // The view clears its hits while the tab is destroyed; nothing of that reaches the tab.
    void closingATabWithListedHits()
    {
        auto other = shownTab(fixture("search.pdf"));
        auto tab = shownTab(fixture("search.pdf"));
        QVERIFY(other && tab);
        searchAndSettle(*other, QStringLiteral("needle"));
        searchAndSettle(*tab, QStringLiteral("needle"));
        const DocumentView* view = tab->documentView();
        // Watches the shared model, which both tabs use.
        QSignalSpy removed(SearchModel::instance(), &QAbstractItemModel::rowsRemoved);
        tab.reset();
        // Destroying the tab removes its view's hits in a single rowsRemoved.
        QCOMPARE(removed.count(), 1);
        QVERIFY(!SearchModel::instance()->indexOfView(const_cast<DocumentView*>(view)).isValid());
        // The removal may schedule a refresh in the other tab; once that has run, the other tab
        // must still list its own 4 hits.
        QTRY_VERIFY(!other->searchRefreshScheduler()->isScheduled());
        QCOMPARE(other->leftPanel()->resultsTable()->rowCount(), 4);
    }
};

PAGEMOOR_TEST_MAIN(tst_DocumentTabWidget)
#include "tst_documenttabwidget.moc"
