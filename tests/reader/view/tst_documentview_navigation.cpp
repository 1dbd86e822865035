/*
 * Drives a DocumentView through tests of jumps and the back/forward history, zoom steps and
 * limits, rejected out-of-range values, paging by key and wheel, page rotation, the current page
 * reported while scrolling, link handling, text selection and copying across pages, and prefetch
 * rendering. Most tests build their own view through showView, which fixes the size at 600 by 500
 * so that fitting and scrolling have a real viewport. init clears the reader's settings store and
 * the recorded addresses before every test, so values written by setReaderSetting in one data row
 * do not carry into the next. Private slots are reached by name through QMetaObject::invokeMethod.
 */
#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"

#include "reader/core/Settings.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsScene>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tesserin;

namespace {

// Writes one key into the reader's settings store and syncs at once, so a view created after the
// call can see the value; the store object is released on return.
void setReaderSetting(const QString& key, const QVariant& value)
{
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    settings->setValue(key, value);
    settings->sync();
}

QString fixture(const QString& name)
{
    return testsupport::fixturePath(name);
}

// The list is indexed by page number minus one, so at(1) is page 2, as rotatePageFourTimes relies
// on.
QList<PageItem*> pageItems(const DocumentView& view)
{
    return viewtest::pageItemsOf(view.scene());
}

// A shown view of a fixed size, so that scrolling and fitting have a viewport to work with.
void showView(DocumentView& view, const QString& fileName)
{
    view.resize(600, 500);
    QVERIFY(view.open(fixture(fileName)));
    view.show();
    // Waiting for exposure gives the viewport its real size before any test fits or scrolls.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// The point of the viewport where a page item's scene point lies.
QPoint viewportPoint(const DocumentView& view, const PageItem* item, const QPointF& itemPos)
{
    // Maps in two steps, item to scene and scene to viewport, so the result can go straight to
    // QTest mouse functions on the viewport.
    return view.mapFromScene(item->mapToScene(itemPos));
}

// Sends one vertical wheel step at the viewport centre; the tests use 120 for one notch, where a
// negative delta moves down the document and a positive one moves up.
void sendWheel(DocumentView& view, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF pos = view.viewport()->rect().center();
    // pixelDelta is empty, so only angleDelta carries the step; the final false marks the event as
    // not inverted.
    QWheelEvent event(pos, view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

class tst_DocumentViewNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void jumpToCurrentPositionIsNoOp_data();
    void jumpToCurrentPositionIsNoOp();
    void history();
    void historyMouseButtons();
    void zoomSteps_data();
    void zoomSteps();
    void zoomToSelection();
    void outOfRangeValuesIgnored();
    void pageKeysAndWheelOutsideContinuousMode();
    void rotatePageFourTimes();
    void currentPageWhileScrolling_data();
    void currentPageWhileScrolling();
    void links_data();
    void links();
    void copyAcrossPages();
    void prefetchStopsAtItsRange();

private:
    // Holds in urls the addresses opened for the listed schemes, which links() compares against;
    // init empties it before each test.
    testsupport::OpenedUrls m_urls{
        {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")}};
};

void tst_DocumentViewNavigation::initTestCase()
{
    // Read once, when the settings are first used.
    setReaderSetting(QStringLiteral("documentView/prefetchDistance"), 4);
    // Confirms the settings singleton took the value written just before; the page ranges expected
    // in prefetchStopsAtItsRange depend on it.
    QCOMPARE(Settings::instance()->documentView().prefetchDistance, 4);
}

void tst_DocumentViewNavigation::init()
{
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    // Clearing before each test drops keys such as pagesPerRow or openUrl written by earlier data
    // rows.
    settings->clear();
    settings->sync();
    m_urls.urls.clear();
}

void tst_DocumentViewNavigation::jumpToCurrentPositionIsNoOp_data()
{
    // Each row names a scale mode in which jumping to the page already shown must change nothing.
    QTest::addColumn<int>("scaleMode");
    QTest::newRow("scale factor") << int(ScaleFactorMode);
    QTest::newRow("fit to page width") << int(FitToPageWidthMode);
    // The page is centred and narrower than the viewport: the saved left lies below 0.
    QTest::newRow("fit to page size") << int(FitToPageSizeMode);
}

void tst_DocumentViewNavigation::jumpToCurrentPositionIsNoOp()
{
    QFETCH(int, scaleMode);
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    view.setScaleMode(static_cast<ScaleMode>(scaleMode));
    // The false argument keeps this jump out of the history, so the backward check below starts
    // from an empty history.
    view.jumpToPage(3, false);
    QCOMPARE(view.currentPage(), 3);

    QSignalSpy pageSpy(&view, &DocumentView::currentPageChanged);
    QSignalSpy jumpSpy(&view, &DocumentView::canJumpChanged);
    // Page 3 is already current and the default position is used, so neither signal may fire and
    // nothing is recorded.
    view.jumpToPage(3);
    QCOMPARE(pageSpy.count(), 0);
    QCOMPARE(jumpSpy.count(), 0);
    QVERIFY(!view.canJumpBackward());

    // An explicit position elsewhere on the same page moves and is recorded.
    view.jumpToPage(3, true, 0.0, 0.5);
    // The page stays 3, but currentPageChanged still fires once because the position within the
    // page differs.
    QCOMPARE(pageSpy.count(), 1);
    QVERIFY(view.canJumpBackward());
}

void tst_DocumentViewNavigation::history()
{
    // Declared before the view, whose connection goes with it.
    QList<QPair<bool, bool>> reported;
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    // Logs every canJumpChanged as a (backward, forward) pair; the expected lists below spell out
    // the history after each step.
    connect(&view, &DocumentView::canJumpChanged, &view,
            [&](bool backward, bool forward) { reported.append(qMakePair(backward, forward)); });

    // Starting on page 1, each recorded jump pushes the page left behind, so the back list becomes
    // 1, then 1 and 5, and both jumps report (true, false).
    view.jumpToPage(5);
    view.jumpToPage(9);
    QCOMPARE(reported, (QList<QPair<bool, bool>>{{true, false}, {true, false}}));
    reported.clear();

    // Going back from 9 to 5 and then to 1, and forward again to 5, reports (true, true), (false,
    // true) and (true, true): nothing lies behind page 1.
    view.jumpBackward();
    QCOMPARE(view.currentPage(), 5);
    view.jumpBackward();
    QCOMPARE(view.currentPage(), 1);
    view.jumpForward();
    QCOMPARE(view.currentPage(), 5);
    QCOMPARE(reported, (QList<QPair<bool, bool>>{{true, true}, {false, true}, {true, true}}));

    // A new jump empties the forward list.
    view.jumpToPage(12);
    QVERIFY(!view.canJumpForward());
    // The back list still holds 1 and 5, so going back from 12 lands on 5.
    view.jumpBackward();
    QCOMPARE(view.currentPage(), 5);
}

void tst_DocumentViewNavigation::historyMouseButtons()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    const QPoint centre = view.viewport()->rect().center();

    // Accepted also while the history is empty.
    QMouseEvent emptyBack(QEvent::MouseButtonPress, centre, view.viewport()->mapToGlobal(centre),
                          Qt::BackButton, Qt::BackButton, Qt::NoModifier);
    // The event starts unaccepted, so the check below proves the view accepted it even with no
    // page to return to.
    emptyBack.setAccepted(false);
    QApplication::sendEvent(view.viewport(), &emptyBack);
    QVERIFY(emptyBack.isAccepted());
    QCOMPARE(view.currentPage(), 1);

    view.jumpToPage(7);
    // The back button returns from 7 to 1 like jumpBackward, and the forward button then brings
    // the view back to 7.
    QTest::mouseClick(view.viewport(), Qt::BackButton, Qt::NoModifier, centre);
    QCOMPARE(view.currentPage(), 1);
    QTest::mouseClick(view.viewport(), Qt::ForwardButton, Qt::NoModifier, centre);
    QCOMPARE(view.currentPage(), 7);
}

void tst_DocumentViewNavigation::zoomSteps_data()
{
    // Rows fix the zoom step and its clamp to 0.1 to 50: from 49 the step gives 49 × 1.1 = 53.9,
    // cut to 50, and from 0.105 the step out would fall below 0.1 and stops there.
    QTest::addColumn<qreal>("start");
    QTest::addColumn<bool>("in");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("in from 1") << 1.0 << true << 1.1;
    QTest::newRow("out from 1.1") << 1.1 << false << 1.0;
    QTest::newRow("in stops at the maximum") << 49.0 << true << 50.0;
    QTest::newRow("out stops at the minimum") << 0.105 << false << 0.1;
    QTest::newRow("in at the maximum stays") << 50.0 << true << 50.0;
}

void tst_DocumentViewNavigation::zoomSteps()
{
    QFETCH(qreal, start);
    QFETCH(bool, in);
    QFETCH(qreal, expected);
    DocumentView view;
    showView(view, QStringLiteral("pages-1.pdf"));
    view.setScaleFactor(start);
    // Checked first, because a start outside the accepted range would be dropped and the step
    // would begin from another factor.
    QCOMPARE(view.scaleFactor(), start);
    in ? view.zoomIn() : view.zoomOut();
    // qFuzzyCompare is needed because 1.1 and its products are not exact in binary floating point;
    // the message prints the factor reached.
    QVERIFY2(qFuzzyCompare(view.scaleFactor(), expected), qPrintable(QString::number(view.scaleFactor())));

    // In a fit mode the zoom starts from the fitted factor and leaves the fit.
    view.setScaleMode(FitToPageSizeMode);
    // The factor in use under the fit is read from the first page item's render parameters;
    // zooming in multiplies that factor and switches to ScaleFactorMode.
    const qreal fitted = pageItems(view).first()->renderParameters().scaleFactor();
    view.zoomIn();
    QCOMPARE(view.scaleMode(), ScaleFactorMode);
    QVERIFY(qFuzzyCompare(view.scaleFactor(), fitted * 1.1));
}

void tst_DocumentViewNavigation::zoomToSelection()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    view.setScaleMode(FitToPageWidthMode);
    const auto zoomTo = [&](const QRectF& rect) {
        // QVERIFY fails the test if no slot of that name and signature can be called.
        QVERIFY(
            QMetaObject::invokeMethod(&view, "onPagesZoomToSelection", Q_ARG(int, 3), Q_ARG(QRectF, rect)));
    };

    // A rectangle of zero width is ignored: the scale mode stays at page width and the view does
    // not move to page 3.
    zoomTo(QRectF(0.5, 0.5, 0.0, 0.1));
    QCOMPARE(view.scaleMode(), FitToPageWidthMode);
    QCOMPARE(view.currentPage(), 1);

    // A band so small that it asks for more than 50 gets 50.
    zoomTo(QRectF(0.5, 0.5, 0.001, 0.001));
    // A usable rectangle leaves the fit mode for a plain factor and brings page 3 into view.
    QCOMPARE(view.scaleMode(), ScaleFactorMode);
    QCOMPARE(view.scaleFactor(), 50.0);
    QCOMPARE(view.currentPage(), 3);
}

void tst_DocumentViewNavigation::outOfRangeValuesIgnored()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    // One spy per change signal; their sum must stay 0, so no rejected value may emit anything.
    QSignalSpy layoutSpy(&view, &DocumentView::layoutModeChanged);
    QSignalSpy scaleModeSpy(&view, &DocumentView::scaleModeChanged);
    QSignalSpy scaleFactorSpy(&view, &DocumentView::scaleFactorChanged);
    QSignalSpy bandSpy(&view, &DocumentView::rubberBandModeChanged);
    QSignalSpy pageSpy(&view, &DocumentView::currentPageChanged);

    // Every call passes a value the view must refuse: unknown layout, scale and band modes, a NaN
    // factor, factors outside 0.1 to 50, and pages 0 and 13 of the 12-page fixture.
    view.setLayoutMode(static_cast<LayoutMode>(4));
    view.setLayoutMode(static_cast<LayoutMode>(-1));
    view.setScaleMode(static_cast<ScaleMode>(3));
    view.setRubberBandMode(static_cast<RubberBandMode>(4));
    view.setScaleFactor(std::numeric_limits<qreal>::quiet_NaN());
    view.setScaleFactor(0.05);
    view.setScaleFactor(50.5);
    view.jumpToPage(0);
    view.jumpToPage(13);
    view.rotatePageRight(0);
    view.rotatePageRight(13);

    QCOMPARE(layoutSpy.count() + scaleModeSpy.count() + scaleFactorSpy.count() + bandSpy.count() +
                 pageSpy.count(),
             0);
    // The factor stays 1.0, which shows that neither 0.05 nor 50.5 was clamped into range and
    // applied.
    QCOMPARE(view.scaleFactor(), 1.0);
}

void tst_DocumentViewNavigation::pageKeysAndWheelOutsideContinuousMode()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    // With continuous mode off, reaching a scroll end is what moves the view to another page.
    view.setContinuousMode(false);
    view.setScaleFactor(2.0); // the page is taller than the viewport
    QScrollBar* vertical = view.verticalScrollBar();
    // Without a scroll range the first Page Down would already change the page and the next check
    // would fail.
    QVERIFY(vertical->maximum() > vertical->minimum());

    // Page Down scrolls inside the page first, then moves on at the bottom.
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.currentPage(), 1);
    vertical->setValue(vertical->maximum());
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.currentPage(), 2);
    // Moving forward puts the scroll bar at the top of the new page, while moving back puts it at
    // the bottom, so reading carries on across the page edge.
    QCOMPARE(vertical->value(), vertical->minimum());

    // Page Up at the top goes back to the bottom of the previous page.
    QTest::keyClick(&view, Qt::Key_PageUp);
    QCOMPARE(view.currentPage(), 1);
    QCOMPARE(vertical->value(), vertical->maximum());

    // The wheel does the same at the ends.
    sendWheel(view, -120);
    // One notch down at the bottom of page 1 reaches the top of page 2; one notch up at that top
    // returns to page 1.
    QCOMPARE(view.currentPage(), 2);
    QCOMPARE(vertical->value(), vertical->minimum());
    sendWheel(view, 120);
    QCOMPARE(view.currentPage(), 1);

    // At the bottom of the last page nothing more happens.
    view.lastPage();
    vertical->setValue(vertical->maximum());
    // Created after lastPage, so it counts only the wheel step and key press that must do nothing.
    QSignalSpy pageSpy(&view, &DocumentView::currentPageChanged);
    sendWheel(view, -120);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.currentPage(), 12);
    QCOMPARE(pageSpy.count(), 0);
    QCOMPARE(vertical->value(), vertical->maximum());

    // With the zoom modifier the wheel zooms instead.
    sendWheel(view, 120, Qt::ControlModifier);
    // Control with a positive delta zooms in one step, 2.0 × 1.1 = 2.2, instead of scrolling.
    QVERIFY(qFuzzyCompare(view.scaleFactor(), 2.2));
}

