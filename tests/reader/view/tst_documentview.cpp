/*
 * Tests DocumentView end to end against PDF fixtures: opening and failed opens, password prompts,
 * refresh and file watching, fit and thumbnail scaling, printing, saving, titles, page labels,
 * outline and properties models, teardown during work and search. Helpers in the anonymous
 * namespace read the view's scene and models, overwrite files in place, count pages of written
 * PDFs and answer modal dialogs from a zero-delay timer. init() clears the settings store before
 * every test, so each test sees default modes unless it writes settings itself. Files the tests
 * write go into m_dir, which lasts for the whole run, so those tests remove a target before
 * copying over it.
 */
#include "reader/view/DocumentView.h"
#include "reader/view/OutlineModel.h"
#include "reader/view/PageItem.h"
#include "reader/view/PropertiesModel.h"
#include "reader/view/SearchModel.h"
#include "reader/view/ThumbnailItem.h"
#include "reader/view/TileItem.h"

#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tesserin;

namespace {

// Resolves a fixture name to its path through the shared test support, so tests name fixtures only
// by file name.
QString fixture(const QString& name)
{
    return testsupport::fixturePath(name);
}

// Copies a fixture over target, in place (same file, new contents), as an editor saving it would.
bool overwrite(const QString& target, const QString& fixtureName)
{
    // The target is opened with Truncate rather than removed and recreated, so a file watcher sees
    // a change to the same file and not a deletion followed by a creation.
    QFile source(fixture(fixtureName));
    QFile file(target);
    // Returns false if either file cannot be opened; nothing has been written in that case.
    if (!source.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray data = source.readAll();
    // Also returns false on a short write, so a test never goes on with a half-copied file.
    return file.write(data) == data.size();
}

QList<PageItem*> pageItems(const DocumentView& view)
{
    // Collects the PageItem objects from the view's scene, in the order the support helper returns
    // them.
    return viewtest::pageItemsOf(view.scene());
}

QString propertyValue(const DocumentView& view, const QString& key)
{
    // The properties model is searched row by row for the key in column 0, and the value comes
    // from column 1 of the same row.
    const QAbstractItemModel* model = view.propertiesModel();
    for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == key) {
            return model->index(row, 1).data().toString();
        }
    }
    return QStringLiteral("<none>");
}

// Depth-first, pre-order search over the whole tree; returns the first index whose column 0 text
// equals title, or an invalid index.
QModelIndex findTitle(const QAbstractItemModel* model, const QString& title, const QModelIndex& parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == title) {
            return index;
        }
        // Recursing before moving to the next sibling means a match deep under an earlier row wins
        // over a later top-level row with the same title.
        const QModelIndex found = findTitle(model, title, index);
        if (found.isValid()) {
            return found;
        }
    }
    return QModelIndex();
}

int pageCountOf(const QString& filePath)
{
    // Loads the file in a separate document, independent of any view, so the output of print or
    // save is checked as a reader would see it.
    const std::unique_ptr<Model::Document> document(PdfDocumentFactory::instance()->loadDocument(filePath));
    // Yields -1 when the file is missing or cannot be loaded, which is what print_data expects
    // when nothing was printed.
    return document ? document->numberOfPages() : -1;
}

// Answers the password prompt that the next open shows: null text cancels it.
void answerPasswordPrompt(const QString& answer, QString* seenTitle)
{
    // A zero-delay single shot only runs once an event loop turns, that is, while the open blocks
    // in the modal password dialog. The answer is therefore queued before open() is called.
    QTimer::singleShot(0, qApp, [answer, seenTitle] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // If no input dialog is modal when the timer fires, seenTitle stays empty and the caller's
        // title comparison fails.
        if (dialog == nullptr) {
            return;
        }
        *seenTitle = dialog->windowTitle();
        // A dialog that shows the password in clear text gets a suffix on the recorded title, so
        // the title check fails for it too.
        if (dialog->textEchoMode() != QLineEdit::Password) {
            *seenTitle += QStringLiteral(" (echo not hidden)");
        }
        // Null (not merely empty) text is the signal to cancel; an empty but non-null string would
        // be submitted as a password.
        if (answer.isNull()) {
            dialog->reject();
        } else {
            dialog->setTextValue(answer);
            dialog->accept();
        }
    });
}

// Global because a Qt message handler is a plain function pointer that cannot carry a capture;
// lockedDocument clears it before each use.
QStringList s_messages;

// Stores every message that reaches the installed handler, at any type, for later inspection.
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_messages.append(message);
}

} // namespace

// One QtTest object runs all slots in declaration order; each _data slot supplies the rows for the
// slot of the same name.
class tst_DocumentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void openSignalsInOrder();
    void failedOpenKeepsDocument_data();
    void failedOpenKeepsDocument();
    void lockedDocument_data();
    void lockedDocument();
    void refreshKeepsModesAndClampsPage();
    void autoRefresh();
    void fitFactors_data();
    void fitFactors();
    void thumbnails_data();
    void thumbnails();
    void print_data();
    void print();
    void printInBands();
    void printCancelled();
    void viewDeletedWhilePrinting();
    void save();
    void title_data();
    void title();
    void pageLabelFromNumber_data();
    void pageLabelFromNumber();
    void outlineModel();
    void fallbackOutlineModel();
    void expansionSurvivesReload();
    void fileSizeText_data();
    void fileSizeText();
    void fileProperties();
    void destroyedWhileRendering();
    void heavyPageKeepsWindowResponsive();
    void search();

