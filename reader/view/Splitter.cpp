/*
 * Follows the application's focus changes to learn which direct child of the splitter holds the
 * focus, keeps that child's index and emits currentWidgetChanged only when it differs.
 */
#include "reader/view/Splitter.h"

#include <QApplication>

namespace tesserin {

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    connect(qApp, &QApplication::focusChanged, this, &Splitter::onFocusChanged);
}

Splitter::~Splitter()
{
    // Deleting the children moves the focus; by then this is no longer a splitter.
    disconnect(qApp, &QApplication::focusChanged, this, &Splitter::onFocusChanged);
}

QWidget* Splitter::currentWidget() const
{
    return m_currentIndex >= 0 ? widget(m_currentIndex) : nullptr;
}

void Splitter::onFocusChanged(QWidget* /*old*/, QWidget* now)
{
    // Walks up from the focused widget to the first ancestor that is a direct child; a null widget
    // or focus outside the splitter keeps the last index.
    for (QWidget* ancestor = now; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        const int index = indexOf(ancestor);
        if (index == -1) {
            continue;
        }
        if (index != m_currentIndex) {
            m_currentIndex = index;
            emit currentWidgetChanged(ancestor);
        }
        return;
    }
}

} // namespace tesserin
