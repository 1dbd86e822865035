/*
 * Supplies a test form field whose editor is a line edit that reports each text change through
 * wasModified and hides itself when Escape is pressed.
 */
#include "tests/support/FakeFormField.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace testsupport {

namespace {

class EscapeLineEdit : public QLineEdit
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape is consumed here, so it never reaches the base class.
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

FakeFormField::FakeFormField(const QRectF& boundary, const QString& name) : m_boundary(boundary), m_name(name)
{
}

QWidget* FakeFormField::createWidget()
{
    auto* editor = new EscapeLineEdit;
    connect(editor, &QLineEdit::textChanged, this, &FormField::wasModified);
    return editor;
}

} // namespace testsupport
