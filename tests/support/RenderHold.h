#pragma once

#include <QSemaphore>

#include <atomic>
#include <thread>

namespace tesserin {
namespace Model {
class Page;
}
} // namespace tesserin

namespace testsupport {

// A render of a page that stops inside Poppler, its document's mutex held, until the test lets it
// go: the document stays busy exactly as long as the test needs, as it does while a heavy page
// renders. The page must ask for an abort while it renders (a page of more than a few drawing
// operations does). Should the test's own thread wait for the document meanwhile, the render lets
// go by itself after lastResortMs, so that the test fails instead of hanging.
class RenderHold
{
public:
    explicit RenderHold(const tesserin::Model::Page* page, int lastResortMs = 10000);
    // Lets go, and waits for the render to end.
    ~RenderHold();

    RenderHold(const RenderHold&) = delete;
    RenderHold& operator=(const RenderHold&) = delete;

    // Waits until the render holds the document; false when it did not within timeoutMs.
    bool waitUntilHeld(int timeoutMs = 60000);
    // Lets the render end; true when it held the document until now, false when it had let go by
    // itself (or never held it).
    bool release();

private:
    QSemaphore m_held;
    QSemaphore m_letGo;
    std::atomic<bool> m_wasHeld{false};
    std::atomic<bool> m_gaveUp{false};
    std::thread m_thread;
};

} // namespace testsupport
