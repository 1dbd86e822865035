#pragma once

#include <QCheckBox>

class QMutex;

namespace Poppler {
class FormFieldButton;
}

namespace tesserin {

// Checks or unchecks a check-box field; every change is written to the field at once.
class CheckBoxChoiceFieldWidget : public QCheckBox
{
    Q_OBJECT

public:
    CheckBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldButton* formField, QWidget* parent = nullptr);

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onToggled(bool checked);

private:
    QMutex* m_mutex;
    Poppler::FormFieldButton* m_formField;
};

} // namespace tesserin
