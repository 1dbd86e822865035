/*
 * Helpers shared by the editing widgets: Escape handling that hides the editor, and z-ordering of
 * the editor's graphics proxy around pop-ups.
 */
#include "reader/core/EditorWidgetSupport.h"

#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QWidget>

namespace tesserin {

bool hideEditorOnEscape(QWidget* editor, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        return false;
    }
    editor->hide();
    event->accept();
    return true;
}

void raiseEditorProxy(QWidget* editor, bool raised)
{
    if (QGraphicsProxyWidget* proxy = editor->graphicsProxyWidget()) {
        proxy->setZValue(raised ? 1.0 : 0.0);
    }
}

} // namespace tesserin
