/*
 * Swallows mouse events sent to the object it watches; every other event passes on.
 */
#include "reader/workspace/NoDragFilter.h"

#include <QEvent>

NoDragFilter::NoDragFilter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

bool NoDragFilter::eventFilter(QObject* /*watched*/, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // Returning true consumes the event before the handle sees it.
        return true;
    default:
        return false;
    }
}
