/*
 * Tests the full-screen presentation view on an offscreen platform with two emulated screens side
 * by side. Most tests open a fixture PDF in a DocumentView, start a presentation from it and look
 * up the new top-level PresentationView. They then drive it with synthetic key, wheel and mouse
 * events and compare its page, rotation, scale and render flags. Settings are written to the
 * reader store before a presentation starts; init clears that store, and cleanup requires that no
 * presentation outlives its test. The prefetch tests build a hidden PresentationView straight from
 * loaded pages and read the tile pixmap cache to see which pages were rendered.
 */
#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "reader/view/PresentationView.h"
#include "reader/view/TileItem.h"

#include "reader/core/Document.h"
#include "reader/core/Link.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tesserin;

namespace {

// Two emulated screens side by side; the presentation must land on the one the settings name.
const char kScreens[] = R"({"screens": [
    {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "right", "x": 800, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// Wraps the map-taking helper for a single key. The tests call it before a presentation starts,
// after init has cleared the store.
void setReaderSetting(const QString& key, const QVariant& value)
{
    viewtest::writeReaderSettings(QVariantMap{{key, value}});
}

// Resolves a fixture name to its path in the test data; every document opened here goes through
// it.
QString fixture(const QString& name)
{
    return testsupport::fixturePath(name);
}

// The presentation the view has started, found among the top-level widgets.
PresentationView* findPresentation()
{
    // Takes the first PresentationView among the top-level widgets, or null when there is none.
    // cleanup relies on this null to prove that each test has closed its presentation.
    const QList<QWidget*> widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* presentation = qobject_cast<PresentationView*>(widget)) {
            return presentation;
        }
    }
    return nullptr;
}

// Opens fileName in view and starts a presentation of it at page.
PresentationView* startPresentation(DocumentView& view, const QString& fileName, int page = 1)
{
    // A failed open yields null, so each caller stops at its QVERIFY instead of presenting
    // nothing.
    if (!view.open(fixture(fileName))) {
        return nullptr;
    }
    // The false argument makes a jump that records nothing in the history. The presentation starts
    // from the page this leaves current, as startTakesTheViewsState checks.
    view.jumpToPage(page, false);
    view.startPresentation();
    // The new presentation is looked up among the top-level widgets; the view is not asked for it.
    return findPresentation();
}

PageItem* currentItem(const PresentationView& presentation)
{
    // currentPage counts from 1 and the scene's items from 0, so page 4 is item 3. QList::value
    // gives null for an index out of range.
    return viewtest::pageItemsOf(presentation.scene()).value(presentation.currentPage() - 1);
}

// Sends a key press and tells whether the view accepted it.
bool pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    // Built on the stack and sent synchronously, so the accepted state can be read as soon as
    // sendEvent returns. A handler that passes the key on leaves the event ignored.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

bool turnWheel(PresentationView* presentation, int delta, Qt::KeyboardModifiers modifiers)
{
    // Turns the wheel at the viewport's centre. delta is the vertical angle delta, where 120 is
    // one notch, and the pixel delta stays empty.
    const QPointF pos = presentation->viewport()->rect().center();
    QWheelEvent event(pos, presentation->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Sent to the viewport, which receives a graphics view's wheel events, rather than to the view
    // itself.
    QApplication::sendEvent(presentation->viewport(), &event);
    return event.isAccepted();
}

// The pages of a document, owned here: a presentation of its own without a document view.
struct LoadedPages
{
    // Loads the fixture without a DocumentView. When loading fails, document is null and the loop
    // adds no pages; the callers' page count check catches the empty list.
    explicit LoadedPages(const QString& fileName)
        : document(PdfDocumentFactory::instance()->loadDocument(fixture(fileName)))
    {
        for (int index = 0; document && index < document->numberOfPages(); ++index) {
            // Each page is owned here, so the raw pointers in pages stay valid for the
            // PresentationView built from them.
            owned.emplace_back(document->page(index));
            pages.append(owned.back().get());
        }
    }

    // Declared before owned, so it is destroyed after it: the pages go before the document they
    // came from.
    std::unique_ptr<Model::Document> document;
    std::vector<std::unique_ptr<Model::Page>> owned;
    QList<Model::Page*> pages;
};

// The pages (from 1) whose first tile is in the pixmap cache.
QList<int> cachedPages(const QList<PageItem*>& items)
{
    // The first tile's cache key marks that a page has been rendered, so every item is expected to
    // have at least one tile. Pages are listed in item order, which is page order in these tests.
    QList<int> cached;
    for (const PageItem* item : items) {
        if (TileItem::pixmapCache().contains(item->tileItems().constFirst()->pixmapKey())) {
            cached.append(item->index() + 1);
        }
    }
    return cached;
}

} // namespace

class tst_PresentationView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void screen_data();
    void screen();
    void startTakesTheViewsState();
    void keys_data();
    void keys();
    void closeKeys_data();
    void closeKeys();
    void history();
    void renderFlagKeys_data();
    void renderFlagKeys();
    void fitModes_data();
    void fitModes();
    void zoomFromFitMode_data();
    void zoomFromFitMode();
    void wheel_data();
    void wheel();
    void linksClampedToDocument_data();
    void linksClampedToDocument();
    void linkClicks_data();
    void linkClicks();
    void prefetch();
    void prefetchTimer_data();
    void prefetchTimer();
    void synchronization_data();
    void synchronization();
    void documentChangeWhileRendering_data();
    void documentChangeWhileRendering();
};

