/*
 * Tests RenderTask, which renders one rectangle of a page on a thread pool and hands the image to
 * a RenderTaskParent. It also tests the free image helpers trimMargins and convertToGrayscale.
 * FakePage lets each test choose what a render returns. Through a RenderGate it can also hold a
 * render blocked, so cancellation and parent deletion can be staged while the render runs. Each
 * test waits for the task and flushes posted events before reading what RecordingParent recorded.
 * Some tests also wait until a render is blocked at the gate before acting.
 */
#include "reader/view/RenderTask.h"
#include "reader/view/RenderTaskParent.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/PoolGuard.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Settings.h"

using tesserin::RenderParameters;
using tesserin::RenderTask;
using testsupport::FakePage;
using testsupport::FakePageState;
using testsupport::PoolGuard;
using testsupport::RenderGate;

namespace {

// Keeps one on_finished delivery whole, so a test can check every argument it received.
struct Result
{
    RenderParameters renderParameters;
    QRect rect;
    bool prefetch = false;
    QImage image;
    QRectF cropRect;
};

// A parent that records what the dispatcher hands it; deliveries also counts after its death.
class RecordingParent : public tesserin::RenderTaskParent
{
public:
    // The task is bound to this parent when constructed. The optional deliveries pointer names a
    // counter owned by the test, which outlives the parent.
    explicit RecordingParent(const tesserin::Model::Page* page, int* deliveries = nullptr)
        : task(page, this), m_deliveries(deliveries)
    {
    }
    // The teardown order matters. A forced cancel stops even a prefetch, and tryTakeBack removes a
    // task still waiting in the queue, so wait does not block until a pool thread frees up. wait
    // then keeps the task from outliving its parent while a render is still running.
    ~RecordingParent() override
    {
        task.cancel(true);
        task.tryTakeBack();
        task.wait();
    }

    // The trailing int argument is ignored.
    void on_finished(const RenderParameters& renderParameters, const QRect& rect, bool prefetch,
                     const QImage& image, const QRectF& cropRect, int) override
    {
        results.append({renderParameters, rect, prefetch, image, cropRect});
        if (m_deliveries) {
            ++*m_deliveries;
        }
    }
    void on_canceled() override
    {
        ++canceled;
        if (m_deliveries) {
            ++*m_deliveries;
        }
    }

