// The process heap under the media library, which starts and ends many threads of its own with every player:
// without these, each player's freed memory stays with the heaps of threads long gone.
#pragma once

namespace Memory {
// Caps the number of per-thread heaps, so that the threads of later players reuse what earlier ones freed.
// Called before the first player starts.
void shareThreadHeaps();
// Hands memory freed by a large owner (a player that ended) back to the system.
void releaseFreed();
}  // namespace Memory
