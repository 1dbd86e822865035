/*
 * Qt Test cases for the editors a PageItem lays over its first page. Each test opens forms.pdf or
 * annotations.pdf in a shown DocumentView, or puts a fake page in a bare scene. It clicks, types
 * or drags at page points, then checks the editor children, the fields and annotations, the
 * modification signals, and what reaches the document or disk. showView and FakePageView::show
 * both wait until the page has loaded its annotations or form fields, because clicks made earlier
 * would find nothing to edit. init clears the reader settings before every test, so a setting one
 * test writes never reaches the next.
 */
#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"

#include "reader/core/AnnotationWidget.h"
#include "reader/core/CheckBoxChoiceFieldWidget.h"
#include "reader/core/ComboBoxChoiceFieldWidget.h"
#include "reader/core/FileAttachmentAnnotationWidget.h"
#include "reader/core/FormField.h"
#include "reader/core/ListBoxChoiceFieldWidget.h"
#include "reader/core/MultilineTextFieldWidget.h"
#include "reader/core/NormalTextFieldWidget.h"
#include "reader/core/RadioChoiceFieldWidget.h"
#include "services/AppConfig.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/FakeAnnotation.h"
#include "tests/support/FakePage.h"
#include "tests/support/TestEnvironment.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <memory>

using namespace tesserin;

namespace {

// Looks only at direct children of the item and keeps those whose graphics type is a proxy widget,
// so any other child items are skipped.
QList<QGraphicsProxyWidget*> proxiesOf(const PageItem* item)
{
    QList<QGraphicsProxyWidget*> proxies;
    const QList<QGraphicsItem*> children = item->childItems();
    for (QGraphicsItem* child : children) {
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(child)) {
            proxies.append(proxy);
        }
    }
    return proxies;
}

// The editor open on the page, when there is exactly one.
QWidget* openEditor(const PageItem* item)
{
    const QList<QGraphicsProxyWidget*> proxies = proxiesOf(item);
    // Gives nullptr both when no editor is open and when several are, so a caller's QVERIFY fails
    // in either case.
    return proxies.size() == 1 ? proxies.first()->widget() : nullptr;
}

// A shown, active view whose first page has loaded its interactive elements.
PageItem* showView(DocumentView& view, const QString& fileName, qreal scaleFactor = 1.0)
{
    // A fixed size keeps the mapped viewport points the same from run to run.
    view.resize(700, 560);
    // Each failure returns nullptr, so the caller's QVERIFY(item) ends the test instead of going
    // on with a half-shown view.
    if (!view.open(testsupport::fixturePath(fileName))) {
        return nullptr;
    }
    // The scale is set before the view is shown, so the first layout already uses it.
    view.setScaleFactor(scaleFactor);
    view.show();
    view.activateWindow();
    // Key clicks sent to the view only reach the focused editor once the window is active.
    if (!QTest::qWaitForWindowActive(&view)) {
        return nullptr;
    }
    PageItem* item = viewtest::pageItemsOf(view.scene()).value(0);
    // Polls the event loop until either list is filled, or until qWaitFor's default timeout runs
    // out.
    if (!QTest::qWaitFor(
            [item] { return !item->annotations().isEmpty() || !item->formFields().isEmpty(); })) {
        return nullptr;
    }
    return item;
}

void click(const QGraphicsView& view, const PageItem* item, const QPointF& normalizedPos,
           Qt::MouseButton button = Qt::LeftButton)
{
    // The normalized page position goes through the item's current transform, so the same point
    // works at any rotation or zoom.
    QTest::mouseClick(view.viewport(), button, Qt::NoModifier,
                      viewtest::viewportPointOf(view, item, normalizedPos));
}

