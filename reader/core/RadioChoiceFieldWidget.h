#pragma once

#include <QMap>
#include <QPair>
#include <QRadioButton>

class QMutex;

namespace Poppler {
class FormFieldButton;
}

namespace tesserin {

// Checks one button of a radio group. Qt's own exclusivity is off: checking this button unchecks
// the open editors of the other buttons of its group, found through siblingWidgets().
class RadioChoiceFieldWidget : public QRadioButton
{
    Q_OBJECT

public:
    RadioChoiceFieldWidget(QMutex* mutex, Poppler::FormFieldButton* formField, QWidget* parent = nullptr);
    ~RadioChoiceFieldWidget() override;

    // A button of a document: its document's mutex and its form-field id.
    using SiblingKey = QPair<QMutex*, int>;
    // The live radio editors; GUI thread only.
    static QMap<SiblingKey, RadioChoiceFieldWidget*>& siblingWidgets();

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onToggled(bool checked);

private:
    QMutex* m_mutex;
    Poppler::FormFieldButton* m_formField;
    // Kept from construction: the destructor may run after the field and the document are gone.
    SiblingKey m_siblingKey;
};

} // namespace tesserin
