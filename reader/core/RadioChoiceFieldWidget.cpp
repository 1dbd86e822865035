#include "reader/core/RadioChoiceFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>
#include <QSignalBlocker>

#include <poppler-form.h>

namespace tesserin {

RadioChoiceFieldWidget::RadioChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldButton* formField,
                                               QWidget* parent)
    : QRadioButton(parent), m_mutex(mutex), m_formField(formField)
{
    bool state = false;
    {
        QMutexLocker locker(m_mutex);
        m_siblingKey = SiblingKey(m_mutex, m_formField->id());
        state = m_formField->state();
    }
    siblingWidgets().insert(m_siblingKey, this);
    setAutoExclusive(false);
    setChecked(state);

    connect(this, &QAbstractButton::toggled, this, &RadioChoiceFieldWidget::onToggled);
    connect(this, &QAbstractButton::toggled, this, &RadioChoiceFieldWidget::wasModified);
}

RadioChoiceFieldWidget::~RadioChoiceFieldWidget()
{
    // Neither the field nor the mutex is touched here: an editor hidden with deleteLater may be
    // destroyed after a reload has freed both.
    QMap<SiblingKey, RadioChoiceFieldWidget*>& widgets = siblingWidgets();
    const auto it = widgets.constFind(m_siblingKey);
    if (it != widgets.cend() && it.value() == this) {
        widgets.erase(it);
    }
}

QMap<RadioChoiceFieldWidget::SiblingKey, RadioChoiceFieldWidget*>& RadioChoiceFieldWidget::siblingWidgets()
{
    static QMap<SiblingKey, RadioChoiceFieldWidget*> widgets;
    return widgets;
}

void RadioChoiceFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QRadioButton::keyPressEvent(event);
    }
}

void RadioChoiceFieldWidget::onToggled(bool checked)
{
    QList<int> siblings;
    bool state = checked;
    {
        QMutexLocker locker(m_mutex);
        if (checked) {
            m_formField->setState(true);
            siblings = m_formField->siblings();
        } else if (m_formField->state()) {
            // Only a button that is still on is switched off: when a sibling was checked, the
            // group already moved to it, and switching this one off would clear the whole group.
            m_formField->setState(false);
        }
        state = m_formField->state();
    }

    // A group that may not be left without a choice keeps this button on; so does its editor.
    if (state != checked) {
        const QSignalBlocker blocker(this);
        setChecked(state);
    }

    // The sibling editors' own slots take the mutex again, which is not recursive.
    for (const int id : std::as_const(siblings)) {
        if (RadioChoiceFieldWidget* sibling = siblingWidgets().value(SiblingKey(m_mutex, id))) {
            sibling->setChecked(false);
        }
    }
}

} // namespace tesserin
