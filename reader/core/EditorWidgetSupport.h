#pragma once

class QKeyEvent;
class QWidget;

namespace tesserin {

// Escape hides an editing widget and is accepted; hiding ends the editing, because the page item
// that shows the widget watches its visibility. True when the key was handled here.
bool hideEditorOnEscape(QWidget* editor, QKeyEvent* event);

// Puts the editor's graphics proxy above the page's other items while its pop-up is open, and
// back when the pop-up closes. Nothing happens for an editor outside a graphics scene.
void raiseEditorProxy(QWidget* editor, bool raised);

} // namespace tesserin
