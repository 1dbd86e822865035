#pragma once

#include "tests/support/FakePage.h"

#include <QList>

#include <functional>
#include <memory>

namespace testsupport {

// For a test that holds work on the global thread pool behind gates. Sets the pool to the number of
// threads the test needs (a two-core machine starts with two) and, however the test leaves (a failed
// check returns early), opens every gate it was given, lets the pool's work end and restores the
// pool's size. Declare it after the objects whose destructors wait for gated work, so that it goes
// first and their waits can end.
class PoolGuard
{
public:
    // threads 0 keeps the pool's size.
    explicit PoolGuard(int threads, QList<std::shared_ptr<RenderGate>> gates = {});
    ~PoolGuard();

    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;

    void addGate(const std::shared_ptr<RenderGate>& gate) { m_gates.append(gate); }

private:
    int m_previousThreads;
    QList<std::shared_ptr<RenderGate>> m_gates;
};

// Runs blockingCall on this thread and release on another one, but only once this thread is
// blocked inside blockingCall (sleeping in the kernel, as on a wait condition): a test of a
// destructor that waits for held work opens the gate once the wait has really begun. Should
// blockingCall never block, release runs once it has returned.
void releaseWhenBlocked(const std::function<void()>& blockingCall, const std::function<void()>& release);

} // namespace testsupport
