#include "reader/core/PdfPage.h"

#include "reader/core/DestinationFraction.h"
#include "reader/core/Link.h"
#include "reader/core/PdfAnnotation.h"
#include "reader/core/PdfFormField.h"
#include "reader/core/TextBoxCache.h"

#include "services/NativeMessageBox.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QVariant>

#include <poppler-annotation.h>
#include <poppler-form.h>
#include <poppler-link.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

namespace tesserin {
namespace Model {

namespace {

Poppler::Page::Rotation popplerRotation(Rotation rotation)
{
    switch (rotation) {
    case RotateBy90:
        return Poppler::Page::Rotate90;
    case RotateBy180:
        return Poppler::Page::Rotate180;
    case RotateBy270:
        return Poppler::Page::Rotate270;
    default:
        return Poppler::Page::Rotate0;
    }
}

// Null for link kinds the reader does not follow.
Link* convertLink(const Poppler::Link& popplerLink)
{
    const QPainterPath boundary = [&popplerLink] {
        QPainterPath path;
        path.addRect(popplerLink.linkArea().normalized());
        return path;
    }();

    switch (popplerLink.linkType()) {
    case Poppler::Link::Goto: {
        const auto& gotoLink = static_cast<const Poppler::LinkGoto&>(popplerLink);
        const Poppler::LinkDestination destination = gotoLink.destination();
        const int page = std::max(destination.pageNumber(), 1);
        if (gotoLink.isExternal()) {
            return new Link(boundary, gotoLink.fileName(), page);
        }
        return new Link(boundary, page, destinationFraction(destination.isChangeLeft(), destination.left()),
                        destinationFraction(destination.isChangeTop(), destination.top()));
    }
    case Poppler::Link::Browse:
        return new Link(boundary, static_cast<const Poppler::LinkBrowse&>(popplerLink).url());
    case Poppler::Link::Execute:
        return new Link(boundary, static_cast<const Poppler::LinkExecute&>(popplerLink).fileName());
    default:
        return nullptr;
    }
}

// Poppler asks this between drawing operations of a render or a text extraction; it remembers
// whether it answered yes, since the result of a stopped run is incomplete.
struct AbortCheck
{
    std::function<bool()> shouldAbort;
    bool aborted = false;

