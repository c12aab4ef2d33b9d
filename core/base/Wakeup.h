#pragma once

#include <QObject>

#include <coroutine>

namespace doduvadiv {

// Lets one coroutine wait for "something happened" without missing an event:
// a notify() while nobody waits is remembered and the next wait returns at
// once. The resumption is queued on this object, so it is dropped when the
// object goes away.
//
// Work still waiting when the program ends would keep its coroutine frames
// (and all they hold) forever: at the end of the program every wait still
// pending on the main thread ends with CancelledError, so that work unwinds
// and frees what it holds.
class Wakeup : public QObject {
    Q_OBJECT
public:
    explicit Wakeup(QObject *parent = nullptr);
    ~Wakeup() override;

    class Awaiter {
    public:
        explicit Awaiter(Wakeup *wakeup) : m_wakeup(wakeup) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> handle) noexcept;
        // Throws CancelledError when the wait was given up at program end.
        void await_resume() const;

    private:
        Wakeup *m_wakeup;
    };

    Awaiter next() { return Awaiter(this); }
    void notify();
    // True once a wait on this object was given up.
    bool abandoned() const { return m_abandoned; }

    // Ends every wait pending on the calling thread with CancelledError;
    // waits begun on it later end at once the same way.
    static void abandonAll();

private:
    void resumeWaiting();

    std::coroutine_handle<> m_waiting;
    bool m_pending = false;
    bool m_scheduled = false;
    bool m_abandoned = false;
};

} // namespace doduvadiv
