#include "platform/freed_memory.h"

#include <windows.h>

// The process heap gives back what it can; the C runtime's allocator draws on it.
void FreedMemory::giveBack() { HeapCompact(GetProcessHeap(), 0); }