    QVariant payload() { return QVariant::fromValue(quintptr(this)); }
    static bool ask(const QVariant& payload)
    {
        auto* check = reinterpret_cast<AbortCheck*>(payload.value<quintptr>());
        if (!check->aborted && check->shouldAbort && check->shouldAbort()) {
            check->aborted = true;
        }
        return check->aborted;
    }
};

// How long a wait for the document goes before shouldAbort is asked again: a render may hold the
// document for many seconds, and whoever gave up meanwhile (a closing tab) must not wait for it.
// Much shorter steps slow the parallel search down, whose page searches wait here for each other
// all the time (10 ms cost it a tenth of its time).
const qint64 kLockStepMs = 50;

// Takes the document's lock into locker, unless the deadline passes or shouldAbort answers true
// first; false then. shouldAbort is asked between short waits, and once more when the lock was
// taken, so that nothing starts on the document after it answered true.
bool lockUnlessAborted(std::unique_lock<QMutex>& locker, QDeadlineTimer deadline,
                       const std::function<bool()>& shouldAbort)
{
    if (!shouldAbort) {
        if (deadline.isForever()) {
            locker.lock();
            return true;
        }
        return locker.try_lock_for(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
    }
    while (!shouldAbort()) {
        const qint64 step =
            deadline.isForever() ? kLockStepMs : qBound<qint64>(0, deadline.remainingTime(), kLockStepMs);
        if (locker.try_lock_for(std::chrono::milliseconds(step))) {
            if (!shouldAbort()) {
                return true;
            }
            locker.unlock();
            return false;
        }
        if (deadline.hasExpired()) {
            return false;
        }
    }
    return false;
}

// The page's text boxes, from the cache or from Poppler. The cache mutex and the document mutex are
// taken one after the other, never together. With a deadline or shouldAbort it gives up once the
// deadline passes or shouldAbort answers true, whether it still waits for the document or Poppler
// is reading the page: nothing then, and an incomplete list is not cached.
std::optional<TextBoxList> tryTextBoxesOf(const PdfPage* key, QMutex* mutex, const Poppler::Page& page,
                                          QDeadlineTimer deadline, const std::function<bool()>& shouldAbort)
{
    TextBoxCache* cache = TextBoxCache::instance();
    TextBoxList textBoxes;
    if (cache && cache->lookUp(key, &textBoxes)) {
        return textBoxes;
    }

    const bool mayGiveUp = !deadline.isForever() || shouldAbort;
    AbortCheck abortCheck{
        [&deadline, &shouldAbort] { return deadline.hasExpired() || (shouldAbort && shouldAbort()); }};
    std::unique_lock<QMutex> locker(*mutex, std::defer_lock);
    if (!lockUnlessAborted(locker, deadline, shouldAbort)) {
        return std::nullopt;
    }
    std::vector<std::unique_ptr<Poppler::TextBox>> popplerBoxes =
        mayGiveUp ? page.textList(Poppler::Page::Rotate0, &AbortCheck::ask, abortCheck.payload())
                  : page.textList(Poppler::Page::Rotate0);
    locker.unlock();
    if (abortCheck.aborted) {
        return std::nullopt;
    }

    textBoxes.reserve(qsizetype(popplerBoxes.size()));
    for (std::unique_ptr<Poppler::TextBox>& box : popplerBoxes) {
        textBoxes.append(QSharedPointer<Poppler::TextBox>(box.release()));
    }
    if (cache) {
        cache->insert(key, textBoxes);
    }
    return textBoxes;
}

TextBoxList textBoxesOf(const PdfPage* key, QMutex* mutex, const Poppler::Page& page)
{
    return *tryTextBoxesOf(key, mutex, page, QDeadlineTimer(QDeadlineTimer::Forever), {});
}

// The text of the boxes' characters that intersect rect, words parted by single spaces.
QString textIn(const TextBoxList& textBoxes, const QRectF& rect)
{
    QString text;
    for (const QSharedPointer<Poppler::TextBox>& box : textBoxes) {
        if (!box->boundingBox().intersects(rect)) {
            continue;
        }
        const QString boxText = box->text();
        for (int i = 0; i < boxText.length(); ++i) {
            if (box->charBoundingBox(i).intersects(rect)) {
                text.append(boxText.at(i));
            }
        }
        // Poppler marks no space after the last word of a line; without one the lines of a
        // multi-line rectangle would run together ("here.A Needle").
        if (box->hasSpaceAfter() || !box->nextWord()) {
            text.append(QLatin1Char(' '));
        }
    }
    return text.simplified();
}

QList<Character> charactersOf(const TextBoxList& textBoxes)
{
    QList<Character> characters;
    for (const QSharedPointer<Poppler::TextBox>& box : textBoxes) {
        const QString boxText = box->text();
        for (int i = 0; i < boxText.length(); ++i) {
            characters.append(Character{QString(boxText.at(i)), box->charBoundingBox(i), true});
        }
        if (box->hasSpaceAfter()) {
            characters.append(Character{QStringLiteral(" "), QRectF(), false});
        }
    }
    return characters;
}

} // namespace

// Made while the document's mutex is held; the size and the label never change, so they are read
// here once and a worker or the GUI thread (the outline, the thumbnails) that asks for them never
// waits for a render.
PdfPage::PdfPage(QMutex* mutex, std::unique_ptr<Poppler::Page> page)
    : m_mutex(mutex), m_page(std::move(page)), m_size(m_page->pageSizeF()), m_label(m_page->label())
{
}

PdfPage::~PdfPage()
{
    if (TextBoxCache* cache = TextBoxCache::instance()) {
        cache->remove(this);
    }
}

QSizeF PdfPage::size() const
{
    return m_size;
}

QImage PdfPage::render(qreal horizontalResolution, qreal verticalResolution, Rotation rotation,
                       const QRect& boundingRect) const
{
    return renderUnlessAborted(horizontalResolution, verticalResolution, rotation, boundingRect, {});
}

QImage PdfPage::renderUnlessAborted(qreal horizontalResolution, qreal verticalResolution, Rotation rotation,
                                    const QRect& boundingRect, const std::function<bool()>& shouldAbort) const
{
    int x = -1, y = -1, width = -1, height = -1;
    if (!boundingRect.isNull()) {
        x = boundingRect.x();
        y = boundingRect.y();
        width = boundingRect.width();
        height = boundingRect.height();
    }

    QMutexLocker locker(m_mutex);
    if (!shouldAbort) {
        return m_page->renderToImage(horizontalResolution, verticalResolution, x, y, width, height,
                                     popplerRotation(rotation));
    }
    // Cancelled while it waited for the document: a page that Poppler draws in one operation (a
    // single huge image) would otherwise hold the document to its end without asking again.
    if (shouldAbort()) {
        return QImage();
    }
    // Splash asks between drawing operations, so a cancelled render of a page of millions of
    // operations lets the document go at once instead of holding it to the end.
    AbortCheck abortCheck{shouldAbort};
    QImage image = m_page->renderToImage(horizontalResolution, verticalResolution, x, y, width, height,
                                         popplerRotation(rotation), nullptr, nullptr, &AbortCheck::ask,
                                         abortCheck.payload());
    return abortCheck.aborted ? QImage() : image;
}

QString PdfPage::label() const
{
    return m_label;
}

QList<Link*> PdfPage::links() const
{
    QList<Link*> links;
    QMutexLocker locker(m_mutex);
    const std::vector<std::unique_ptr<Poppler::Link>> popplerLinks = m_page->links();
    for (const std::unique_ptr<Poppler::Link>& popplerLink : popplerLinks) {
        if (Link* link = convertLink(*popplerLink)) {
            links.append(link);
        }
    }
    return links;
}

QString PdfPage::text(const QRectF& rect) const
{
    QMutexLocker locker(m_mutex);
    return m_page->text(rect).simplified();
}

QString PdfPage::cachedText(const QRectF& rect) const
{
    return textIn(textBoxesOf(this, m_mutex, *m_page), rect);
}

std::optional<QString> PdfPage::tryCachedText(const QRectF& rect,
                                              const std::function<bool()>& shouldAbort) const
{
    const std::optional<TextBoxList> textBoxes =
        tryTextBoxesOf(this, m_mutex, *m_page, QDeadlineTimer(QDeadlineTimer::Forever), shouldAbort);
    if (!textBoxes) {
        return std::nullopt;
    }
    return textIn(*textBoxes, rect);
}

QList<Character> PdfPage::characters() const
{
    return charactersOf(textBoxesOf(this, m_mutex, *m_page));
}

std::optional<QList<Character>> PdfPage::tryCharacters(QDeadlineTimer deadline,
                                                       const std::function<bool()>& shouldAbort) const
{
    const std::optional<TextBoxList> textBoxes =
        tryTextBoxesOf(this, m_mutex, *m_page, deadline, shouldAbort);
    if (!textBoxes) {
        return std::nullopt;
    }
    return charactersOf(*textBoxes);
}

QList<QRectF> PdfPage::search(const QString& text, bool matchCase, bool wholeWords) const
{
    return *trySearch(text, matchCase, wholeWords, {});
}

std::optional<QList<QRectF>> PdfPage::trySearch(const QString& text, bool matchCase, bool wholeWords,
                                                const std::function<bool()>& shouldAbort) const
{
    Poppler::Page::SearchFlags flags;
    if (!matchCase) {
        flags |= Poppler::Page::IgnoreCase;
    }
    if (wholeWords) {
        flags |= Poppler::Page::WholeWords;
    }

    // The list overload gives the same rectangles in the same order as stepping with NextResult from
    // the top, at a fraction of the cost, so renders of this document wait far less for the mutex.
    // Poppler's search takes no abort callback: only the wait for the document can be given up.
    std::unique_lock<QMutex> locker(*m_mutex, std::defer_lock);
    if (!lockUnlessAborted(locker, QDeadlineTimer(QDeadlineTimer::Forever), shouldAbort)) {
        return std::nullopt;
    }
    return m_page->search(text, flags, Poppler::Page::Rotate0);
}

QList<Annotation*> PdfPage::annotations() const
{
    QList<Annotation*> annotations;
    QMutexLocker locker(m_mutex);
    std::vector<std::unique_ptr<Poppler::Annotation>> popplerAnnotations = m_page->annotations();
    for (std::unique_ptr<Poppler::Annotation>& annotation : popplerAnnotations) {
        switch (annotation->subType()) {
        case Poppler::Annotation::AText:
        case Poppler::Annotation::AHighlight:
        case Poppler::Annotation::AFileAttachment:
            annotations.append(new PdfAnnotation(m_mutex, std::move(annotation)));
            break;
        default:
            break;
        }
    }
    return annotations;
}

// This reader does not add or remove annotations; the box says so whenever the user asks.
bool PdfPage::canAddAndRemoveAnnotations() const
{
    NativeMessageBox::information(
        nullptr, QCoreApplication::translate("Model::PdfPage", "Information"),
        QCoreApplication::translate(
            "Model::PdfPage",
            "Version 0.20.1 or higher of the Poppler library is required to add or remove annotations."));
    return false;
}

Annotation* PdfPage::addTextAnnotation(const QRectF& /*boundary*/, const QColor& /*color*/)
{
    QMutexLocker locker(m_mutex);
    return nullptr;
}

Annotation* PdfPage::addHighlightAnnotation(const QRectF& /*boundary*/, const QColor& /*color*/)
{
    QMutexLocker locker(m_mutex);
    return nullptr;
}

void PdfPage::removeAnnotation(Annotation* /*annotation*/)
{
    QMutexLocker locker(m_mutex);
}

QList<FormField*> PdfPage::formFields() const
{
    QList<FormField*> formFields;
    QMutexLocker locker(m_mutex);
    std::vector<std::unique_ptr<Poppler::FormField>> popplerFormFields = m_page->formFields();
    for (std::unique_ptr<Poppler::FormField>& formField : popplerFormFields) {
        if (PdfFormField::isEditable(*formField)) {
            formFields.append(new PdfFormField(m_mutex, std::move(formField)));
        }
    }
    return formFields;
}

} // namespace Model
} // namespace tesserin
