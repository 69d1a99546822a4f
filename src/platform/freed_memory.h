// Memory that the program has freed, handed back to the system.
#pragma once

namespace FreedMemory {
// While `on`, every large block (128 KiB and more) is mapped on its own and goes back to the system when it is
// freed. Left to itself, the allocator raises that bound after each large block freed, and from then on places such
// blocks inside its heaps, where the gaps they leave stay resident: right for work that reuses its buffers, wrong
// for a player whose frames come and go with every episode. Off gives the allocator its highest bound.
void keepLargeBlocksApart(bool on);
// Hands the free memory inside the heaps back to the system: after large work (a restore, a backup, a big
// import) that leaves the heaps large and mostly empty.
void giveBack();
}  // namespace FreedMemory
