#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"

#include "reader/core/Document.h"
#include "reader/core/Link.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Settings.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/RenderHold.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>

#include <memory>

using namespace tesserin;

namespace {

// The middle of the height of link row i of links.pdf, 10 points into its label.
QPointF linkPoint(int i)
{
    return viewtest::letterPagePoint(82.0, 710.0 - 40.0 * i);
}

// A shown view of fileName whose first page has loaded its links, annotations and form fields.
PageItem* showView(DocumentView& view, const QString& fileName)
{
    view.resize(700, 560);
    if (!view.open(testsupport::fixturePath(fileName))) {
        return nullptr;
    }
    view.setScaleFactor(0.7);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        return nullptr;
    }
    PageItem* item = viewtest::pageItemsOf(view.scene()).value(0);
    if (!QTest::qWaitFor([item] {
            return !item->links().isEmpty() || !item->annotations().isEmpty() ||
                   !item->formFields().isEmpty();
        })) {
        return nullptr;
    }
    return item;
}

void drag(QWidget* viewport, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& from,
          const QPoint& to)
{
    QTest::mousePress(viewport, button, modifiers, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, button, modifiers, to);
}

// A shown view of tight-lines.pdf at a zoom level, its first page's text read.
PageItem* showTightLines(DocumentView& view, qreal scale)
{
    view.resize(900, 700);
    if (!view.open(testsupport::fixturePath(QStringLiteral("tight-lines.pdf")))) {
        return nullptr;
    }
    view.setScaleFactor(scale);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        return nullptr;
    }
    PageItem* item = viewtest::pageItemsOf(view.scene()).value(0);
    // The text arrives in the background when the page's render holds the document.
    if (item == nullptr || !QTest::qWaitFor([item] { return item->orderedCharacterCount() > 0; }, 30000)) {
        return nullptr;
    }
    return item;
}

// The box of the first or last glyph of line i of the page's reading order, in item coordinates;
// a line may end with an inserted space, which has no box.
QRectF lineGlyphBox(PageItem* item, int line, bool last)
{
    const ReadingOrder& order = item->buildReadingOrder();
    const ReadingOrderLine& orderLine = order.lines.at(line);
    int index = last ? orderLine.lastIndex : orderLine.firstIndex;
    while (!order.orderedCharacters.at(index).real && index > orderLine.firstIndex) {
        --index;
    }
    return item->transform().mapRect(order.orderedCharacters.at(index).box).normalized();
}

