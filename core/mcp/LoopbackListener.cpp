/*
 * Receives the browser's redirect on a loopback port and turns its query into the result of a
 * waiting coroutine. Each accepted socket goes from onNewConnection to onFirstRead, which lets
 * answer() judge the bytes, writes the reply and passes a redirect on to deliver(). From there the
 * parameters go to m_handed when a coroutine is waiting, or to m_received for a later
 * waitForCallback. No connection can arrive before port() has been called, and after cancel()
 * port() throws instead of listening again.
 */
#include "mcp/LoopbackListener.h"

#include "mcp/OAuthError.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace doduvadiv {

namespace {

const QByteArray notFound = QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");

QByteArray page(bool connected) {
    const QByteArray heading = connected ? QByteArrayLiteral("Connected to Doduvadiv")
                                         : QByteArrayLiteral("Sign-in was not completed");
    return QByteArrayLiteral("<html><body style=\"font-family:-apple-system;text-align:center;padding-top:80px\">\n"
                             "<h2>") +
           heading +
           QByteArrayLiteral("</h2>\n<p>You can close this tab and go back to Doduvadiv.</p></body></html>");
}

// The body is built first because Content-Length must give its size in bytes.
QByteArray pageReply(bool connected) {
    const QByteArray body = page(connected);
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ") +
           QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

// Query items folded in order: a later item replaces an earlier one of the
// same name, and an item without "=" removes the name.
LoopbackListener::Parameters redirectParameters(const QString &target) {
    // "/callback?code=a%20b&state=x&state" gives {code: "a b"}: state is inserted as "x", then
    // removed by the bare "state". A "+" stays a plus sign, since only percent escapes are
    // decoded.
    LoopbackListener::Parameters out;
    // The target is only a path and query, so a scheme and host are put in front for QUrl to
    // parse. A target that strict parsing rejects gives an empty map, as does one without a query.
    const QUrl url(QStringLiteral("http://localhost") + target, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return out;
    // The query stays encoded until it has been split. In "code=a%26b" the value then comes out as
    // "a&b"; decoding first would cut it in two at the "&".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            out.remove(QUrl::fromPercentEncoding(item.toUtf8()));
            continue;
        }
        out.insert(QUrl::fromPercentEncoding(item.left(eq).toUtf8()),
                   QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
    }
    return out;
}

} // namespace

LoopbackListener::LoopbackListener(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackListener::onNewConnection);
}

LoopbackListener::~LoopbackListener() { releaseConnections(); }

// Repeated calls return the same port while the server listens. The cancelled test comes after
// that one and before listen(), so a stopped listener cannot open a second port.
quint16 LoopbackListener::port() {
    if (m_server->isListening())
        return m_server->serverPort();
    if (m_cancelled)
        throw Error(QStringLiteral("The sign-in listener was stopped"));
    // 127.0.0.1 only: nothing off this computer can reach the redirect.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw Error(m_server->errorString());
    return m_server->serverPort();
}

void LoopbackListener::cancel() {
    // A coroutine inside waitForCallback is not woken here; it ends through its own timeout or
    // token.
    m_cancelled = true;
    m_server->close();
    releaseConnections();
}

// Shared by cancel() and the destructor. In the destructor it must run before QObject deletes the
// children, or a reply still being sent would be cut off with its socket. deleteLater leaves the
// pointers in the list valid during the loop.
void LoopbackListener::releaseConnections() {
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
        if (socket->state() == QAbstractSocket::ClosingState) {
            // A page still on its way to the browser goes out whole; the
            // sign-in that ended may already be showing its outcome.
            socket->setParent(nullptr);
            // The socket is the timer's context, so if it closes and is deleted within the 5
            // seconds, the callback is dropped and never touches a dead pointer.
            QTimer::singleShot(closingGrace, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackListener::onNewConnection() {
    // One signal may stand for several queued connections, so the queue is emptied. Taking over
    // the parent from the server is what lets releaseConnections find the socket among the direct
    // children.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Only the first read of a connection counts.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            onFirstRead(socket);
        });
    }
}

// "GET /callback?code=abc HTTP/1.1" splits into three pieces, and the second is the target. A
// callback without "code" still counts as a redirect: the browser sees the not-completed page and
// the waiter gets the parameters. Another path gets a 404 and leaves the waiter alone; empty or
// undecodable input gets no reply at all.
LoopbackListener::Answer LoopbackListener::answer(const QByteArray &request) {
    if (request.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(request);
    if (decoder.hasError())
        return {};
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QStringList pieces = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString target = pieces.size() > 1 ? pieces.at(1) : QString();
    if (!target.startsWith(QStringLiteral("/callback")))
        return {notFound, std::nullopt};
    Parameters parameters = redirectParameters(target);
    return {pageReply(parameters.contains(QStringLiteral("code"))), std::move(parameters)};
}

void LoopbackListener::onFirstRead(QTcpSocket *socket) {
    const Answer a = answer(socket->read(maxRequestBytes));
    if (a.reply.isEmpty()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Closing right after the write puts the socket in ClosingState while bytes are pending, the
    // state releaseConnections looks for.
    socket->write(a.reply);
    socket->disconnectFromHost(); // after the reply has gone out
    if (a.redirect) {
        // Handed over from the event loop, not from inside this socket's
        // signal: the sign-in may stop the listener as soon as it resumes.
        QTimer::singleShot(0, this, [this, parameters = *a.redirect] { deliver(parameters); });
    }
}

void LoopbackListener::deliver(const Parameters &parameters) {
    // A waiter may have finished by timeout or cancellation and still exist until its deferred
    // deletion, hence the second test. m_handed is set before finish() because the resumed
    // coroutine reads it.
    if (m_waiter && !m_waiter->finished) {
        m_handed = parameters;
        m_waiter->finish(false);
        return;
    }
    m_received = parameters;
}

QCoro::Task<LoopbackListener::Parameters> LoopbackListener::waitForCallback(std::chrono::milliseconds timeout,
                                                                            CancelToken cancel) {
    // Tested before m_received is taken, so a wait that is already cancelled does not use up a
    // stored redirect.
    cancel.check();
    if (m_received)
        co_return *std::exchange(m_received, std::nullopt);
    // Redirect, timer and token compete to finish this object, which belongs to the listener.
    // m_handed is cleared so that a leftover from an earlier wait cannot pass for this one's
    // result.
    auto *waiter = new detail::Race;
    waiter->setParent(this);
    m_waiter = waiter;
    m_handed.reset();
    bool cancelled = false;
    auto *timer = new QTimer(waiter);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, waiter, [waiter] { waiter->finish(true); });
    // Timeout and cancellation both finish with true, so the flag tells them apart. It lives in
    // the coroutine frame, and the registration that refers to it is dropped as soon as the wait
    // ends.
    CancelToken::Registration stop = cancel.onCancel(waiter, [waiter, &cancelled] {
        cancelled = true;
        waiter->finish(true);
    });
    timer->start(timeout);
    co_await waiter->ended();
    stop = CancelToken::Registration();
    const bool interrupted = waiter->interrupted;
    waiter->deleteLater();
    // Checked first, because a cancelled wait is also marked interrupted and would otherwise be
    // reported as a timeout.
    if (cancelled)
        throw CancelledError();
    if (interrupted || !m_handed)
        throw OAuthError::timedOut();
    co_return *std::exchange(m_handed, std::nullopt);
}

} // namespace doduvadiv
