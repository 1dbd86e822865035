#pragma once

// Bounds the number of malloc arenas of glibc. Renders of one document run one at a time, but on
// whichever pool thread is free, and glibc gives every thread an arena of its own: the large
// page buffers then stay spread over many arenas and the resident memory grows far beyond the
// pixmap cache. Does nothing elsewhere, or when MALLOC_ARENA_MAX is set by the user.
void limitAllocatorArenas();

// A render allocates a page-sized image on a pool thread, and the pixmap cache frees it on the GUI
// thread once evicted. With glibc's default thresholds such blocks often go back to the system when
// freed and come again as fresh pages that the kernel zero-fills and maps one by one as the renderer
// clears the bitmap: that took a fifth of a page's render. Blocks up to 32 MiB (a page of more than
// 2,800 x 2,800 pixels) are kept in the heap for the next render instead, and up to 64 MiB of free
// memory at its top (a lower bound made printing, which allocates bands of 20 MiB and more, trim
// and fault the heap in again for every band). Sets them once per process; does nothing elsewhere.
void keepImageBlocksInHeap();
