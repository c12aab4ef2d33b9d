#pragma once

#include "base/Async.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace doduvadiv {

namespace detail {
class TaskState : public QObject {
    Q_OBJECT
public:
    using Body = std::function<QCoro::Task<void>(CancelToken)>;
    bool done = false;
    CancelToken token;
    // Until the work begins: its body, and the state itself, so that work
    // nobody keeps a handle to still runs. Cancelled before it begins, the
    // work ends at once and frees both, without waiting for a turn of the
    // event loop that may never come (an owner going away at exit).
    Body unbegun;
    std::shared_ptr<TaskState> keep;
    CancelToken::Registration dropOnCancel;

    void drop() {
        if (!unbegun)
            return;
        unbegun = nullptr;
        dropOnCancel = CancelToken::Registration();
        done = true;
        const std::shared_ptr<TaskState> self = std::move(keep);
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};
} // namespace detail

// A started piece of work that others can wait for or cancel, like an
// unstructured task: it begins on the next turn of the event loop (after the
// code that started it has returned), and any number of callers may await it.
// Cancelling sets its token; the work checks it after each of its awaits,
// and work that has not begun never begins.
class TaskHandle {
public:
    using Body = detail::TaskState::Body;

    static TaskHandle start(Body body) {
        TaskHandle handle;
        auto state = std::make_shared<detail::TaskState>();
        state->unbegun = std::move(body);
        state->keep = state;
        detail::TaskState *raw = state.get();
        state->dropOnCancel = state->token.onCancel(raw, [raw] { raw->drop(); });
        // A call posted to the state goes with it, unlike a timer's.
        QMetaObject::invokeMethod(raw, [raw] { begin(raw); }, Qt::QueuedConnection);
        handle.m_state = std::move(state);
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
    static void begin(detail::TaskState *raw) {
        // Cancelled from another thread: the drop is still on its way.
        if (raw->token.isCancelled()) {
            raw->drop();
            return;
        }
        std::shared_ptr<detail::TaskState> state = std::move(raw->keep);
        if (!state || !raw->unbegun)
            return;
        raw->dropOnCancel = CancelToken::Registration();
        Body body = std::move(raw->unbegun);
        raw->unbegun = nullptr;
        run(std::move(state), std::move(body));
    }

    // The body lives in this frame, so a lambda's captures stay valid while it runs.
    static QCoro::Task<void> run(std::shared_ptr<detail::TaskState> state, Body body) {
        try {
            // Tasks are built in their own statement: GCC 12 mishandles temporaries across a co_await.
            auto work = body(state->token);
            co_await std::move(work);
        } catch (...) {
            // Work reports its own failures; an escaped error only ends it.
        }
        state->done = true;
        Q_EMIT state->finished();
    }

    std::shared_ptr<detail::TaskState> m_state;
};

} // namespace doduvadiv
