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
        // A field without a limit keeps the line edit's own, which is far above any form's need.
        const int maximumLength = m_formField->maximumLength();
        if (maximumLength >= 0) {
            setMaxLength(maximumLength);
        }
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
