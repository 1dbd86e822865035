/*
 * Checks ThumbnailItem's paper-size tool tip, its thumbnail-only paint mode, its bounding
 * rectangle around frame and label, its mouse handling and its repaint on a change of current
 * state. Each test builds a FakePage over a shared FakePageState, whose counters show how many
 * renders and link loads the item caused. Tests that need events place the item in a
 * QGraphicsScene. initTestCase creates the Settings instance before any item exists.
 */
#include "reader/view/ThumbnailItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/FakePage.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Settings.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

using tesserin::ThumbnailItem;
using testsupport::FakePage;
using testsupport::FakePageState;

class tst_ThumbnailItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { tesserin::Settings::instance(); }

    // Points convert at 25.4 / 72 mm each: 612 pt gives 215.9 mm. Landscape keeps the name, A11
    // gets none, and 600 pt (211.7 mm, 1.8 mm wider than 595 pt) gets none.
    void pageSizeToolTip_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("Letter") << QSizeF(612, 792) << QStringLiteral("215.9 mm x 279.4 mm (Letter)");
        QTest::newRow("A4") << QSizeF(595, 842) << QStringLiteral("209.9 mm x 297.0 mm (A4)");
        QTest::newRow("A4 landscape") << QSizeF(842, 595) << QStringLiteral("297.0 mm x 209.9 mm (A4)");
        QTest::newRow("B5") << QSizeF(499, 709) << QStringLiteral("176.0 mm x 250.1 mm (B5)");
        QTest::newRow("A0") << QSizeF(2384, 3370) << QStringLiteral("841.0 mm x 1188.9 mm (A0)");
        QTest::newRow("A10") << QSizeF(74, 105) << QStringLiteral("26.1 mm x 37.0 mm (A10)");
        QTest::newRow("A11 is not named") << QSizeF(52, 74) << QStringLiteral("18.3 mm x 26.1 mm");
        QTest::newRow("square") << QSizeF(1000, 1000) << QStringLiteral("352.8 mm x 352.8 mm");
        QTest::newRow("just over 1 mm off A4") << QSizeF(600, 842) << QStringLiteral("211.7 mm x 297.0 mm");
    }

    void pageSizeToolTip()
    {
        QFETCH(QSizeF, points);
        QFETCH(QString, toolTip);
        QCOMPARE(ThumbnailItem::pageSizeToolTip(points), toolTip);

        auto state = std::make_shared<FakePageState>();
        state->size = points;
        FakePage page(state);
        // The item's own tool tip must equal the static function's result for the page size.
        ThumbnailItem item(&page, QStringLiteral("1"), 0);
        QCOMPARE(item.toolTip(), toolTip);
    }

    // A thumbnail never tiles and never loads links, annotations or form fields.
    void neverLoadsInteractiveElements()
    {
        auto state = std::make_shared<FakePageState>();
        FakePage page(state);
        ThumbnailItem item(&page, QStringLiteral("i"), 0);
        QCOMPARE(item.paintMode(), tesserin::PageItem::ThumbnailMode);
        QVERIFY(!item.acceptHoverEvents());
        QCOMPARE(item.tileItems().size(), 1);
        // A prefetch followed by a paint renders once in total and never loads links.
        item.startRender(true);
        viewtest::settle();
        viewtest::paintItem(item);
        viewtest::settle();
        QCOMPARE(state->linksCount.load(), 0);
        QCOMPARE(state->renderCount.load(), 1);
    }

    void boundingRectMakesRoomForFrameAndLabel()
    {
        auto state = std::make_shared<FakePageState>();
        state->size = QSizeF(100, 200);
        FakePage page(state);
        ThumbnailItem portrait(&page, QStringLiteral("ii"), 0);
        const qreal label = portrait.labelHeight();
        QVERIFY(label > 0);
        // For 100 x 200: 8 on each side gives width 116, 6 above and below gives 212, and the
        // label adds its height below.
        QCOMPARE(portrait.boundingRect(), QRectF(-8, -6, 116, 212 + label));

        state->size = QSizeF(200, 100);
        // A new page and item are built after the size change; the landscape result swaps the
        // margins to 6 across and 8 down.
        FakePage landscapePage(state);
        ThumbnailItem landscape(&landscapePage, QStringLiteral("ii"), 0);
        QCOMPARE(landscape.boundingRect(), QRectF(-6, -8, 212, 116 + label));
    }

    void click_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("newTab");

        // Left and middle clicks are accepted and differ only in the new-tab flag; right clicks
        // and Ctrl+left clicks emit nothing.
        QTest::newRow("left") << int(Qt::LeftButton) << 0 << true << false;
        QTest::newRow("middle opens a tab") << int(Qt::MiddleButton) << 0 << true << true;
        QTest::newRow("right ignored") << int(Qt::RightButton) << 0 << false << false;
        QTest::newRow("with Ctrl ignored")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << false << false;
    }

    void click()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, accepted);
        QFETCH(bool, newTab);

        auto state = std::make_shared<FakePageState>();
        FakePage page(state);
        // The item has label "3" and index 2; an accepted click reports 3 as the second signal
        // argument.
        ThumbnailItem item(&page, QStringLiteral("3"), 2);
        QSignalSpy clicked(&item, qOverload<bool, int, qreal, qreal>(&tesserin::PageItem::linkClicked));

        QGraphicsScene scene;
        scene.addItem(&item);
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setButton(Qt::MouseButton(button));
        event.setButtons(Qt::MouseButtons(button));
        event.setModifiers(Qt::KeyboardModifiers(modifiers));
        event.setPos(QPointF(10, 10));
        event.setScenePos(QPointF(10, 10));
        event.ignore();
        QCoreApplication::sendEvent(&scene, &event);
        // The item lives on the stack and the scene is destroyed first, so the item is removed
        // before the scene would delete it.
        scene.removeItem(&item);

        QCOMPARE(clicked.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(clicked.first().at(0).toBool(), newTab);
            QCOMPARE(clicked.first().at(1).toInt(), 3);
            // The position arguments of the click signal are NaN here.
            QVERIFY(qIsNaN(clicked.first().at(2).toReal()));
        }
    }

    void setCurrentRepaintsOnlyOnChange()
    {
        auto state = std::make_shared<FakePageState>();
        FakePage page(state);
        auto* item = new ThumbnailItem(&page, QStringLiteral("1"), 0);
        QGraphicsScene scene;
        scene.addItem(item);
        // Drains the changes caused by adding the item, so the spy counts only what setCurrent
        // causes.
        QCoreApplication::processEvents();
        QSignalSpy changed(&scene, &QGraphicsScene::changed);

        // Setting the unchanged value repaints nothing; the real change produces exactly one scene
        // change.
        item->setCurrent(false);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);

        item->setCurrent(true);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QVERIFY(item->isCurrent());
        delete item;
    }
};

PAGEMOOR_TEST_MAIN(tst_ThumbnailItem)
#include "tst_thumbnailitem.moc"