    RenderTask task;
    QList<Result> results;
    int canceled = 0;

private:
    int* m_deliveries;
};

// Builds a uniform premultiplied ARGB image, used here as blank paper or as a fake render result.
QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

class tst_RenderTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tesserin::Settings::instance(); }

    void trimMargins_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRectF>("expected");

        // A null image gives the whole unit rectangle, meaning no trimming at all.
        QTest::newRow("null image") << QImage() << QRectF(0, 0, 1, 1);

        const QImage paper = filled(QSize(300, 300), Qt::white);
        // Nothing but paper: the middle third, widened by 1%.
        QTest::newRow("paper only") << paper << QRectF(97 / 300.0, 97 / 300.0, 106 / 300.0, 106 / 300.0);
        QTest::newRow("transparent") << filled(QSize(300, 300), Qt::transparent)
                                     << QRectF(97 / 300.0, 97 / 300.0, 106 / 300.0, 106 / 300.0);

        QImage dot = paper;
        // A dot at x 50 moves the left edge to 50 - 3 = 47. The right edge stays at the middle
        // third's 200 + 3 = 203, giving a width of 156, and the vertical range stays 97 to 203.
        dot.setPixel(50, 150, qRgb(0, 0, 0));
        QTest::newRow("dot in the left third")
            << dot << QRectF(47 / 300.0, 97 / 300.0, 156 / 300.0, 106 / 300.0);

        QImage block = paper;
        {
            QPainter painter(&block);
            painter.fillRect(QRect(QPoint(10, 20), QPoint(289, 279)), Qt::black);
        }
        // right and bottom are the last content column and row, then the margin.
        QTest::newRow("block") << block << QRectF(7 / 300.0, 17 / 300.0, 285 / 300.0, 265 / 300.0);

        QImage almostPaper = paper;
        // A pixel that differs from white by one step in blue still counts as content. So x runs
        // from 97 to 290 + 3 = 293, and y from 5 - 3 = 2 to 203.
        almostPaper.setPixel(290, 5, qRgb(255, 255, 254));
        QTest::newRow("exact colour match only")
            << almostPaper << QRectF(97 / 300.0, 2 / 300.0, 196 / 300.0, 201 / 300.0);
    }

    void trimMargins()
    {
        QFETCH(QImage, image);
        QFETCH(QRectF, expected);
        // The expected rectangles are fractions of the image size. Each one is the union of the
        // content box and the middle third, widened by three pixels per side on a 300-pixel image.
        QCOMPARE(tesserin::trimMargins(qRgb(255, 255, 255), image), expected);
    }

    void convertToGrayscale_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<QRgb>("expected");

        // All three channels of the result get the same grey value, with green weighted most and
        // blue least.
        QTest::newRow("red") << qRgba(255, 0, 0, 255) << qRgba(87, 87, 87, 255);
        QTest::newRow("green") << qRgba(0, 255, 0, 255) << qRgba(127, 127, 127, 255);
        QTest::newRow("blue") << qRgba(0, 0, 255, 255) << qRgba(39, 39, 39, 255);
        QTest::newRow("white") << qRgba(255, 255, 255, 255) << qRgba(255, 255, 255, 255);
        // The image format is not premultiplied, so half alpha leaves the grey the same as in the
        // opaque red row, and the alpha itself passes through.
        QTest::newRow("alpha kept") << qRgba(255, 0, 0, 128) << qRgba(87, 87, 87, 128);
    }

    void convertToGrayscale()
    {
        QFETCH(QRgb, pixel);
        QFETCH(QRgb, expected);
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(pixel);
        tesserin::convertToGrayscale(image);
        QCOMPARE(image.pixel(1, 1), expected);
    }

    // The flags applied to a mid-grey render with white paper.
    void renderFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QRgb>("expected");

        using namespace tesserin;
        // The fake render is (128, 64, 32) on white paper. Lightening with white therefore gives
        // white, while darkening keeps the render.
        QTest::newRow("none") << 0 << qRgb(128, 64, 32);
        QTest::newRow("darken") << int(DarkenWithPaperColor) << qRgb(128, 64, 32);
        QTest::newRow("lighten") << int(LightenWithPaperColor) << qRgb(255, 255, 255);
        // When both paper flags are set, the test expects the darkening result.
        QTest::newRow("darken wins over lighten")
            << int(DarkenWithPaperColor | LightenWithPaperColor) << qRgb(128, 64, 32);
        // Inversion gives 255 minus each channel: 255 - 128 = 127, 255 - 64 = 191 and 255 - 32 =
        // 223.
        QTest::newRow("invert") << int(InvertColors) << qRgb(127, 191, 223);
        // Grayscale runs before inversion, so the three channels are already equal when inverted.
        // 255 - 174 = 81 is the grey value of the render.
        QTest::newRow("grayscale then invert")
            << int(ConvertToGrayscale | InvertColors) << qRgb(174, 174, 174);
    }

    void renderFlags()
    {
        QFETCH(int, flags);
        QFETCH(QRgb, expected);

        auto state = std::make_shared<FakePageState>();
        // The fake returns exactly the size asked for, so the task accepts the image.
        state->renderFunction = [](qreal, qreal, tesserin::Rotation, const QRect& rect) {
            return filled(rect.size(), QColor(128, 64, 32));
        };
        FakePage page(state);
        RecordingParent parent(&page);
        RenderParameters parameters;
        parameters.setFlags(tesserin::RenderFlags(flags));
        parent.task.start(parameters, QRect(0, 0, 8, 8), false);
        parent.task.wait();
        // Flushes posted events so the delivery to the parent has happened before the checks.
        QCoreApplication::sendPostedEvents();

        QCOMPARE(parent.results.size(), 1);
        // ORing in 0xff000000 makes the pixel opaque, so only the colour channels are compared
        // with the qRgb value.
        QCOMPARE(parent.results.first().image.pixel(4, 4) | 0xff000000u, expected);
        // A null cropRect means the task did not trim margins for any of these flags.
        QVERIFY(parent.results.first().cropRect.isNull());
        QVERIFY(parent.task.wasCanceled() == RenderTask::NotCanceled);
    }

    // The device pixel ratio raises the resolution exactly but scales the rectangle only when it
    // is not fuzzy-equal to 1; an image of another size than asked for is a failed render.
    void resolutionAndImageSize_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("answerTiny");
        QTest::addColumn<QRect>("expectedRenderRect");
        QTest::addColumn<bool>("expectNull");

        QTest::newRow("ratio 1") << 1.0 << false << QRect(10, 20, 30, 40) << false;
        // With a ratio of 2, the rectangle (10, 20, 30, 40) doubles to (20, 40, 60, 80), and the
        // resolution becomes 96 * 2 * 1.5 = 288.
        QTest::newRow("ratio 2") << 2.0 << false << QRect(20, 40, 60, 80) << false;
        // Here the rectangle stays unscaled, while the resolution still uses the exact ratio.
        QTest::newRow("ratio almost 1") << 1.0000000000001 << false << QRect(10, 20, 30, 40) << false;
        // A 1x1 answer to a 30x40 request is treated as a failed render and delivered as a null
        // image.
        QTest::newRow("tiny answer") << 1.0 << true << QRect(10, 20, 30, 40) << true;
    }

    void resolutionAndImageSize()
    {
        QFETCH(qreal, ratio);
        QFETCH(bool, answerTiny);
        QFETCH(QRect, expectedRenderRect);
        QFETCH(bool, expectNull);

        auto state = std::make_shared<FakePageState>();
        qreal seenResolution = 0.0;
        QRect seenRect;
        state->renderFunction = [&](qreal horizontalResolution, qreal, tesserin::Rotation,
                                    const QRect& rect) {
            seenResolution = horizontalResolution;
            seenRect = rect;
            return filled(answerTiny ? QSize(1, 1) : rect.size(), Qt::white);
        };
        FakePage page(state);
        RecordingParent parent(&page);
        RenderParameters parameters;
        parameters.setResolution(96, 96);
        parameters.setScaleFactor(1.5);
        parameters.setDevicePixelRatio(ratio);
        parent.task.start(parameters, QRect(10, 20, 30, 40), false);
        parent.task.wait();
        QCoreApplication::sendPostedEvents();

        QCOMPARE(seenRect, expectedRenderRect);
        QCOMPARE(seenResolution, 96 * ratio * 1.5);
        QCOMPARE(parent.results.size(), 1);
        const Result& result = parent.results.first();
        // The result reports the caller's rectangle, not the one scaled by the ratio.
        QCOMPARE(result.rect, QRect(10, 20, 30, 40));
        QCOMPARE(result.image.isNull(), expectNull);
        if (!expectNull) {
            // The delivered image carries the device pixel ratio it was rendered for.
            QCOMPARE(result.image.devicePixelRatio(), ratio);
        }
    }

    // A forced cancel stops every render; a normal cancel stops a visible render but not a
    // prefetch. The task is idle afterwards and holds the shared defaults again.
    void cancellation_data()
    {
        QTest::addColumn<bool>("prefetch");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("finished");

        QTest::newRow("render, normal") << false << false << false;
        QTest::newRow("render, forced") << false << true << false;
        // The last column tells whether the render is delivered: only a prefetch under a normal
        // cancel finishes.
        QTest::newRow("prefetch, normal") << true << false << true;
        QTest::newRow("prefetch, forced") << true << true << false;
    }

    void cancellation()
    {
        QFETCH(bool, prefetch);
        QFETCH(bool, force);
        QFETCH(bool, finished);

        auto state = std::make_shared<FakePageState>();
        state->gate = std::make_shared<RenderGate>();
        // With the gate closed, the fake render blocks until the gate opens.
        state->gate->close();
        FakePage page(state);
        RecordingParent parent(&page);
        const PoolGuard pool(0, {state->gate});
        parent.task.start(RenderParameters(), QRect(0, 0, 4, 4), prefetch);
        // Waits until one render is blocked at the gate, so the cancel below lands in the middle
        // of a render.
        QVERIFY(state->gate->waitForWaiting(1));
        QVERIFY(parent.task.isRunning());
        parent.task.cancel(force);
        // Opening the gate only after the cancel lets the render return, and the task then either
        // delivers the result or reports the cancel.
        state->gate->open();
        parent.task.wait();
        QVERIFY(!parent.task.isRunning());
        QCoreApplication::sendPostedEvents();

        QCOMPARE(parent.results.size(), finished ? 1 : 0);
        // There is exactly one delivery either way: a finished result or a cancel notification.
        QCOMPARE(parent.canceled, finished ? 0 : 1);
    }

    // The parent is deleted while its render runs: the result it leaves behind is dropped.
    void parentDeletedMidRenderReceivesNothing()
    {
        auto state = std::make_shared<FakePageState>();
        state->gate = std::make_shared<RenderGate>();
        state->gate->close();
        FakePage page(state);
        int deliveries = 0;
        // The parent is held by unique_ptr so it can be destroyed in the middle of a render, while
        // the deliveries counter lives on.
        auto parent = std::make_unique<RecordingParent>(&page, &deliveries);
        const PoolGuard pool(0, {state->gate});
        // The render is started as a prefetch, which only the forced cancel in the destructor
        // stops.
        parent->task.start(RenderParameters(), QRect(0, 0, 4, 4), true);
        QVERIFY(state->gate->waitForWaiting(1));

        // The deletion waits for the render.
        testsupport::releaseWhenBlocked([&parent] { parent.reset(); },
                                        [gate = state->gate] { gate->open(); });
        QCoreApplication::sendPostedEvents();

        // The render did run once, yet its result reached no parent.
        QCOMPARE(state->renderCount.load(), 1);
        QCOMPARE(deliveries, 0);

        // A new parent, possibly at the same address, gets nothing of the old one either.
        RecordingParent second(&page, &deliveries);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(deliveries, 0);
    }

    // A task still waiting in the pool's queue is taken back: deleting its parent does not wait
    // until a pool thread is free, and the render never happens.
    void queuedTaskIsTakenBack()
    {
        auto blockingState = std::make_shared<FakePageState>();
        blockingState->gate = std::make_shared<RenderGate>();
        blockingState->gate->close();
        FakePage blockingPage(blockingState);
        RecordingParent blocking(&blockingPage);
        // One thread, held by the blocking render: the second task can only wait in the queue.
        const PoolGuard pool(1, {blockingState->gate});
        blocking.task.start(RenderParameters(), QRect(0, 0, 4, 4), false);
        QVERIFY(blockingState->gate->waitForWaiting(1));

        auto queuedState = std::make_shared<FakePageState>();
        FakePage queuedPage(queuedState);
        int deliveries = 0;
        // A raw pointer lets the test delete the parent at an exact point while the pool is still
        // busy.
        auto* queued = new RecordingParent(&queuedPage, &deliveries);
        queued->task.start(RenderParameters(), QRect(0, 0, 4, 4), false);
        // The task already counts as running while it waits in the queue.
        QVERIFY(queued->task.isRunning());
        delete queued; // would block here until the gate opens if it were not taken back

        blockingState->gate->open();
        viewtest::settle();

        // The queued render never ran and nothing was delivered, while the blocking render
        // finished normally once its gate opened.
        QCOMPARE(queuedState->renderCount.load(), 0);
        QCOMPARE(deliveries, 0);
        QCOMPARE(blocking.results.size(), 1);
    }
};

PAGEMOOR_TEST_MAIN(tst_RenderTask)
#include "tst_rendertask.moc"
