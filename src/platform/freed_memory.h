// Memory that the program has freed, handed back to the system.
#pragma once

namespace FreedMemory {
// Returns the free pages that the allocator keeps, in every heap, to the system. Worth its few milliseconds after
// a large piece of work whose threads allocated and freed much (a video's decoders), whose free pages the allocator
// would otherwise keep for good, scattered among heaps that nothing reuses in time.
void giveBack();
}  // namespace FreedMemory
