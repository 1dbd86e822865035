#pragma once

#include "reader/core/Annotation.h"

#include <QMutex>

#include <memory>

namespace Poppler {
class Annotation;
}

namespace tesserin {
namespace Model {

// A text note, highlight or file attachment of a PDF page. Every Poppler call takes the document's
// mutex; deleting the annotation does not, and schedules the deletion of the widget it created.
// The boundary and the contents are read once, when the page hands the annotation out, and answered
// from that copy, so that hit tests and tool tips never wait while a render holds the document; the
// copy of the contents follows every edit made through the annotation's own editor.
class PdfAnnotation : public Annotation
{
    Q_OBJECT

public:
    // Called with the document's mutex held: reads the boundary and the contents.
    PdfAnnotation(QMutex* mutex, std::unique_ptr<Poppler::Annotation> annotation);
    ~PdfAnnotation() override;

    // Neither takes the document's mutex.
    QRectF boundary() const override;
    QString contents() const override;
    // GUI thread only.
    QWidget* createWidget() override;

private:
    Q_DISABLE_COPY(PdfAnnotation)

    void setContents(const QString& contents);

    QMutex* m_mutex;
    std::unique_ptr<Poppler::Annotation> m_annotation;
    const QRectF m_boundary;
    // Guards m_contents alone: the editor writes it on the GUI thread, any thread may read it.
    mutable QMutex m_contentsMutex;
    QString m_contents;
};

} // namespace Model
} // namespace tesserin