// The fields of forms.pdf by the middle of their (first) widget.
const QPointF kName = viewtest::letterPagePoint(300.0, 730.0);
const QPointF kNotes = viewtest::letterPagePoint(300.0, 664.0);
const QPointF kSecret = viewtest::letterPagePoint(300.0, 622.0);
const QPointF kColor = viewtest::letterPagePoint(300.0, 478.0);
const QPointF kFruits = viewtest::letterPagePoint(300.0, 426.0);
const QPointF kAgree = viewtest::letterPagePoint(210.0, 370.0);
const QPointF kRadioA = viewtest::letterPagePoint(210.0, 334.0);
const QPointF kRadioB = viewtest::letterPagePoint(250.0, 334.0);
// A point away from every field; a click there ends the current editing.
const QPointF kBlank = viewtest::letterPagePoint(500.0, 100.0);

// A plain scene and view around a page item of a fake page, for geometry that a fixture cannot give.
struct FakePageView
{
    // The state is shared so the test can set its callbacks first and read back what was added or
    // removed after the page holds it. Members are destroyed in reverse order: view, then scene,
    // which deletes the item it owns, then page, then state. The item therefore never outlives the
    // page it points to.
    std::shared_ptr<testsupport::FakePageState> state = std::make_shared<testsupport::FakePageState>();
    testsupport::FakePage page{state};
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    // Set by show and owned by the scene once it is added there.
    PageItem* item = nullptr;

    // Shows the item turned by rotation once it has loaded what state hands out.
    bool show(Rotation rotation)
    {
        // Page index 0 of the fake page.
        item = new PageItem(&page, 0, PageItem::DefaultMode);
        RenderParameters parameters = item->renderParameters();
        parameters.setRotation(rotation);
        // The rotation is set before the scene rect is taken from the bounding rect, so that rect
        // already has the turned size.
        item->setRenderParameters(parameters);
        scene.addItem(item);
        // A 20-unit margin around the page leaves room to click at its edges.
        scene.setSceneRect(item->boundingRect().adjusted(-20, -20, 20, 20));
        view.resize(900, 900);
        view.show();
        view.activateWindow();
        // Both conditions must hold: an active window for the clicks and keys, and loaded elements
        // to hit.
        return QTest::qWaitForWindowActive(&view) && QTest::qWaitFor([this] {
                   return !item->annotations().isEmpty() || !item->formFields().isEmpty();
               });
    }
};

} // namespace

