#pragma once

#include "base/Error.h"
#include "base/Wakeup.h"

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
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace doduvadiv {

// Shared flag a caller sets to ask running work to stop. Work checks it
// after every co_await, and work that waits on something outside (a child
// process, a network reply, a timer) registers a stop action that ends the
// wait at once. Cancelled work installs no result and reports no error.
// Copies share one state; a token may be cancelled from any thread.
class CancelToken {
    struct State;

public:
    // Keeps a stop action registered for as long as it lives.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

    private:
        friend class CancelToken;
        Registration(std::weak_ptr<State> state, quint64 id) : m_state(std::move(state)), m_id(id) {}
        void release();
        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    CancelToken();

    // Sets the flag, runs the registered stop actions and cancels the children.
    void cancel() const;
    bool isCancelled() const;
    // Throws CancelledError when cancelled.
    void check() const;

    // A token that is cancelled with this one but can also be cancelled on
    // its own (one part of the work given up, the rest going on).
    CancelToken child() const;

    // Runs `stop` when the token is cancelled: at once inside cancel() when
    // that runs on the context's thread, else queued to it; never after the
    // context is gone or the registration dropped. On a token already
    // cancelled, `stop` is queued to the context.
    [[nodiscard]] Registration onCancel(QObject *context, std::function<void()> stop) const;

private:
    static void cancelState(const std::shared_ptr<State> &state);
    std::shared_ptr<State> m_state;
};

namespace detail {
// Fires `done` once: either the work finished or the timer ran out.
class Race : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool interrupted = false; // ended by the timer or a stop, not by the work
    void finish(bool byInterruption) {
        if (finished)
            return;
        finished = true;
        interrupted = byInterruption;
        wakeup.notify();
        Q_EMIT done();
    }

    // Waits for finish(). A wait given up at program end deletes the race
    // (its owner never gets to) and throws CancelledError.
    class Ended {
    public:
        explicit Ended(Race *race) : m_race(race), m_wait(race->wakeup.next()) {}
        bool await_ready() noexcept { return m_race->finished || m_wait.await_ready(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_wait.await_suspend(handle); }
        void await_resume() {
            if (m_race->wakeup.abandoned()) {
                delete m_race;
                throw CancelledError();
            }
        }

    private:
        Race *m_race;
        Wakeup::Awaiter m_wait;
    };
    Ended ended() { return Ended(this); }

Q_SIGNALS:
    void done();

private:
    Wakeup wakeup;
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

// Races the work against a timer. On time-out cancels `token` (give the work
// that token, or a child of it, so that the stop reaches its child process,
// reply or timer) and throws TimeoutError (or the error given) at once; work
// that ignores its token goes on alone and its result is dropped. Pass a
// child of any token that must stay usable after the time-out.
template <typename T, typename E = TimeoutError>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, CancelToken token = CancelToken(),
                           E onTimeout = E()) {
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
        co_await race->ended();
    }
    const bool timedOut = race->interrupted;
    timer->stop();
    race->deleteLater();
    if (timedOut) {
        token.cancel();
        throw onTimeout;
    }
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

// Waits without blocking the event loop; a cancelled token ends the wait at
// once with CancelledError.
inline QCoro::Task<void> sleepFor(std::chrono::milliseconds duration, CancelToken token = CancelToken()) {
    token.check();
    auto *race = new detail::Race;
    auto *timer = new QTimer(race);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, race, [race] { race->finish(false); });
    CancelToken::Registration stop = token.onCancel(race, [race] { race->finish(true); });
    timer->start(duration);
    co_await race->ended();
    const bool cancelled = race->interrupted;
    race->deleteLater();
    if (cancelled)
        throw CancelledError();
}

} // namespace doduvadiv
