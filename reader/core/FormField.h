#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

class QWidget;

namespace tesserin {
namespace Model {

// A form field the reader edits. Its editing widget is not tied to its lifetime: whoever placed
// the widget deletes it. wasModified() is emitted on the GUI thread after each edit.
class FormField : public QObject
{
    Q_OBJECT

public:
    ~FormField() override = default;

    // Normalised page coordinates, non-negative width and height.
    virtual QRectF boundary() const = 0;
    virtual QString name() const = 0;
    // A new editing widget without parent, or null when the field has no editor.
    virtual QWidget* createWidget() = 0;

Q_SIGNALS:
    void wasModified();

protected:
    explicit FormField(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace Model
} // namespace tesserin
