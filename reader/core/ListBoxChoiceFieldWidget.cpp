/*
 * Shows a Poppler list-box choice field as a list widget. The constructor fills the rows and
 * selects them under the document mutex. Each selection change rewrites the field's current
 * choices with the selected row indices, then emits wasModified. Escape goes through
 * hideEditorOnEscape before normal key handling.
 */
#include "reader/core/ListBoxChoiceFieldWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include <QMutexLocker>

#include <poppler-form.h>

namespace tesserin {

ListBoxChoiceFieldWidget::ListBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldChoice* formField,
                                                   QWidget* parent)
    : QListWidget(parent), m_mutex(mutex), m_formField(formField)
{
    {
        QMutexLocker locker(m_mutex);
        insertItems(count(), m_formField->choices());
        setSelectionMode(m_formField->multiSelect() ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
        // The document may name choices the list does not have.
        const QList<int> currentChoices = m_formField->currentChoices();
        for (const int row : currentChoices) {
            if (row >= 0 && row < count()) {
                item(row)->setSelected(true);
            }
        }
    }

    connect(this, &QListWidget::itemSelectionChanged, this,
            &ListBoxChoiceFieldWidget::onItemSelectionChanged);
    // This is connected after onItemSelectionChanged, so the field already holds the new choices
    // when wasModified is heard.
    connect(this, &QListWidget::itemSelectionChanged, this, &ListBoxChoiceFieldWidget::wasModified);
}

void ListBoxChoiceFieldWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QListWidget::keyPressEvent(event);
    }
}

void ListBoxChoiceFieldWidget::onItemSelectionChanged()
{
    // Rebuilt from scratch in row order, replacing what the field held: rows 0 and 2 selected give
    // the choices {0, 2}.
    QList<int> currentChoices;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->isSelected()) {
            currentChoices.append(row);
        }
    }

    QMutexLocker locker(m_mutex);
    m_formField->setCurrentChoices(currentChoices);
}

} // namespace tesserin