void tst_DocumentViewNavigation::rotatePageFourTimes()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    // Page 2 sits at index 1; index 0 is checked below to show that only the named page turns.
    PageItem* item = pageItems(view).at(1);
    const Rotation initial = item->renderParameters().rotation();
    // The size is kept to check that four quarter turns also restore the item's shape.
    const QSizeF initialSize = item->boundingRect().size();

    // rotatePageRight takes a 1-based page number, so 2 turns the item at index 1.
    view.rotatePageRight(2);
    QCOMPARE(pageItems(view).at(1)->renderParameters().rotation(), RotateBy90);
    QCOMPARE(pageItems(view).at(0)->renderParameters().rotation(), RotateBy0);
    view.rotatePageRight(2);
    view.rotatePageRight(2);
    view.rotatePageRight(2);
    item = pageItems(view).at(1);
    QCOMPARE(item->renderParameters().rotation(), initial);
    QCOMPARE(item->boundingRect().size(), initialSize);

    // A left turn from the restored rotation is expected to give RotateBy270.
    view.rotatePageLeft(2);
    QCOMPARE(pageItems(view).at(1)->renderParameters().rotation(), RotateBy270);
}

void tst_DocumentViewNavigation::currentPageWhileScrolling_data()
{
    // Each row scrolls so that the top of page scrollToPage sits just above the viewport and
    // expects the first page of its row: with pairs, page 6 shares a row with 5; with a cover,
    // page 1 stands alone and 5 pairs with 4; with three per row, 5 and 6 share a row starting at
    // 4.
    QTest::addColumn<int>("layoutMode");
    QTest::addColumn<int>("pagesPerRow");
    QTest::addColumn<int>("scrollToPage");
    QTest::addColumn<int>("expected");
    QTest::newRow("two pages, right page of a row") << int(TwoPagesMode) << 0 << 6 << 5;
    QTest::newRow("two pages with cover") << int(TwoPagesWithCoverPageMode) << 0 << 5 << 4;
    QTest::newRow("three per row") << int(MultiplePagesMode) << 3 << 5 << 4;
    QTest::newRow("three per row, right page") << int(MultiplePagesMode) << 3 << 6 << 4;
}

