#include "reader/core/NormalTextFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {

NormalTextFieldWidget::NormalTextFieldWidget(QMutex* mutex, Poppler::FormFieldText* formField,
                                             QWidget* parent)
    : QLineEdit(parent), m_mutex(mutex), m_formField(formField)
{
    {
        QMutexLocker locker(m_mutex);
        // Without a limit of the field's own the editor has none either: the line edit's default
        // of 32767 would cut a longer value, and the first keystroke would write the cut text back.
        const int maximumLength = m_formField->maximumLength();
        setMaxLength(maximumLength > 0 ? maximumLength : -1);
        setText(m_formField->text());
        setAlignment(m_formField->textAlignment());
        setEchoMode(m_formField->isPassword() ? QLineEdit::Password : QLineEdit::Normal);
    }

    connect(this, &QLineEdit::textChanged, this, &NormalTextFieldWidget::onTextChanged);
    connect(this, &QLineEdit::textChanged, this, &NormalTextFieldWidget::wasModified);
    connect(this, &QLineEdit::returnPressed, this, &QWidget::hide);
}

void NormalTextFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QLineEdit::keyPressEvent(event);
    }
}

void NormalTextFieldWidget::onTextChanged(const QString& text)
{
    QMutexLocker locker(m_mutex);
    m_formField->setText(text);
}

} // namespace tesserin
