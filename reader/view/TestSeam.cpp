/*
 * Keeps the hook under a mutex with an atomic flag so pass skips the lock while unset; the hook
 * runs outside the lock.
 */
#include "reader/view/TestSeam.h"

#include <QMutexLocker>

namespace tesserin {

void TestSeam::set(std::function<void()> hook)
{
    QMutexLocker locker(&m_mutex);
    m_isSet = bool(hook);
    m_hook = std::move(hook);
}

void TestSeam::pass()
{
    if (!m_isSet.load()) {
        return;
    }
    std::function<void()> hook;
    {
        QMutexLocker locker(&m_mutex);
        hook = m_hook;
    }
    if (hook) {
        hook();
    }
}

} // namespace tesserin
