/*
 * Wraps one Poppler form field, sorts it by Poppler type and subtype into one of six editor kinds,
 * and builds the matching editor widget on request. The same editorKind classification serves both
 * isEditable, which the page uses to filter the fields it hands out, and createWidget, so the two
 * agree on which fields get an editor. Each editor gets the shared document mutex and the raw
 * Poppler field, and its wasModified signal is forwarded to this field's own wasModified.
 */
#include "reader/core/PdfFormField.h"

#include "reader/core/CheckBoxChoiceFieldWidget.h"
#include "reader/core/ComboBoxChoiceFieldWidget.h"
#include "reader/core/ListBoxChoiceFieldWidget.h"
#include "reader/core/MultilineTextFieldWidget.h"
#include "reader/core/NormalTextFieldWidget.h"
#include "reader/core/RadioChoiceFieldWidget.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {
namespace Model {

namespace {

// None marks any field the reader offers no editor for.
enum class EditorKind
{
    None,
    NormalText,
    MultilineText,
    ComboBox,
    ListBox,
    CheckBox,
    Radio
};

// Any text or button subtype not listed, and every other field type, yields None.
EditorKind editorKind(const Poppler::FormField& formField)
{
    switch (formField.type()) {
    case Poppler::FormField::FormText:
        // The static_cast is sound only because type() has already named the subclass.
        switch (static_cast<const Poppler::FormFieldText&>(formField).textType()) {
        case Poppler::FormFieldText::Normal:
            return EditorKind::NormalText;
        case Poppler::FormFieldText::Multiline:
            return EditorKind::MultilineText;
        default:
            return EditorKind::None;
        }
    case Poppler::FormField::FormChoice:
        switch (static_cast<const Poppler::FormFieldChoice&>(formField).choiceType()) {
        case Poppler::FormFieldChoice::ComboBox:
            return EditorKind::ComboBox;
        case Poppler::FormFieldChoice::ListBox:
            return EditorKind::ListBox;
        }
        // The choice switch has no default, so any choice type not listed reaches this return.
        return EditorKind::None;
    case Poppler::FormField::FormButton:
        switch (static_cast<const Poppler::FormFieldButton&>(formField).buttonType()) {
        case Poppler::FormFieldButton::CheckBox:
            return EditorKind::CheckBox;
        case Poppler::FormFieldButton::Radio:
            return EditorKind::Radio;
        default:
            return EditorKind::None;
        }
    default:
        return EditorKind::None;
    }
}

// The editor is created without a parent; whoever places it owns it. The cast relies on the kind
// having been read from this same field.
template <typename Widget, typename PopplerField>
QWidget* createEditor(FormField* owner, QMutex* mutex, Poppler::FormField* formField)
{
    auto* widget = new Widget(mutex, static_cast<PopplerField*>(formField));
    // Forwards edits so that listeners of the FormField see a change in any kind of editor.
    QObject::connect(widget, &Widget::wasModified, owner, &FormField::wasModified);
    return widget;
}

} // namespace

// normalized() gives the boundary a positive size even when Poppler's rect is flipped: QRectF(10,
// 20, -5, -8) becomes QRectF(5, 12, 5, 8).
PdfFormField::PdfFormField(QMutex* mutex, std::unique_ptr<Poppler::FormField> formField)
    : m_mutex(mutex), m_formField(std::move(formField)), m_boundary(m_formField->rect().normalized()),
      m_name(m_formField->name())
{
}

PdfFormField::~PdfFormField() = default;

bool PdfFormField::isEditable(const Poppler::FormField& formField)
{
    // Hidden or read-only fields are left out, even when an editor exists for their kind.
    return formField.isVisible() && !formField.isReadOnly() && editorKind(formField) != EditorKind::None;
}

QRectF PdfFormField::boundary() const
{
    return m_boundary;
}

QString PdfFormField::name() const
{
    return m_name;
}

QWidget* PdfFormField::createWidget()
{
    // The kind is read under the mutex and released before the widget reads its initial value.
    EditorKind kind = EditorKind::None;
    {
        QMutexLocker locker(m_mutex);
        kind = editorKind(*m_formField);
    }

    // The editors take the mutex themselves in their constructors, and it is not recursive, so it
    // must already be released here.
    Poppler::FormField* formField = m_formField.get();
    switch (kind) {
    case EditorKind::NormalText:
        return createEditor<NormalTextFieldWidget, Poppler::FormFieldText>(this, m_mutex, formField);
    case EditorKind::MultilineText:
        return createEditor<MultilineTextFieldWidget, Poppler::FormFieldText>(this, m_mutex, formField);
    case EditorKind::ComboBox:
        return createEditor<ComboBoxChoiceFieldWidget, Poppler::FormFieldChoice>(this, m_mutex, formField);
    case EditorKind::ListBox:
        return createEditor<ListBoxChoiceFieldWidget, Poppler::FormFieldChoice>(this, m_mutex, formField);
    case EditorKind::CheckBox:
        return createEditor<CheckBoxChoiceFieldWidget, Poppler::FormFieldButton>(this, m_mutex, formField);
    case EditorKind::Radio:
        return createEditor<RadioChoiceFieldWidget, Poppler::FormFieldButton>(this, m_mutex, formField);
    case EditorKind::None:
        break;
    }
    // Null when the field has no editor kind.
    return nullptr;
}

} // namespace Model
} // namespace tesserin