private:
    // Shared scratch directory for files that tests copy, overwrite, print or save; it exists for
    // the whole run.
    QTemporaryDir m_dir;
};

void tst_DocumentView::init()
{
    // The view's mode setters write the store; every test starts from the defaults.
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    // Clearing and syncing before the view is created keeps modes written by an earlier test,
    // through the view's setters or directly, from leaking into the next one.
    settings->clear();
    settings->sync();
}

void tst_DocumentView::openSignalsInOrder()
{
    // Declared before the view, whose connections go with it: nothing it says while it goes can
    // reach a list that is gone.
    QStringList emitted;
    // Before any open the view reports page -1.
    DocumentView view;
    QCOMPARE(view.currentPage(), -1);
    connect(&view, &DocumentView::documentChanged, &view, [&] { emitted << "documentChanged"; });
    connect(&view, &DocumentView::numberOfPagesChanged, &view,
            [&](int count) { emitted << QStringLiteral("numberOfPagesChanged %1").arg(count); });
    connect(&view, &DocumentView::currentPageChanged, &view, [&](int page, bool track) {
        emitted << QStringLiteral("currentPageChanged %1 %2").arg(page).arg(track);
    });
    connect(&view, &DocumentView::canJumpChanged, &view, [&](bool backward, bool forward) {
        emitted << QStringLiteral("canJumpChanged %1 %2").arg(backward).arg(forward);
    });
    connect(&view, &DocumentView::continuousModeChanged, &view, [&] { emitted << "continuousModeChanged"; });
    connect(&view, &DocumentView::layoutModeChanged, &view,
            [&](LayoutMode mode) { emitted << QStringLiteral("layoutModeChanged %1").arg(mode); });
    connect(&view, &DocumentView::rightToLeftModeChanged, &view,
            [&] { emitted << "rightToLeftModeChanged"; });
    connect(&view, &DocumentView::scaleModeChanged, &view, [&] { emitted << "scaleModeChanged"; });
    // scaleModeChanged and rotationChanged are watched but absent from the expected list, so
    // opening a document must not emit them when those modes keep their defaults.
    connect(&view, &DocumentView::rotationChanged, &view, [&] { emitted << "rotationChanged"; });

    QVERIFY(view.open(fixture(QStringLiteral("layout-two-page-left.pdf"))));

    // Order matters: the document and page count are announced before the current page, and the
    // jump state and display modes come after. The page reported is 1, with tracking off.
    const QStringList expected{"documentChanged",       "numberOfPagesChanged 3", "currentPageChanged 1 0",
                               "canJumpChanged 0 0",    "continuousModeChanged",  "layoutModeChanged 1",
                               "rightToLeftModeChanged"};
    QCOMPARE(emitted, expected);
    QCOMPARE(view.numberOfPages(), 3);
    QCOMPARE(view.currentPage(), 1);
    // Opening builds one thumbnail item and one page item per page, so three of each for this
    // fixture.
    QCOMPARE(view.thumbnailItems().count(), 3);
    QCOMPARE(pageItems(view).count(), 3);
    // The document's own preference picked the layout.
    QCOMPARE(view.layoutMode(), TwoPagesMode);
}

void tst_DocumentView::failedOpenKeepsDocument_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("missing file") << QStringLiteral("no-such-file.pdf");
    QTest::newRow("empty file") << QStringLiteral("malformed-empty.pdf");
    QTest::newRow("no pages") << QStringLiteral("malformed-count-zero.pdf");
    QTest::newRow("a page missing") << QStringLiteral("malformed-self-kid.pdf");
    QTest::newRow("every page missing") << QStringLiteral("malformed-count-lie.pdf");
}

void tst_DocumentView::failedOpenKeepsDocument()
{
    QFETCH(QString, name);

    DocumentView view;
    const QString path = fixture(QStringLiteral("pages-12.pdf"));
    QVERIFY(view.open(path));
    // Moving off the first page lets the test show that a failed open keeps the reader's position
    // and not only the document.
    view.jumpToPage(5);
    QCOMPARE(view.currentPage(), 5);

    QSignalSpy changed(&view, &DocumentView::documentChanged);
    // A failed open must emit no documentChanged and leave the page count, current page, file and
    // scene items of the previous document untouched.
    QVERIFY(!view.open(fixture(name)));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(view.numberOfPages(), 12);
    QCOMPARE(view.currentPage(), 5);
    QCOMPARE(view.fileInfo().absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(pageItems(view).count(), 12);
}

void tst_DocumentView::lockedDocument_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");

    // A null answer cancels the prompt; the wrong and right rows type a password and accept it.
    QTest::newRow("cancel") << QString() << false;
    QTest::newRow("wrong") << QStringLiteral("wrong-secret") << false;
    QTest::newRow("right") << QStringLiteral("user") << true;
}

