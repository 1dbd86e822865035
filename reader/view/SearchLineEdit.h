#pragma once

#include "reader/view/ProgressLineEdit.h"

class QTimer;

namespace tesserin {

// The search box: a search starts two seconds after the last edit, at once on Return (Shift+Return
// asks for the modified search), or through startSearch().
class SearchLineEdit : public ProgressLineEdit
{
    Q_OBJECT

public:
    explicit SearchLineEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void searchInitiated(const QString& text, bool modified = false);

public Q_SLOTS:
    void startSearch();

    void startTimer();
    void stopTimer();

protected Q_SLOTS:
    void onTimeout();
    void onReturnPressed(Qt::KeyboardModifiers modifiers);

private:
    QTimer* m_timer;
};

} // namespace tesserin
