/*
 * Draws a progress band over a line edit and reports Return or Enter together with the modifiers
 * held. The key is reported after the base class has handled it.
 */
#include "reader/view/ProgressLineEdit.h"

#include <QKeyEvent>
#include <QPainter>

namespace tesserin {

ProgressLineEdit::ProgressLineEdit(QWidget* parent) : QLineEdit(parent) {}

void ProgressLineEdit::setProgress(int progress)
{
    progress = qBound(0, progress, 100);
    if (m_progress != progress) {
        m_progress = progress;
        update();
    }
}

void ProgressLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);

    if (m_progress == 0) {
        return;
    }
    QRect highlighted = rect();
    // The band's width scales with the progress: 200 pixels at 40 percent gives 80.
    highlighted.setWidth(highlighted.width() * m_progress / 100);

    QPainter painter(this);
    // Multiply darkens what the line edit drew by the highlight colour instead of covering its
    // text.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(highlighted, palette().brush(QPalette::Highlight));
}

void ProgressLineEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);

    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnPressed(event->modifiers());
    }
}

} // namespace tesserin
