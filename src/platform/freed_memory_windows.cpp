#include "platform/freed_memory.h"

#include <windows.h>

// The system heap maps large blocks on their own already.
void FreedMemory::boundLargeBlocks() {}

void FreedMemory::giveBack() { HeapCompact(GetProcessHeap(), 0); }
