#pragma once

#include "reader/core/Page.h"

#include <memory>

class QMutex;

namespace Poppler {
class Page;
}

namespace tesserin {
namespace Model {

// A page of a PdfDocument. Every Poppler call takes the document's mutex; the text operations
// share the page's text boxes through the process-wide TextBoxCache, whose mutex is never held
// together with the document's. Deleting a page takes no document lock.
class PdfPage : public Page
{
public:
    PdfPage(QMutex* mutex, std::unique_ptr<Poppler::Page> page);
    ~PdfPage() override;

    QSizeF size() const override;
    QImage render(qreal horizontalResolution, qreal verticalResolution, Rotation rotation,
                  const QRect& boundingRect) const override;
    QImage renderUnlessAborted(qreal horizontalResolution, qreal verticalResolution, Rotation rotation,
                               const QRect& boundingRect,
                               const std::function<bool()>& shouldAbort) const override;
    QString label() const override;
    QList<Link*> links() const override;
    QString text(const QRectF& rect) const override;
    QString cachedText(const QRectF& rect) const override;
    std::optional<QString> tryCachedText(const QRectF& rect,
                                         const std::function<bool()>& shouldAbort) const override;
    QList<Character> characters() const override;
    std::optional<QList<Character>>
    tryCharacters(QDeadlineTimer deadline, const std::function<bool()>& shouldAbort = {}) const override;
    QList<QRectF> search(const QString& text, bool matchCase, bool wholeWords) const override;
    std::optional<QList<QRectF>> trySearch(const QString& text, bool matchCase, bool wholeWords,
                                           const std::function<bool()>& shouldAbort) const override;

    QList<Annotation*> annotations() const override;
    bool canAddAndRemoveAnnotations() const override;
    Annotation* addTextAnnotation(const QRectF& boundary, const QColor& color) override;
    Annotation* addHighlightAnnotation(const QRectF& boundary, const QColor& color) override;
    void removeAnnotation(Annotation* annotation) override;
    QList<FormField*> formFields() const override;

    // The document's mutex: every page of one document shares it.
    const void* lockKey() const override { return m_mutex; }

private:
    Q_DISABLE_COPY(PdfPage)

    QMutex* m_mutex;
    std::unique_ptr<Poppler::Page> m_page;
    const QSizeF m_size;
    const QString m_label;
};

} // namespace Model
} // namespace tesserin
