#pragma once

#include <QNetworkReply>
#include <QObject>

#include <coroutine>

namespace doduvadiv {

// Lets a coroutine wait for "something happened to the reply" (data, head,
// end) without missing an event: a signal that fires while the coroutine is
// busy is remembered, and the next wait returns at once. The resumption is
// queued on the pump itself, so it is dropped when the pump goes away.
class ReplyPump : public QObject {
    Q_OBJECT
public:
    explicit ReplyPump(QNetworkReply *reply) {
        connect(reply, &QNetworkReply::readyRead, this, &ReplyPump::notify);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyPump::notify);
        connect(reply, &QNetworkReply::finished, this, &ReplyPump::notify);
    }

    struct Awaiter {
        ReplyPump *pump;
        bool await_ready() noexcept {
            if (!pump->m_pending)
                return false;
            pump->m_pending = false;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pump->m_waiting = handle; }
        void await_resume() noexcept {}
    };
    Awaiter next() { return Awaiter{this}; }

private:
    void notify() {
        m_pending = true;
        if (!m_waiting || m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scheduled = false;
                const std::coroutine_handle<> handle = m_waiting;
                m_waiting = {};
                m_pending = false;
                if (handle)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }

    std::coroutine_handle<> m_waiting;
    bool m_pending = false;
    bool m_scheduled = false;
};

} // namespace doduvadiv
