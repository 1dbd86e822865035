/*
 * Shows the tool tip of the menu's active action on a tool-tip event when that action carries
 * data, and hides any shown tip on every other event.
 */
#include "reader/view/ToolTipMenu.h"

#include <QHelpEvent>
#include <QToolTip>

namespace tesserin {

ToolTipMenu::ToolTipMenu(QWidget* parent) : QMenu(parent) {}

ToolTipMenu::ToolTipMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

bool ToolTipMenu::event(QEvent* event)
{
    const QAction* action = activeAction();
    // An event of any other kind, or one with no active action, hides the tip, and every event
    // still goes on to QMenu.
    if (event->type() == QEvent::ToolTip && action != nullptr && !action->data().isNull()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), action->toolTip());
    } else {
        QToolTip::hideText();
    }
    return QMenu::event(event);
}

} // namespace tesserin
