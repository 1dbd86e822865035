#pragma once

#include <QSpinBox>

namespace tesserin {

// A spin box whose text is selected whole when clicked, and which reports Return or Enter.
class SpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit SpinBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tesserin