void tst_PresentationView::initTestCase()
{
    // The offscreen platform reads the two screens that main writes to the configuration file.
    // With only one screen, the second row of the screen test could not pass.
    QCOMPARE(QGuiApplication::screens().count(), 2);
    // Read once, when the settings are first used.
    setReaderSetting(QStringLiteral("documentView/prefetchDistance"), 4);
    // Confirms that the value was taken. prefetch and prefetchTimer count their cached pages from
    // this distance of 4.
    QCOMPARE(Settings::instance()->documentView().prefetchDistance, 4);
}

void tst_PresentationView::init()
{
    // Clears the stored reader settings before each test and each data row, so a value written by
    // one row is not seen by the next.
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    settings->clear();
    // sync writes the cleared store out, so the next read finds it empty.
    settings->sync();
}

void tst_PresentationView::cleanup()
{
    // Every test must leave no presentation behind. A DocumentView on the stack takes its
    // presentation with it when it is destroyed, and closeKeys waits for the deferred deletion.
    QVERIFY(findPresentation() == nullptr);
}

void tst_PresentationView::screen_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("screen");
    // Each row gives the stored screen index and the index of the screen the presentation should
    // land on. An unset value, an index past the two screens, and one below -1 all fall back to
    // the first screen.
    QTest::newRow("default") << QVariant() << 0;
    QTest::newRow("first") << QVariant(0) << 0;
    QTest::newRow("second") << QVariant(1) << 1;
    QTest::newRow("missing screen") << QVariant(5) << 0;
    QTest::newRow("below -1") << QVariant(-2) << 0;
}

// Starts a presentation under the row's screen setting, then checks its screen, position and
// window flags and how the page is fitted.
void tst_PresentationView::screen()
{
    QFETCH(QVariant, setting);
    QFETCH(int, screen);
    // An invalid QVariant leaves the setting unwritten, so the default row sees the store exactly
    // as init left it.
    if (setting.isValid()) {
        setReaderSetting(QStringLiteral("presentationView/screen"), setting);
    }

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-12.pdf"));
    QVERIFY(presentation != nullptr);
    // Waits until the window is shown, so that its screen, position and viewport size are settled
    // before they are compared.
    QVERIFY(QTest::qWaitForWindowExposed(presentation));

    QScreen* expected = QGuiApplication::screens().at(screen);
    // The platform sizes a full-screen window; the view places it on its screen.
    QCOMPARE(presentation->screen(), expected);
    // The window's top-left corner must be the screen's own, e.g. (800, 0) for the right screen.
    QCOMPARE(presentation->pos(), expected->geometry().topLeft());
    QVERIFY(presentation->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(presentation->windowState().testFlag(Qt::WindowFullScreen));
    // Delete-on-close lets closing the presentation remove it; closeKeys waits for that removal.
    QVERIFY(presentation->testAttribute(Qt::WA_DeleteOnClose));

    // The page fits the screen and stands in its middle.
    const PageItem* item = currentItem(*presentation);
    // The item's scene rectangle is mapped to view pixels. Its height must match the viewport's
    // within one pixel and its centre the viewport's within two, which allows for rounding.
    const QRect pageRect = presentation->mapFromScene(item->sceneBoundingRect()).boundingRect();
    QVERIFY2(qAbs(pageRect.height() - presentation->viewport()->height()) <= 1,
             qPrintable(QString::number(pageRect.height())));
    QVERIFY(qAbs(pageRect.center().x() - presentation->viewport()->rect().center().x()) <= 2);
}

// Checks that a presentation starts from the view's page, rotation and flags, and that a second
// start replaces the first.
void tst_PresentationView::startTakesTheViewsState()
{
    DocumentView view;
    QVERIFY(view.open(fixture(QStringLiteral("pages-12.pdf"))));
    // Page 4 and a right turn are set in the view first; the presentation must start with both,
    // the turn showing as RotateBy90.
    view.jumpToPage(4, false);
    view.rotateRight();
    view.startPresentation();
    PresentationView* presentation = findPresentation();
    QVERIFY(presentation != nullptr);

    QCOMPARE(presentation->currentPage(), 4);
    QCOMPARE(presentation->rotation(), RotateBy90);
    // The presentation takes the view's flags at start; renderFlagKeys shows that later changes
    // stay with the presentation.
    QCOMPARE(presentation->renderFlags(), view.renderFlags());
    QCOMPARE(presentation->numberOfPages(), 12);
    QCOMPARE(currentItem(*presentation)->paintMode(), PageItem::PresentationMode);
    QCOMPARE(currentItem(*presentation)->renderParameters().rotation(), RotateBy90);

    // Only the current page is shown.
    const QList<PageItem*> items = viewtest::pageItemsOf(presentation->scene());
    for (const PageItem* item : items) {
        // Page 4 is index 3, so every other item must be hidden.
        QCOMPARE(item->isVisible(), item->index() == 3);
    }

    // A second start replaces the first presentation instead of leaving it behind.
    const QPointer<PresentationView> first(presentation);
    // Starting again while the first presentation exists must delete it at once: the QPointer is
    // null without any run of the event loop.
    view.startPresentation();
    QVERIFY(first.isNull());
    QVERIFY(findPresentation() != nullptr);
}

void tst_PresentationView::keys_data()
{
    // Each row starts on a page, presses one key, and gives the page expected afterwards and
    // whether the event must come back accepted.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("accepted");

    const QString twelve = QStringLiteral("pages-12.pdf");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // addRow names each row by the key's code in hex, so the four keys in each loop get distinct
    // rows.
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Right), int(Qt::Key_Down), int(Qt::Key_PageDown)}) {
        QTest::addRow("next %x", key) << twelve << 5 << key << none << 6 << true;
    }
    for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_PageUp)}) {
        QTest::addRow("previous %x", key) << twelve << 5 << key << none << 4 << true;
    }
    QTest::newRow("home") << twelve << 5 << int(Qt::Key_Home) << none << 1 << true;
    QTest::newRow("end") << twelve << 5 << int(Qt::Key_End) << none << 12 << true;
    // On the last page the next key is still accepted but leaves the page where it is, so no
    // change is signalled.
    QTest::newRow("next on the last page") << twelve << 12 << int(Qt::Key_Space) << none << 12 << true;

    // Handled, but there is nowhere to go.
    const QString one = QStringLiteral("pages-1.pdf");
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Backspace), int(Qt::Key_Home), int(Qt::Key_End)}) {
        QTest::addRow("one page %x", key) << one << 1 << key << none << 1 << true;
    }

    // Not in the table: the base class gets them.
    QTest::newRow("shift+space") << twelve << 5 << int(Qt::Key_Space)
                                 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 5 << false;
    // With the keypad modifier the key does not move the page, yet the event still comes back
    // accepted.
    QTest::newRow("keypad page down")
        << twelve << 5 << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 5 << true;
    QTest::newRow("alt+home") << twelve << 5 << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::AltModifier)
                              << 5 << false;
}

