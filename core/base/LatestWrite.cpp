#include "base/LatestWrite.h"

#include "base/ThreadPools.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace doduvadiv {

namespace {
// Writes are short and must not queue behind long work on the global pool.
QThreadPool &writers() {
    static QThreadPool &pool = ThreadPools::create(2);
    return pool;
}
} // namespace

struct LatestWrite::State {
    QMutex mutex;
    QWaitCondition idle;
    std::function<void()> pending;
    bool running = false;   // a write is under way
    bool scheduled = false; // a pool task will look for the pending write

    // Runs pending writes while no one else runs one; called with the mutex held.
    void runPending(QMutexLocker<QMutex> &lock) {
        while (pending && !running) {
            std::function<void()> write = std::move(pending);
            pending = nullptr;
            running = true;
            lock.unlock();
            write();
            lock.relock();
            running = false;
            idle.wakeAll();
        }
    }
};

LatestWrite::LatestWrite() : m_state(std::make_shared<State>()) {}

LatestWrite::~LatestWrite() { wait(); }

void LatestWrite::post(std::function<void()> write) {
    QMutexLocker lock(&m_state->mutex);
    m_state->pending = std::move(write);
    if (m_state->scheduled || m_state->running)
        return; // the task under way takes the newest write next
    m_state->scheduled = true;
    writers().start([state = m_state] {
        QMutexLocker lock(&state->mutex);
        state->scheduled = false;
        state->runPending(lock);
    });
}

void LatestWrite::wait() {
    QMutexLocker lock(&m_state->mutex);
    for (;;) {
        m_state->runPending(lock);
        if (!m_state->running && !m_state->pending)
            return;
        m_state->idle.wait(&m_state->mutex);
    }
}

} // namespace doduvadiv