void tst_DocumentViewNavigation::currentPageWhileScrolling()
{
    QFETCH(int, layoutMode);
    QFETCH(int, pagesPerRow);
    QFETCH(int, scrollToPage);
    QFETCH(int, expected);
    // Rows with 0 leave pagesPerRow unset; only the multiple-pages rows write it, before the view
    // is built.
    if (pagesPerRow > 0) {
        setReaderSetting(QStringLiteral("documentView/pagesPerRow"), pagesPerRow);
    }
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    view.setContinuousMode(true);
    view.setLayoutMode(static_cast<LayoutMode>(layoutMode));
    view.setScaleMode(FitToPageWidthMode);

    QSignalSpy pageSpy(&view, &DocumentView::currentPageChanged);
    const PageItem* target = pageItems(view).at(scrollToPage - 1);
    // The page's scene top minus the current viewport top, added to the current value, brings the
    // page top to the viewport top; the extra 10 moves 10 pixels into the page.
    view.verticalScrollBar()->setValue(qRound(target->mapToScene(QPointF(0, 0)).y() -
                                              view.mapToScene(QPoint(0, 0)).y() +
                                              view.verticalScrollBar()->value() + 10));
    QCOMPARE(view.currentPage(), expected);
    QVERIFY(!pageSpy.isEmpty());
    // The last emission must carry the expected page and false as its second argument.
    QCOMPARE(pageSpy.last().at(0).toInt(), expected);
    QCOMPARE(pageSpy.last().at(1).toBool(), false);
}

