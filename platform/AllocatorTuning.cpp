/*
 * Sets glibc allocator options through mallopt; without glibc both functions compile to empty
 * bodies.
 */
#include "platform/AllocatorTuning.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void limitAllocatorArenas()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    if (!std::getenv("MALLOC_ARENA_MAX")) {
        mallopt(M_ARENA_MAX, 2);
    }
#endif
}

void keepImageBlocksInHeap()
{
#if defined(__GLIBC__)
    // The static initialiser runs both mallopt calls only on the first call, even when threads
    // call at once.
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}
