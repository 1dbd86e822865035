#pragma once

#include <QLineEdit>

namespace tesserin {

// A line edit that shows a progress (0 to 100 percent) as a band of the highlight colour
// multiplied into its left part, and reports Return or Enter with the modifiers held.
class ProgressLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ProgressLineEdit(QWidget* parent = nullptr);

    int progress() const { return m_progress; }
    // Clamped to 0 to 100.
    void setProgress(int progress);

Q_SIGNALS:
    void returnPressed(Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_progress = 0;
};

} // namespace tesserin
