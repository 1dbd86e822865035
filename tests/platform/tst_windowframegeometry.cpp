/*
 * Table-driven checks of the window frame geometry helpers: which frame edges lie under the cursor
 * and which cursor shape goes with them, the window system's border hit codes, how dragging edges
 * resizes a rectangle within a minimum and maximum size, where a window is centred in an available
 * area, and where a maximised window lands when dragged out. Each _data slot builds named rows
 * that QtTest feeds one at a time to the slot of the same name, which fetches the columns and
 * compares the helper's result.
 */
#include "platform/WindowFrameGeometry.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Short aliases for the edge flags, so rows can combine them with |, as in kT | kL for the
// top-left corner.
constexpr int kT = ResizeEdgeTop;
constexpr int kB = ResizeEdgeBottom;
constexpr int kL = ResizeEdgeLeft;
constexpr int kR = ResizeEdgeRight;
// QWIDGETSIZE_MAX, Qt's largest widget size, used in the maximum-size rows to leave a dimension
// unlimited.
constexpr int kUnbounded = QWIDGETSIZE_MAX;

} // namespace

class tst_WindowFrameGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void edgesNearCursor_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("cursorShape");

        // The frame is QRect(100, 50, 400, 300): left 100, top 50, right 499, bottom 349.
        QTest::newRow("inside") << QPoint(300, 200) << 0 << int(Qt::ArrowCursor);
        // The edge band reaches 3 pixels into the frame: 103 - 100 = 3 and 53 - 50 = 3 still hit,
        // while the next row, 4 pixels in, does not.
        QTest::newRow("3 from left and top") << QPoint(103, 53) << (kT | kL) << int(Qt::SizeFDiagCursor);
        QTest::newRow("4 from left and top") << QPoint(104, 54) << 0 << int(Qt::ArrowCursor);
        QTest::newRow("4 from left, 3 from top") << QPoint(104, 53) << kT << int(Qt::SizeVerCursor);
        QTest::newRow("bottom-left") << QPoint(100, 349) << (kB | kL) << int(Qt::SizeBDiagCursor);
        QTest::newRow("top-right") << QPoint(499, 50) << (kT | kR) << int(Qt::SizeBDiagCursor);
        // Right is 499 and bottom 349, so 497 and 346 are 2 and 3 pixels in; diagonals share
        // shapes, SizeFDiag for top-left and bottom-right, SizeBDiag for the other two.
        QTest::newRow("bottom-right") << QPoint(497, 346) << (kB | kR) << int(Qt::SizeFDiagCursor);
        QTest::newRow("left") << QPoint(102, 200) << kL << int(Qt::SizeHorCursor);
        QTest::newRow("right on last pixel") << QPoint(499, 200) << kR << int(Qt::SizeHorCursor);
        QTest::newRow("bottom") << QPoint(300, 352) << kB << int(Qt::SizeVerCursor);
        // The band also reaches 3 pixels outside the frame: 100 - 97 here, and 352 - 349 in the
        // bottom row above.
        QTest::newRow("just outside the left") << QPoint(97, 200) << kL << int(Qt::SizeHorCursor);
        // A window too small to tell its edges apart: the top wins over the bottom.
        QTest::newRow("tiny window") << QPoint(300, 52) << (kT | kL) << int(Qt::SizeFDiagCursor);
    }

    void edgesNearCursor()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, edges);
        QFETCH(int, cursorShape);

        // Only the row tagged "tiny window" uses the 4 by 4 frame spanning 298 to 301 across and
        // 50 to 53 down, where x 300 is within 3 of both left and right and y 52 within 3 of both
        // top and bottom; the expected top-left shows left winning over right as well.
        const bool tiny = QByteArray(QTest::currentDataTag()) == "tiny window";
        const QRect frame = tiny ? QRect(298, 50, 4, 4) : QRect(100, 50, 400, 300);
        const EdgeHit hit = ::edgesNearCursor(frame, cursor);
        QCOMPARE(hit.edges, edges);
        QCOMPARE(int(hit.cursor), cursorShape);
    }

    void nativeBorderHitTest_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("borderWidth");
        QTest::addColumn<int>("code");

        // The window rectangle as the window system gives it: left 100, top 50, right 500, bottom 350.
        QTest::newRow("middle") << QPoint(300, 200) << 8 << int(NativeHitNowhere);
        QTest::newRow("top-left corner") << QPoint(100, 50) << 8 << int(NativeHitTopLeft);
        QTest::newRow("top-right") << QPoint(495, 55) << 8 << int(NativeHitTopRight);
        QTest::newRow("bottom-left") << QPoint(107, 343) << 8 << int(NativeHitBottomLeft);
        // The given right and bottom values themselves still hit: (500, 350) is the bottom-right
        // corner, while 351 below gives nowhere.
        QTest::newRow("bottom-right") << QPoint(500, 350) << 8 << int(NativeHitBottomRight);
        QTest::newRow("left") << QPoint(107, 200) << 8 << int(NativeHitLeft);
        // A border of 8 covers distances 0 to 7: 107 - 100 = 7 is on the left border, 108 is not.
        QTest::newRow("left, one past the border") << QPoint(108, 200) << 8 << int(NativeHitNowhere);
        QTest::newRow("top") << QPoint(300, 57) << 8 << int(NativeHitTop);
        QTest::newRow("bottom") << QPoint(300, 343) << 8 << int(NativeHitBottom);
        // A border of 2 from the system metrics is widened to 4.
        QTest::newRow("narrow border, on right") << QPoint(500, 200) << 2 << int(NativeHitRight);
        // With the width raised to 4, 500 - 497 = 3 is still on the right border and 500 - 496 = 4
        // is past it.
        QTest::newRow("narrow border, right - 3") << QPoint(497, 200) << 2 << int(NativeHitRight);
        QTest::newRow("narrow border, right - 4") << QPoint(496, 200) << 2 << int(NativeHitNowhere);
        QTest::newRow("left of the window") << QPoint(99, 200) << 8 << int(NativeHitNowhere);
        QTest::newRow("below the window") << QPoint(300, 351) << 8 << int(NativeHitNowhere);
        QTest::newRow("negative screen coordinates") << QPoint(-20, 200) << 8 << int(NativeHitNowhere);
    }

    void nativeBorderHitTest()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, borderWidth);
        QFETCH(int, code);

        QCOMPARE(int(::nativeBorderHitTest(100, 50, 500, 350, cursor, borderWidth)), code);
    }

    void resizedGeometry_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QRect>("expected");

        // Every row starts from QRect(100, 100, 400, 300): right 499, bottom 399.
        const QSize free(0, 0);
        const QSize unbounded(kUnbounded, kUnbounded);
        // Only edges named in the flags move: the right edge takes the x delta of 50 and the y
        // delta of 9 is dropped.
        QTest::newRow("right grows") << kR << QPoint(50, 9) << free << unbounded << QRect(100, 100, 450, 300);
        QTest::newRow("bottom-left") << (kB | kL) << QPoint(-30, 20) << free << unbounded
                                     << QRect(70, 100, 430, 320);
        // The top moves while the bottom stays at 399: 100 + 250 would leave a height of 50, so
        // the minimum of 200 puts the top at 400 - 200 = 200.
        QTest::newRow("top down to the minimum height")
            << kT << QPoint(0, 250) << QSize(0, 200) << unbounded << QRect(100, 200, 400, 200);
        // Moving up 250 would make the height 550; the maximum of 350 pins the top at 400 - 350 =
        // 50.
        QTest::newRow("top up to the maximum height")
            << kT << QPoint(0, -250) << free << QSize(kUnbounded, 350) << QRect(100, 50, 400, 350);
        QTest::newRow("bottom up to the minimum height")
            << kB << QPoint(0, -250) << QSize(0, 120) << unbounded << QRect(100, 100, 400, 120);
        // A left edge dragged past the right edge is held back by the minimum width, counted from
        // the fixed right side: 500 - 150 = 350.
        QTest::newRow("left past the right edge")
            << kL << QPoint(600, 0) << QSize(150, 0) << unbounded << QRect(350, 100, 150, 300);
        QTest::newRow("right to the maximum width")
            << kR << QPoint(500, 0) << free << QSize(420, kUnbounded) << QRect(100, 100, 420, 300);
        // With minimum and maximum width both 400, the horizontal part of the drag changes neither
        // x nor width, while the top still moves down 40, leaving a height of 260.
        QTest::newRow("fixed width ignores left and right")
            << (kT | kL) << QPoint(40, 40) << QSize(400, 0) << QSize(400, kUnbounded)
            << QRect(100, 140, 400, 260);
        QTest::newRow("fixed height ignores the top") << (kT | kR) << QPoint(40, 40) << QSize(0, 300)
                                                      << QSize(kUnbounded, 300) << QRect(100, 100, 440, 300);
        QTest::newRow("no edges") << 0 << QPoint(40, 40) << free << unbounded << QRect(100, 100, 400, 300);
    }

    void resizedGeometry()
    {
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QRect, expected);

        QCOMPARE(::resizedGeometry(QRect(100, 100, 400, 300), edges, delta, minimum, maximum), expected);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("centred");

        // The free space is split evenly: (1600 - 1120) / 2 = 240 and (1000 - 750) / 2 = 125.
        QTest::newRow("fits") << QRect(0, 0, 1600, 1000) << QSize(1120, 750) << QPoint(240, 125);
        // Halves round down: (1001 - 500) / 2 = 250.5 gives 250.
        QTest::newRow("odd remainder") << QRect(0, 0, 1001, 801) << QSize(500, 400) << QPoint(250, 200);
        // The area's own offset is added: a top panel of 40 gives 40 + 105 = 145, and on the
        // second screen x is 1920 + 190.
        QTest::newRow("below a top panel") << QRect(0, 40, 1600, 960) << QSize(1120, 750) << QPoint(240, 145);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(900, 560) << QPoint(2110, 232);
        // A window larger than the area goes to the area's top-left corner rather than to a
        // negative offset.
        QTest::newRow("larger than the area") << QRect(0, 40, 800, 560) << QSize(1120, 750) << QPoint(0, 40);
    }

    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, centred);

        QCOMPARE(centredPosition(available, size), centred);
    }

    void dragOut()
    {
        // Grabbed at three quarters of the maximised width, the restored 400 pixels wide window
        // keeps the cursor at three quarters of its width, 10 pixels below its top.
        QCOMPARE(dragOutPosition(QPoint(1200, 15), 0.75, 400), QPoint(900, 5));
        // A fraction of 0 puts the left edge under the cursor, and y is not kept at or above 0: 3
        // - 10 = -7.
        QCOMPARE(dragOutPosition(QPoint(10, 3), 0.0, 400), QPoint(10, -7));
    }
};

PAGEMOOR_TEST_MAIN(tst_WindowFrameGeometry)
#include "tst_windowframegeometry.moc"