void tst_DocumentView::lockedDocument()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);

    DocumentView view;
    // A document is opened first, so a failed unlock can be shown to leave it in place, with 1
    // page rather than the locked file's 2.
    QVERIFY(view.open(fixture(QStringLiteral("pages-1.pdf"))));

    QString seenTitle;
    answerPasswordPrompt(answer, &seenTitle);
    s_messages.clear();
    // Every message logged during the open is captured; the previous handler is put back right
    // after, so later failures still print normally.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const bool opened = view.open(fixture(QStringLiteral("encrypted-aes-256.pdf")));
    qInstallMessageHandler(previous);

    // The prompt's title carries the file's base name. It only matches when the dialog hides what
    // is typed.
    QCOMPARE(seenTitle, QStringLiteral("Unlock encrypted-aes-256"));
    QCOMPARE(opened, opens);
    QCOMPARE(view.numberOfPages(), opens ? 2 : 1);
    // A password is a secret: it never reaches the log.
    if (!answer.isEmpty()) {
        for (const QString& message : qAsConst(s_messages)) {
            QVERIFY2(!message.contains(answer), qPrintable(message));
        }
    }
}

void tst_DocumentView::refreshKeepsModesAndClampsPage()
{
    const QString path = m_dir.filePath(QStringLiteral("refresh.pdf"));
    // QFile::copy does not replace an existing file, and m_dir persists across tests, so any
    // earlier copy is removed first.
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture(QStringLiteral("pages-12.pdf")), path));

    DocumentView view;
    view.resize(800, 600);
    // The view is shown so the viewport has a real size for the fit-to-width mode.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.open(path));
    view.setLayoutMode(TwoPagesMode);
    view.setScaleMode(FitToPageWidthMode);
    view.rotateRight();
    // Page 10 lies beyond the 8 pages of the replacement file, which makes the refresh clamp it.
    view.jumpToPage(10);
    QCOMPARE(view.currentPage(), 10);
    // The old file size row is kept to show that refresh re-reads the file rows, not just the
    // pages.
    const QString oldSize = propertyValue(view, QStringLiteral("File size"));

    QVERIFY(overwrite(path, QStringLiteral("pages-8.pdf")));
    QSignalSpy pagesChanged(&view, &DocumentView::numberOfPagesChanged);
    QSignalSpy currentChanged(&view, &DocumentView::currentPageChanged);
    // After 12 pages become 8, the current page 10 is clamped to 8. Each change is reported
    // exactly once, with the new value.
    QVERIFY(view.refresh());

    QCOMPARE(view.numberOfPages(), 8);
    QCOMPARE(view.currentPage(), 8);
    QCOMPARE(pagesChanged.count(), 1);
    QCOMPARE(pagesChanged.at(0).at(0).toInt(), 8);
    QCOMPARE(currentChanged.count(), 1);
    QCOMPARE(currentChanged.at(0).at(0).toInt(), 8);
    // Continuous mode stays off because init cleared the store. The other modes set above survive
    // the reload, and one rotateRight gives 90 degrees.
    QVERIFY(!view.continuousMode());
    QCOMPARE(view.layoutMode(), TwoPagesMode);
    QCOMPARE(view.scaleMode(), FitToPageWidthMode);
    QCOMPARE(view.rotation(), RotateBy90);
    QCOMPARE(pageItems(view).count(), 8);
    QCOMPARE(view.thumbnailItems().count(), 8);
    // The file rows describe the new file, not what was read at the first open.
    const QString newSize = propertyValue(view, QStringLiteral("File size"));
    QCOMPARE(newSize, tesserin::fileSizeText(QFileInfo(fixture(QStringLiteral("pages-8.pdf"))).size()));
    QVERIFY(newSize != oldSize);
}

void tst_DocumentView::autoRefresh()
{
    const QString path = m_dir.filePath(QStringLiteral("watched.pdf"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture(QStringLiteral("pages-12.pdf")), path));
    {
        // The settings object is scoped so it is destroyed, and its values written, before the
        // view is constructed.
        const std::unique_ptr<QSettings> settings = testsupport::readerStore();
        settings->setValue(QStringLiteral("documentView/autoRefresh"), true);
        settings->setValue(QStringLiteral("documentView/autoRefreshTimeout"), 20);
    }

    DocumentView view;
    QVERIFY(view.open(path));
    QSignalSpy changed(&view, &DocumentView::documentChanged);
    QSignalSpy modified(&view, &DocumentView::documentModified);

    // The file is rewritten in place; QTRY_COMPARE polls with events running until the watcher
    // reloads the file or the QTRY timeout passes.
    QVERIFY(overwrite(path, QStringLiteral("pages-8.pdf")));
    QTRY_COMPARE(view.numberOfPages(), 8);
    // The watcher may see the rewrite as more than one change, so only at least one
    // documentChanged is required; documentModified must not fire for a file that could be
    // reloaded.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(modified.count(), 0);

    // A deleted file is reported, not reloaded.
    const int changes = changed.count();
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE(modified.count(), 1);
    QCOMPARE(changed.count(), changes);
    QCOMPARE(view.numberOfPages(), 8);
}

