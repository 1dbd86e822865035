#pragma once

#include "reader/core/Link.h"
#include "reader/core/Page.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

namespace testsupport {

// Holds renders until it is opened, so that tests decide when a render finishes instead of racing
// against it.
class RenderGate
{
public:
    void close();
    void open();
    // Called by renders: blocks while the gate is closed.
    void pass();
    // Waits until at least count renders are blocked in pass(); false on time-out.
    bool waitForWaiting(int count, int timeoutMs = 5000);
    int waiting() const;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_open = true;
    int m_waiting = 0;
};

// What a fake page shows. Shared by every FakePage made for the same page index, so counters add
// up across the page objects a document hands out. Configure it before pages are used.
struct FakePageState
{
    using RenderFunction = std::function<QImage(qreal, qreal, tesserin::Rotation, const QRect&)>;

    QSizeF size = QSizeF(612.0, 792.0);
    QString label;
    RenderFunction renderFunction;        // default: a white image of the requested size
    std::atomic<bool> renderFails{false}; // render returns a null image
    std::shared_ptr<RenderGate> gate;     // renders pass it before they return
    std::atomic<int> renderCount{0};
    std::atomic<int> finishedRenderCount{0}; // renders that have returned
    std::atomic<int> searchCount{0};
    std::atomic<int> finishedSearchCount{0}; // searches that have returned
    std::atomic<int> cachedTextCount{0};
    std::atomic<int> linksCount{0};
    // Set for the pages of one document, to hold one lock as a real document does: render and
    // links take it (before their gates), and the pages answer it as their lockKey().
    std::shared_ptr<QMutex> documentLock;
    std::shared_ptr<RenderGate> linksGate; // links() passes it before it returns

    QList<tesserin::Model::Character> characters;
    QString text;                                     // answer of text() for any rectangle
    std::function<QString(const QRectF&)> cachedText; // default: text
    QList<QRectF> searchResults;
    int searchDelayMs = 0;
    QList<tesserin::Model::Link> links;

    // Each call hands out new objects (the caller owns them); none by default.
    std::function<QList<tesserin::Model::Annotation*>()> annotations;
    std::function<QList<tesserin::Model::FormField*>()> formFields;
    // Adding makes a FakeAnnotation at the boundary; the calls are recorded (GUI thread only).
    bool canAddAndRemoveAnnotations = false;
    QList<QRectF> addedTextAnnotations;
    QList<QRectF> addedHighlightAnnotations;
    QList<const tesserin::Model::Annotation*> removedAnnotations;
};

class FakePage : public tesserin::Model::Page
{
public:
    explicit FakePage(std::shared_ptr<FakePageState> state = std::make_shared<FakePageState>());
    ~FakePage() override;

    std::shared_ptr<FakePageState> state() const { return m_state; }
    // Number of FakePage objects alive in the process.
    static int liveCount();

    // The image size that render() produces for the arguments.
    static QSize imageSize(const QSizeF& pageSize, qreal horizontalResolution, qreal verticalResolution,
                           tesserin::Rotation rotation, const QRect& boundingRect);

    QSizeF size() const override;
    QImage render(qreal horizontalResolution, qreal verticalResolution, tesserin::Rotation rotation,
                  const QRect& boundingRect) const override;
    QString label() const override;
    QList<tesserin::Model::Link*> links() const override;
    QString text(const QRectF& rect) const override;
    QString cachedText(const QRectF& rect) const override;
    QList<tesserin::Model::Character> characters() const override;
    QList<QRectF> search(const QString& text, bool matchCase, bool wholeWords) const override;
    QList<tesserin::Model::Annotation*> annotations() const override;
    bool canAddAndRemoveAnnotations() const override;
    tesserin::Model::Annotation* addTextAnnotation(const QRectF& boundary, const QColor& color) override;
    tesserin::Model::Annotation* addHighlightAnnotation(const QRectF& boundary, const QColor& color) override;
    void removeAnnotation(tesserin::Model::Annotation* annotation) override;
    QList<tesserin::Model::FormField*> formFields() const override;
    const void* lockKey() const override;

private:
    std::shared_ptr<FakePageState> m_state;
};

} // namespace testsupport
