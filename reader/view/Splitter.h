#pragma once

#include <QSplitter>

namespace tesserin {

// A splitter that follows the application's focus and reports which of its widgets holds it.
class Splitter : public QSplitter
{
    Q_OBJECT

public:
    explicit Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~Splitter() override;

    // The child widget that last held the focus, or null.
    QWidget* currentWidget() const;

Q_SIGNALS:
    void currentWidgetChanged(QWidget* currentWidget);

protected Q_SLOTS:
    void onFocusChanged(QWidget* old, QWidget* now);

private:
    int m_currentIndex = -1;
};

} // namespace tesserin