void tst_DocumentView::fitFactors_data()
{
    // Scale modes are passed as int so the test data needs no metatype registration for the enum.
    QTest::addColumn<int>("scaleMode");
    QTest::addColumn<QSize>("size");

    QTest::newRow("width 800 x 600") << int(FitToPageWidthMode) << QSize(800, 600);
    QTest::newRow("page 800 x 600") << int(FitToPageSizeMode) << QSize(800, 600);
    QTest::newRow("page 1200 x 400") << int(FitToPageSizeMode) << QSize(1200, 400);
    // The last two rows give the viewport less room than the margins, so the fitted factor falls
    // to zero or below and must be replaced by the smallest zoom.
    QTest::newRow("width smaller than margins") << int(FitToPageWidthMode) << QSize(12, 300);
    QTest::newRow("page smaller than margins") << int(FitToPageSizeMode) << QSize(300, 8);
}

void tst_DocumentView::fitFactors()
{
    QFETCH(int, scaleMode);
    QFETCH(QSize, size);

    DocumentView view;
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.open(fixture(QStringLiteral("pages-12.pdf"))));
    view.setContinuousMode(true);
    view.setScaleMode(static_cast<ScaleMode>(scaleMode));
    // Lets the layout react to the new modes before the item scale factors are read.
    QCoreApplication::processEvents();

    // Letter pages at 96 dpi; 6 and twice the spacing of 5 are the single layout's margins.
    const qreal width = 612.0 * 96.0 / 72.0;
    // A Letter page at 96 dpi is 612*96/72 = 816 by 792*96/72 = 1056 pixels.
    const qreal height = 792.0 * 96.0 / 72.0;
    // The viewport's own size is read rather than the window's, because frame and scroll bars take
    // part of the window. For example, a viewport 780 wide gives (780-16)/816, about 0.936, for
    // fit to width.
    const qreal visibleWidth = view.viewport()->width() - 16.0;
    const qreal visibleHeight = view.viewport()->height() - 10.0;
    qreal expected = visibleWidth / width;
    // Fit to page also limits by height, taking the smaller of the two factors so the whole page
    // fits.
    if (scaleMode == FitToPageSizeMode) {
        expected = qMin(expected, visibleHeight / height);
    }
    if (expected <= 0.0) {
        expected = 0.1; // the smallest zoom, rather than a negative or empty page
    }

    const QList<PageItem*> items = pageItems(view);
    QCOMPARE(items.count(), 12);
    for (const PageItem* item : items) {
        QCOMPARE(item->renderParameters().scaleFactor(), expected);
        QVERIFY(item->boundingRect().width() > 0.0);
    }
    // The fit modes set each item's render factor, while the view's own scale factor stays at its
    // default of 1.0.
    QCOMPARE(view.scaleFactor(), 1.0);
}

void tst_DocumentView::thumbnails_data()
{
    QTest::addColumn<int>("orientation");
    // A thumbnail size of 0.0 means the thumbnails are fitted to the panel; 150.0 is a fixed size.
    QTest::addColumn<qreal>("thumbnailSize");

    QTest::newRow("vertical, fixed size") << int(Qt::Vertical) << 150.0;
    QTest::newRow("vertical, fitted to the panel") << int(Qt::Vertical) << 0.0;
    QTest::newRow("horizontal, fitted to the panel") << int(Qt::Horizontal) << 0.0;
}

void tst_DocumentView::thumbnails()
{
    QFETCH(int, orientation);
    QFETCH(qreal, thumbnailSize);

    Settings::DocumentView& settings = Settings::instance()->documentView();
    const qreal savedSize = settings.thumbnailSize;
    // Settings is a process-wide singleton, so the fixed size is restored once the thumbnails have
    // been laid out, before the checks.
    settings.thumbnailSize = thumbnailSize;

    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("pages-8.pdf"))));
    view.setThumbnailsOrientation(static_cast<Qt::Orientation>(orientation));
    view.setThumbnailsViewportSize(QSize(180, 600));
    settings.thumbnailSize = savedSize;

    // Letter pages at 96 dpi; the panel loses three spacings of 3.
    const QList<ThumbnailItem*> items = view.thumbnailItems();
    QCOMPARE(items.count(), 8);
    for (int index = 0; index < items.count(); ++index) {
        const ThumbnailItem* item = items.at(index);
        // A fixed size applies to the page's longer side: 150 / 1056 for Letter pages.
        qreal expected = 150.0 / 1056.0;
        if (qFuzzyIsNull(thumbnailSize)) {
            // Fitted vertically, the panel width 180 loses three spacings of 3 and gives 171 / 816
            // of the page width. Fitted horizontally, the panel height 600 gives 591, less the
            // label height, over the page height of 1056.
            expected = orientation == Qt::Vertical ? 171.0 / 816.0 : (591.0 - item->labelHeight()) / 1056.0;
        }
        QCOMPARE(item->renderParameters().scaleFactor(), expected);
        QVERIFY(item->isVisible());
        if (index > 0) {
            // One after the other, down the column or along the row.
            const QPointF step = item->pos() - items.at(index - 1)->pos();
            QVERIFY(orientation == Qt::Vertical ? step.y() > 0.0 && qFuzzyIsNull(step.x())
                                                : step.x() > 0.0 && qFuzzyIsNull(step.y()));
        }
        // Every thumbnail must lie inside the thumbnails scene rect, or the panel could not scroll
        // to it.
        QVERIFY(view.thumbnailsScene()->sceneRect().contains(item->sceneBoundingRect()));
    }
}

