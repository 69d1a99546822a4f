#include "platform/freed_memory.h"

#include <malloc.h>

void FreedMemory::giveBack() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
