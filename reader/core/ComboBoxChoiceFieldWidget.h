#pragma once

#include <QComboBox>

class QMutex;

namespace Poppler {
class FormFieldChoice;
}

namespace tesserin {

// Picks the one choice of a combo-box field; picking writes it to the field and ends the editing.
class ComboBoxChoiceFieldWidget : public QComboBox
{
    Q_OBJECT

public:
    ComboBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldChoice* formField, QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onCurrentIndexChanged(int index);

private:
    QMutex* m_mutex;
    Poppler::FormFieldChoice* m_formField;
};

} // namespace tesserin
