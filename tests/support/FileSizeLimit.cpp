/*
 * Scopes a lower RLIMIT_FSIZE to an object's lifetime: it saves the limit and the SIGXFSZ handler
 * on construction and restores both on destruction.
 */
#include "tests/support/FileSizeLimit.h"

namespace testsupport {

FileSizeLimit::FileSizeLimit()
{
    getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) : FileSizeLimit()
{
    lower(bytes);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

bool FileSizeLimit::lower(rlim_t bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return false;
    }
    // Only the soft limit changes. The hard limit stays as it was.
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace testsupport