void tst_DocumentView::print_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // printedPages is the expected page count of the output file, or -1 when no file should be
    // written.
    QTest::addColumn<int>("printedPages");

    // Every page is rendered at the PDF printer's 1200 dpi, so the documents stay short.
    QTest::newRow("pages 3-5") << QStringLiteral("pages-12.pdf") << 3 << 5 << 3;
    QTest::newRow("whole document") << QStringLiteral("layout-none.pdf") << 0 << 0 << 3;
    QTest::newRow("range beyond the end is clamped") << QStringLiteral("pages-12.pdf") << 11 << 20 << 2;
    QTest::newRow("range wholly beyond the end") << QStringLiteral("pages-12.pdf") << 15 << 20 << -1;
}

void tst_DocumentView::print()
{
    QFETCH(QString, name);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, printedPages);

    DocumentView view;
    QVERIFY(view.open(fixture(name)));

    // Each row writes its own output file, named after its range, so rows cannot see each other's
    // output.
    const QString output = m_dir.filePath(QStringLiteral("print-%1-%2.pdf").arg(from).arg(to));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setFromTo(from, to);

    // print() reports success exactly when pages were printed, and its progress dialog must be
    // gone once it returns.
    QCOMPARE(view.print(&printer), printedPages > 0);
    QCOMPARE(pageCountOf(output), printedPages);
    QVERIFY(view.findChildren<QProgressDialog*>().isEmpty());
}

void tst_DocumentView::printInBands()
{
    // The PDF printer's physical resolution is 1200 dpi, where a Letter page is 538 MB as one
    // image; it is rendered in bands that must join without gaps or shifts. The two columns of
    // text run down the whole page, across the seams.
    DocumentView view;
    const QString source = fixture(QStringLiteral("two-column.pdf"));
    QVERIFY(view.open(source));

    const QString output = m_dir.filePath(QStringLiteral("print-bands.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setFullPage(true);
    // Full page with zero margins maps the printed page onto the whole sheet, so it renders at the
    // same size as the source.
    printer.setPageMargins(QMarginsF());
    QVERIFY(view.print(&printer));

    const auto render = [](const QString& filePath) {
        const std::unique_ptr<Model::Document> document(
            PdfDocumentFactory::instance()->loadDocument(filePath));
        const std::unique_ptr<Model::Page> page(document ? document->page(0) : nullptr);
        // Both the output and the source are rendered at 72 dpi, upright, and turned to grayscale,
        // so their rows can be compared one for one.
        const QImage image = page ? page->render(72.0, 72.0, RotateBy0, QRect()) : QImage();
        return image.convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage printedImage = render(output);
    const QImage sourceImage = render(source);
    QCOMPARE(printedImage.size(), sourceImage.size());

    // Which rows carry ink: a band drawn at the wrong place, or missing, moves or removes the
    // text lines it holds; antialiasing of the printed image alone changes no line.
    const auto inkedRows = [](const QImage& image) {
        QList<bool> rows;
        for (int y = 0; y < image.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < image.width(); ++x) {
                // A pixel counts as ink below gray level 160. A row needs at least 3 such pixels,
                // which ignores stray specks.
                ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
            }
            rows.append(ink >= 3);
        }
        return rows;
    };
    const QList<bool> printedRows = inkedRows(printedImage);
    const QList<bool> sourceRows = inkedRows(sourceImage);
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < sourceRows.count(); ++y) {
        inked += sourceRows.at(y) ? 1 : 0;
        // Antialiasing may move a line's edge by one row.
        bool matched = false;
        // Each source row is compared with the printed rows at y-1, y and y+1, clamped to the
        // image, so a one-row shift at an edge still matches.
        for (int near = qMax(0, y - 1); near <= qMin(y + 1, int(printedRows.count()) - 1); ++near) {
            matched = matched || printedRows.at(near) == sourceRows.at(y);
        }
        differing += matched ? 0 : 1;
    }
    // More than 100 inked rows shows the fixture really has text. Fewer than a tenth of them may
    // differ, which allows antialiasing but not a missing or shifted band.
    QVERIFY(inked > 100);
    QVERIFY2(differing < inked / 10, qPrintable(QStringLiteral("%1 of %2 rows").arg(differing).arg(inked)));
}

void tst_DocumentView::printCancelled()
{
    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("pages-12.pdf"))));

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("cancelled.pdf")));
    // With from 3 to 5, the progress dialog is expected to show minimum 2, maximum 5 and value 2
    // when the timer fires.
    printer.setFromTo(3, 5);

    QList<int> range;
    bool reopened = true;
    // The single shot runs inside print's event processing, while the dialog exists and the render
    // loop is under way.
    QTimer::singleShot(0, &view, [&] {
        auto* dialog = view.findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        range << dialog->minimum() << dialog->maximum() << dialog->value();
        // Nothing may replace the pages while the loop renders them.
        reopened = view.open(fixture(QStringLiteral("pages-8.pdf"))) || view.refresh();
        // Window modality blocks input to the view while still letting the view's own event
        // processing run.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        dialog->cancel();
    });
    QVERIFY(!view.print(&printer));
    QCOMPARE(range, (QList<int>{2, 5, 2}));
    QVERIFY(!reopened);
    QCOMPARE(view.numberOfPages(), 12);
    // Once printing has ended, refresh works again, which shows the refusal lasted only while
    // printing.
    QVERIFY(view.refresh());
}

