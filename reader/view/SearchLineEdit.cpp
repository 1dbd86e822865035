/*
 * Turns edits, the Return key and a single-shot timer into one searchInitiated signal: each edit
 * restarts the timer, and its timeout searches with the modified flag off.
 */
#include "reader/view/SearchLineEdit.h"

#include <QTimer>

namespace tesserin {

namespace {

const int kSearchDelayMs = 2000;

} // namespace

SearchLineEdit::SearchLineEdit(QWidget* parent) : ProgressLineEdit(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kSearchDelayMs);
    m_timer->setSingleShot(true);

    connect(this, &QLineEdit::textEdited, this, &SearchLineEdit::startTimer);
    connect(this, &ProgressLineEdit::returnPressed, this, &SearchLineEdit::onReturnPressed);
    connect(m_timer, &QTimer::timeout, this, &SearchLineEdit::onTimeout);
}

void SearchLineEdit::startSearch()
{
    // A zero-delay single shot runs the search on the next pass of the event loop and leaves
    // m_timer running if it was.
    QTimer::singleShot(0, this, &SearchLineEdit::onTimeout);
}

void SearchLineEdit::startTimer()
{
    m_timer->start();
}

void SearchLineEdit::stopTimer()
{
    m_timer->stop();
}

void SearchLineEdit::onTimeout()
{
    emit searchInitiated(text(), false);
}

void SearchLineEdit::onReturnPressed(Qt::KeyboardModifiers modifiers)
{
    // Stopping first keeps a pending timeout from starting a second search for the same text.
    stopTimer();
    // Only Shift alone sets the flag; Shift together with another modifier compares unequal.
    emit searchInitiated(text(), modifiers == Qt::ShiftModifier);
}

} // namespace tesserin