void tst_PresentationView::keys()
{
    QFETCH(QString, fileName);
    QFETCH(int, startPage);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, page);
    QFETCH(bool, accepted);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, fileName, startPage);
    QVERIFY(presentation != nullptr);
    // Confirms that the start page was honoured before the key is judged.
    QCOMPARE(presentation->currentPage(), startPage);

    // Created after the start, so it counts only the change the key makes.
    QSignalSpy spy(presentation, &PresentationView::currentPageChanged);
    QCOMPARE(pressKey(presentation, key, modifiers), accepted);
    QCOMPARE(presentation->currentPage(), page);
    // An unchanged page must emit nothing. A change must emit once, with the new page and a true
    // second argument; history() shows that this argument is false for moves through the history.
    if (page == startPage) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), page);
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        // The newly current item must be visible, since only the current page is shown.
        QVERIFY(currentItem(*presentation)->isVisible());
    }
}

void tst_PresentationView::closeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("F12") << int(Qt::Key_F12);
}

void tst_PresentationView::closeKeys()
{
    QFETCH(int, key);
    DocumentView view;
    // Held in a QPointer, since the key closes the window and delete-on-close then deletes it.
    QPointer<PresentationView> presentation = startPresentation(view, QStringLiteral("pages-8.pdf"));
    QVERIFY(!presentation.isNull());
    QVERIFY(pressKey(presentation, key, Qt::NoModifier));
    // The key hides the window at once, but the deletion comes later, so QTRY_VERIFY runs the
    // event loop until the pointer clears.
    QVERIFY(!presentation->isVisible());
    QTRY_VERIFY(presentation.isNull());

    // The view's document changes later without anything left of the presentation.
    QVERIFY(view.refresh());
}

void tst_PresentationView::history()
{
    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-12.pdf"));
    QVERIFY(presentation != nullptr);

    // 1 -> 2 -> 7, back twice, forward once.
    QVERIFY(pressKey(presentation, Qt::Key_Space, Qt::NoModifier));
    // A direct jump with the default tracking, recorded in the history like the key's move to page
    // 2.
    presentation->jumpToPage(7);
    QCOMPARE(presentation->currentPage(), 7);

    QSignalSpy spy(presentation, &PresentationView::currentPageChanged);
    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    const Qt::KeyboardModifiers ctrlShift(Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Return steps back: from 7 to 2, then from 2 to 1. A third press finds no earlier entry
    // and stays on 1 without a signal, which is why three signals, not four, are counted below.
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrl));
    QCOMPARE(presentation->currentPage(), 2);
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrl));
    QCOMPARE(presentation->currentPage(), 1);
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrl));
    QCOMPARE(presentation->currentPage(), 1);
    // Ctrl+Shift+Return steps forward again, from 1 to 2.
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrlShift));
    QCOMPARE(presentation->currentPage(), 2);
    // History moves are not recorded as changes of their own.
    QCOMPARE(spy.count(), 3);
    // Every history move carries false as its second argument.
    for (const QList<QVariant>& arguments : qAsConst(spy)) {
        QCOMPARE(arguments.at(1).toBool(), false);
    }

    // A new jump leaves the forward entries in place.
    presentation->jumpToPage(10);
    // Forward from 10 still reaches 7, the entry that was left ahead by the earlier backward
    // steps.
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrlShift));
    QCOMPARE(presentation->currentPage(), 7);

    // A jump without tracking records nothing.
    presentation->jumpToPage(3, false);
    // Back from the untracked page 3 lands on 10, because the jump to 3 added no entry.
    QVERIFY(pressKey(presentation, Qt::Key_Return, ctrl));
    QCOMPARE(presentation->currentPage(), 10);
}

void tst_PresentationView::renderFlagKeys_data()
{
    // Each row gives the key, the flag it toggles, an optional stored background colour, and the
    // background expected before and after the toggle.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QColor>("backgroundSetting");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("toggledBackground");

    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    const Qt::KeyboardModifiers ctrlShift(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("invert, paper colour")
        << int(Qt::Key_I) << ctrl << int(InvertColors) << QColor() << QColor(Qt::white) << QColor(Qt::black);
    // The expected inverted colour takes each channel's complement to 255, e.g. 0x33 becomes 0xcc,
    // so 336699 becomes cc9966. An unset colour shows as white and inverts to black.
    QTest::newRow("invert, own background")
        << int(Qt::Key_I) << ctrl << int(InvertColors) << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99)
        << QColor(0xcc, 0x99, 0x66);
    // Grayscale and margin trimming leave the background unchanged.
    QTest::newRow("grayscale") << int(Qt::Key_U) << ctrl << int(ConvertToGrayscale) << QColor()
                               << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("trim margins") << int(Qt::Key_U) << ctrlShift << int(TrimMargins) << QColor()
                                  << QColor(Qt::white) << QColor(Qt::white);
}

