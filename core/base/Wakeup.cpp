/*
 * Suspends a coroutine until notify() is called or the thread gives up its waits. Awaiting next()
 * first consumes a remembered notification; otherwise the handle is kept in the object and the
 * object in a per-thread list, until a queued call or abandonAll() resumes it. There is room for
 * one handle, so one coroutine at a time may wait on an object.
 */
#include "base/Wakeup.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <vector>

namespace doduvadiv {

namespace {
// The waits pending on this thread, oldest first.
thread_local std::vector<Wakeup *> t_waiting;
thread_local bool t_givenUp = false;

void forget(Wakeup *wakeup) { std::erase(t_waiting, wakeup); }

void abandonAtExit() { Wakeup::abandonAll(); }
} // namespace

Wakeup::Wakeup(QObject *parent) : QObject(parent) {
    static bool hooked = false;
    if (!hooked && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        hooked = true;
        qAddPostRoutine(abandonAtExit);
    }
}

Wakeup::~Wakeup() {
    if (m_waiting)
        forget(this);
}

bool Wakeup::Awaiter::await_ready() noexcept {
    if (t_givenUp) {
        m_wakeup->m_abandoned = true;
        return true;
    }
    if (!m_wakeup->m_pending)
        return false;
    m_wakeup->m_pending = false;
    return true;
}

void Wakeup::Awaiter::await_suspend(std::coroutine_handle<> handle) noexcept {
    m_wakeup->m_waiting = handle;
    t_waiting.push_back(m_wakeup);
}

void Wakeup::Awaiter::await_resume() const {
    if (m_wakeup->m_abandoned)
        throw CancelledError();
}

void Wakeup::notify() {
    m_pending = true;
    // Several calls before the event loop runs share one queued resumption.
    if (!m_waiting || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (!m_waiting)
                return;
            // Cleared before resuming, or the coroutine's next wait would return at once for an
            // event it has already seen.
            m_pending = false;
            resumeWaiting();
        },
        Qt::QueuedConnection);
}

void Wakeup::resumeWaiting() {
    const std::coroutine_handle<> handle = std::exchange(m_waiting, {});
    // Both the handle and the list entry are cleared first, so the resumed coroutine can wait on
    // this object again.
    forget(this);
    // May delete this object.
    handle.resume();
}

void Wakeup::abandonAll() {
    t_givenUp = true;
    // A resumed coroutine may delete other waits or begin new ones (which end at once).
    while (!t_waiting.empty()) {
        Wakeup *wakeup = t_waiting.front();
        wakeup->m_abandoned = true;
        wakeup->resumeWaiting();
    }
}

} // namespace doduvadiv
