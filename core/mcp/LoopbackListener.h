#pragma once

#include "base/Async.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace doduvadiv {


// The short-lived local HTTP endpoint that receives the browser's redirect
// at the end of an OAuth sign-in. It listens on 127.0.0.1 only, on a port the
// system picks, answers each connection once and hands the query of a
// "/callback" request to the sign-in waiting for it. Lives on the thread
// that created it; every callback runs there.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    using Parameters = QMap<QString, QString>;

    explicit LoopbackListener(QObject *parent = nullptr);
    ~LoopbackListener() override;

    // Starts listening on the first call and returns the port. Throws Error
    // with the system's reason when it cannot listen.
    quint16 port();

    // The parameters of the first redirect (one that came before the call is
    // returned at once). Throws OAuthError::timedOut() after `timeout`, and
    // CancelledError once `cancel` is cancelled.
    QCoro::Task<Parameters> waitForCallback(std::chrono::milliseconds timeout, CancelToken cancel = CancelToken());

    // Stops listening and drops open connections. Never restarted.
    void cancel();

    // Answers for one request's first read: what to send back (empty: close
    // without a reply) and the redirect's parameters, if it is one.
    struct Answer {
        QByteArray reply;
        std::optional<Parameters> redirect;
    };
    static Answer answer(const QByteArray &request);

    static constexpr qint64 maxRequestBytes = 16384;

private:
    void onNewConnection();
    void onFirstRead(QTcpSocket *socket);
    void deliver(const Parameters &parameters);
    void releaseConnections();

    static constexpr std::chrono::milliseconds closingGrace{5000};

    QTcpServer *m_server = nullptr;
    bool m_cancelled = false;
    std::optional<Parameters> m_received;
    QPointer<detail::Race> m_waiter;
    std::optional<Parameters> m_handed; // for the waiter
};

} // namespace doduvadiv