void tst_DocumentViewNavigation::links_data()
{
    // Each row sets openUrl, the link clicked, the answer to any message box and the address
    // expected: with opening off only a notice appears; web and mail addresses open without
    // asking; file addresses and paths ask first, with relative paths resolved against the
    // document's folder.
    QTest::addColumn<bool>("openUrl");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("answer");           // the button pressed in the box shown, or 0 for none shown
    QTest::addColumn<QString>("expectedText"); // part of the box's text
    QTest::addColumn<QString>("expectedUrl");  // opened address, empty when none; "%1" the fixture folder

    QTest::newRow("web, opening off") << false << "https://example.org/" << int(QMessageBox::Ok)
                                      << "Opening URL is disabled in the settings." << QString();
    QTest::newRow("file, opening off") << false << "file:///bin/sh" << int(QMessageBox::Ok)
                                       << "Opening URL is disabled in the settings." << QString();
    QTest::newRow("https") << true << "https://example.org/a?b=c" << 0 << QString()
                           << "https://example.org/a?b=c";
    QTest::newRow("http") << true << "http://example.org/" << 0 << QString() << "http://example.org/";
    QTest::newRow("mailto") << true << "mailto:someone@example.org" << 0 << QString()
                            << "mailto:someone@example.org";
    QTest::newRow("file address, declined")
        << true << "file:///bin/sh" << int(QMessageBox::No) << "/bin/sh" << QString();
    QTest::newRow("file address, confirmed") << true << "file:///bin/sh" << int(QMessageBox::Yes) << "/bin/sh"
                                             << "file:///bin/sh";
    QTest::newRow("launch of a path, declined")
        << true << "/usr/bin/xterm" << int(QMessageBox::No) << "/usr/bin/xterm" << QString();
    QTest::newRow("relative path beside the document")
        << true << "tools/run me.sh" << int(QMessageBox::Yes) << "%1/tools/run me.sh"
        << "file://%1/tools/run me.sh";
}

