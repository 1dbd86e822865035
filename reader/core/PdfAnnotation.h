#pragma once

#include "reader/core/Annotation.h"

#include <memory>

class QMutex;

namespace Poppler {
class Annotation;
}

namespace tesserin {
namespace Model {

// A text note, highlight or file attachment of a PDF page. Every Poppler call takes the document's
// mutex; deleting the annotation does not, and schedules the deletion of the widget it created.
class PdfAnnotation : public Annotation
{
    Q_OBJECT

public:
    PdfAnnotation(QMutex* mutex, std::unique_ptr<Poppler::Annotation> annotation);
    ~PdfAnnotation() override;

    QRectF boundary() const override;
    QString contents() const override;
    // GUI thread only.
    QWidget* createWidget() override;

private:
    Q_DISABLE_COPY(PdfAnnotation)

    QMutex* m_mutex;
    std::unique_ptr<Poppler::Annotation> m_annotation;
};

} // namespace Model
} // namespace tesserin
