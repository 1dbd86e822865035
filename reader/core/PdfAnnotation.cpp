/*
 * Wraps a Poppler annotation behind the model's annotation interface and caches its normalised
 * boundary and contents at construction. createWidget builds the editor that matches the
 * annotation's subtype. For text notes and highlights, it keeps the cached contents in step with
 * that editor's edits.
 */
#include "reader/core/PdfAnnotation.h"

#include "reader/core/AnnotationWidget.h"
#include "reader/core/FileAttachmentAnnotationWidget.h"

#include <QMutexLocker>

#include <poppler-annotation.h>

namespace tesserin {
namespace Model {

// normalized() flips a rectangle with negative width or height, so boundary() answers with a
// non-negative width and height.
PdfAnnotation::PdfAnnotation(QMutex* mutex, std::unique_ptr<Poppler::Annotation> annotation)
    : m_mutex(mutex), m_annotation(std::move(annotation)), m_boundary(m_annotation->boundary().normalized()),
      m_contents(m_annotation->contents())
{
}

PdfAnnotation::~PdfAnnotation() = default;

QRectF PdfAnnotation::boundary() const
{
    return m_boundary;
}

QString PdfAnnotation::contents() const
{
    QMutexLocker locker(&m_contentsMutex);
    return m_contents;
}

void PdfAnnotation::setContents(const QString& contents)
{
    QMutexLocker locker(&m_contentsMutex);
    m_contents = contents;
}

QWidget* PdfAnnotation::createWidget()
{
    QWidget* widget = nullptr;

    switch (m_annotation->subType()) {
    case Poppler::Annotation::AText:
    case Poppler::Annotation::AHighlight: {
        auto* annotationWidget = new AnnotationWidget(m_mutex, m_annotation.get());
        // The editor has written its text to Poppler by now; the copy follows before the change is
        // announced, so that whoever hears of it reads the new contents.
        connect(annotationWidget, &AnnotationWidget::wasModified, this,
                [this, annotationWidget] { setContents(annotationWidget->toPlainText()); });
        connect(annotationWidget, &AnnotationWidget::wasModified, this, &Annotation::wasModified);
        widget = annotationWidget;
        break;
    }
    case Poppler::Annotation::AFileAttachment:
        widget = new FileAttachmentAnnotationWidget(
            m_mutex, static_cast<Poppler::FileAttachmentAnnotation*>(m_annotation.get()));
        break;
    // Other subtypes get no editor, and the caller receives null.
    default:
        return nullptr;
    }

    // Ties the widget's lifetime to the annotation: deleteLater removes it through the event loop
    // once the annotation is destroyed, even while it is still shown.
    connect(this, &QObject::destroyed, widget, &QObject::deleteLater);
    return widget;
}

} // namespace Model
} // namespace tesserin
