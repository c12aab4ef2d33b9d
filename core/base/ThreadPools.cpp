#include "base/ThreadPools.h"

#include "base/FreedMemory.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace doduvadiv::ThreadPools {

namespace {
QMutex &mutex() {
    static auto *m = new QMutex;
    return *m;
}
std::vector<QThreadPool *> &pools() {
    static auto *list = new std::vector<QThreadPool *>;
    return *list;
}
} // namespace

QThreadPool &create(int maxThreadCount) {
    auto *pool = new QThreadPool();
    pool->setMaxThreadCount(maxThreadCount);
    pool->setExpiryTimeout(5000);
    QMutexLocker lock(&mutex());
    if (pools().empty())
        qAddPostRoutine(&waitForAll);
    pools().push_back(pool);
    return *pool;
}

QThreadPool &background() {
    // As many threads as Qt's global pool would give the same work.
    static QThreadPool &pool = create(std::max(2, QThread::idealThreadCount()));
    return pool;
}

namespace {
// From this many items a forEach gives freed memory back after it.
constexpr std::size_t sweepToGiveBack = 64;

// One forEach: the next index to claim, and how many calls have returned. A
// helper that starts after every index is claimed touches nothing else, so it
// may outlive the call that started it.
struct Sweep {
    std::size_t count = 0;
    const std::function<void(std::size_t)> *work = nullptr;
    std::atomic<std::size_t> next{0};
    QMutex mutex;
    QWaitCondition allDone;
    std::size_t done = 0;

    void drain() {
        std::size_t finished = 0;
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*work)(i);
            ++finished;
        }
        if (finished == 0)
            return;
        QMutexLocker lock(&mutex);
        done += finished;
        if (done == count)
            allDone.wakeAll();
    }
};
} // namespace

void forEach(QThreadPool &pool, std::size_t count, const std::function<void(std::size_t)> &work) {
    if (count == 0)
        return;
    auto sweep = std::make_shared<Sweep>();
    sweep->count = count;
    sweep->work = &work;
    // Only threads free now: a queued helper could wait behind the caller's own task.
    const std::size_t helpers = std::min(count - 1, std::size_t(std::max(0, pool.maxThreadCount())));
    for (std::size_t h = 0; h < helpers; ++h)
        if (!pool.tryStart([sweep] { sweep->drain(); }))
            break;
    sweep->drain();
    {
        QMutexLocker lock(&sweep->mutex);
        while (sweep->done < count)
            sweep->allDone.wait(&sweep->mutex);
    }
    // A sweep over many items (every meeting) leaves its temporaries free in
    // the helpers' arenas, which glibc would keep for good.
    if (count >= sweepToGiveBack)
        FreedMemory::giveBackSoon();
}

void waitForAll() {
    // Work on one pool may start work on another: wait until a whole round
    // finds all of them idle.
    for (bool busy = true; busy;) {
        busy = false;
        std::vector<QThreadPool *> all{QThreadPool::globalInstance()};
        {
            QMutexLocker lock(&mutex());
            all.insert(all.end(), pools().begin(), pools().end());
        }
        for (QThreadPool *pool : all) {
            if (pool->activeThreadCount() > 0)
                busy = true;
            pool->waitForDone();
        }
    }
}

} // namespace doduvadiv::ThreadPools
