#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

// While alive, a write that takes a regular file of this process past the limit fails, as on a
// full disk: SIGXFSZ is ignored, so the write returns an error instead of ending the process. The
// previous limit and handler come back at the end, however the test leaves.
class FileSizeLimit
{
public:
    // Without a limit, the current one stays until lower() sets one.
    FileSizeLimit();
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Sets the limit from here on; the process's limit, so it may be called on any thread.
    static bool lower(rlim_t bytes);

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace testsupport
