#include "tests/support/RenderHold.h"

#include "reader/core/Page.h"

namespace testsupport {

RenderHold::RenderHold(const tesserin::Model::Page* page, int lastResortMs)
{
    m_thread = std::thread([this, page, lastResortMs] {
        bool asked = false;
        // Poppler asks between drawing operations, with the document's mutex held.
        page->renderUnlessAborted(18.0, 18.0, tesserin::RotateBy0, QRect(), [&] {
            if (!asked) {
                asked = true;
                m_wasHeld = true;
                m_held.release();
                if (!m_letGo.tryAcquire(1, lastResortMs)) {
                    m_gaveUp = true;
                }
            }
            // Once let go, the render ends at once.
            return true;
        });
    });
}

RenderHold::~RenderHold()
{
    release();
}

bool RenderHold::waitUntilHeld(int timeoutMs)
{
    return m_held.tryAcquire(1, timeoutMs);
}

bool RenderHold::release()
{
    if (!m_thread.joinable()) {
        return false;
    }
    m_letGo.release();
    m_thread.join();
    return m_wasHeld && !m_gaveUp;
}

} // namespace testsupport