void tst_PresentationView::renderFlagKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, flag);
    QFETCH(QColor, backgroundSetting);
    QFETCH(QColor, background);
    QFETCH(QColor, toggledBackground);
    // Written only for the row with a background of its own; the other rows expect white paper.
    if (backgroundSetting.isValid()) {
        setReaderSetting(QStringLiteral("presentationView/backgroundColor"), backgroundSetting);
    }

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-8.pdf"));
    QVERIFY(presentation != nullptr);
    // Read from the presentation, which took it from the view, as the reference for each press.
    const RenderFlags flags = presentation->renderFlags();
    QCOMPARE(presentation->scene()->backgroundBrush().color(), background);
    QCOMPARE(presentation->scene()->backgroundBrush().style(), Qt::SolidPattern);

    QSignalSpy spy(presentation, &PresentationView::renderFlagsChanged);
    QVERIFY(pressKey(presentation, key, modifiers));
    // XOR with the row's flag: the first press sets a clear flag and the second clears it again.
    // Both the presentation and its current item's parameters must show this.
    QCOMPARE(presentation->renderFlags(), flags ^ RenderFlag(flag));
    QCOMPARE(currentItem(*presentation)->renderParameters().flags(), flags ^ RenderFlag(flag));
    QCOMPARE(presentation->scene()->backgroundBrush().color(), toggledBackground);

    QVERIFY(pressKey(presentation, key, modifiers));
    QCOMPARE(presentation->renderFlags(), flags);
    QCOMPARE(currentItem(*presentation)->renderParameters().flags(), flags);
    QCOMPARE(presentation->scene()->backgroundBrush().color(), background);
    // One signal for each press.
    QCOMPARE(spy.count(), 2);
    // Nothing goes back to the view.
    QCOMPARE(view.renderFlags(), flags);
}

void tst_PresentationView::fitModes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("scaleMode");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("page width") << int(Qt::Key_9) << int(FitToPageWidthMode) << false;
    QTest::newRow("page size") << int(Qt::Key_8) << int(FitToPageSizeMode) << false;
    QTest::newRow("page size, turned") << int(Qt::Key_8) << int(FitToPageSizeMode) << true;
}

// Switches to a fit mode from a fixed zoom and checks that the page then touches the screen's
// edges.
void tst_PresentationView::fitModes()
{
    QFETCH(int, key);
    QFETCH(int, scaleMode);
    QFETCH(bool, rotated);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-8.pdf"));
    QVERIFY(presentation != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presentation));
    // From a fixed zoom, so that every row changes the mode.
    QVERIFY(pressKey(presentation, Qt::Key_0, Qt::ControlModifier));
    QCOMPARE(presentation->scaleMode(), ScaleFactorMode);
    if (rotated) {
        // Ctrl+Right turns the page a quarter, so the page-size fit then works on a landscape
        // page.
        QVERIFY(pressKey(presentation, Qt::Key_Right, Qt::ControlModifier));
    }

    QSignalSpy spy(presentation, &PresentationView::scaleModeChanged);
    QVERIFY(pressKey(presentation, key, Qt::ControlModifier));
    QCOMPARE(int(presentation->scaleMode()), scaleMode);
    QCOMPARE(spy.count(), 1);
    // The same mode again changes nothing.
    QVERIFY(pressKey(presentation, key, Qt::ControlModifier));
    // Pressing the same fit key again is accepted but emits nothing.
    QCOMPARE(spy.count(), 1);

    // No spacing or margin: the page touches the screen's edges.
    const QSize viewport = presentation->viewport()->size();
    // Compared directly with viewport pixels. For the width fit, the page width must equal the
    // viewport width within one pixel. For the size fit, the page must fit both ways and meet at
    // least one pair of edges.
    const QRectF page = currentItem(*presentation)->boundingRect();
    if (scaleMode == FitToPageWidthMode) {
        QVERIFY2(qAbs(page.width() - viewport.width()) <= 1, qPrintable(QString::number(page.width())));
    } else {
        QVERIFY(page.width() <= viewport.width() + 1 && page.height() <= viewport.height() + 1);
        QVERIFY(qAbs(page.width() - viewport.width()) <= 1 || qAbs(page.height() - viewport.height()) <= 1);
    }
    // The scene rectangle shrinks to the current page, so nothing can scroll past it.
    QCOMPARE(presentation->sceneRect(), currentItem(*presentation)->sceneBoundingRect());
    // The fixed zoom stays for a later return to it.
    QCOMPARE(presentation->scaleFactor(), 1.0);
}

void tst_PresentationView::zoomFromFitMode_data()
{
    QTest::addColumn<int>("fitKey");
    QTest::addColumn<int>("zoomKey");
    QTest::addColumn<bool>("zoomIn");
    // The page-size rows press no fit key, so they take the mode the presentation starts in; only
    // the width row presses one.
    QTest::newRow("in from page size") << int(Qt::Key_8) << int(Qt::Key_Up) << true;
    QTest::newRow("out from page size") << int(Qt::Key_8) << int(Qt::Key_Down) << false;
    QTest::newRow("in from page width") << int(Qt::Key_9) << int(Qt::Key_Up) << true;
}

