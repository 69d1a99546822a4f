/*
 * Adjusts and trims glibc's heap; under another C library both calls do nothing.
 */
#include "platform/freed_memory.h"

#include <malloc.h>

void FreedMemory::boundLargeBlocks() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
#endif
}

void FreedMemory::giveBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
