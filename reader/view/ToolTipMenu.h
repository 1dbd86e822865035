#pragma once

#include <QMenu>

namespace tesserin {

// A menu that shows the tool tips of its actions that carry data (QMenu shows none by default).
class ToolTipMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ToolTipMenu(QWidget* parent = nullptr);
    explicit ToolTipMenu(const QString& title, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

} // namespace tesserin
