#pragma once

#include <QProxyStyle>

namespace tesserin {

// The application's style, with menus that scroll when they are taller than the screen once
// scrollableMenus is set.
class ProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ProxyStyle();

    bool scrollableMenus() const { return m_scrollableMenus; }
    void setScrollableMenus(bool scrollableMenus) { m_scrollableMenus = scrollableMenus; }

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    bool m_scrollableMenus = false;
};

} // namespace tesserin
