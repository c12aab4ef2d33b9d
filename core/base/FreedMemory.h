#pragma once

#include <chrono>

namespace doduvadiv {

// Hands the memory the allocator keeps free back to the system. glibc's
// allocator keeps what a program frees for its next allocations, in every
// thread's arena, and returns only the top of each heap by itself: after big
// transient work (a meeting's speech models, a sweep over every meeting on
// the pool) an idle program would hold tens of megabytes it no longer uses.
// A give-back walks the free memory (milliseconds per hundred megabytes):
// once such work is over, never on a hot path. A program that links this
// also has the allocator's thresholds fixed from its start (see the .cpp),
// so that the free tops of the threads' heaps go back as they are freed.
namespace FreedMemory {

// Now, on the calling thread, with a few short threads of its own that cut
// the free tops of the threads' heaps. Whether any memory went back (false
// too where the allocator has no such call). Any thread.
bool giveBack();

// A while after the first call, on the background pool: work that frees
// much as it ends calls it, and the calls until then share that give-back
// (later calls never put it off). Any thread; nothing without an application
// object (its thread keeps the timer).
void giveBackSoon();

// The wait of giveBackSoon, from its first call.
inline constexpr std::chrono::milliseconds soonPause{2000};

} // namespace FreedMemory
} // namespace doduvadiv
