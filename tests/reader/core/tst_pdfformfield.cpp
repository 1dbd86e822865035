#include "reader/core/CheckBoxChoiceFieldWidget.h"
#include "reader/core/ComboBoxChoiceFieldWidget.h"
#include "reader/core/Document.h"
#include "reader/core/FormField.h"
#include "reader/core/ListBoxChoiceFieldWidget.h"
#include "reader/core/MultilineTextFieldWidget.h"
#include "reader/core/NormalTextFieldWidget.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/RadioChoiceFieldWidget.h"
#include "tests/support/RenderHold.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <functional>
#include <memory>

using namespace tesserin;

namespace {

// The form fixture's first page with the fields it hands out; deletes them, the page and the
// document in that order.
struct FormPage
{
    std::unique_ptr<Model::Document> document;
    std::unique_ptr<Model::Page> page;
    QList<Model::FormField*> fields;

    explicit FormPage(const QString& path = testsupport::fixturePath("forms.pdf"))
        : document(PdfDocumentFactory::instance()->loadDocument(path)), page(document->page(0)),
          fields(page->formFields())
    {
    }
    ~FormPage()
    {
        qDeleteAll(fields);
        page.reset();
        document.reset();
    }

    // The fields of that name in page order (the radio buttons have none of their own).
    QList<Model::FormField*> named(const QString& name) const
    {
        QList<Model::FormField*> result;
        for (Model::FormField* field : fields) {
            if (field->name() == name) {
                result.append(field);
            }
        }
        return result;
    }
    Model::FormField* field(const QString& name) const { return named(name).value(0); }

    template <typename Widget> std::unique_ptr<Widget> editor(Model::FormField* field) const
    {
        QWidget* widget = field->createWidget();
        auto* typed = qobject_cast<Widget*>(widget);
        if (typed == nullptr) {
            delete widget;
        }
        return std::unique_ptr<Widget>(typed);
    }
    template <typename Widget> std::unique_ptr<Widget> editor(const QString& name) const
    {
        return editor<Widget>(field(name));
    }
};

// The radio groups of the fixture, by the position of their buttons among the unnamed fields.
QList<Model::FormField*> radioGroup(const FormPage& form, int group)
{
    return form.named(QString()).mid(group * 3, 3);
}

// A form read straight through Poppler (a saved copy, or the fixture to be changed): its fields by
// fully qualified name.
struct SavedForm
{
    std::unique_ptr<Poppler::Document> document;
    std::vector<std::unique_ptr<Poppler::FormField>> fields;

    explicit SavedForm(const QString& path) : document(Poppler::Document::load(path))
    {
        if (document) {
            fields = std::unique_ptr<Poppler::Page>(document->page(0))->formFields();
        }
    }
    Poppler::FormField* field(const QString& name) const
    {
        for (const auto& field : fields) {
            if (field->fullyQualifiedName() == name) {
                return field.get();
            }
        }
        return nullptr;
    }
    QList<bool> radioStates(const QString& name) const
    {
        QList<bool> states;
        for (const auto& field : fields) {
            if (field->fullyQualifiedName() == name && field->type() == Poppler::FormField::FormButton) {
                states.append(static_cast<Poppler::FormFieldButton*>(field.get())->state());
            }
        }
        return states;
    }
    // Writes the form with the changes made to its fields to path.
    bool saveAs(const QString& path) const
    {
        const std::unique_ptr<Poppler::PDFConverter> converter(document->pdfConverter());
        converter->setOutputFileName(path);
        converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
        return converter->convert();
    }
};

// A copy of the form fixture in dir whose fields were changed through Poppler, as another program
// would have filled them.
QString changedFormCopy(const QTemporaryDir& dir, const std::function<void(const SavedForm&)>& change)
{
    const SavedForm form(testsupport::fixturePath("forms.pdf"));
    change(form);
    const QString path = dir.filePath(QStringLiteral("changed.pdf"));
    return form.saveAs(path) ? path : QString();
}

QList<bool> checkedStates(const QList<RadioChoiceFieldWidget*>& editors)
{
    QList<bool> states;
    for (const RadioChoiceFieldWidget* editor : editors) {
        states.append(editor->isChecked());
    }
    return states;
}

} // namespace

