/*
 * A plain-text editor bound to a Poppler annotation. It loads the contents under the shared mutex,
 * writes every text change back under the same mutex, and forwards each change as wasModified();
 * Escape hides it.
 */
#include "reader/core/AnnotationWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-annotation.h>

namespace tesserin {

AnnotationWidget::AnnotationWidget(QMutex* mutex, Poppler::Annotation* annotation, QWidget* parent)
    : QPlainTextEdit(parent), m_mutex(mutex), m_annotation(annotation)
{
    {
        QMutexLocker locker(m_mutex);
        setTabChangesFocus(true);
        setPlainText(m_annotation->contents());
        moveCursor(QTextCursor::End);
    }

    connect(this, &QPlainTextEdit::textChanged, this, &AnnotationWidget::on_textChanged);
    connect(this, &QPlainTextEdit::textChanged, this, &AnnotationWidget::wasModified);
}

void AnnotationWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void AnnotationWidget::on_textChanged()
{
    const QString text = toPlainText();
    // The text is read before locking, so the mutex guards only the annotation itself.
    QMutexLocker locker(m_mutex);
    m_annotation->setContents(text);
}

} // namespace tesserin
