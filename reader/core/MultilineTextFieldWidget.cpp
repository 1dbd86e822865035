/*
 * Shows a Poppler text field in a plain text editor. The field's text is loaded under the document
 * mutex with the cursor at its end. Each change is written back whole, before wasModified is
 * emitted.
 */
#include "reader/core/MultilineTextFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {

MultilineTextFieldWidget::MultilineTextFieldWidget(QMutex* mutex, Poppler::FormFieldText* formField,
                                                   QWidget* parent)
    : QPlainTextEdit(parent), m_mutex(mutex), m_formField(formField)
{
    {
        QMutexLocker locker(m_mutex);
        setPlainText(m_formField->text());
        moveCursor(QTextCursor::End);
    }

    connect(this, &QPlainTextEdit::textChanged, this, &MultilineTextFieldWidget::onTextChanged);
    connect(this, &QPlainTextEdit::textChanged, this, &MultilineTextFieldWidget::wasModified);
}

void MultilineTextFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void MultilineTextFieldWidget::onTextChanged()
{
    // The text is read before locking, so the mutex is held only for the Poppler call.
    const QString text = toPlainText();
    QMutexLocker locker(m_mutex);
    m_formField->setText(text);
}

} // namespace tesserin