class tst_PdfFormField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the fields the reader can edit: no read-only, hidden, file-select, push-button or
    // signature field.
    void editableFieldsOnly()
    {
        const FormPage form;
        QStringList names;
        QStringList kinds;
        for (Model::FormField* field : form.fields) {
            names.append(field->name());
            std::unique_ptr<QWidget> widget(field->createWidget());
            QVERIFY(widget);
            kinds.append(
                QString::fromLatin1(widget->metaObject()->className()).section(QLatin1String("::"), -1));
        }
        QCOMPARE(names, QStringList(
                            {"name", "notes", "secret", "color", "fruits", "agree", "", "", "", "", "", ""}));
        QCOMPARE(
            kinds,
            QStringList({"NormalTextFieldWidget", "MultilineTextFieldWidget", "NormalTextFieldWidget",
                         "ComboBoxChoiceFieldWidget", "ListBoxChoiceFieldWidget", "CheckBoxChoiceFieldWidget",
                         "RadioChoiceFieldWidget", "RadioChoiceFieldWidget", "RadioChoiceFieldWidget",
                         "RadioChoiceFieldWidget", "RadioChoiceFieldWidget", "RadioChoiceFieldWidget"}));

        const QRectF name = form.field("name")->boundary();
        QVERIFY2(qAbs(name.x() - 200.0 / 612.0) < 1e-4 && qAbs(name.y() - 52.0 / 792.0) < 1e-4 &&
                     qAbs(name.width() - 200.0 / 612.0) < 1e-4 && qAbs(name.height() - 20.0 / 792.0) < 1e-4,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(name.x())
                                .arg(name.y())
                                .arg(name.width())
                                .arg(name.height())));
    }

    // A render holds the document for as long as it takes: a field still tells its boundary and
    // its name without waiting for it.
    void readsWhileTheDocumentRenders()
    {
        const FormPage form;
        Model::FormField* field = form.field("name");
        const QRectF before = field->boundary();

        testsupport::RenderHold hold(form.page.get());
        QVERIFY(hold.waitUntilHeld());
        const QRectF boundary = field->boundary();
        const QString name = field->name();
        QVERIFY2(hold.release(), "the reads waited for the render");

        QCOMPARE(name, QStringLiteral("name"));
        QCOMPARE(boundary, before);
    }

    void initialValues()
    {
        const FormPage form;

        const auto name = form.editor<NormalTextFieldWidget>("name");
        QCOMPARE(name->text(), QStringLiteral("Alice"));
        QCOMPARE(name->maxLength(), 20);
        QCOMPARE(name->echoMode(), QLineEdit::Normal);

        const auto secret = form.editor<NormalTextFieldWidget>("secret");
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        QVERIFY(secret->text().isEmpty());

        const auto notes = form.editor<MultilineTextFieldWidget>("notes");
        QCOMPARE(notes->toPlainText(), QStringLiteral("First line\nSecond line"));
        QCOMPARE(notes->textCursor().position(), notes->toPlainText().size());

        const auto color = form.editor<ComboBoxChoiceFieldWidget>("color");
        QCOMPARE(color->count(), 3);
        QCOMPARE(color->currentText(), QStringLiteral("Green"));
        QVERIFY(!color->isEditable());

        // The document also names index 7, which the list does not have.
        const auto fruits = form.editor<ListBoxChoiceFieldWidget>("fruits");
        QCOMPARE(fruits->selectionMode(), QAbstractItemView::MultiSelection);
        QList<int> selected;
        for (const QListWidgetItem* item : fruits->selectedItems()) {
            selected.append(fruits->row(item));
        }
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, QList<int>({0, 2}));

        QVERIFY(form.editor<CheckBoxChoiceFieldWidget>("agree")->isChecked());
    }

    // Each edit reaches the field at once and is announced once.
    void editsWriteThrough()
    {
        const FormPage form;
        QSignalSpy modified(form.field("name"), &Model::FormField::wasModified);
        const auto name = form.editor<NormalTextFieldWidget>("name");
        name->clear();
        QCOMPARE(modified.count(), 1);
        QTest::keyClicks(name.get(), QStringLiteral("Bob"));
        QCOMPARE(modified.count(), 4);
        // A second editor reads what the first one wrote.
        QCOMPARE(form.editor<NormalTextFieldWidget>("name")->text(), QStringLiteral("Bob"));

        QSignalSpy notesModified(form.field("notes"), &Model::FormField::wasModified);
        const auto notes = form.editor<MultilineTextFieldWidget>("notes");
        QTest::keyClicks(notes.get(), QStringLiteral("!"));
        QCOMPARE(notesModified.count(), 1);
        QCOMPARE(form.editor<MultilineTextFieldWidget>("notes")->toPlainText(),
                 QStringLiteral("First line\nSecond line!"));

        // The list's choices are written in ascending order, whatever the order of the clicks.
        const auto fruits = form.editor<ListBoxChoiceFieldWidget>("fruits");
        fruits->item(3)->setSelected(true);
        fruits->item(0)->setSelected(false);
        fruits->item(1)->setSelected(true);
        const auto reread = form.editor<ListBoxChoiceFieldWidget>("fruits");
        QList<int> rows;
        for (const QListWidgetItem* item : reread->selectedItems()) {
            rows.append(reread->row(item));
        }
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, QList<int>({1, 2, 3}));
    }

    void keysThatEndEditing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("hides");

        QTest::newRow("text, Escape") << "name" << int(Qt::Key_Escape) << true;
        QTest::newRow("text, Return") << "name" << int(Qt::Key_Return) << true;
        QTest::newRow("text, letter") << "name" << int(Qt::Key_A) << false;
        QTest::newRow("multi-line, Escape") << "notes" << int(Qt::Key_Escape) << true;
        QTest::newRow("multi-line, Return") << "notes" << int(Qt::Key_Return) << false;
        QTest::newRow("combo box, Escape") << "color" << int(Qt::Key_Escape) << true;
        QTest::newRow("list box, Escape") << "fruits" << int(Qt::Key_Escape) << true;
        QTest::newRow("check box, Escape") << "agree" << int(Qt::Key_Escape) << true;
        QTest::newRow("check box, Space") << "agree" << int(Qt::Key_Space) << false;
        QTest::newRow("radio button, Escape") << "" << int(Qt::Key_Escape) << true;
    }

    void keysThatEndEditing()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(bool, hides);
        const FormPage form;
        std::unique_ptr<QWidget> editor(form.field(field)->createWidget());
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QTest::keyClick(editor.get(), static_cast<Qt::Key>(key));
        QCOMPARE(editor->isHidden(), hides);
    }

    // A field without a current choice shows the first entry and stays unset until the user picks
    // one. Picking an entry, with the keys as with the pop-up, writes it and ends the editing.
    void comboBoxPick_data()
    {
        QTest::addColumn<bool>("withoutChoice");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("picked");
        QTest::newRow("current choice") << false << "Green"
                                        << "Blue";
        QTest::newRow("no current choice") << true << "Red"
                                           << "Green";
    }

    void comboBoxPick()
    {
        QFETCH(bool, withoutChoice);
        QFETCH(QString, shown);
        QFETCH(QString, picked);
        QTemporaryDir dir;
        const auto clearChoice = [](const SavedForm& source) {
            static_cast<Poppler::FormFieldChoice*>(source.field(QStringLiteral("color")))
                ->setCurrentChoices({});
        };
        const QString path =
            withoutChoice ? changedFormCopy(dir, clearChoice) : testsupport::fixturePath("forms.pdf");
        QVERIFY(!path.isEmpty());
        const FormPage form(path);
        QSignalSpy modified(form.field("color"), &Model::FormField::wasModified);
        const auto color = form.editor<ComboBoxChoiceFieldWidget>("color");
        color->show();
        QVERIFY(QTest::qWaitForWindowExposed(color.get()));
        QCOMPARE(color->currentText(), shown);

        const QString untouched = dir.filePath(QStringLiteral("untouched.pdf"));
        QVERIFY(form.document->save(untouched, true));
        QCOMPARE(
            static_cast<Poppler::FormFieldChoice*>(SavedForm(untouched).field("color"))->currentChoices(),
            withoutChoice ? QList<int>() : QList<int>{1});
        QCOMPARE(modified.count(), 0);

        QTest::keyClick(color.get(), Qt::Key_Down);
        QCOMPARE(color->currentText(), picked);
        QCOMPARE(modified.count(), 1);
        QVERIFY(color->isHidden());
        QCOMPARE(form.editor<ComboBoxChoiceFieldWidget>("color")->currentText(), picked);
    }

    // A value longer than the line edit's default limit of 32767 is shown whole and typed onto;
    // nothing cut reaches the document. (The form's single-line field without a limit of its own
    // is the password field.)
    void textFieldKeepsLongValue()
    {
        const QString value = QString(40000, QLatin1Char('a')) + QLatin1Char('z');
        QTemporaryDir dir;
        const QString path = changedFormCopy(dir, [&value](const SavedForm& form) {
            static_cast<Poppler::FormFieldText*>(form.field(QStringLiteral("secret")))->setText(value);
        });
        QVERIFY(!path.isEmpty());
        const QString target = dir.filePath(QStringLiteral("typed.pdf"));
        {
            const FormPage form(path);
            const auto secret = form.editor<NormalTextFieldWidget>("secret");
            QCOMPARE(secret->text().size(), value.size());
            QTest::keyClick(secret.get(), Qt::Key_End);
            QTest::keyClicks(secret.get(), QStringLiteral("!"));
            QVERIFY(form.document->save(target, true));
        }
        QCOMPARE(static_cast<Poppler::FormFieldText*>(SavedForm(target).field("secret"))->text(),
                 value + QLatin1Char('!'));
    }

    void radioExclusivity_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("may not be left empty") << 0;
        QTest::newRow("may be switched off") << 1;
    }

    // Checking a button unchecks the open editors of its group (each that was checked announces
    // it), and the document keeps the checked one: unchecking a sibling editor must not switch
    // the group off.
    void radioExclusivity()
    {
        QFETCH(int, group);
        const FormPage form;
        const QList<Model::FormField*> buttons = radioGroup(form, group);
        QList<RadioChoiceFieldWidget*> editors;
        for (Model::FormField* button : buttons) {
            editors.append(qobject_cast<RadioChoiceFieldWidget*>(button->createWidget()));
        }
        const auto deleteEditors = qScopeGuard([&editors] { qDeleteAll(editors); });
        QCOMPARE(checkedStates(editors), QList<bool>({false, true, false}));
        QVERIFY(!editors.first()->autoExclusive());

        QSignalSpy firstModified(buttons.at(0), &Model::FormField::wasModified);
        QSignalSpy secondModified(buttons.at(1), &Model::FormField::wasModified);
        QSignalSpy thirdModified(buttons.at(2), &Model::FormField::wasModified);
        editors.first()->click();
        QCOMPARE(checkedStates(editors), QList<bool>({true, false, false}));
        QCOMPARE(firstModified.count(), 1);
        QCOMPARE(secondModified.count(), 1);
        QCOMPARE(thirdModified.count(), 0);

        // New editors read the document's state.
        for (int i = 0; i < 3; ++i) {
            const auto fresh = form.editor<RadioChoiceFieldWidget>(buttons.at(i));
            QCOMPARE(fresh->isChecked(), i == 0);
        }
    }

    // Unchecking changes only that button; a group that may not be left empty keeps it on, and so
    // does the editor.
    void radioUncheck_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("staysChecked");
        QTest::newRow("may not be left empty") << 0 << true;
        QTest::newRow("may be switched off") << 1 << false;
    }

    void radioUncheck()
    {
        QFETCH(int, group);
        QFETCH(bool, staysChecked);
        const FormPage form;
        const QList<Model::FormField*> buttons = radioGroup(form, group);
        const auto first = form.editor<RadioChoiceFieldWidget>(buttons.at(0));
        const auto second = form.editor<RadioChoiceFieldWidget>(buttons.at(1));
        second->setChecked(false);
        QCOMPARE(second->isChecked(), staysChecked);
        QVERIFY(!first->isChecked());
        QCOMPARE(form.editor<RadioChoiceFieldWidget>(buttons.at(1))->isChecked(), staysChecked);
    }

    // An editor may outlive its field and document (deleted later after a reload): its
    // destructor touches neither, and a later editor of the same id takes its place.
    void radioEditorOutlivesItsDocument()
    {
        std::unique_ptr<RadioChoiceFieldWidget> orphan;
        {
            const FormPage form;
            orphan = form.editor<RadioChoiceFieldWidget>(radioGroup(form, 0).at(0));
            QCOMPARE(RadioChoiceFieldWidget::siblingWidgets().size(), 1);
        }
        orphan.reset();
        QVERIFY(RadioChoiceFieldWidget::siblingWidgets().isEmpty());
    }

    // What was typed and picked survives a saved copy, read back through Poppler.
    void filledFormSavedAsCopy()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("filled.pdf"));
        {
            const FormPage form;
            const auto name = form.editor<NormalTextFieldWidget>("name");
            name->setText(QStringLiteral("Zoë Quinn"));
            form.editor<MultilineTextFieldWidget>("notes")->setPlainText(QStringLiteral("One\nTwo"));
            form.editor<CheckBoxChoiceFieldWidget>("agree")->setChecked(false);
            form.editor<ComboBoxChoiceFieldWidget>("color")->setCurrentIndex(2);
            const auto fruits = form.editor<ListBoxChoiceFieldWidget>("fruits");
            fruits->clearSelection();
            fruits->item(3)->setSelected(true);
            fruits->item(1)->setSelected(true);
            const QList<Model::FormField*> size = radioGroup(form, 1);
            const auto small = form.editor<RadioChoiceFieldWidget>(size.at(0));
            const auto medium = form.editor<RadioChoiceFieldWidget>(size.at(1));
            small->click();
            QVERIFY(form.document->save(target, true));
        }

        const SavedForm saved(target);
        QVERIFY(saved.document);
        QCOMPARE(static_cast<Poppler::FormFieldText*>(saved.field("name"))->text(),
                 QStringLiteral("Zoë Quinn"));
        QCOMPARE(static_cast<Poppler::FormFieldText*>(saved.field("notes"))->text(),
                 QStringLiteral("One\nTwo"));
        QVERIFY(!static_cast<Poppler::FormFieldButton*>(saved.field("agree"))->state());
        QCOMPARE(static_cast<Poppler::FormFieldChoice*>(saved.field("color"))->currentChoices(),
                 QList<int>{2});
        QCOMPARE(static_cast<Poppler::FormFieldChoice*>(saved.field("fruits"))->currentChoices(),
                 QList<int>({1, 3}));
        QCOMPARE(saved.radioStates(QStringLiteral("size")), QList<bool>({true, false, false}));
        QCOMPARE(saved.radioStates(QStringLiteral("choice")), QList<bool>({false, true, false}));
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfFormField)
#include "tst_pdfformfield.moc"
