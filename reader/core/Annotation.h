#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

class QWidget;

namespace tesserin {
namespace Model {

// An annotation the reader shows and edits. Destroying it schedules the deletion of the editing
// widget it created. wasModified() is emitted on the GUI thread after each edit.
class Annotation : public QObject
{
    Q_OBJECT

public:
    ~Annotation() override = default;

    // Normalised page coordinates, non-negative width and height.
    virtual QRectF boundary() const = 0;
    virtual QString contents() const = 0;
    // A new editing widget without parent, or null when the annotation has no editor.
    virtual QWidget* createWidget() = 0;

Q_SIGNALS:
    void wasModified();

protected:
    explicit Annotation(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace Model
} // namespace tesserin
