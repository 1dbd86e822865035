/*
 * Gives the combo box a LineEdit as its editor, so it is always editable.
 */
#include "reader/view/ComboBox.h"

#include "reader/view/LineEdit.h"

namespace tesserin {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setLineEdit(new LineEdit(this));
}

} // namespace tesserin
