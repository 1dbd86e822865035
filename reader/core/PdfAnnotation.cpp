#include "reader/core/PdfAnnotation.h"

#include "reader/core/AnnotationWidget.h"
#include "reader/core/FileAttachmentAnnotationWidget.h"

#include <QMutexLocker>

#include <poppler-annotation.h>

namespace tesserin {
namespace Model {

PdfAnnotation::PdfAnnotation(QMutex* mutex, std::unique_ptr<Poppler::Annotation> annotation)
    : m_mutex(mutex), m_annotation(std::move(annotation))
{
}

PdfAnnotation::~PdfAnnotation() = default;

QRectF PdfAnnotation::boundary() const
{
    QMutexLocker locker(m_mutex);
    return m_annotation->boundary().normalized();
}

QString PdfAnnotation::contents() const
{
    QMutexLocker locker(m_mutex);
    return m_annotation->contents();
}

QWidget* PdfAnnotation::createWidget()
{
    QWidget* widget = nullptr;

    switch (m_annotation->subType()) {
    case Poppler::Annotation::AText:
    case Poppler::Annotation::AHighlight: {
        auto* annotationWidget = new AnnotationWidget(m_mutex, m_annotation.get());
        connect(annotationWidget, &AnnotationWidget::wasModified, this, &Annotation::wasModified);
        widget = annotationWidget;
        break;
    }
    case Poppler::Annotation::AFileAttachment:
        widget = new FileAttachmentAnnotationWidget(
            m_mutex, static_cast<Poppler::FileAttachmentAnnotation*>(m_annotation.get()));
        break;
    default:
        return nullptr;
    }

    connect(this, &QObject::destroyed, widget, &QObject::deleteLater);
    return widget;
}

} // namespace Model
} // namespace tesserin
