#pragma once

#include <QLineEdit>

class QMutex;

namespace Poppler {
class FormFieldText;
}

namespace tesserin {

// Edits a single-line text field (a password field with hidden echo); every change is written to
// the field at once, and Return ends the editing.
class NormalTextFieldWidget : public QLineEdit
{
    Q_OBJECT

public:
    NormalTextFieldWidget(QMutex* mutex, Poppler::FormFieldText* formField, QWidget* parent = nullptr);

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onTextChanged(const QString& text);

private:
    QMutex* m_mutex;
    Poppler::FormFieldText* m_formField;
};

} // namespace tesserin
