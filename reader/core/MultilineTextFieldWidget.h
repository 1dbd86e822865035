#pragma once

#include <QPlainTextEdit>

class QMutex;

namespace Poppler {
class FormFieldText;
}

namespace tesserin {

// Edits a multi-line text field; every change is written to the field at once.
class MultilineTextFieldWidget : public QPlainTextEdit
{
    Q_OBJECT

public:
    MultilineTextFieldWidget(QMutex* mutex, Poppler::FormFieldText* formField, QWidget* parent = nullptr);

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onTextChanged();

private:
    QMutex* m_mutex;
    Poppler::FormFieldText* m_formField;
};

} // namespace tesserin
