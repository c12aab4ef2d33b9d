#pragma once

#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace doduvadiv::test {

// A loopback server on a thread of its own, so a caller that blocks (a
// flush at quit) does not hold its replies up. Requests are copied out under
// a lock; the reply comes from `answer` (204 when none).
class ThreadedServer {
public:
    explicit ThreadedServer(std::function<ScriptedResponse(const ReceivedRequest &)> answer = {}) {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, answer] {
                m_server = new LoopbackServer;
                m_server->setHandler([this, answer](const ReceivedRequest &request) {
                    {
                        QMutexLocker lock(&m_lock);
                        m_requests.append(request);
                    }
                    return answer ? answer(request) : ScriptedResponse::text({}, 204);
                });
                m_url = m_server->url();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedServer() {
        QMetaObject::invokeMethod(&m_anchor, [this] {
            delete m_server;
            m_anchor.moveToThread(QCoreApplication::instance()->thread());
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url(const QString &path = QStringLiteral("/")) const { return m_url.resolved(QUrl(path)); }
    QList<ReceivedRequest> requests() const {
        QMutexLocker lock(&m_lock);
        return m_requests;
    }
    int count() const { return int(requests().size()); }

private:
    QThread m_thread;
    QObject m_anchor; // lives on m_thread: what runs there is queued to it
    LoopbackServer *m_server = nullptr;
    QUrl m_url;
    mutable QMutex m_lock;
    QList<ReceivedRequest> m_requests;
};

// A reply that sends its headers and then nothing more, keeping the connection open.
inline ScriptedResponse stalling() {
    ScriptedResponse response;
    response.status = 200;
    response.chunks = {{0, QByteArray("{")}};
    response.stallAfterChunks = true;
    return response;
}

} // namespace doduvadiv::test
