#pragma once

#include <QPlainTextEdit>

class QMutex;

namespace Poppler {
class Annotation;
}

namespace tesserin {

// Edits the contents of a text note or a highlight; every change is written to the annotation at
// once. The annotation belongs to the model object that created this widget.
class AnnotationWidget : public QPlainTextEdit
{
    Q_OBJECT

public:
    AnnotationWidget(QMutex* mutex, Poppler::Annotation* annotation, QWidget* parent = nullptr);

Q_SIGNALS:
    void wasModified();

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void on_textChanged();

private:
    QMutex* m_mutex;
    Poppler::Annotation* m_annotation;
};

} // namespace tesserin