void tst_DocumentViewNavigation::links()
{
    QFETCH(bool, openUrl);
    QFETCH(QString, link);
    QFETCH(int, answer);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedUrl);
    // Written before the view is created, so this row's setting is in the store when the link is
    // handled.
    setReaderSetting(QStringLiteral("documentView/openUrl"), openUrl);

    DocumentView view;
    showView(view, QStringLiteral("links.pdf"));
    const QString folder = QFileInfo(fixture(QStringLiteral("links.pdf"))).absolutePath();

    // Receives the text of the answered box, which is checked against expectedText.
    testsupport::ShownMessageBox shown;
    if (answer != 0) {
        // Arranged before the call, since the box is shown while onPagesLinkClicked runs.
        testsupport::answerNextMessageBox(static_cast<QMessageBox::StandardButton>(answer), &shown);
    }
    QVERIFY(QMetaObject::invokeMethod(&view, "onPagesLinkClicked", Q_ARG(QString, link)));

    if (answer != 0) {
        // %1 is replaced by the fixture folder, so the relative-path row expects the full path
        // beside links.pdf.
        QVERIFY2(shown.text.contains(QString(expectedText).replace(QLatin1String("%1"), folder)),
                 qPrintable(shown.text));
    }
    if (expectedUrl.isEmpty()) {
        QVERIFY(m_urls.urls.isEmpty());
    } else {
        QCOMPARE(m_urls.urls.size(), 1);
        // Both sides go through QUrl, so the space in the relative-path row is compared after the
        // same parsing.
        QCOMPARE(m_urls.urls.first(), QUrl(QString(expectedUrl).replace(QLatin1String("%1"), folder)));
    }
}

