#pragma once

// Bounds the number of malloc arenas of glibc. Renders of one document run one at a time, but on
// whichever pool thread is free, and glibc gives every thread an arena of its own: the large
// page buffers then stay spread over many arenas and the resident memory grows far beyond the
// pixmap cache. Does nothing elsewhere, or when MALLOC_ARENA_MAX is set by the user.
void limitAllocatorArenas();
