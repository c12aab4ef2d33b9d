#pragma once

#include <functional>
#include <memory>

namespace doduvadiv {

// A file kept up to date from the main thread without writing it there: each
// `post` hands over a write that runs on a pool of its own, one at a time, and
// replaces a write that has not started yet, so a burst of changes costs one
// write of the newest state. `wait` returns once nothing is pending or under
// way (it runs a pending write itself rather than wait for a thread); the
// destructor waits too. Any thread may post and wait.
class LatestWrite {
public:
    LatestWrite();
    ~LatestWrite();
    LatestWrite(const LatestWrite &) = delete;
    LatestWrite &operator=(const LatestWrite &) = delete;

    void post(std::function<void()> write);
    void wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace doduvadiv
