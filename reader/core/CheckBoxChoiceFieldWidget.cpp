/*
 * A check box bound to a Poppler button field: its state is read and written under the shared
 * mutex, each toggle also emits wasModified(), and Escape hides it.
 */
#include "reader/core/CheckBoxChoiceFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {

CheckBoxChoiceFieldWidget::CheckBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldButton* formField,
                                                     QWidget* parent)
    : QCheckBox(parent), m_mutex(mutex), m_formField(formField)
{
    {
        QMutexLocker locker(m_mutex);
        setChecked(m_formField->state());
    }

    // This is connected after setChecked, so loading the initial state is neither written back nor
    // reported as an edit.
    connect(this, &QAbstractButton::toggled, this, &CheckBoxChoiceFieldWidget::onToggled);
    connect(this, &QAbstractButton::toggled, this, &CheckBoxChoiceFieldWidget::wasModified);
}

void CheckBoxChoiceFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QCheckBox::keyPressEvent(event);
    }
}

void CheckBoxChoiceFieldWidget::onToggled(bool checked)
{
    QMutexLocker locker(m_mutex);
    m_formField->setState(checked);
}

} // namespace tesserin