void tst_DocumentView::viewDeletedWhilePrinting()
{
    // Whatever deletes the view while the print loop lets events through (a closed tab), the loop
    // must stop without touching the deleted pages.
    auto* view = new DocumentView;
    QVERIFY(view->open(fixture(QStringLiteral("pages-12.pdf"))));

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("deleted.pdf")));

    // The deletion is queued, so it happens inside print's event processing, while print is still
    // running on the object being deleted.
    QTimer::singleShot(0, qApp, [view] { delete view; });
    // print() must report failure once its view is gone during the run.
    QVERIFY(!view->print(&printer));
}

void tst_DocumentView::save()
{
    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("pages-12.pdf"))));

    const QString target = m_dir.filePath(QStringLiteral("copy.pdf"));
    QFile::remove(target);
    // With overwrite off, the save still succeeds here because the target was removed just before.
    QVERIFY(view.save(target, false));
    QCOMPARE(pageCountOf(target), 12);

    // An existing target is replaced as a whole.
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A 100000-byte file of 'x' is written where the copy was, so a save that kept the old
        // file's tail would show a wrong size.
        file.write(QByteArray(100000, 'x'));
    }
    QVERIFY(view.save(target, true));
    QCOMPARE(pageCountOf(target), 12);
    // An equal size to the source shows that the save wrote the whole file and replaced the
    // existing one entirely.
    QCOMPARE(QFileInfo(target).size(), QFileInfo(fixture(QStringLiteral("pages-12.pdf"))).size());

    const QString unreachable = m_dir.filePath(QStringLiteral("no-such-folder/copy.pdf"));
    QVERIFY(!view.save(unreachable, false));
    QVERIFY(!QFileInfo::exists(unreachable));
    // Hidden files are listed too, so a temporary file left by the failed save would raise the
    // count of "copy" entries above the one copy.pdf.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("copy")).count(),
             1);
}

void tst_DocumentView::title_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("documentAsTabTitle");
    QTest::addColumn<QString>("expected");

    // With the setting on, the document's title is used. An empty or missing title falls back to
    // the file's base name, as does turning the setting off.
    QTest::newRow("document title") << QStringLiteral("info.pdf") << true << QStringLiteral("Fixture Title");
    QTest::newRow("empty title") << QStringLiteral("info-empty-title.pdf") << true
                                 << QStringLiteral("info-empty-title");
    QTest::newRow("no title") << QStringLiteral("pages-1.pdf") << true << QStringLiteral("pages-1");
    QTest::newRow("setting off") << QStringLiteral("info.pdf") << false << QStringLiteral("info");
}

void tst_DocumentView::title()
{
    QFETCH(QString, name);
    QFETCH(bool, documentAsTabTitle);
    QFETCH(QString, expected);

    // The setting is written before the view is constructed; init clears it again for the next
    // test.
    testsupport::readerStore()->setValue(QStringLiteral("mainWindow/documentAsTabTitle"), documentAsTabTitle);
    DocumentView view;
    QVERIFY(view.open(fixture(name)));
    QCOMPARE(view.title(), expected);
}

void tst_DocumentView::pageLabelFromNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // The fixture labels pages 1 to 3 in roman numerals and page 4 as "1". Numbers outside the
    // document, including zero, come back as plain digits.
    QTest::newRow("roman 1") << 1 << QStringLiteral("i");
    QTest::newRow("roman 3") << 3 << QStringLiteral("iii");
    QTest::newRow("label 1 on page 4") << 4 << QStringLiteral("1");
    QTest::newRow("label equal to the number") << 6 << QStringLiteral("6");
    QTest::newRow("beyond the document") << 12000 << QStringLiteral("12000");
    QTest::newRow("zero") << 0 << QStringLiteral("0");
}

void tst_DocumentView::pageLabelFromNumber()
{
    QFETCH(int, number);
    QFETCH(QString, expected);

    DocumentView view;
    // A fixed English locale keeps the formatting of numbers and labels the same on any machine.
    view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(view.open(fixture(QStringLiteral("page-labels.pdf"))));
    QCOMPARE(view.pageLabelFromNumber(number), expected);
}

void tst_DocumentView::outlineModel()
{
    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("outline.pdf"))));
    QAbstractItemModel* model = view.outlineModel();
    QVERIFY(model != nullptr);

    // The tester checks the model's structural consistency during the test and reports any breach
    // as a QtTest failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Chapter 1"));
    // Column 1 holds the page label of the entry's target.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));

    const QModelIndex subsection = findTitle(model, QStringLiteral("Subsection 1.1.2"));
    QVERIFY(subsection.isValid());
    // The tester has checked parent and row consistency, so row() and parent() can be used to walk
    // from the subsection up to its chapter.
    QCOMPARE(subsection.row(), 1);
    QCOMPARE(subsection.data(OutlineModel::LinkPageRole).toInt(), 3);
    QVERIFY(std::abs(subsection.data(OutlineModel::LinkLeftRole).toReal() - 0.163399) < 1e-5);
    const QModelIndex section = subsection.parent();
    QCOMPARE(section.data().toString(), QStringLiteral("Section 1.1"));
    QCOMPARE(section.row(), 0);
    QCOMPARE(section.parent().data().toString(), QStringLiteral("Chapter 1"));
    // An entry whose link has no left coordinate reports NaN, not 0, so a real zero position can
    // be told apart from no position.
    QVERIFY(std::isnan(section.data(OutlineModel::LinkLeftRole).toReal()));

    QVERIFY(!model->index(0, 0).data(OutlineModel::ExpansionRole).toBool());
    QVERIFY(model->setData(model->index(0, 0), true, OutlineModel::ExpansionRole));
    QVERIFY(model->index(0, 0).data(OutlineModel::ExpansionRole).toBool());
    // Only the expansion role can be set; an edit of the title is refused, and entries carry no
    // tooltip.
    QVERIFY(!model->setData(model->index(0, 0), true, Qt::EditRole));
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
}

