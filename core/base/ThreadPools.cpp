#include "base/ThreadPools.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>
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
