/*
 * Holds the process-wide clock behind a mutex; callers get a shared pointer, so a clock still in
 * use survives a swap.
 */
#include "base/Clock.h"

#include <QMutex>

namespace doduvadiv {

namespace {
QMutex g_clockMutex;
std::shared_ptr<Clock> &slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    return clock;
}
} // namespace

std::shared_ptr<Clock> Clock::shared() {
    QMutexLocker lock(&g_clockMutex);
    return slot();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    QMutexLocker lock(&g_clockMutex);
    // Null restores the system clock.
    slot() = clock ? std::move(clock) : std::make_shared<Clock>();
}

} // namespace doduvadiv