void tst_DocumentView::fallbackOutlineModel()
{
    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("page-labels.pdf"))));
    // A document without an outline gets one entry per page, titled "Page " plus the page label.
    QAbstractItemModel* model = view.outlineModel();
    QVERIFY(model != nullptr);

    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Page i"));
    QCOMPARE(model->index(5, 0).data().toString(), QStringLiteral("Page 6"));
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("1"));
    // Row 3 is the fourth page, labeled "1", and it links to page number 4 with no top position
    // (NaN).
    QCOMPARE(model->index(3, 0).data(OutlineModel::LinkPageRole).toInt(), 4);
    QVERIFY(std::isnan(model->index(3, 0).data(OutlineModel::LinkTopRole).toReal()));
    // Entries of the per-page list cannot be expanded, so setting the expansion role fails.
    QVERIFY(!model->setData(model->index(0, 0), true, OutlineModel::ExpansionRole));
}

void tst_DocumentView::expansionSurvivesReload()
{
    const QString path = m_dir.filePath(QStringLiteral("outline.pdf"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture(QStringLiteral("outline.pdf")), path));

    DocumentView view;
    QVERIFY(view.open(path));
    // The model returned before the refresh is only used before the reload; after it the view's
    // outline model is fetched again.
    QAbstractItemModel* before = view.outlineModel();
    QVERIFY(
        before->setData(findTitle(before, QStringLiteral("Chapter 1")), true, OutlineModel::ExpansionRole));
    QVERIFY(
        before->setData(findTitle(before, QStringLiteral("Section 1.1")), true, OutlineModel::ExpansionRole));

    QVERIFY(view.refresh());
    const QAbstractItemModel* after = view.outlineModel();
    QVERIFY(after != nullptr);
    // Only the two entries expanded before the reload should be expanded afterwards; the titles
    // are looked up again in the new model.
    const QStringList titles{"Chapter 1", "Section 1.1", "Section 1.2", "Chapter 2 (closed)", "Section 2.1"};
    QStringList expanded;
    for (const QString& title : titles) {
        if (findTitle(after, title).data(OutlineModel::ExpansionRole).toBool()) {
            expanded << title;
        }
    }
    QCOMPARE(expanded, (QStringList{"Chapter 1", "Section 1.1"}));
}

void tst_DocumentView::fileSizeText_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    // The rows expect whole bytes up to 2048 and then the next unit. 2049 bytes gives "2 kB".
    // 3000000 bytes is about 2.86 MB, shown as "2 MB" with the fraction dropped. GB is the largest
    // unit, so 5 TiB is "5120 GB".
    QTest::newRow("empty") << qint64(0) << QStringLiteral("0 B");
    QTest::newRow("1500 bytes") << qint64(1500) << QStringLiteral("1500 B");
    QTest::newRow("2048 bytes") << qint64(2048) << QStringLiteral("2048 B");
    QTest::newRow("2049 bytes") << qint64(2049) << QStringLiteral("2 kB");
    QTest::newRow("3 000 000 bytes") << qint64(3000000) << QStringLiteral("2 MB");
    QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << QStringLiteral("5 GB");
    QTest::newRow("5 TiB stops at GB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << QStringLiteral("5120 GB");
}

void tst_DocumentView::fileSizeText()
{
    QFETCH(qint64, size);
    QFETCH(QString, expected);

    QCOMPARE(tesserin::fileSizeText(size), expected);
}

void tst_DocumentView::fileProperties()
{
    DocumentView view;
    const QString path = fixture(QStringLiteral("info.pdf"));
    QVERIFY(view.open(path));

    const QAbstractItemModel* model = view.propertiesModel();
    QVERIFY(model != nullptr);
    QStringList keys;
    // The file rows are the last six rows of the model, in this fixed order, after the document's
    // own fields.
    for (int row = model->rowCount() - 6; row < model->rowCount(); ++row) {
        keys << model->index(row, 0).data().toString();
    }
    QCOMPARE(keys, (QStringList{"File path", "File size", "File created", "File last modified", "File owner",
                                "File group"}));
    // The path row is absolute and the size row uses the same formatter the previous test covers.
    QCOMPARE(propertyValue(view, QStringLiteral("File path")), QFileInfo(path).absoluteFilePath());
    QCOMPARE(propertyValue(view, QStringLiteral("File size")),
             tesserin::fileSizeText(QFileInfo(path).size()));
    QCOMPARE(propertyValue(view, QStringLiteral("Author")), QStringLiteral("Fixture Author"));
    // Property rows carry no tooltip.
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
}

