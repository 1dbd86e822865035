#pragma once

#include <QRect>
#include <QTabBar>

// The viewer page's tab bar: tabs share the bar's width, and a painted "+" square right of the
// last tab asks for more files.
class BrowserTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit BrowserTabBar(QWidget* parent = nullptr);

    // The "+" square: as high as the tabs, right of the last one; without tabs 5 pixels in from the
    // top left corner.
    QRect addButtonRect() const;
    bool isAddButtonHovered() const { return addButtonHovered; }

    // The bar's width less one square of tab height, shared equally, 18 to 180 pixels a tab.
    QSize tabSizeHint(int index) const override;

Q_SIGNALS:
    void addTabRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool addButtonHovered = false;
    // The square as last painted: presses hit this one, so none lands before it was drawn.
    QRect lastAddButtonRect;
};