// Qt Test runs initTestCase once and init before each test slot; each data slot fills the rows for
// the slot of the same name.
class tst_PageItemOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A QSettings made without names finds its store from the organization and application
        // names, so these fix where the settings live.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
    }

    void init()
    {
        // sync writes the cleared store out before the test starts.
        const std::unique_ptr<QSettings> settings = testsupport::readerStore();
        settings->clear();
        settings->sync();
    }

    // A click opens the field's editor with the focus; its key ends the editing and the overlay.
    void formFieldEditors_data()
    {
        // The editor column holds the class name without its namespace; the key column holds the
        // key that should end the editing.
        QTest::addColumn<QPointF>("field");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("key");

        QTest::newRow("text, Escape") << kName << "NormalTextFieldWidget" << int(Qt::Key_Escape);
        QTest::newRow("text, Return") << kName << "NormalTextFieldWidget" << int(Qt::Key_Return);
        QTest::newRow("multi-line text") << kNotes << "MultilineTextFieldWidget" << int(Qt::Key_Escape);
        QTest::newRow("password") << kSecret << "NormalTextFieldWidget" << int(Qt::Key_Escape);
        QTest::newRow("combo box, Escape") << kColor << "ComboBoxChoiceFieldWidget" << int(Qt::Key_Escape);
        // Down picks another entry in the combo box, and the test expects that pick to end the
        // editing just as Escape does.
        QTest::newRow("combo box, picking") << kColor << "ComboBoxChoiceFieldWidget" << int(Qt::Key_Down);
        QTest::newRow("list box") << kFruits << "ListBoxChoiceFieldWidget" << int(Qt::Key_Escape);
        QTest::newRow("check box") << kAgree << "CheckBoxChoiceFieldWidget" << int(Qt::Key_Escape);
        QTest::newRow("radio button") << kRadioA << "RadioChoiceFieldWidget" << int(Qt::Key_Escape);
    }

    void formFieldEditors()
    {
        QFETCH(QPointF, field);
        QFETCH(QString, editor);
        QFETCH(int, key);

        DocumentView view;
        // Each row uses a fresh view and document, so an edit made in one row cannot reach the
        // next.
        PageItem* item = showView(view, QStringLiteral("forms.pdf"));
        QVERIFY(item);
        click(view, item, field);
        QVERIFY(item->hasEditingOverlay());
        QWidget* widget = openEditor(item);
        QVERIFY(widget);
        // className gives the namespaced name, hence the "tesserin::" prefix.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()),
                 QLatin1String("tesserin::") + editor);
        QVERIFY(widget->isVisible());
        // Focus arrives through the event loop after the click, so this is retried until it does.
        QTRY_VERIFY(widget->hasFocus());
        if (field == kSecret) {
            // The password field gets the same editor class as plain text; only its echo mode
            // differs.
            QCOMPARE(qobject_cast<QLineEdit*>(widget)->echoMode(), QLineEdit::Password);
        }

        QTest::keyClick(&view, static_cast<Qt::Key>(key));
        // The overlay flag drops at once, but the proxy is only awaited, since its removal can
        // happen later in the event loop.
        QVERIFY(!item->hasEditingOverlay());
        QTRY_VERIFY(proxiesOf(item).isEmpty());
    }

    // What is typed reaches the document at once, marks it modified, and survives a saved copy; a
    // click beside the field ends the editing.
    void typingWritesThrough()
    {
        // The directory and the saved copy inside it are removed when the test returns.
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("typed.pdf"));
        {
            DocumentView view;
            PageItem* item = showView(view, QStringLiteral("forms.pdf"));
            QVERIFY(item);
            QSignalSpy modified(&view, &DocumentView::documentModified);
            click(view, item, kName);
            QTRY_VERIFY(openEditor(item) && openEditor(item)->hasFocus());
            // " Bob" is four key clicks, and each one writes to the document. That gives the four
            // documentModified signals checked below, and turns the fixture's "Alice" into "Alice
            // Bob".
            QTest::keyClicks(&view, QStringLiteral(" Bob"));
            QCOMPARE(qobject_cast<QLineEdit*>(openEditor(item))->text(), QStringLiteral("Alice Bob"));
            QCOMPARE(modified.count(), 4);

            click(view, item, kBlank);
            QVERIFY(!item->hasEditingOverlay());
            QVERIFY(view.save(target, true));
        }
        const std::unique_ptr<Poppler::Document> saved = Poppler::Document::load(target);
        QVERIFY(saved);
        // Searches the saved page for the field named "name"; the test passes on the first match
        // and fails only if the loop ends without one.
        for (const auto& field : std::unique_ptr<Poppler::Page>(saved->page(0))->formFields()) {
            if (field->name() == QLatin1String("name")) {
                QCOMPARE(static_cast<Poppler::FormFieldText*>(field.get())->text(),
                         QStringLiteral("Alice Bob"));
                return;
            }
        }
        QFAIL("no field \"name\" in the saved copy");
    }

    // The editor turns and zooms with the page and lies over its field, within its margin.
    void editorCoversItsField_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<qreal>("scaleFactor");
        // Eight rows: four quarter turns at each of two scales.
        for (const qreal scaleFactor : {1.0, 1.5}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                QTest::addRow("%d degrees, scale %.1f", rotation * 90, scaleFactor)
                    << rotation << scaleFactor;
            }
        }
    }

    void editorCoversItsField()
    {
        QFETCH(int, rotation);
        QFETCH(qreal, scaleFactor);

        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("forms.pdf"), scaleFactor);
        QVERIFY(item);
        // Each rotateRight turns by a quarter, which the proxy's rotation must follow: 3 turns
        // give 270 degrees.
        for (int i = 0; i < rotation; ++i) {
            view.rotateRight();
        }
        view.jumpToPage(1, false, 0.3, 0.0);
        click(view, item, kName);
        const QList<QGraphicsProxyWidget*> proxies = proxiesOf(item);
        QCOMPARE(proxies.size(), 1);
        const QGraphicsProxyWidget* proxy = proxies.first();
        QCOMPARE(proxy->rotation(), 90.0 * rotation);
        // The proxy is scaled with the page rather than resized.
        QCOMPARE(proxy->scale(), scaleFactor);

        // The field's normalized boundary goes through the item's normalized transform into item
        // coordinates, and from there to the scene, like the editor's rect.
        const QRectF field =
            item->mapRectToScene(item->normalizedTransform().mapRect(item->formFields().first()->boundary()));
        const QRectF editor = proxy->sceneBoundingRect();
        // The margin grows with the scale: at 1.0 it is 2 + 2 + 0.5 = 4.5 units; at 1.5 it is 2 +
        // 3 + 0.5 = 5.5.
        const qreal margin = 2.0 + 2.0 * scaleFactor + 0.5;
        // The message lists both rectangles and is printed only when the check fails.
        const QString rects = QStringLiteral("field %1 %2 %3 %4, editor %5 %6 %7 %8")
                                  .arg(field.left())
                                  .arg(field.top())
                                  .arg(field.right())
                                  .arg(field.bottom())
                                  .arg(editor.left())
                                  .arg(editor.top())
                                  .arg(editor.right())
                                  .arg(editor.bottom());
        QVERIFY2(qAbs(editor.left() - field.left()) <= margin && qAbs(editor.top() - field.top()) <= margin &&
                     qAbs(editor.right() - field.right()) <= margin &&
                     qAbs(editor.bottom() - field.bottom()) <= margin,
                 qPrintable(rects));
    }

    // An annotation's editor is centred on it at its preferred size and ends 2 units inside the
    // page, on a turned page too.
    void annotationEditorInsideThePage_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("boundary");
        // Twelve rows: three boundaries at each rotation. The corner ones touch the page edges,
        // one at the origin and one reaching 0.99 on both axes.
        for (int rotation = 0; rotation < 4; ++rotation) {
            QTest::addRow("middle, %d degrees", rotation * 90) << rotation << QRectF(0.45, 0.45, 0.1, 0.1);
            QTest::addRow("bottom right corner, %d degrees", rotation * 90)
                << rotation << QRectF(0.96, 0.97, 0.03, 0.02);
            QTest::addRow("top left corner, %d degrees", rotation * 90)
                << rotation << QRectF(0.0, 0.0, 0.03, 0.02);
        }
    }

    void annotationEditorInsideThePage()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, boundary);

        FakePageView fake;
        // Each call of the callback hands out a new annotation with this boundary.
        fake.state->annotations = [boundary] {
            return QList<Model::Annotation*>{
                new testsupport::FakeAnnotation(boundary, QStringLiteral("note"))};
        };
        QVERIFY(fake.show(static_cast<Rotation>(rotation)));
        click(fake.view, fake.item, boundary.center());
        const QList<QGraphicsProxyWidget*> proxies = proxiesOf(fake.item);
        QCOMPARE(proxies.size(), 1);

        const QRectF page = fake.item->uncroppedBoundingRect();
        // geometry() is in the parent item's coordinates, the same space as uncroppedBoundingRect
        // and the mapped centre.
        const QRectF editor = proxies.first()->geometry();
        // The annotation's centre in item coordinates, which the 120 x 80 editor is centred on.
        const QPointF centre = fake.item->normalizedTransform().mapRect(boundary).center();
        QVERIFY2(page.adjusted(2, 2, -2, -2).contains(editor),
                 qPrintable(QStringLiteral("page %1 %2 %3 %4, editor %5 %6 %7 %8")
                                .arg(page.left())
                                .arg(page.top())
                                .arg(page.right())
                                .arg(page.bottom())
                                .arg(editor.left())
                                .arg(editor.top())
                                .arg(editor.right())
                                .arg(editor.bottom())));
        // Centred where the page leaves room, shrunk where it does not.
        QCOMPARE(editor.left(), qMax(page.left() + 2.0, centre.x() - 60.0));
        QCOMPARE(editor.top(), qMax(page.top() + 2.0, centre.y() - 40.0));
        // For instance, with a page right edge at 612 and a centre x of 600, left is 540 and the
        // width is min(612 - 2 - 540, 120) = 70. In the middle of the page the full 120 fits.
        QCOMPARE(editor.width(), qMin(page.right() - 2.0 - editor.left(), 120.0));
        QCOMPARE(editor.height(), qMin(page.bottom() - 2.0 - editor.top(), 80.0));
    }

    // A note's editor writes its contents; an attachment's editor saves the file.
    void annotationEditors()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.txt"));
        // The save dialog is replaced by a function that always answers the temporary path.
        FileAttachmentAnnotationWidget::setSaveFileNameFunction(
            [saved](QWidget*, const QString&, const QString&) { return saved; });
        // The guard restores the default function on every exit, including a QVERIFY failing
        // early.
        const auto restore = qScopeGuard([] { FileAttachmentAnnotationWidget::setSaveFileNameFunction({}); });

        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("annotations.pdf"));
        QVERIFY(item);
        QSignalSpy modified(&view, &DocumentView::documentModified);

        // The sticky note of annotations.pdf, whose contents start as "A sticky note".
        click(view, item, viewtest::letterPagePoint(82.0, 710.0));
        auto* note = qobject_cast<AnnotationWidget*>(openEditor(item));
        QVERIFY(note);
        QTRY_VERIFY(note->hasFocus());
        QTest::keyClicks(&view, QStringLiteral("!"));
        // One key click gives one contents update and one documentModified signal.
        QCOMPARE(item->annotations().first()->contents(), QStringLiteral("A sticky note!"));
        QCOMPARE(modified.count(), 1);
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!item->hasEditingOverlay());
        QTRY_VERIFY(proxiesOf(item).isEmpty());

        // The file attachment annotation on the same line.
        click(view, item, viewtest::letterPagePoint(310.0, 710.0));
        auto* attachment = qobject_cast<FileAttachmentAnnotationWidget*>(openEditor(item));
        QVERIFY(attachment);
        // Answers the next popup menu with "Save..."; its menus list keeps each menu shown, with
        // its entries joined by a bar.
        testsupport::PopupAnswerer answerer(QStringLiteral("Save..."));
        QTest::mouseClick(attachment, Qt::LeftButton);
        QTRY_COMPARE(answerer.menus, QStringList("Save...|Save and open..."));
        QFile file(saved);
        // The file may only be written after the menu is answered, so its existence is awaited.
        QTRY_VERIFY(file.exists());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Hello, attachment!\n"));
    }

    // With every field's editor shown, checking a radio button unchecks the others of its group.
    void radioGroupOnThePage()
    {
        // This setting shows an editor for every field at once, which the size check below relies
        // on.
        viewtest::writeReaderSettings({{QStringLiteral("pageItem/formFieldOverlay"), true}});
        DocumentView view;
        PageItem* item = showView(view, QStringLiteral("forms.pdf"));
        QVERIFY(item);
        click(view, item, kRadioB);
        QCOMPARE(proxiesOf(item).size(), item->formFields().size());

        const auto radio = [&](const QPointF& pos) -> RadioChoiceFieldWidget* {
            // QGraphicsView::items lists the items under the point topmost first, so the lambda
            // takes the first proxy found. It gives nullptr if that proxy does not hold a radio
            // editor.
            const QList<QGraphicsItem*> items = view.items(viewtest::viewportPointOf(view, item, pos));
            for (QGraphicsItem* under : items) {
                if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(under)) {
                    return qobject_cast<RadioChoiceFieldWidget*>(proxy->widget());
                }
            }
            return nullptr;
        };
        QVERIFY(radio(kRadioA) && radio(kRadioB));
        QVERIFY(!radio(kRadioA)->isChecked());
        QVERIFY(radio(kRadioB)->isChecked());
        // On the editor's button, which sits at its left.
        click(view, item, viewtest::letterPagePoint(204.0, 334.0));
        // Checking A unchecks B, its sibling in the group.
        QVERIFY(radio(kRadioA)->isChecked());
        QVERIFY(!radio(kRadioB)->isChecked());
    }

    // Removing an annotation takes its editor along: no proxy stays behind keyed by the deleted
    // annotation.
    void removingAnnotationTakesItsEditor()
    {
        FakePageView fake;
        // Without this the page offers no remove entry.
        fake.state->canAddAndRemoveAnnotations = true;
        const QRectF boundary(0.2, 0.2, 0.4, 0.4);
        fake.state->annotations = [boundary] {
            return QList<Model::Annotation*>{
                new testsupport::FakeAnnotation(boundary, QStringLiteral("note"), QSize(60, 40))};
        };
        QVERIFY(fake.show(RotateBy0));
        QSignalSpy modified(fake.item, &PageItem::wasModified);
        click(fake.view, fake.item, boundary.center());
        QVERIFY(fake.item->hasEditingOverlay());

        // The QPointer turns null once the annotation object is deleted, which may happen later,
        // hence the QTRY below.
        const QPointer<Model::Annotation> annotation = fake.item->annotations().first();
        testsupport::PopupAnswerer answerer(QStringLiteral("&Remove annotation"));
        // Just inside the boundary's corner, away from its centre where the open editor lies.
        const QPoint corner =
            viewtest::viewportPointOf(fake.view, fake.item, boundary.topLeft() + QPointF(0.01, 0.01));
        QContextMenuEvent event(QContextMenuEvent::Mouse, corner, fake.view.viewport()->mapToGlobal(corner));
        // sendEvent delivers the menu event at once, so the answerer has picked the entry by the
        // time it returns.
        QApplication::sendEvent(fake.view.viewport(), &event);

        QCOMPARE(answerer.menus, QStringList("&Remove annotation"));
        QVERIFY(fake.item->annotations().isEmpty());
        QVERIFY(!fake.item->hasEditingOverlay());
        // The fake state records each removal it was asked for.
        QCOMPARE(fake.state->removedAnnotations.size(), 1);
        QCOMPARE(modified.count(), 1);
        QTRY_VERIFY(annotation.isNull());
        QVERIFY(proxiesOf(fake.item).isEmpty());
    }

    // An annotation band offers both kinds; a note is 24 x 24 points at the band's top-left
    // corner and opens its editor, a highlight covers the band.
    void addingAnnotationByBand_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("note") << "Add &text";
        QTest::newRow("highlight") << "Add &highlight";
    }

    void addingAnnotationByBand()
    {
        QFETCH(QString, entry);
        FakePageView fake;
        fake.state->canAddAndRemoveAnnotations = true;
        // No form fields, but one small annotation in the bottom-right corner, so that show's wait
        // for a non-empty list can end. It also explains why two annotations are expected after
        // the add.
        fake.state->formFields = [] { return QList<Model::FormField*>{}; };
        fake.state->annotations = [] {
            return QList<Model::Annotation*>{
                new testsupport::FakeAnnotation(QRectF(0.9, 0.9, 0.05, 0.05), {})};
        };
        QVERIFY(fake.show(RotateBy0));
        QSignalSpy modified(fake.item, &PageItem::wasModified);

        testsupport::PopupAnswerer answerer(entry);
        const QPointF from(0.25, 0.5);
        const QPointF to(0.5, 0.625);
        // A drag with Control held draws the annotation band from "from" to "to".
        QTest::mousePress(fake.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          viewtest::viewportPointOf(fake.view, fake.item, from));
        QTest::mouseMove(fake.view.viewport(), viewtest::viewportPointOf(fake.view, fake.item, to));
        QTest::mouseRelease(fake.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                            viewtest::viewportPointOf(fake.view, fake.item, to));

        // One menu was shown, offering both kinds.
        QCOMPARE(answerer.menus, QStringList("Add &text|Add &highlight"));
        QCOMPARE(fake.item->annotations().size(), 2);
        QCOMPARE(modified.count(), 1);
        const bool note = entry == QLatin1String("Add &text");
        const QList<QRectF> added =
            note ? fake.state->addedTextAnnotations : fake.state->addedHighlightAnnotations;
        QCOMPARE(added.size(), 1);
        // A note is 24 points square on a 612 x 792 letter page, about 0.039 by 0.030 normalized.
        // A highlight spans the band, 0.25 by 0.125.
        const QRectF expected = note ? QRectF(from, QSizeF(24.0 / 612.0, 24.0 / 792.0)) : QRectF(from, to);
        // The tolerance of 0.005 is about 3 points across the page's width.
        QVERIFY2(qAbs(added.first().left() - expected.left()) < 0.005 &&
                     qAbs(added.first().top() - expected.top()) < 0.005 &&
                     qAbs(added.first().width() - expected.width()) < 0.005 &&
                     qAbs(added.first().height() - expected.height()) < 0.005,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(added.first().left())
                                .arg(added.first().top())
                                .arg(added.first().width())
                                .arg(added.first().height())));
        // Only a new note opens an editor.
        QCOMPARE(fake.item->hasEditingOverlay(), note);
    }

    // An editor open, or hidden and waiting for its deferred deletion, while the view reloads the
    // document or closes: the editors go before the fields they write (run under the sanitizer).
    void editorOutlivesNothing_data()
    {
        QTest::addColumn<QPointF>("field");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("close");
        // Ten rows: five editor states, each ended by a refresh and by a close.
        for (const bool close : {false, true}) {
            const char* end = close ? "close" : "refresh";
            QTest::addRow("text open, %s", end) << kName << false << close;
            QTest::addRow("text hidden, %s", end) << kName << true << close;
            QTest::addRow("radio open, %s", end) << kRadioA << false << close;
            QTest::addRow("radio hidden, %s", end) << kRadioA << true << close;
            QTest::addRow("list hidden, %s", end) << kFruits << true << close;
        }
    }

    void editorOutlivesNothing()
    {
        QFETCH(QPointF, field);
        QFETCH(bool, escape);
        QFETCH(bool, close);

        // Held by pointer so the close rows can destroy the view in the middle of the test.
        auto view = std::make_unique<DocumentView>();
        PageItem* item = showView(*view, QStringLiteral("forms.pdf"));
        QVERIFY(item);
        click(*view, item, field);
        QTRY_VERIFY(openEditor(item) && openEditor(item)->hasFocus());
        // Sends a Space to the focused editor, so it has acted on its field before the document
        // goes.
        QTest::keyClick(view.get(), Qt::Key_Space);
        if (escape) {
            QTest::keyClick(view.get(), Qt::Key_Escape);
            // Escape hides the editor; its deletion is left waiting.
            QVERIFY(!item->hasEditingOverlay());
        }

        if (close) {
            view.reset();
        } else {
            QVERIFY(view->refresh());
        }
        // Runs the waiting deferred deletions first, then any other posted events, so every editor
        // is gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // siblingWidgets() is static and must end empty, so no radio editor remains listed after
        // its document is reloaded or closed.
        QVERIFY(RadioChoiceFieldWidget::siblingWidgets().isEmpty());
    }
};

PAGEMOOR_TEST_MAIN(tst_PageItemOverlays)
#include "tst_pageitem_overlays.moc"
