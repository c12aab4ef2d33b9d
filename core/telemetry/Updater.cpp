/*
 * Runs one update check as a coroutine and turns its result or its exception into a signal.
 */
#include "telemetry/Updater.h"

#include <QPointer>

namespace doduvadiv {

void Updater::checkInBackground() { QCoro::connect(backgroundCheck(), this, [] {}); }

QCoro::Task<void> Updater::backgroundCheck() {
    QPointer<Updater> self(this);
    std::exception_ptr failure;
    std::optional<Found> found;
    try {
        auto checking = check();
        found = co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The updater may have been destroyed while the check was suspended; then there is nobody to
    // signal.
    if (!self)
        co_return;
    if (failure)
        Q_EMIT self->cycleFailed(failure);
    else
        Q_EMIT self->updateFound(found->version, false);
}

} // namespace doduvadiv
