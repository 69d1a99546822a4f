#include "platform/memory.h"

#include <malloc.h>

namespace Memory {

void shareThreadHeaps() {
    // glibc's default is eight heaps per core; four keep the media threads' churn from growing the process.
    mallopt(M_ARENA_MAX, 4);
}

void releaseFreed() { malloc_trim(0); }

}  // namespace Memory
