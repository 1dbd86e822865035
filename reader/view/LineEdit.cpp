/*
 * A line edit that selects all its text after every mouse press.
 */
#include "reader/view/LineEdit.h"

namespace tesserin {

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {}

void LineEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // Runs after the base handler, whose placing of the cursor would otherwise undo the selection.
    selectAll();
}

} // namespace tesserin
