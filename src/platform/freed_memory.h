// Memory that the program has freed, handed back to the system.
#pragma once

namespace FreedMemory {
// From now on every block of 2 MiB and more is mapped on its own and goes back to the system when it is freed.
// Left to itself, the allocator raises that bound after each large block freed, and from then on places such
// blocks inside its heaps, where the gaps they leave stay resident: a player's frames come and go with every
// episode. Smaller blocks stay in the heaps, where work that reuses its buffers wants them. Called once, at the
// start of the process: the allocator's moving bound cannot be had back, so the whole process keeps one.
void boundLargeBlocks();
// Hands the free memory inside the heaps back to the system: after large work (a restore, a backup, a big
// import) that leaves the heaps large and mostly empty.
void giveBack();
}  // namespace FreedMemory
