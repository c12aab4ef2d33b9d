#pragma once

namespace doduvadiv::ShortSlices {

// Asks the kernel to run the calling thread, and every thread it starts
// after, in short slices: a program that answers keys. On a busy machine
// the scheduler then runs such a thread soon after it wakes (a key reaching
// the GUI thread, a keystroke's search done on the pool), instead of after a
// busy neighbour's whole slice; its share of the processors stays the same.
// Linux 6.12 and later honour it (the slice sched_setattr takes for a normal
// thread); earlier kernels ignore it. The thread's policy and nice value stay.
void askFor();

} // namespace doduvadiv::ShortSlices
