// Work spread over a pool's free threads and the caller: every index once,
// also from inside the pool with all its threads busy.
#include "support/TestMain.h"
#include "base/ThreadPools.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <vector>

using namespace doduvadiv;

class TestThreadPools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyIndexOnce_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 5000;
    }
    void everyIndexOnce() {
        QFETCH(int, count);
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        ThreadPools::forEach(pool, size_t(count), [&](size_t i) { ++calls[i]; });
        for (const auto &c : calls)
            QCOMPARE(c.load(), 1);
    }

    // Every thread of the pool runs a forEach on that same pool, and each
    // call nests another: nothing waits for a thread that never comes free.
    void nestedFromAFullPool() {
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        constexpr size_t outer = 40, inner = 25;
        std::vector<std::atomic<int>> calls(outer * inner * 2);
        QSemaphore started, finished;
        for (size_t task = 0; task < 2; ++task) {
            pool.start([&, task] {
                started.release();
                started.acquire(2); // both threads busy before either maps
                started.release(2);
                ThreadPools::forEach(pool, outer, [&](size_t o) {
                    ThreadPools::forEach(pool, inner, [&](size_t i) { ++calls[(task * outer + o) * inner + i]; });
                });
                finished.release();
            });
        }
        QVERIFY(finished.tryAcquire(2, 60000));
        for (const auto &c : calls)
            QCOMPARE(c.load(), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestThreadPools)
#include "tst_threadpools.moc"
