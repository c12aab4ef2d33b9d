#pragma once
// Qt's global thread pool with every thread held, for tests of what the GUI
// thread paints on its own: Qt 6.4's raster engine hands a fill of many spans
// to that pool and waits for it. A held thread lets go when released, or
// gives up after `patience`; a paint that waited for the pool returns only
// once the threads gave up.

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace doduvadiv::test {

class HeldPool {
public:
    explicit HeldPool(int patienceMs) {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_held = pool->maxThreadCount();
        for (int i = 0; i < m_held; ++i)
            pool->start([state = m_state, patienceMs] {
                if (!state->gate.tryAcquire(1, patienceMs))
                    ++state->gaveUp;
            });
        m_ready = QTest::qWaitFor([&] { return pool->activeThreadCount() == m_held; }, 20000);
    }
    ~HeldPool() {
        m_state->gate.release(m_held);
        QThreadPool::globalInstance()->waitForDone(20000);
    }
    // Every thread was taken before the test painted.
    bool ready() const { return m_ready; }
    // Whether a held thread gave up: something waited for the pool that long.
    bool gaveUp() const { return m_state->gaveUp > 0; }

private:
    struct State {
        QSemaphore gate;
        std::atomic<int> gaveUp{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_held = 0;
    bool m_ready = false;
};

} // namespace doduvadiv::test
