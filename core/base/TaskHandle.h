#pragma once

#include "base/Async.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace doduvadiv {

namespace detail {
class TaskState : public QObject {
    Q_OBJECT
public:
    bool done = false;
    CancelToken token;
Q_SIGNALS:
    void finished();
};
} // namespace detail

// A started piece of work that others can wait for or cancel, like an
// unstructured task: it begins on the next turn of the event loop (after the
// code that started it has returned), and any number of callers may await it.
// Cancelling sets its token; the work checks it after each of its awaits.
class TaskHandle {
public:
    using Body = std::function<QCoro::Task<void>(CancelToken)>;

    static TaskHandle start(Body body) {
        TaskHandle handle;
        handle.m_state = std::make_shared<detail::TaskState>();
        run(handle.m_state, std::move(body));
        return handle;
    }

    bool isDone() const { return !m_state || m_state->done; }
    void cancel() const {
        if (m_state)
            m_state->token.cancel();
    }
    CancelToken token() const { return m_state ? m_state->token : CancelToken(); }

    // Returns once the work has ended, whatever its outcome.
    QCoro::Task<void> wait() const {
        auto state = m_state;
        if (!state || state->done)
            co_return;
        co_await qCoro(state.get(), &detail::TaskState::finished);
    }

private:
    // The body lives in this frame, so a lambda's captures stay valid while it runs.
    static QCoro::Task<void> run(std::shared_ptr<detail::TaskState> state, Body body) {
        // Tasks are built in their own statement: GCC 12 mishandles temporaries across a co_await.
        auto turn = sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        if (!state->token.isCancelled()) {
            try {
                auto work = body(state->token);
                co_await std::move(work);
            } catch (...) {
                // Work reports its own failures; an escaped error only ends it.
            }
        }
        state->done = true;
        Q_EMIT state->finished();
    }

    std::shared_ptr<detail::TaskState> m_state;
};

} // namespace doduvadiv
