/*
 * Implements cooperative cancellation on a state shared by all copies of a token. Cancelling sets
 * the atomic flag first, then runs the registered stop actions in registration order, then cancels
 * the children the same way. The flag is set before the lock is taken, and child() and onCancel()
 * read it while holding the lock, so a child or stop added during a cancel is either found by it
 * or sees the flag.
 */
#include "base/Async.h"

#include <QMetaObject>
#include <QMutex>
#include <QThread>

#include <vector>

namespace doduvadiv {

struct CancelToken::State {
    struct Stop {
        quint64 id = 0;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::atomic<bool> cancelled{false};
    // Guards nextId, stops and children; the flag is atomic, so isCancelled() needs no lock.
    QMutex lock;
    // Starts at 1 because id 0 marks a Registration that holds nothing.
    quint64 nextId = 1;
    std::vector<Stop> stops;
    // Weak, so a parent does not keep the state of a finished child alive.
    std::vector<std::weak_ptr<State>> children;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

bool CancelToken::isCancelled() const { return m_state->cancelled.load(); }

void CancelToken::check() const {
    if (isCancelled())
        throw CancelledError();
}

void CancelToken::cancel() const { cancelState(m_state); }

namespace {
void runStop(QPointer<QObject> context, std::function<void()> action) {
    QObject *target = context.data();
    if (!target || !action)
        return;
    if (target->thread() == QThread::currentThread())
        action();
    else
        QMetaObject::invokeMethod(target, std::move(action), Qt::QueuedConnection);
}
} // namespace

void CancelToken::cancelState(const std::shared_ptr<State> &state) {
    // Only the first cancel gets past this, so the actions run once even when two threads cancel
    // together; the later caller may return before they have finished.
    if (state->cancelled.exchange(true))
        return;
    // One action at a time, taken out under the lock: an action may drop
    // another registration (or add one), and a dropped one never runs.
    while (true) {
        State::Stop stop;
        {
            QMutexLocker locker(&state->lock);
            if (state->stops.empty())
                break;
            stop = std::move(state->stops.front());
            state->stops.erase(state->stops.begin());
        }
        // Run with the lock released: the mutex is not recursive, and the action may call
        // release() or onCancel() on this same state.
        runStop(stop.context, std::move(stop.action));
    }
    std::vector<std::weak_ptr<State>> children;
    {
        QMutexLocker locker(&state->lock);
        children.swap(state->children);
    }
    for (const std::weak_ptr<State> &weak : children)
        if (const std::shared_ptr<State> child = weak.lock())
            cancelState(child);
}

CancelToken CancelToken::child() const {
    CancelToken token;
    {
        QMutexLocker locker(&m_state->lock);
        if (!m_state->cancelled.load()) {
            // Children of long-lived tokens come and go: forget the gone ones.
            std::erase_if(m_state->children, [](const std::weak_ptr<State> &c) { return c.expired(); });
            m_state->children.push_back(token.m_state);
            return token;
        }
    }
    token.m_state->cancelled.store(true);
    return token;
}

CancelToken::Registration CancelToken::onCancel(QObject *context, std::function<void()> stop) const {
    {
        QMutexLocker locker(&m_state->lock);
        if (!m_state->cancelled.load()) {
            const quint64 id = m_state->nextId++;
            m_state->stops.push_back({id, QPointer<QObject>(context), std::move(stop)});
            return Registration(m_state, id);
        }
    }
    if (context)
        QMetaObject::invokeMethod(context, std::move(stop), Qt::QueuedConnection);
    return Registration();
}

CancelToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0)) {}

CancelToken::Registration &CancelToken::Registration::operator=(Registration &&other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancelToken::Registration::~Registration() { release(); }

void CancelToken::Registration::release() {
    if (m_id == 0)
        return;
    // The state may be gone with its last token. An action already taken out to run is not found
    // here, so nothing is erased.
    if (const std::shared_ptr<State> state = m_state.lock()) {
        QMutexLocker locker(&state->lock);
        std::erase_if(state->stops, [this](const State::Stop &s) { return s.id == m_id; });
    }
    m_state.reset();
    m_id = 0;
}

} // namespace doduvadiv
