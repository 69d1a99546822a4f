#include "platform/freed_memory.h"

#include <malloc.h>

void FreedMemory::keepLargeBlocksApart(bool on) {
#ifdef __GLIBC__
    // The allocator's own lowest and highest bounds: 128 KiB, and 4 MiB for every byte of a long.
    mallopt(M_MMAP_THRESHOLD, on ? 128 * 1024 : int(4 * 1024 * 1024 * sizeof(long)));
#else
    (void)on;
#endif
}

void FreedMemory::giveBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
