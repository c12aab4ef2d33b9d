#pragma once

namespace doduvadiv {

// Hands the memory the allocator keeps free back to the system. glibc's
// allocator keeps what a program frees for its next allocations, in every
// thread's arena: after big transient work (a meeting's speech models, a
// first start over many meetings) an idle program would hold it for good.
// Costs a walk over the free memory (milliseconds per hundred megabytes):
// call it once such work is over, never on a hot path. Any thread.
namespace FreedMemory {

// Whether any memory went back (false too where the allocator has no such call).
bool giveBack();

} // namespace FreedMemory
} // namespace doduvadiv
