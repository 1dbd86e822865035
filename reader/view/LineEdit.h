#pragma once

#include <QLineEdit>

namespace tesserin {

// A line edit that selects all its text when clicked, so that typing replaces it.
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tesserin