void tst_PresentationView::zoomFromFitMode()
{
    QFETCH(int, fitKey);
    QFETCH(int, zoomKey);
    QFETCH(bool, zoomIn);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-8.pdf"));
    QVERIFY(presentation != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presentation));
    if (fitKey == Qt::Key_9) {
        QVERIFY(pressKey(presentation, fitKey, Qt::ControlModifier));
    }
    const qreal fitted = currentItem(*presentation)->renderParameters().scaleFactor();
    // The fitted factor must differ from 1; otherwise a zoom from it could not be told apart from
    // a zoom from the fixed factor 1.
    QVERIFY(fitted > 0.1 && !qFuzzyCompare(fitted, 1.0));

    QSignalSpy factorSpy(presentation, &PresentationView::scaleFactorChanged);
    QSignalSpy modeSpy(presentation, &PresentationView::scaleModeChanged);
    QVERIFY(pressKey(presentation, zoomKey, Qt::ControlModifier));

    // Zooming starts from what was shown, then holds.
    const qreal expected = zoomIn ? 1.1 * fitted : fitted / 1.1;
    // One step of 1.1 from the fitted factor: e.g. 0.8 becomes 0.88 going in and about 0.727 going
    // out. The mode turns fixed, and each signal fires once.
    QVERIFY2(qFuzzyCompare(presentation->scaleFactor(), expected),
             qPrintable(QString::number(presentation->scaleFactor())));
    QCOMPARE(presentation->scaleMode(), ScaleFactorMode);
    QVERIFY(qFuzzyCompare(currentItem(*presentation)->renderParameters().scaleFactor(), expected));
    QCOMPARE(factorSpy.count(), 1);
    QCOMPARE(modeSpy.count(), 1);

    // In the fixed mode the zoom steps from the factor; Ctrl+0 goes back to 1.
    QVERIFY(pressKey(presentation, Qt::Key_Up, Qt::ControlModifier));
    // A second step multiplies the new factor by 1.1 again.
    QVERIFY(qFuzzyCompare(presentation->scaleFactor(), 1.1 * expected));
    QVERIFY(pressKey(presentation, Qt::Key_0, Qt::ControlModifier));
    QCOMPARE(presentation->scaleFactor(), 1.0);
    QCOMPARE(currentItem(*presentation)->renderParameters().scaleFactor(), 1.0);

    // Factors outside the settings' bounds are refused; the bound itself is reached.
    presentation->setScaleFactor(50.5);
    // 50.5 lies above the upper bound of 50 and is refused, so the factor stays at 1.
    QCOMPARE(presentation->scaleFactor(), 1.0);
    presentation->setScaleFactor(49.0);
    // From 49, a step would give 53.9; the result is held at the bound of 50, which shows that the
    // bound itself can be reached.
    QVERIFY(pressKey(presentation, Qt::Key_Up, Qt::ControlModifier));
    QCOMPARE(presentation->scaleFactor(), 50.0);
}

void tst_PresentationView::wheel_data()
{
    // Each row gives the start page, the wheel delta and modifiers, and whether the event is
    // accepted. It also gives the expected page, rotation and scale mode, plus the two settings
    // that map zooming and rotating to modifiers.
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("delta");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("scaleMode");
    QTest::addColumn<QVariant>("zoomSetting"); // "documentView/zoomModifiers", unset when invalid
    QTest::addColumn<QVariant>("rotateSetting");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier);
    const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
    const int fit = FitToPageSizeMode;
    const int zoomed = ScaleFactorMode;
    const QVariant unset;
    // A positive delta turns up and goes back a page, a negative one goes forward; fit is the mode
    // a presentation starts in.
    QTest::newRow("down") << 3 << -120 << none << true << 4 << int(RotateBy0) << fit << unset << unset;
    QTest::newRow("up") << 3 << 120 << none << true << 2 << int(RotateBy0) << fit << unset << unset;
    // At either end of the document the wheel is not accepted, so the event can go on to the base
    // class.
    QTest::newRow("up on the first page")
        << 1 << 120 << none << false << 1 << int(RotateBy0) << fit << unset << unset;
    QTest::newRow("down on the last page")
        << 8 << -120 << none << false << 8 << int(RotateBy0) << fit << unset << unset;
    QTest::newRow("no delta") << 3 << 0 << none << false << 3 << int(RotateBy0) << fit << unset << unset;
    QTest::newRow("ctrl up zooms") << 3 << 120 << ctrl << true << 3 << int(RotateBy0) << zoomed << unset
                                   << unset;
    QTest::newRow("ctrl down zooms") << 3 << -120 << ctrl << true << 3 << int(RotateBy0) << zoomed << unset
                                     << unset;
    QTest::newRow("shift up turns left")
        << 3 << 120 << shift << true << 3 << int(RotateBy270) << fit << unset << unset;
    QTest::newRow("shift down turns right")
        << 3 << -120 << shift << true << 3 << int(RotateBy90) << fit << unset << unset;
    // With Shift held, a zero delta counts as a turn to the right, though a plain zero delta is
    // refused.
    QTest::newRow("shift no delta turns right")
        << 3 << 0 << shift << true << 3 << int(RotateBy90) << fit << unset << unset;
    // Alt, and Ctrl with Shift, match neither gesture and are not accepted.
    QTest::newRow("alt") << 3 << -120 << Qt::KeyboardModifiers(Qt::AltModifier) << false << 3
                         << int(RotateBy0) << fit << unset << unset;
    QTest::newRow("ctrl+shift") << 3 << -120 << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                << false << 3 << int(RotateBy0) << fit << unset << unset;

    // The settings are compared exactly and in this order, before the plain wheel: a setting of
    // 0 takes the plain wheel over, and with both at 0 zooming wins.
    const QVariant noModifiers(0);
    QTest::newRow("zoom 0, plain down zooms")
        << 3 << -120 << none << true << 3 << int(RotateBy0) << zoomed << noModifiers << unset;
    // With the zoom setting at 0 the plain wheel zooms, so Ctrl alone no longer matches anything
    // and is refused.
    QTest::newRow("zoom 0, ctrl goes to the base class")
        << 3 << -120 << ctrl << false << 3 << int(RotateBy0) << fit << noModifiers << unset;
    QTest::newRow("rotate 0, plain up turns left")
        << 3 << 120 << none << true << 3 << int(RotateBy270) << fit << unset << noModifiers;
    QTest::newRow("both 0, plain down zooms")
        << 3 << -120 << none << true << 3 << int(RotateBy0) << zoomed << noModifiers << noModifiers;
}

