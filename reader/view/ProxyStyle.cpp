/*
 * Answers the menu-scrolling style hint with 1 while scrollable menus are switched on, and leaves
 * every other hint to the proxied base style.
 */
#include "reader/view/ProxyStyle.h"

namespace tesserin {

ProxyStyle::ProxyStyle() : QProxyStyle() {}

int ProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    if (m_scrollableMenus && hint == QStyle::SH_Menu_Scrollable) {
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace tesserin
