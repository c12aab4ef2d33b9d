#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QThreadPool;

namespace doduvadiv::ThreadPools {

// A thread pool of our own beside Qt's global one. It is never destroyed;
// before the process ends its work is waited for like the global pool's.
QThreadPool &create(int maxThreadCount);

// The pool for the application's own background work: reading, indexing,
// transcribing, saving. Qt's raster painter splits large fills over Qt's
// global pool and waits for them, so nothing long may queue there.
QThreadPool &background();

// Calls `work(i)` for every i below `count` and returns once every call has
// returned. The calling thread works through the indices itself, helped by
// whichever of `pool`'s threads are free; it never waits for a thread to
// become free. So it may be called from a thread of `pool` itself, with the
// pool full (where a blocking map queued on the same pool waits for ever).
// `work` must not throw; calls run in any order, at once. After a sweep of
// many items the memory it freed goes back to the system a little later
// (FreedMemory::giveBackSoon).
void forEach(QThreadPool &pool, std::size_t count, const std::function<void(std::size_t)> &work);

// The slots a forEach filled, in their order, the empty ones left out.
template <class T> std::vector<T> filled(std::vector<std::optional<T>> &&slots) {
    std::vector<T> out;
    out.reserve(slots.size());
    for (std::optional<T> &slot : slots)
        if (slot)
            out.push_back(std::move(*slot));
    return out;
}

// Waits until the global pool and every pool made by `create` are idle. The
// application's end calls it; a mode that ends with exit() must call it
// first, or threads still working meet statics being destroyed.
void waitForAll();

} // namespace doduvadiv::ThreadPools
