#pragma once

#include "reader/core/Character.h"
#include "reader/core/Global.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QColor;

namespace tesserin {
namespace Model {

struct Link;
class Annotation;
class FormField;

// One page of a document. Geometry is in page points (1/72 inch, origin top-left) unless noted.
// Every operation may be called from any thread; deleting a page takes no lock, so callers stop
// every job that uses a page before deleting it.
class Page
{
public:
    virtual ~Page() = default;

    // Page size in points, the page's own rotation already applied.
    virtual QSizeF size() const = 0;

    // The page at the given resolutions (dpi), turned clockwise by rotation; boundingRect selects a
    // part of that image in render pixels, a null rectangle the whole page. Null on failure.
    virtual QImage render(qreal horizontalResolution = 72.0, qreal verticalResolution = 72.0,
                          Rotation rotation = RotateBy0, const QRect& boundingRect = QRect()) const = 0;
    // As render, but shouldAbort is asked on the rendering thread before the page is drawn and
    // between drawing operations; once it answers true the render stops early and its image is
    // incomplete, so the caller drops it. How often it is asked while drawing depends on the page:
    // a single huge image may not ask at all.
    virtual QImage renderUnlessAborted(qreal horizontalResolution, qreal verticalResolution,
                                       Rotation rotation, const QRect& boundingRect,
                                       const std::function<bool()>& shouldAbort) const
    {
        Q_UNUSED(shouldAbort);
        return render(horizontalResolution, verticalResolution, rotation, boundingRect);
    }

    virtual QString label() const = 0;

    // New records owned by the caller.
    virtual QList<Link*> links() const = 0;

    virtual QString text(const QRectF& rect) const = 0;
    virtual QString cachedText(const QRectF& rect) const = 0;
    // cachedText(), unless shouldAbort answers true while it waits for a busy document (a render
    // holds it) or reads the page: then nothing.
    virtual std::optional<QString> tryCachedText(const QRectF& rect,
                                                 const std::function<bool()>& shouldAbort) const
    {
        Q_UNUSED(shouldAbort);
        return cachedText(rect);
    }
    virtual QList<Character> characters() const = 0;
    // characters(), unless the document stays busy (a render holds it) until deadline, or reading
    // the page is not done by then, or shouldAbort answers true while it waits for the document or
    // reads the page: then nothing.
    // For callers that must not wait for other work on the document, the GUI thread first.
    virtual std::optional<QList<Character>> tryCharacters(QDeadlineTimer deadline,
                                                          const std::function<bool()>& shouldAbort = {}) const
    {
        Q_UNUSED(deadline);
        Q_UNUSED(shouldAbort);
        return characters();
    }

    virtual QList<QRectF> search(const QString& text, bool matchCase, bool wholeWords) const = 0;
    // search(), unless shouldAbort answers true before the page is searched, also while the
    // document is busy (a render holds it): then nothing. A search once begun runs to its end.
    virtual std::optional<QList<QRectF>> trySearch(const QString& text, bool matchCase, bool wholeWords,
                                                   const std::function<bool()>& shouldAbort) const
    {
        if (shouldAbort && shouldAbort()) {
            return std::nullopt;
        }
        return search(text, matchCase, wholeWords);
    }

    // New objects without parent owned by the caller.
    virtual QList<Annotation*> annotations() const = 0;
    // GUI thread only: may show a message box.
    virtual bool canAddAndRemoveAnnotations() const = 0;
    // boundary in normalised page coordinates; null when nothing was added.
    virtual Annotation* addTextAnnotation(const QRectF& boundary, const QColor& color) = 0;
    virtual Annotation* addHighlightAnnotation(const QRectF& boundary, const QColor& color) = 0;
    virtual void removeAnnotation(Annotation* annotation) = 0;

    // New objects owned by the caller.
    virtual QList<FormField*> formFields() const = 0;

    // Pages that answer the same key share one lock, so work on them runs one call at a time;
    // schedulers keep such work from holding several threads at once. Null: the page's work takes
    // no shared lock.
    virtual const void* lockKey() const { return nullptr; }
};

} // namespace Model
} // namespace tesserin
