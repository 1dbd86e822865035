/*
 * Swaps in a LineEdit as the spin box's editor and emits returnPressed after the base class has
 * handled Return or Enter.
 */
#include "reader/view/SpinBox.h"

#include "reader/view/LineEdit.h"

#include <QKeyEvent>

namespace tesserin {

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent)
{
    setLineEdit(new LineEdit(this));
}

void SpinBox::keyPressEvent(QKeyEvent* event)
{
    QSpinBox::keyPressEvent(event);

    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnPressed();
    }
}

} // namespace tesserin
