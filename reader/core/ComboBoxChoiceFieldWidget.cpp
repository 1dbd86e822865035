/*
 * A non-editable combo box bound to a Poppler choice field. Each new index is written back under
 * the shared mutex and emitted as wasModified(), picking an entry hides the editor, and the
 * graphics proxy is raised while the list is open.
 */
#include "reader/core/ComboBoxChoiceFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {

ComboBoxChoiceFieldWidget::ComboBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldChoice* formField,
                                                     QWidget* parent)
    : QComboBox(parent), m_mutex(mutex), m_formField(formField)
{
    {
        QMutexLocker locker(m_mutex);
        insertItems(count(), m_formField->choices());
        // Without a current choice the first entry shows, and the field stays unset until the
        // user picks one.
        const QList<int> currentChoices = m_formField->currentChoices();
        if (!currentChoices.isEmpty()) {
            setCurrentIndex(currentChoices.first());
        }
    }
    setEditable(false);

    // This is connected after the items and the index are set, so filling the list is not written
    // back as a choice.
    connect(this, &QComboBox::currentIndexChanged, this, &ComboBoxChoiceFieldWidget::onCurrentIndexChanged);
    connect(this, &QComboBox::currentIndexChanged, this, &ComboBoxChoiceFieldWidget::wasModified);
    connect(this, &QComboBox::activated, this, &QWidget::hide);
}

void ComboBoxChoiceFieldWidget::showPopup()
{
    QComboBox::showPopup();
    raiseEditorProxy(this, true);
}

void ComboBoxChoiceFieldWidget::hidePopup()
{
    QComboBox::hidePopup();
    raiseEditorProxy(this, false);
}

void ComboBoxChoiceFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QComboBox::keyPressEvent(event);
    }
}

void ComboBoxChoiceFieldWidget::onCurrentIndexChanged(int index)
{
    // QComboBox reports -1 when it has no current item, for example after the list is cleared;
    // that is not written to the field.
    if (index < 0) {
        return;
    }
    QMutexLocker locker(m_mutex);
    m_formField->setCurrentChoices({index});
}

} // namespace tesserin
