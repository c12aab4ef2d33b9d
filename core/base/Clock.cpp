#include "base/Clock.h"

#include <QMutex>

namespace doduvadiv {

namespace {
QMutex g_mutex;
std::shared_ptr<Clock> &slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    return clock;
}
} // namespace

std::shared_ptr<Clock> Clock::shared() {
    QMutexLocker lock(&g_mutex);
    return slot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    QMutexLocker lock(&g_mutex);
    slot() = clock ? std::move(clock) : std::make_shared<Clock>();
}

} // namespace doduvadiv