void tst_PresentationView::wheel()
{
    QFETCH(int, startPage);
    QFETCH(int, delta);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, accepted);
    QFETCH(int, page);
    QFETCH(int, rotation);
    QFETCH(int, scaleMode);
    QFETCH(QVariant, zoomSetting);
    QFETCH(QVariant, rotateSetting);
    // Settings are written only for rows that give them; the other rows see the defaults left by
    // init's clear.
    if (zoomSetting.isValid()) {
        setReaderSetting(QStringLiteral("documentView/zoomModifiers"), zoomSetting);
    }
    if (rotateSetting.isValid()) {
        setReaderSetting(QStringLiteral("documentView/rotateModifiers"), rotateSetting);
    }

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-8.pdf"), startPage);
    QVERIFY(presentation != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presentation));
    // The factor the fit mode shows, which a zoom step starts from.
    const qreal fitted = currentItem(*presentation)->renderParameters().scaleFactor();

    QCOMPARE(turnWheel(presentation, delta, modifiers), accepted);
    QCOMPARE(presentation->currentPage(), page);
    QCOMPARE(int(presentation->rotation()), rotation);
    QCOMPARE(int(presentation->scaleMode()), scaleMode);
    if (scaleMode == ScaleFactorMode) {
        // A step up multiplies by 1.1 and a step down divides by it.
        const qreal expected = delta > 0 ? 1.1 * fitted : fitted / 1.1;
        QVERIFY(qFuzzyCompare(presentation->scaleFactor(), expected));
    }
}

void tst_PresentationView::linksClampedToDocument_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("page");
    // Targets are clamped to pages 1 to 12: 0 becomes 1 and 99 becomes 12. A target equal to the
    // page shown emits nothing.
    QTest::newRow("page 0") << 5 << 0 << 1;
    QTest::newRow("page 99") << 5 << 99 << 12;
    QTest::newRow("inside") << 5 << 9 << 9;
    QTest::newRow("the page shown") << 5 << 5 << 5;
    QTest::newRow("beyond, on the last page") << 12 << 99 << 12;
}

void tst_PresentationView::linksClampedToDocument()
{
    QFETCH(int, startPage);
    QFETCH(int, target);
    QFETCH(int, page);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-12.pdf"), startPage);
    QVERIFY(presentation != nullptr);
    QSignalSpy spy(presentation, &PresentationView::currentPageChanged);

    // A new tab and a position do not apply here.
    emit currentItem(*presentation)->linkClicked(true, target, 0.5, 0.5);
    QCOMPARE(presentation->currentPage(), page);
    // The signal fires only when the clamped target differs from the start page.
    QCOMPARE(spy.count(), page == startPage ? 0 : 1);
    // A followed link is recorded in the history.
    presentation->jumpBackward();
    // Every row must be back on its start page after one step back.
    QCOMPARE(presentation->currentPage(), startPage);
}

void tst_PresentationView::linkClicks_data()
{
    QTest::addColumn<qreal>("top"); // of the link's rectangle, normalised (see the fixtures' README)
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<int>("page");

    // Each row names the top edge of one link in the fixture, the mouse button, whether the item
    // forwards the click, and the page expected.
    QTest::newRow("page 2") << 0.090909 << Qt::LeftButton << true << 2;
    QTest::newRow("page 2, middle button") << 0.090909 << Qt::MiddleButton << true << 2;
    QTest::newRow("page 2, position kept") << 0.141414 << Qt::LeftButton << true << 2;
    // Poppler reports page 0, which stays within the document.
    QTest::newRow("page index -1") << 0.191919 << Qt::LeftButton << true << 1;
    // Only the document's own pages are reachable here.
    QTest::newRow("other document") << 0.292929 << Qt::LeftButton << false << 1;
    // Links to web addresses and launch actions are not forwarded either, so the page stays at 1.
    QTest::newRow("web address") << 0.343434 << Qt::LeftButton << false << 1;
    QTest::newRow("launch") << 0.393939 << Qt::LeftButton << false << 1;
}

void tst_PresentationView::linkClicks()
{
    QFETCH(qreal, top);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, followed);
    QFETCH(int, page);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("links.pdf"));
    QVERIFY(presentation != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(presentation));
    PageItem* item = currentItem(*presentation);
    // The links arrive with the first render.
    QTRY_VERIFY(!item->links().isEmpty());
    // A point just inside the link: the row's top plus a small margin, at x 0.28, in normalised
    // page coordinates. The next check makes sure a link really covers this point, so a change in
    // the fixture fails here rather than at the click.
    const QPointF target(0.28, top + 0.0126);
    QVERIFY(std::any_of(item->links().cbegin(), item->links().cend(),
                        [&](const Model::Link* link) { return link->boundary.contains(target); }));

    QSignalSpy itemSpy(item, qOverload<bool, int, qreal, qreal>(&PageItem::linkClicked));
    QSignalSpy spy(presentation, &PresentationView::currentPageChanged);
    // Normalised coordinates go through the item's normalised transform to item coordinates, then
    // to the scene, and finally to the viewport, where the click is sent.
    const QPointF scenePos = item->mapToScene(item->normalizedTransform().map(target));
    QTest::mouseClick(presentation->viewport(), button, Qt::NoModifier, presentation->mapFromScene(scenePos));
    // The item forwards only links that are followed; the others give no signal.
    QCOMPARE(itemSpy.count(), followed ? 1 : 0);
    QCOMPARE(presentation->currentPage(), page);
    // Only a move off page 1 is signalled, so the page-index -1 row, which lands on 1, emits
    // nothing.
    QCOMPARE(spy.count(), page == 1 ? 0 : 1);
    // With the store cleared, the document view stays on page 1 whatever the presentation does.
    QCOMPARE(view.currentPage(), 1);
}

