#include "platform/memory.h"

#include <malloc.h>

namespace Memory {

// The system heap serves every thread from one heap with its own low-fragmentation lists.
void shareThreadHeaps() {}

void releaseFreed() { _heapmin(); }

}  // namespace Memory
