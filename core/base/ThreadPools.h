#pragma once

class QThreadPool;

namespace doduvadiv::ThreadPools {

// A thread pool of our own beside Qt's global one. It is never destroyed;
// before the process ends its work is waited for like the global pool's.
QThreadPool &create(int maxThreadCount);

// Waits until the global pool and every pool made by `create` are idle. The
// application's end calls it; a mode that ends with exit() must call it
// first, or threads still working meet statics being destroyed.
void waitForAll();

} // namespace doduvadiv::ThreadPools
