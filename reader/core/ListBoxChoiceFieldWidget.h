#pragma once

#include <QListWidget>

class QMutex;

namespace Poppler {
class FormFieldChoice;
}

namespace tesserin {

// Picks the choices of a list-box field (several when the field allows it); every change of the
// selection is written to the field at once.
class ListBoxChoiceFieldWidget : public QListWidget
{
    Q_OBJECT

public:
    ListBoxChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldChoice* formField, QWidget* parent = nullptr);

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onItemSelectionChanged();

private:
    QMutex* m_mutex;
    Poppler::FormFieldChoice* m_formField;
};

} // namespace tesserin
