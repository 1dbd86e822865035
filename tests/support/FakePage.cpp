/*
 * Implements fake pages that read everything from a shared FakePageState and count calls into it,
 * plus RenderGate, a condition-variable latch that holds renders or link queries until a test
 * opens it. Render and links first count the call, then take the optional document lock, then pass
 * their gate, so a held call keeps the lock and blocks the other pages of its document. Finished
 * counters rise only after the gate and the work, which lets a test tell started calls from
 * completed ones.
 */
#include "tests/support/FakePage.h"

#include "tests/support/FakeAnnotation.h"

#include <QMutexLocker>
#include <QThread>
#include <QtMath>

namespace testsupport {

namespace {

// Atomic so that pages made or destroyed on different threads are counted correctly.
std::atomic<int> s_liveCount{0};

std::unique_ptr<QMutexLocker<QMutex>> lockDocument(const FakePageState& state)
{
    // Null when the state has no document lock, so those pages run without locking.
    return state.documentLock ? std::make_unique<QMutexLocker<QMutex>>(state.documentLock.get()) : nullptr;
}

} // namespace

void RenderGate::close()
{
    QMutexLocker locker(&m_mutex);
    m_open = false;
}

void RenderGate::open()
{
    QMutexLocker locker(&m_mutex);
    m_open = true;
    m_changed.wakeAll();
}

void RenderGate::pass()
{
    QMutexLocker locker(&m_mutex);
    // The waiter count and the open flag share one condition, so raising the count wakes
    // waitForWaiting as well as other blocked callers.
    ++m_waiting;
    m_changed.wakeAll();
    while (!m_open) {
        m_changed.wait(&m_mutex);
    }
    --m_waiting;
}

bool RenderGate::waitForWaiting(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&m_mutex);
    while (m_waiting < count) {
        // A timed-out wait checks once more, since the count may have been reached right at the
        // deadline.
        if (!m_changed.wait(&m_mutex, deadline)) {
            return m_waiting >= count;
        }
    }
    return true;
}

int RenderGate::waiting() const
{
    QMutexLocker locker(&m_mutex);
    return m_waiting;
}

FakePage::FakePage(std::shared_ptr<FakePageState> state) : m_state(std::move(state))
{
    ++s_liveCount;
}

FakePage::~FakePage()
{
    --s_liveCount;
}

int FakePage::liveCount()
{
    return s_liveCount;
}

QSize FakePage::imageSize(const QSizeF& pageSize, qreal horizontalResolution, qreal verticalResolution,
                          tesserin::Rotation rotation, const QRect& boundingRect)
{
    // A non-null bounding rectangle fixes the size outright. Otherwise a quarter turn swaps width
    // and height, and points convert at 72 per inch, rounded up: 612 points wide at 97 per inch
    // gives ceil(824.5) = 825.
    if (!boundingRect.isNull()) {
        return boundingRect.size();
    }
    const bool quarterTurn = rotation == tesserin::RotateBy90 || rotation == tesserin::RotateBy270;
    const qreal width = quarterTurn ? pageSize.height() : pageSize.width();
    const qreal height = quarterTurn ? pageSize.width() : pageSize.height();
    return QSize(qCeil(width * horizontalResolution / 72.0), qCeil(height * verticalResolution / 72.0));
}

QSizeF FakePage::size() const
{
    return m_state->size;
}

QImage FakePage::render(qreal horizontalResolution, qreal verticalResolution, tesserin::Rotation rotation,
                        const QRect& boundingRect) const
{
    // Counted before the lock and the gate, so a render held at a closed gate already shows as
    // started.
    ++m_state->renderCount;
    const std::unique_ptr<QMutexLocker<QMutex>> locker = lockDocument(*m_state);
    if (m_state->gate) {
        m_state->gate->pass();
    }
    QImage image;
    if (m_state->renderFails) {
        // stays null
    } else if (m_state->renderFunction) {
        image = m_state->renderFunction(horizontalResolution, verticalResolution, rotation, boundingRect);
    } else {
        image =
            QImage(imageSize(m_state->size, horizontalResolution, verticalResolution, rotation, boundingRect),
                   QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }
    ++m_state->finishedRenderCount;
    return image;
}

const void* FakePage::lockKey() const
{
    // Pages that share a document lock give the same key. Without a lock, the key is null.
    return m_state->documentLock.get();
}

QString FakePage::label() const
{
    return m_state->label;
}

QList<tesserin::Model::Link*> FakePage::links() const
{
    ++m_state->linksCount;
    const std::unique_ptr<QMutexLocker<QMutex>> locker = lockDocument(*m_state);
    if (m_state->linksGate) {
        m_state->linksGate->pass();
    }
    QList<tesserin::Model::Link*> result;
    for (const tesserin::Model::Link& link : m_state->links) {
        // Copies each configured link into a new object that the caller receives.
        result.append(new tesserin::Model::Link(link));
    }
    return result;
}

QString FakePage::text(const QRectF&) const
{
    return m_state->text;
}

QString FakePage::cachedText(const QRectF& rect) const
{
    ++m_state->cachedTextCount;
    return m_state->cachedText ? m_state->cachedText(rect) : m_state->text;
}

QList<tesserin::Model::Character> FakePage::characters() const
{
    return m_state->characters;
}

QList<QRectF> FakePage::search(const QString&, bool, bool) const
{
    ++m_state->searchCount;
    // The delay widens the window between searchCount and finishedSearchCount.
    if (m_state->searchDelayMs > 0) {
        QThread::msleep(m_state->searchDelayMs);
    }
    ++m_state->finishedSearchCount;
    return m_state->searchResults;
}

QList<tesserin::Model::Annotation*> FakePage::annotations() const
{
    return m_state->annotations ? m_state->annotations() : QList<tesserin::Model::Annotation*>();
}

bool FakePage::canAddAndRemoveAnnotations() const
{
    return m_state->canAddAndRemoveAnnotations;
}

tesserin::Model::Annotation* FakePage::addTextAnnotation(const QRectF& boundary, const QColor&)
{
    m_state->addedTextAnnotations.append(boundary);
    // The color is ignored, and the new annotation has empty contents.
    return new FakeAnnotation(boundary, QString());
}

tesserin::Model::Annotation* FakePage::addHighlightAnnotation(const QRectF& boundary, const QColor&)
{
    m_state->addedHighlightAnnotations.append(boundary);
    return new FakeAnnotation(boundary, QString());
}

void FakePage::removeAnnotation(tesserin::Model::Annotation* annotation)
{
    // Only records the pointer. The annotation is not deleted.
    m_state->removedAnnotations.append(annotation);
}

QList<tesserin::Model::FormField*> FakePage::formFields() const
{
    return m_state->formFields ? m_state->formFields() : QList<tesserin::Model::FormField*>();
}

} // namespace testsupport
