#pragma once

#include <QComboBox>

namespace tesserin {

// An editable combo box whose text is selected whole when clicked (its line edit is a LineEdit).
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr);
};

} // namespace tesserin
