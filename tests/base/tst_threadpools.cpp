// Work spread over a pool's free threads and the caller: every index once,
// also from inside the pool with all its threads busy. Writes handed to the
// pool one at a time, the newest replacing one not started.
#include "support/TestMain.h"
#include "base/LatestWrite.h"
#include "base/ThreadPools.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <QThread>

#include <atomic>
#include <mutex>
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

    // While one write runs, later ones wait and only the newest of them runs;
    // none runs beside another, none on the caller's thread unless it waits.
    void latestWriteRunsTheNewestOneAtATime() {
        QSemaphore started, release;
        std::mutex m;
        std::vector<int> ran;
        std::atomic<int> inside{0}, overlaps{0};
        std::atomic<bool> onCaller{false};
        QThread *caller = QThread::currentThread();
        const auto write = [&](int n, bool gate) {
            return [&, n, gate] {
                if (++inside > 1)
                    ++overlaps;
                if (QThread::currentThread() == caller)
                    onCaller = true;
                if (gate) {
                    started.release();
                    release.acquire();
                }
                {
                    std::lock_guard lock(m);
                    ran.push_back(n);
                }
                --inside;
            };
        };
        {
            LatestWrite writes;
            writes.post(write(1, true));
            QVERIFY(started.tryAcquire(1, 30000));
            for (int n = 2; n <= 5; ++n)
                writes.post(write(n, false));
            release.release();
            writes.wait();
            QCOMPARE(ran, (std::vector<int>{1, 5}));
            QVERIFY(!onCaller);
            // A burst ends with its newest write, which the writer's end waits for.
            for (int n = 6; n <= 40; ++n)
                writes.post(write(n, false));
        }
        QCOMPARE(ran.back(), 40);
        QCOMPARE(overlaps.load(), 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestThreadPools)
#include "tst_threadpools.moc"