// Fires the prefetch directly at several pages of a hidden presentation and reads which pages end
// up cached.
void tst_PresentationView::prefetch()
{
    // Small renders into an empty cache, so that no render here pushes out another.
    TileItem::pixmapCache().clear();
    // The pages are loaded apart from any DocumentView. They outlive the presentation, which is
    // declared later and so is destroyed first.
    const LoadedPages document(QStringLiteral("pages-12.pdf"));
    QCOMPARE(document.pages.count(), 12);

    // Hidden, so that nothing but the prefetch renders.
    PresentationView presentation(document.pages);
    // The items in page order, from which cachedPages reads what has been rendered.
    const QList<PageItem*> items = viewtest::pageItemsOf(presentation.scene());
    // Moves without history and calls the prefetch slot by name at once instead of waiting for the
    // timer, then lets the renders finish. invokeMethod returns false if no such slot exists.
    const auto prefetchAt = [&](int page) {
        presentation.jumpToPage(page, false);
        QVERIFY(QMetaObject::invokeMethod(&presentation, "onPrefetchTimeout"));
        viewtest::settle();
    };

    // Distance 4 around page 6: half of it back, all of it ahead.
    prefetchAt(6);
    // Distance 4 around page 6: two pages back (4 and 5), the page itself, and four ahead (7 to
    // 10).
    QCOMPARE(cachedPages(items), (QList<int>{4, 5, 6, 7, 8, 9, 10}));
    // Cached pages start nothing; the range moves with the page and ends with the document.
    prefetchAt(10);
    // Around page 10, pages 8 and 9 are already cached and 11 and 12 are added; 13 and 14 lie past
    // the document.
    QCOMPARE(cachedPages(items), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    prefetchAt(1);
    // Around page 1 there is nothing back and 2 to 5 lie ahead, so only 1, 2 and 3 are new.
    QCOMPARE(cachedPages(items), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

void tst_PresentationView::prefetchTimer_data()
{
    QTest::addColumn<bool>("prefetch");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void tst_PresentationView::prefetchTimer()
{
    QFETCH(bool, prefetch);
    // Cached when the settings were first used, so it is changed in place.
    Settings::DocumentView& settings = Settings::instance()->documentView();
    // Changed in the cached settings and put back by the scope guard. The guard runs even when a
    // failing QCOMPARE returns early, so later tests see the old value.
    const bool saved = settings.prefetch;
    settings.prefetch = prefetch;
    const auto restore = qScopeGuard([&] { settings.prefetch = saved; });

    // Starts with an empty cache, so cachedPages shows only what this test renders.
    TileItem::pixmapCache().clear();
    const LoadedPages document(QStringLiteral("pages-12.pdf"));
    QCOMPARE(document.pages.count(), 12);
    // Hidden, so that nothing but the prefetch renders.
    PresentationView presentation(document.pages);
    const QList<PageItem*> items = viewtest::pageItemsOf(presentation.scene());
    // The prefetch timer is the view's only direct child timer: single-shot, with an interval of
    // 250 ms.
    const QList<QTimer*> timers = presentation.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.count(), 1);
    QTimer* timer = timers.constFirst();
    QCOMPARE(timer->interval(), 250);
    QVERIFY(timer->isSingleShot());

    // The view prefetches around its first page once it stands.
    QCOMPARE(timer->isActive(), prefetch);
    // Waits for the timer to run out, then for the renders it started.
    QTRY_VERIFY(!timer->isActive());
    viewtest::settle();
    // From page 1 there is nothing back, so the page and four ahead are cached: pages 1 to 5. With
    // prefetching off, the timer never ran and nothing is cached.
    QCOMPARE(cachedPages(items), prefetch ? (QList<int>{1, 2, 3, 4, 5}) : QList<int>());
    // Cleared again, so the page change below is measured on its own.
    TileItem::pixmapCache().clear();

    // A page change starts nothing at once, but the timer: its end renders the neighbours. With
    // prefetching off nothing renders, also once the timer (if it runs) has ended.
    presentation.jumpToPage(8, false);
    // With prefetching on, the jump starts the timer; with it off, the timer's state is not
    // checked.
    QCOMPARE(timer->isActive() || !prefetch, true);
    viewtest::settle();
    // Before the timer runs out nothing is rendered: the jump alone starts no render.
    QCOMPARE(cachedPages(items), QList<int>());
    QTRY_VERIFY(!timer->isActive());
    viewtest::settle();
    // Around page 8: pages 6 and 7 back and 9 to 12 ahead. With prefetching off, the cache stays
    // empty even after the wait.
    QCOMPARE(cachedPages(items), prefetch ? (QList<int>{6, 7, 8, 9, 10, 11, 12}) : QList<int>());
}

void tst_PresentationView::synchronization_data()
{
    QTest::addColumn<bool>("synchronize");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// Moves each side in turn and checks, under the row's setting, whether the other follows and how
// each history records it.
void tst_PresentationView::synchronization()
{
    QFETCH(bool, synchronize);
    // Written before the presentation starts; init has cleared the value written by the other row.
    setReaderSetting(QStringLiteral("presentationView/synchronize"), synchronize);

    DocumentView view;
    PresentationView* presentation = startPresentation(view, QStringLiteral("pages-12.pdf"), 2);
    QVERIFY(presentation != nullptr);
    // Both spies start after the presentation is up, so they count only the moves below.
    QSignalSpy viewSpy(&view, &DocumentView::currentPageChanged);
    QSignalSpy presentationSpy(presentation, &PresentationView::currentPageChanged);

    // Each side moves once; the echo of the other ends at the page already shown.
    view.jumpToPage(5);
    // A jump in the view moves the presentation only when synchronised. The view emits once either
    // way, so the presentation's move does not echo back as a second view signal.
    QCOMPARE(presentation->currentPage(), synchronize ? 5 : 2);
    QCOMPARE(viewSpy.count(), 1);
    QCOMPARE(presentationSpy.count(), synchronize ? 1 : 0);

    // End moves the presentation to 12. When synchronised the view follows, so each side has
    // emitted twice.
    QVERIFY(pressKey(presentation, Qt::Key_End, Qt::NoModifier));
    QCOMPARE(view.currentPage(), synchronize ? 12 : 5);
    QCOMPARE(viewSpy.count(), synchronize ? 2 : 1);
    QCOMPARE(presentationSpy.count(), synchronize ? 2 : 1);

    // The history of each side follows the other without entries of its own.
    if (synchronize) {
        // The view's last change came from the presentation and still carries true, so it is
        // recorded in the view's history.
        QCOMPARE(viewSpy.last().at(1).toBool(), true);
        // Back in the view returns both sides to 5. The presentation's matching change carries
        // false and adds no history entry of its own.
        view.jumpBackward();
        QCOMPARE(view.currentPage(), 5);
        QCOMPARE(presentation->currentPage(), 5);
        QCOMPARE(presentationSpy.last().at(1).toBool(), false);
    }
}

void tst_PresentationView::documentChangeWhileRendering_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("presentationStays");
    // Each row changes the view's document in its own way; only the failed open keeps the old
    // document and, with it, the presentation.
    QTest::newRow("refresh") << QStringLiteral("refresh") << false;
    QTest::newRow("open another") << QStringLiteral("open") << false;
    QTest::newRow("failed open") << QStringLiteral("failed open") << true;
    QTest::newRow("delete the view") << QStringLiteral("delete") << false;
}

void tst_PresentationView::documentChangeWhileRendering()
{
    QFETCH(QString, change);
    QFETCH(bool, presentationStays);

    // Held in a unique_ptr so that the delete row can destroy the view in the middle of the test.
    auto view = std::make_unique<DocumentView>();
    // Held in a QPointer, so the presentation's deletion shows up as null without touching freed
    // memory.
    const QPointer<PresentationView> presentation =
        startPresentation(*view, QStringLiteral("pages-12.pdf"), 3);
    QVERIFY(!presentation.isNull());
    QVERIFY(QTest::qWaitForWindowExposed(presentation));

    // Large renders of the page shown and of its neighbours, still running when the pages change.
    QVERIFY(pressKey(presentation, Qt::Key_0, Qt::ControlModifier));
    // Ctrl+0 has left the fixed mode, so this factor holds. At 2.5 the renders are large enough to
    // still be running when the document changes.
    presentation->setScaleFactor(2.5);
    viewtest::settle();
    const QList<PageItem*> items = viewtest::pageItemsOf(presentation->scene());
    // The page shown starts its own render when it is painted; its neighbours prefetch.
    items.at(2)->startRender(false);
    // The neighbours, pages 4 and 2 (items 3 and 1), are started with the prefetch argument; each
    // must start, so the sum is 2.
    QCOMPARE(items.at(3)->startRender(true) + items.at(1)->startRender(true), 2);

    // The change is made while these renders are still running.
    if (change == QLatin1String("refresh")) {
        QVERIFY(view->refresh());
    } else if (change == QLatin1String("open")) {
        QVERIFY(view->open(fixture(QStringLiteral("pages-8.pdf"))));
    } else if (change == QLatin1String("failed open")) {
        QVERIFY(!view->open(fixture(QStringLiteral("malformed-garbage.pdf"))));
    } else {
        view.reset();
    }
    // Gone at once, before the pages it renders: a deferred deletion would come too late.
    QCOMPARE(!presentation.isNull(), presentationStays);
    // Resetting again does nothing when the view is already gone; for the failed open it removes
    // the presentation that stayed.
    view.reset();
    QVERIFY(presentation.isNull());
    // Lets the running renders finish before the next test starts.
    viewtest::settle();
}

int main(int argc, char** argv)
{
    // Called before anything else, so the test runs in an environment of its own; the screen file
    // then goes under the temporary home.
    testsupport::isolateEnvironment();
    const QString configPath = testsupport::temporaryHome() + QStringLiteral("/screens.json");
    QFile config(configPath);
    // A file that cannot be written stops the run, since every screen check depends on it.
    if (!config.open(QIODevice::WriteOnly) || config.write(kScreens) < 0) {
        qFatal("Cannot write the screen configuration");
    }
    config.close();
    // Set before QApplication is built, because the platform plugin is chosen when the application
    // starts. The offscreen plugin then reads its screens from the file.
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + configPath));

    QApplication app(argc, argv);
    // Forces 96 dpi, matching the logical dpi of both emulated screens.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_PresentationView tc;
    // Lets QFINDTESTDATA search next to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presentationview.moc"