void tst_DocumentViewNavigation::copyAcrossPages()
{
    DocumentView view;
    showView(view, QStringLiteral("pages-12.pdf"));
    view.setContinuousMode(true);
    view.setScaleFactor(0.3); // pages 1 to 3 fit in the viewport
    const QList<PageItem*> items = pageItems(view);
    // Text must be loaded for both pages before glyph positions can be taken.
    QVERIFY(viewtest::waitForText(items.at(0)));
    QVERIFY(viewtest::waitForText(items.at(1)));
    QVERIFY(items.at(0)->orderedCharacterCount() > 0);
    QVERIFY(items.at(1)->orderedCharacterCount() > 0);

    // From the first glyph of page 1 to the last glyph of page 2.
    const auto glyphPoint = [&](PageItem* item, bool last) {
        const ReadingOrder& order = item->buildReadingOrder();
        const int index = last ? order.orderedCharacters.size() - 1 : 0;
        return viewportPoint(view, item,
                             item->transform().mapRect(order.orderedCharacters.at(index).box).center());
    };
    const QPoint start = glyphPoint(items.at(0), false);
    const QPoint end = glyphPoint(items.at(1), true);
    // The end glyph must be on screen, or the drag could not reach it.
    QVERIFY(view.viewport()->rect().contains(end));

    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // A move to the midpoint is sent first, so the drag crosses the gap between the pages instead
    // of jumping to its end.
    QTest::mouseMove(view.viewport(), (start + end) / 2);
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QVERIFY(items.at(0)->hasCharacterSelection());
    QVERIFY(items.at(1)->hasCharacterSelection());
    // Page 3 lies beyond the drag's end and must stay unselected.
    QVERIFY(!items.at(2)->hasCharacterSelection());

    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&view, QKeySequence::Copy);
    // The text of the two pages is joined with a newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Page 1\nPage 2"));

    // Selecting backwards gives the same text.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseMove(view.viewport(), start);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QGuiApplication::clipboard()->clear();
    // This time the copy slot is called directly, so both the shortcut and the slot are checked.
    QVERIFY(QMetaObject::invokeMethod(&view, "copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Page 1\nPage 2"));

    // The context menu offers the copy while there is a selection.
    QTimer::singleShot(0, qApp, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QCOMPARE(menu->actions().size(), 1);
            menu->actions().first()->trigger();
            menu->close();
        }
    });
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, start, view.viewport()->mapToGlobal(start));
    QApplication::sendEvent(view.viewport(), &menuEvent);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Page 1\nPage 2"));

    // Dragging near the bottom edge scrolls down.
    QScrollBar* vertical = view.verticalScrollBar();
    const int before = vertical->value();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(view.viewport(), QPoint(start.x(), view.viewport()->height() - 10));
    // A single move ending 10 pixels above the bottom edge must scroll by exactly 24.
    QCOMPARE(vertical->value(), before + 24);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(start.x(), view.viewport()->height() - 10));

    // A press beside the text clears the selection.
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, Qt::NoModifier,
        viewportPoint(view, items.at(0), items.at(0)->boundingRect().bottomRight() - QPointF(5, 5)));
    // The click falls 5 pixels inside the bottom-right corner of page 1, away from its text, and
    // clears the selection on both pages.
    QVERIFY(!items.at(0)->hasCharacterSelection());
    QVERIFY(!items.at(1)->hasCharacterSelection());

    // A band mode set for the view keeps the left button for its band, also over text.
    view.setRubberBandMode(CopyToClipboardMode);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    // The same drag that selected text before now only draws a band, so no characters are
    // selected.
    QVERIFY(!items.at(0)->hasCharacterSelection());
}

