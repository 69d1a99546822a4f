#include "platform/freed_memory.h"

// The system heap maps large blocks on their own already.
void FreedMemory::boundLargeBlocks() {}
