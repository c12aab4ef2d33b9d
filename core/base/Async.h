#pragma once

#include "base/Error.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace doduvadiv {

// Shared flag a caller sets to ask running work to stop. Work checks it
// after every co_await; cancelled work installs no result and reports no error.
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }
    // Throws CancelledError when cancelled.
    void check() const {
        if (isCancelled())
            throw CancelledError();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

namespace detail {
// Fires `done` once: either the work finished or the timer ran out.
class Race : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool timedOut = false;
    void finish(bool byTimeout) {
        if (finished)
            return;
        finished = true;
        timedOut = byTimeout;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

template <typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome, QPointer<Race> race) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    if (race)
        race->finish(false);
}
} // namespace detail

// Races the work against a timer. On time-out throws TimeoutError (or the
// error given); the work goes on to its end in the background and its result
// is dropped.
template <typename T, typename E = TimeoutError>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, E onTimeout = E()) {
    // The race object outlives this frame until the event loop deletes it,
    // since its signal is what resumes us.
    auto *race = new detail::Race;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    QPointer<detail::Race> guard(race);
    auto *timer = new QTimer(race);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, race, [race] { race->finish(true); });
    // Started eagerly: it runs until its first suspension right here.
    detail::runInto<T>(std::move(task), outcome, guard);
    if (!race->finished) {
        timer->start(limit);
        co_await qCoro(race, &detail::Race::done);
    }
    const bool timedOut = race->timedOut;
    timer->stop();
    race->deleteLater();
    if (timedOut)
        throw onTimeout;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

// Runs the task to its end in a nested event loop and returns its result or
// rethrows its error. (QCoro::waitFor loses errors and never returns then.)
template <typename T> T waitFor(QCoro::Task<T> task) {
    QEventLoop loop;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto *race = new detail::Race;
    QObject::connect(race, &detail::Race::done, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    detail::runInto<T>(std::move(task), outcome, QPointer<detail::Race>(race));
    if (!race->finished)
        loop.exec();
    delete race;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Waits without blocking the event loop.
inline QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace doduvadiv