void tst_DocumentView::destroyedWhileRendering()
{
    // Deleting the view must stop the render tasks of its items before the pages go; the
    // sanitizer build turns a late render into a report.
    for (int round = 0; round < 3; ++round) {
        // Several rounds make it more likely that at least one deletion catches a render while it
        // is running.
        auto view = std::make_unique<DocumentView>();
        view->resize(600, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->open(fixture(QStringLiteral("pages-12.pdf"))));
        view->setContinuousMode(true);
        // A large zoom gives more and bigger tiles, so renders are still running when the view is
        // deleted.
        view->setScaleFactor(3.0);
        view->grab(); // paints, which starts the renders of the visible tiles
        // The view is destroyed straight after the paint, without waiting for the renders to
        // finish.
        view.reset();
    }
}

// A page that takes Poppler many seconds to draw (eight million rectangles), its render held where
// it holds the document, so that it occupies the document however fast the machine draws. Then
// what the window does on its own or under the pointer (the reading-order prewarm after the page
// change, the text cursor of a hover, the searchable-text test) never waits for the document, and
// closing the view stops the render instead of waiting for its end.
void tst_DocumentView::heavyPageKeepsWindowResponsive()
{
    viewtest::HeldRenders held;
    auto view = std::make_unique<DocumentView>();
    view->resize(600, 800);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->open(fixture(QStringLiteral("heavy-rectangles.pdf"))));
    PageItem* item = pageItems(*view).constFirst();
    const TileItem* tile = item->tileItems().constFirst();
    // Checks go on only once the helper reports the render as held and the first tile reports its
    // render as running.
    QVERIFY(held.waitUntilHeld());
    QVERIFY(tile->isRenderRunning());

    // The longest time between two beats of a timer on the GUI thread.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    // The heartbeat runs every 10 ms on the GUI thread, so any long gap between beats means the
    // event loop was blocked.
    heartbeat.setInterval(10);
    connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - lastBeat);
        lastBeat = clock.elapsed();
    });
    heartbeat.start();

    // Moving the pointer over the first page triggers the hover handling described above, while
    // the render still occupies the document.
    QTest::mouseMove(view->viewport(), viewtest::viewportPointOf(*view, item, QPointF(0.3, 0.07)));
    QVERIFY(view->hasSearchableText()); // not said to lack text while the document is busy
    // The prewarm timer fires 150 ms after the page change of the open, well within this second.
    QTest::qWait(1000);
    heartbeat.stop();
    // 1500 ms is far above the 10 ms interval, but well below the many seconds the page takes to
    // render.
    QVERIFY2(longestGap < 1500,
             qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));

    QElapsedTimer closing;
    closing.start();
    // Only the destructor is timed. The hold is released after the measurement, so the close time
    // cannot include a render that was allowed to finish.
    view.reset();
    const qint64 closed = closing.elapsed();
    held.release();
    QVERIFY2(closed < 2000, qPrintable(QStringLiteral("closing waited %1 ms for the render").arg(closed)));
}

void tst_DocumentView::search()
{
    // The view is held by a unique_ptr so it can be destroyed partway through, while it searches.
    auto view = std::make_unique<DocumentView>();
    QVERIFY(view->open(fixture(QStringLiteral("search.pdf"))));
    QVERIFY(view->hasSearchableText());
    QSignalSpy finished(view.get(), &DocumentView::searchFinished);

    // A second search right after the first: only its own results count.
    view->startSearch(QStringLiteral("needle"));
    // The second search replaces the first; only one searchFinished is expected, and its text and
    // case setting are the ones the view reports.
    view->startSearch(QStringLiteral("Nothing"), true, false);
    QTRY_COMPARE(finished.count(), 1);
    // Lets events queued up to the end of the search run before the shared model is read.
    QCoreApplication::processEvents();

    SearchModel* model = SearchModel::instance();
    QVERIFY(view->hasSearchResults());
    QCOMPARE(view->searchText(), QStringLiteral("Nothing"));
    QVERIFY(view->searchMatchCase());
    // The model holds one result under this view's index, and it lies on page 2.
    QCOMPARE(model->rowCount(model->indexOfView(view.get())), 1);
    QVERIFY(model->hasResultsOnPage(view.get(), 2));
    // An empty rectangle gives an empty pair of surrounding text.
    QCOMPARE(view->surroundingText(2, QRectF()), qMakePair(QString(), QString()));

    view->clearResults();
    QVERIFY(!view->hasSearchResults());

    // A view destroyed while it searches takes its results out of the model.
    view->startSearch(QStringLiteral("needle"));
    // The raw address is kept only to look the view up in the model after deletion; it is never
    // dereferenced.
    DocumentView* address = view.get();
    view.reset();
    // The view's entry must be gone from the model once the view is destroyed during a search.
    QVERIFY(!model->indexOfView(address).isValid());
}

// The moc output is included below because the Q_OBJECT test class is declared in this .cpp file.
PAGEMOOR_TEST_MAIN(tst_DocumentView)
#include "tst_documentview.moc"