// A hidden view paints nothing, so only the prefetch renders reach the pixmap cache.
void tst_DocumentViewNavigation::prefetchStopsAtItsRange()
{
    // Small renders into an empty cache, so that no render of this test pushes out another.
    TileItem::pixmapCache().clear();
    DocumentView view;
    // Unlike the other tests, the view is never shown, so no painting adds cache entries.
    QVERIFY(view.open(fixture(QStringLiteral("pages-12.pdf"))));
    view.setScaleFactor(0.5);
    // Moves to page 6 without a history entry.
    view.jumpToPage(6, false);
    // Lists, by 1-based number, each page whose first tile has its pixmap in the cache; pages
    // without tiles are skipped.
    const auto cachedPages = [&] {
        QList<int> pages;
        for (const PageItem* item : pageItems(view)) {
            const TileItem* tile = item->tileItems().value(0);
            if (tile != nullptr && TileItem::pixmapCache().contains(tile->pixmapKey())) {
                pages.append(item->index() + 1);
            }
        }
        return pages;
    };
    QVERIFY(cachedPages().isEmpty());

    // Distance 4 around page 6 of a single-page layout: pages 4 to 10.
    QVERIFY(QMetaObject::invokeMethod(&view, "onPrefetchTimeout"));
    // Prefetch renders run on the global thread pool; waiting for it and then delivering posted
    // events lets finished renders reach the cache before it is read.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(cachedPages(), (QList<int>{4, 5, 6, 7, 8, 9, 10}));

    // Two pages further on, the cached pages count nothing and the range moves with the page.
    view.jumpToPage(8, false);
    QVERIFY(QMetaObject::invokeMethod(&view, "onPrefetchTimeout"));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    // Around page 8 the range runs to 12, the last page, and the pages already cached from 4 to 10
    // remain, so the list grows to 4 through 12.
    QCOMPARE(cachedPages(), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

PAGEMOOR_TEST_MAIN(tst_DocumentViewNavigation)
#include "tst_documentview_navigation.moc"