void sendContextMenu(QWidget* viewport, const QPoint& pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

// Counts the tool-tip requests that Qt sends a widget once the pointer rests on it.
class ToolTipRequests : public QObject
{
public:
    explicit ToolTipRequests(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class tst_PageItemInteraction : public QObject
{
    Q_OBJECT

private:
    testsupport::OpenedUrls m_urls{
        {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")}};

private Q_SLOTS:
    void init()
    {
        const std::unique_ptr<QSettings> settings = testsupport::readerStore();
        settings->clear();
        settings->sync();
        m_urls.urls.clear();
        QGuiApplication::clipboard()->clear();
    }

    // A click on a link follows it, also where its label's text lies under the pointer.
    void clickLink_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");

        QTest::newRow("page with position") << 0 << int(Qt::LeftButton) << "page 2, history";
        QTest::newRow("page keeping the position") << 1 << int(Qt::LeftButton) << "page 2, history";
        QTest::newRow("page, middle button") << 0 << int(Qt::MiddleButton) << "new tab 2";
        QTest::newRow("other document") << 4 << int(Qt::LeftButton) << "file other.pdf 2";
        QTest::newRow("web address") << 5 << int(Qt::LeftButton) << "open https://example.org/";
        QTest::newRow("mail address") << 7 << int(Qt::LeftButton) << "open mailto:someone@example.org";
        QTest::newRow("program, declined")
            << 6 << int(Qt::LeftButton)
            << "asked: This link opens a file or starts a program on this computer";
    }

    void clickLink()
    {
        QFETCH(int, link);
        QFETCH(int, button);
        QFETCH(QString, expected);

        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("links.pdf"));
        QVERIFY(item);
        QVERIFY(viewtest::waitForText(item));
        const QPoint pos = viewtest::viewportPointOf(view, item, linkPoint(link));
        QVERIFY2(item->characterIndexAt(item->normalizedTransform().map(linkPoint(link)), false) >= 0,
                 "the click should land on the label's text");

        QSignalSpy newTab(&view, qOverload<int>(&DocumentView::linkClicked));
        QSignalSpy otherFile(&view, qOverload<bool, const QString&, int>(&DocumentView::linkClicked));
        testsupport::ShownMessageBox shown;
        testsupport::answerNextMessageBox(QMessageBox::No, &shown);
        QTest::mouseClick(view.viewport(), static_cast<Qt::MouseButton>(button), Qt::NoModifier, pos);

        QString outcome;
        if (view.currentPage() != 1) {
            outcome = QStringLiteral("page %1").arg(view.currentPage());
            if (view.canJumpBackward()) {
                outcome += QLatin1String(", history");
            }
        } else if (!newTab.isEmpty()) {
            outcome = QStringLiteral("new tab %1").arg(newTab.first().first().toInt());
        } else if (!otherFile.isEmpty()) {
            outcome = QStringLiteral("file %1 %2")
                          .arg(QFileInfo(otherFile.first().at(1).toString()).fileName())
                          .arg(otherFile.first().at(2).toInt());
        } else if (!m_urls.urls.isEmpty()) {
            outcome = QLatin1String("open ") + m_urls.urls.first().toString();
        } else if (!shown.text.isEmpty()) {
            outcome = QLatin1String("asked: ") + shown.text.section(QLatin1Char(':'), 0, 0);
        }
        QCOMPARE(outcome, expected);
        QVERIFY(!item->hasCharacterSelection());
    }

    // In a presentation only links to the document's own pages work, and nothing else reacts.
    void presentationMode_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("followed");

        QTest::newRow("page") << 0 << int(Qt::NoModifier) << true;
        QTest::newRow("other document") << 4 << int(Qt::NoModifier) << false;
        QTest::newRow("web address") << 5 << int(Qt::NoModifier) << false;
        QTest::newRow("page with a band modifier") << 0 << int(Qt::ShiftModifier) << false;
    }

    void presentationMode()
    {
        QFETCH(int, link);
        QFETCH(int, modifiers);
        QFETCH(bool, followed);

        const std::unique_ptr<Model::Document> document(PdfDocumentFactory::instance()->loadDocument(
            testsupport::fixturePath(QStringLiteral("links.pdf"))));
        const std::unique_ptr<Model::Page> page(document->page(0));
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        auto* item = new PageItem(page.get(), 0, PageItem::PresentationMode);
        scene.addItem(item);
        view.resize(700, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!item->links().isEmpty());

        QSignalSpy pageLinks(item, qOverload<bool, int, qreal, qreal>(&PageItem::linkClicked));
        QSignalSpy fileLinks(item, qOverload<bool, const QString&, int>(&PageItem::linkClicked));
        QSignalSpy urlLinks(item, qOverload<const QString&>(&PageItem::linkClicked));
        QSignalSpy bands(item, &PageItem::rubberBandStarted);
        const QPoint pos = viewtest::viewportPointOf(view, item, linkPoint(link));
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), pos);
        // An ignored press leaves the item without the mouse.
        QCOMPARE(scene.mouseGrabberItem() == item, followed);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), pos);

        QCOMPARE(pageLinks.count(), followed ? 1 : 0);
        QCOMPARE(fileLinks.count() + urlLinks.count() + bands.count(), 0);
        if (followed) {
            QCOMPARE(pageLinks.first().at(1).toInt(), 2);
        }

        // No context menu of its own either.
        testsupport::PopupAnswerer answerer;
        sendContextMenu(view.viewport(), pos);
        QVERIFY(answerer.menus.isEmpty());
    }

    // Each band through its modifier setting or the view's mode: copy wins over annotation, and
    // annotation over zoom.
    void bands_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");

        const QVariantMap defaults;
        const auto modifiers = [](Qt::KeyboardModifiers value) { return int(value); };
        QTest::newRow("Shift copies") << defaults << modifiers(Qt::ShiftModifier) << int(ModifiersMode)
                                      << int(Qt::LeftButton) << "copy";
        QTest::newRow("Ctrl annotates") << defaults << modifiers(Qt::ControlModifier) << int(ModifiersMode)
                                        << int(Qt::LeftButton) << "annotation";
        QTest::newRow("Ctrl+Shift zooms") << defaults << modifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                          << int(ModifiersMode) << int(Qt::LeftButton) << "zoom";
        QTest::newRow("copy over annotation")
            << QVariantMap{{"pageItem/copyToClipboardModifiers", int(Qt::AltModifier)},
                           {"pageItem/addAnnotationModifiers", int(Qt::AltModifier)}}
            << modifiers(Qt::AltModifier) << int(ModifiersMode) << int(Qt::LeftButton) << "copy";
        QTest::newRow("annotation over zoom")
            << QVariantMap{{"pageItem/addAnnotationModifiers", int(Qt::AltModifier)},
                           {"pageItem/zoomToSelectionModifiers", int(Qt::AltModifier)}}
            << modifiers(Qt::AltModifier) << int(ModifiersMode) << int(Qt::LeftButton) << "annotation";
        QTest::newRow("a mouse button as the setting")
            << QVariantMap{{"pageItem/zoomToSelectionModifiers", int(Qt::LeftButton)}}
            << modifiers(Qt::NoModifier) << int(ModifiersMode) << int(Qt::LeftButton) << "zoom";
        QTest::newRow("no modifier") << defaults << modifiers(Qt::NoModifier) << int(ModifiersMode)
                                     << int(Qt::LeftButton) << "none";
        QTest::newRow("view zooms") << defaults << modifiers(Qt::NoModifier) << int(ZoomToSelectionMode)
                                    << int(Qt::LeftButton) << "zoom";
        QTest::newRow("view copies, right button")
            << defaults << modifiers(Qt::NoModifier) << int(CopyToClipboardMode) << int(Qt::RightButton)
            << "copy";
        QTest::newRow("view annotates, middle button")
            << defaults << modifiers(Qt::NoModifier) << int(AddAnnotationMode) << int(Qt::MiddleButton)
            << "annotation";
        const QVariantMap sourceEditorAlt{{"pageItem/openInSourceEditorModifiers", int(Qt::AltModifier)}};
        QTest::newRow("source editor") << sourceEditorAlt << modifiers(Qt::AltModifier) << int(ModifiersMode)
                                       << int(Qt::LeftButton) << "source editor";
        QTest::newRow("source editor, right button") << sourceEditorAlt << modifiers(Qt::AltModifier)
                                                     << int(ModifiersMode) << int(Qt::RightButton) << "none";
        QTest::newRow("band over source editor")
            << QVariantMap{{"pageItem/openInSourceEditorModifiers", int(Qt::AltModifier)},
                           {"pageItem/copyToClipboardModifiers", int(Qt::AltModifier)}}
            << modifiers(Qt::AltModifier) << int(ModifiersMode) << int(Qt::LeftButton) << "copy";
    }

    void bands()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(int, modifiers);
        QFETCH(int, viewMode);
        QFETCH(int, button);
        QFETCH(QString, expected);
        viewtest::writeReaderSettings(settings);

        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("links.pdf"));
        QVERIFY(item);
        view.setRubberBandMode(static_cast<RubberBandMode>(viewMode));
        QSignalSpy started(item, &PageItem::rubberBandStarted);
        QSignalSpy finished(item, &PageItem::rubberBandFinished);
        QSignalSpy zoomed(&view, &DocumentView::scaleFactorChanged);
        QSignalSpy sourceEditor(item, &PageItem::openInSourceEditor);

        // From beside the first link's label over the labels of the first two links.
        testsupport::PopupAnswerer answerer(QStringLiteral("Copy &text"));
        drag(view.viewport(), static_cast<Qt::MouseButton>(button), Qt::KeyboardModifiers(modifiers),
             viewtest::viewportPointOf(view, item, viewtest::letterPagePoint(40.0, 730.0)),
             viewtest::viewportPointOf(view, item, viewtest::letterPagePoint(300.0, 665.0)));

        QString outcome = QStringLiteral("none");
        if (!answerer.menus.isEmpty()) {
            QCOMPARE(answerer.menus,
                     QStringList(QGuiApplication::clipboard()->supportsSelection() ? "Copy &text|&Select text"
                                                                                   : "Copy &text"));
            QVERIFY2(QGuiApplication::clipboard()->text().startsWith(QLatin1String("GoTo page 2")),
                     qPrintable(QGuiApplication::clipboard()->text()));
            outcome = QStringLiteral("copy");
        } else if (!answerer.boxes.isEmpty()) {
            QCOMPARE(
                answerer.boxes,
                QStringList("Version 0.20.1 or higher of the Poppler library is required to add or remove "
                            "annotations."));
            outcome = QStringLiteral("annotation");
        } else if (!zoomed.isEmpty()) {
            QCOMPARE(view.scaleMode(), ScaleFactorMode);
            QVERIFY(view.scaleFactor() > 1.0);
            outcome = QStringLiteral("zoom");
        } else if (!sourceEditor.isEmpty()) {
            // Page 1 at the press, in page points from the top left.
            QCOMPARE(sourceEditor.count(), 1);
            QCOMPARE(sourceEditor.first().at(0).toInt(), 1);
            const QPointF pos = sourceEditor.first().at(1).toPointF();
            QVERIFY2(qAbs(pos.x() - 40.0) < 2.0 && qAbs(pos.y() - 62.0) < 2.0,
                     qPrintable(QStringLiteral("%1, %2").arg(pos.x()).arg(pos.y())));
            outcome = QStringLiteral("source editor");
        }
        QCOMPARE(outcome, expected);
        const bool band = expected != QLatin1String("none") && expected != QLatin1String("source editor");
        QCOMPARE(started.count(), band ? 1 : 0);
        QCOMPARE(finished.count(), started.count());
        // Copying stays armed when the view asked for it; every other mode ends with its band.
        const RubberBandMode after = viewMode == CopyToClipboardMode ? CopyToClipboardMode : ModifiersMode;
        QCOMPARE(view.rubberBandMode(), after);
        QCOMPARE(item->rubberBandMode(), after);
    }

    // A band follows the pointer only over the page, and ends at the release wherever that is; a
    // band released where it began ends too, as the smallest band at the press.
    void bandGeometry_data()
    {
        QTest::addColumn<QList<QPointF>>("moves"); // page points after the press; the last is the release
        QTest::addColumn<QPointF>("corner");       // where the band ends; null: at the press

        QTest::newRow("dragged") << QList<QPointF>{{300.0, 665.0}} << QPointF(300.0, 665.0);
        QTest::newRow("moved outside the page")
            << QList<QPointF>{{300.0, 665.0}, {-30.0, 600.0}} << QPointF(300.0, 665.0);
        QTest::newRow("released without moving") << QList<QPointF>() << QPointF();
    }

    void bandGeometry()
    {
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPointF, corner);
        // The zoom that ends the band stays small.
        viewtest::writeReaderSettings({{QStringLiteral("documentView/maximumScaleFactor"), 2.0}});

        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("links.pdf"));
        QVERIFY(item);
        view.setRubberBandMode(ZoomToSelectionMode);
        QSignalSpy zoomed(item, &PageItem::zoomToSelection);
        QSignalSpy finished(item, &PageItem::rubberBandFinished);
        const auto viewportPoint = [&view, item](const QPointF& pagePoint) {
            return viewtest::viewportPointOf(view, item,
                                             viewtest::letterPagePoint(pagePoint.x(), pagePoint.y()));
        };
        const auto itemPoint = [&view, item](const QPoint& viewportPoint) {
            return item->mapFromScene(view.mapToScene(viewportPoint));
        };

        // The band in normalised page coordinates, taken before the zoom moves the page.
        const QPoint press = viewportPoint(QPointF(40.0, 730.0));
        const QPointF start = itemPoint(press);
        const QPointF end = corner.isNull() ? start - QPointF(1.0, 1.0) : itemPoint(viewportPoint(corner));
        const QRectF expected =
            item->normalizedTransform().inverted().mapRect(QRectF(start, end).normalized());

        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, press);
        QPoint release = press;
        for (const QPointF& move : moves) {
            release = viewportPoint(move);
            QVERIFY(view.viewport()->rect().contains(release));
            QTest::mouseMove(view.viewport(), release);
        }
        QVERIFY2(moves.size() < 2 || !item->uncroppedBoundingRect().contains(itemPoint(release)),
                 "the last move should leave the page");
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, release);

        QCOMPARE(finished.count(), 1);
        QCOMPARE(zoomed.count(), 1);
        const QRectF band = zoomed.first().at(1).toRectF();
        QVERIFY2(qAbs(band.left() - expected.left()) < 1e-6 && qAbs(band.top() - expected.top()) < 1e-6 &&
                     qAbs(band.right() - expected.right()) < 1e-6 &&
                     qAbs(band.bottom() - expected.bottom()) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(band.left())
                                .arg(band.top())
                                .arg(band.width())
                                .arg(band.height())));
        QCOMPARE(item->rubberBandMode(), ModifiersMode);
    }

    // A band that asks for more than the largest scale factor gets the largest one.
    void zoomBandHeldAtMaximum()
    {
        viewtest::writeReaderSettings({{QStringLiteral("documentView/maximumScaleFactor"), 8.0}});
        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("links.pdf"));
        QVERIFY(item);
        const QPoint from = viewtest::viewportPointOf(view, item, viewtest::letterPagePoint(300.0, 300.0));
        drag(view.viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, from,
             from + QPoint(2, 2));
        QCOMPARE(view.scaleFactor(), 8.0);
        QCOMPARE(view.currentPage(), 1);
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("expected"); // menus and boxes shown, then what the view was asked

        QTest::newRow("web link") << "links.pdf" << linkPoint(5) << QVariantMap()
                                  << "menu &Copy link address, copied https://example.org/";
        QTest::newRow("link to a page") << "links.pdf" << linkPoint(0) << QVariantMap() << "nothing";
        QTest::newRow("annotation") << "annotations.pdf" << viewtest::letterPagePoint(82.0, 710.0)
                                    << QVariantMap() << "box Version 0.20.1 or higher";
        QTest::newRow("nothing there")
            << "links.pdf" << viewtest::letterPagePoint(400.0, 100.0) << QVariantMap() << "view menu";
        QTest::newRow("right button bands")
            << "links.pdf" << linkPoint(5)
            << QVariantMap{{"pageItem/copyToClipboardModifiers", int(Qt::RightButton)}} << "nothing";
    }

    void contextMenu()
    {
        QFETCH(QString, file);
        QFETCH(QPointF, point);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, expected);
        viewtest::writeReaderSettings(settings);

        DocumentView view;
        const PageItem* item = showView(view, file);
        QVERIFY(item);
        QSignalSpy viewMenu(&view, &QWidget::customContextMenuRequested);
        testsupport::PopupAnswerer answerer(QStringLiteral("&Copy link address"));
        sendContextMenu(view.viewport(), viewtest::viewportPointOf(view, item, point));

        QString outcome = QStringLiteral("nothing");
        if (!answerer.menus.isEmpty()) {
            outcome = QLatin1String("menu ") +
                      answerer.menus.join(QLatin1Char(';')).section(QLatin1Char('|'), 0, 0) +
                      QLatin1String(", copied ") + QGuiApplication::clipboard()->text();
        } else if (!answerer.boxes.isEmpty()) {
            outcome = QLatin1String("box ") + answerer.boxes.first().section(QLatin1Char(' '), 0, 3);
        } else if (!viewMenu.isEmpty()) {
            outcome = QStringLiteral("view menu");
        }
        QCOMPARE(outcome, expected);
    }

    // Lines 2 pt apart: the tolerance around one line's letters reaches into the next line, yet a
    // press selects the letter under it, and in the gap the nearer line's. Each row presses every
    // line at one place beside its first letter; "-" stands for no selection. The text cursor
    // shows exactly where a press selects.
    void pressOnTightLines_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("expected");

        for (const qreal scale : {1.0, 1.5}) {
            const auto row = [scale](const char* place, const char* expected) {
                QTest::addRow("%g, %s", scale, place)
                    << scale << QString::fromLatin1(place) << QString::fromLatin1(expected);
            };
            row("top edge", "ABCDE");
            row("middle", "ABCDE");
            row("bottom edge", "ABCDE");
            row("gap, a quarter above", "ABCDE");
            row("gap, a quarter below", "ABCDE");
            // 7 above a line lies in the letters of the line above; 9 above the first is too far.
            row("7 above", "AABCD");
            row("9 above", "-ABCD");
            row("7 below", "BCDEE");
            row("9 below", "BCDE-");
            row("5 to the left", "ABCDE");
            row("7 to the left", "-----");
        }
    }

    void pressOnTightLines()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, place);
        QFETCH(QString, expected);

        DocumentView view;
        PageItem* item = showTightLines(view, scale);
        QVERIFY(item);
        const int lines = int(item->buildReadingOrder().lines.size());
        QCOMPARE(lines, 5);
        const qreal gap = lineGlyphBox(item, 1, false).top() - lineGlyphBox(item, 0, false).bottom();
        // Closer than the 8 units of reach above and below a glyph, and wide enough for a press a
        // quarter of the way in to stay in the gap whichever pixel it lands on.
        QVERIFY2(gap > 2 && gap < 8, qPrintable(QString::number(gap)));

        QString selected;
        for (int line = 0; line < lines; ++line) {
            const QRectF box = lineGlyphBox(item, line, false);
            const QMap<QString, QPointF> places{
                {QStringLiteral("top edge"), QPointF(box.center().x(), box.top() + 1)},
                {QStringLiteral("middle"), box.center()},
                {QStringLiteral("bottom edge"), QPointF(box.center().x(), box.bottom() - 1)},
                {QStringLiteral("gap, a quarter above"), QPointF(box.center().x(), box.top() - gap / 4)},
                {QStringLiteral("gap, a quarter below"), QPointF(box.center().x(), box.bottom() + gap / 4)},
                {QStringLiteral("7 above"), QPointF(box.center().x(), box.top() - 7)},
                {QStringLiteral("9 above"), QPointF(box.center().x(), box.top() - 9)},
                {QStringLiteral("7 below"), QPointF(box.center().x(), box.bottom() + 7)},
                {QStringLiteral("9 below"), QPointF(box.center().x(), box.bottom() + 9)},
                {QStringLiteral("5 to the left"), QPointF(box.left() - 5, box.center().y())},
                {QStringLiteral("7 to the left"), QPointF(box.left() - 7, box.center().y())},
            };
            QVERIFY(places.contains(place));
            const QPointF itemPos = places.value(place);
            const QPoint pos = view.mapFromScene(item->mapToScene(itemPos));
            QVERIFY(view.viewport()->rect().contains(pos));
            // The press lands on a whole pixel: at most half a unit from the point meant, less
            // than a quarter of the gap.
            const QPointF landed = item->mapFromScene(view.mapToScene(pos));
            QVERIFY(qAbs(landed.x() - itemPos.x()) <= 0.5 && qAbs(landed.y() - itemPos.y()) <= 0.5);

            QTest::mouseMove(view.viewport(), pos);
            const bool textCursor = view.viewport()->cursor().shape() == Qt::IBeamCursor;
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
            const QString letter =
                item->hasCharacterSelection() ? item->orderedSelectedText() : QStringLiteral("-");
            QCOMPARE(textCursor, letter != QLatin1String("-"));
            selected += letter;
        }
        QCOMPARE(selected, expected);
    }

    // A drag along the second line copies that line alone, also along the upper part of its
    // letters, where the tolerance around the first line's letters reaches.
    void dragAlongTightLine_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("height"); // where the drag runs, as a share of the letters' height

        QTest::newRow("1:1, upper part") << 1.0 << 0.15;
        QTest::newRow("1:1, middle") << 1.0 << 0.5;
        QTest::newRow("150%, upper part") << 1.5 << 0.15;
        QTest::newRow("150%, middle") << 1.5 << 0.5;
    }

    void dragAlongTightLine()
    {
        QFETCH(qreal, scale);
        QFETCH(qreal, height);

        DocumentView view;
        PageItem* item = showTightLines(view, scale);
        QVERIFY(item);
        const QRectF first = lineGlyphBox(item, 1, false);
        const QRectF last = lineGlyphBox(item, 1, true);
        const qreal y = first.top() + height * first.height();
        const QPoint from = view.mapFromScene(item->mapToScene(QPointF(first.center().x(), y)));
        const QPoint to = view.mapFromScene(item->mapToScene(QPointF(last.center().x(), y)));
        QVERIFY(view.viewport()->rect().contains(to));

        drag(view.viewport(), Qt::LeftButton, Qt::NoModifier, from, to);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Birch boats drift toward northern piers"));
    }

    // Hovering names what a click does, and the tip stays while the pointer rests on the element;
    // over text the pointer becomes a text cursor.
    void hover_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("cursor"); // -1: the view's own

        QTest::newRow("page") << "links.pdf" << linkPoint(0) << "Go to page 2."
                              << int(Qt::PointingHandCursor);
        QTest::newRow("other document") << "links.pdf" << linkPoint(4) << "Go to page 2 of file 'other.pdf'."
                                        << int(Qt::PointingHandCursor);
        QTest::newRow("web address") << "links.pdf" << linkPoint(5) << "Open 'https://example.org/'."
                                     << int(Qt::PointingHandCursor);
        QTest::newRow("note") << "annotations.pdf" << viewtest::letterPagePoint(82.0, 710.0)
                              << "A sticky note" << int(Qt::PointingHandCursor);
        QTest::newRow("form field") << "forms.pdf" << viewtest::letterPagePoint(300.0, 730.0)
                                    << "Edit form field 'name'." << int(Qt::PointingHandCursor);
        QTest::newRow("text") << "annotations.pdf" << viewtest::letterPagePoint(80.0, 614.0) << ""
                              << int(Qt::IBeamCursor);
        QTest::newRow("nothing") << "links.pdf" << viewtest::letterPagePoint(450.0, 100.0) << "" << -1;
    }

    void hover()
    {
        QFETCH(QString, file);
        QFETCH(QPointF, point);
        QFETCH(QString, toolTip);
        QFETCH(int, cursor);

        DocumentView view;
        PageItem* item = showView(view, file);
        QVERIFY(item);
        // The text is there, so that what lies over it wins.
        QVERIFY(viewtest::waitForText(item));
        // Qt asks only an active window for tool tips.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const ToolTipRequests requests(view.viewport());
        const int viewCursor = int(view.viewport()->cursor().shape());
        QTest::mouseMove(view.viewport(),
                         viewtest::viewportPointOf(view, item, viewtest::letterPagePoint(600.0, 20.0)));
        QTest::mouseMove(view.viewport(), viewtest::viewportPointOf(view, item, point));
        if (toolTip.isEmpty()) {
            QTRY_VERIFY(!QToolTip::isVisible());
        } else {
            QTRY_COMPARE(QToolTip::text(), toolTip);
        }
        QCOMPARE(int(view.viewport()->cursor().shape()), cursor == -1 ? viewCursor : cursor);
        if (toolTip.isEmpty()) {
            return;
        }

        // The pointer rests: the tip outlives Qt's request for it and the moment a tip hidden by
        // that request would be gone (a hidden tip goes 300 ms after it is told to).
        QTRY_VERIFY(requests.count > 0);
        bool hideDelayPassed = false;
        QTimer::singleShot(600, &view, [&hideDelayPassed] { hideDelayPassed = true; });
        QTRY_VERIFY(hideDelayPassed);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), toolTip);
    }

    // While another page of the document renders, which holds the document for seconds, the
    // pointer over a note or a form field still gets its hand and tip at once: the tip of the
    // note as last edited.
    void hoverWhileAnotherPageRenders_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("toolTip");

        const QPointF note = viewtest::letterPagePoint(82.0, 710.0);
        QTest::newRow("note") << note << ""
                              << "A note beside a heavy page";
        QTest::newRow("edited note") << note << ", edited"
                                     << "A note beside a heavy page, edited";
        QTest::newRow("form field") << viewtest::letterPagePoint(300.0, 650.0) << ""
                                    << "Edit form field 'name'.";
    }

    void hoverWhileAnotherPageRenders()
    {
        QFETCH(QPointF, point);
        QFETCH(QString, typed);
        QFETCH(QString, toolTip);

        // The held render below is the only one of the heavy page: a prefetch would take the
        // document for seconds before it.
        Settings::DocumentView& settings = Settings::instance()->documentView();
        const bool prefetch = settings.prefetch;
        settings.prefetch = false;
        const auto restorePrefetch = qScopeGuard([&settings, prefetch] { settings.prefetch = prefetch; });

        DocumentView view;
        const PageItem* item = showView(view, QStringLiteral("note-beside-heavy.pdf"));
        QVERIFY(item);
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QPoint blank = viewtest::viewportPointOf(view, item, viewtest::letterPagePoint(500.0, 100.0));
        QTest::mouseMove(view.viewport(), blank);

        if (!typed.isEmpty()) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                              viewtest::viewportPointOf(view, item, point));
            QVERIFY(item->hasEditingOverlay());
            // The editor, a child of the page, has the keys.
            QTRY_VERIFY(view.scene()->focusItem() != nullptr &&
                        view.scene()->focusItem()->parentItem() == item);
            QTest::keyClicks(&view, typed);
            QTest::keyClick(&view, Qt::Key_Escape);
            QVERIFY(!item->hasEditingOverlay());
            QTest::mouseMove(view.viewport(), blank);
        }

        testsupport::RenderHold render(viewtest::pageItemsOf(view.scene()).at(1)->page());
        QVERIFY(render.waitUntilHeld());
        QElapsedTimer hover;
        hover.start();
        QTest::mouseMove(view.viewport(), viewtest::viewportPointOf(view, item, point));
        const qint64 hoverTime = hover.elapsed();
        QTRY_COMPARE(QToolTip::text(), toolTip);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY2(hoverTime < 1500, qPrintable(QStringLiteral("the hover took %1 ms").arg(hoverTime)));
        QVERIFY2(render.release(), "the render let the document go during the hover");
    }
};

PAGEMOOR_TEST_MAIN(tst_PageItemInteraction)
#include "tst_pageitem_interaction.moc"
