#pragma once

#include <QMutex>

#include <atomic>
#include <functional>

namespace tesserin {

// A point in a worker's run where a test learns that the worker got there, or holds it there so
// that it knows what the worker occupies while it acts. Unset in the program, where passing it
// costs one atomic read. Any thread.
class TestSeam
{
public:
    void set(std::function<void()> hook);
    // Runs the hook, when one is set, on the calling thread; the hook may block.
    void pass();

private:
    std::atomic<bool> m_isSet{false};
    QMutex m_mutex;
    std::function<void()> m_hook;
};

} // namespace tesserin
