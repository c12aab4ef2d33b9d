/*
 * Answers HTTP requests on the loopback interface with scripted replies. Bytes from a socket
 * gather in a buffer per connection until a whole request is there; it is then recorded, announced
 * by a signal and given a reply from the queue, the handler or a fallback. A reply with a tag
 * waits until `release` names that tag, others go out at once, either whole or as a timed series
 * of chunks. The server lives on the caller's event loop, so a test must keep that loop turning.
 * The functions at the end build and read chat-completion messages.
 */
#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace doduvadiv::test {

ScriptedResponse ScriptedResponse::json(const QByteArray &body, int status) {
    return text(body, status, "application/json");
}

ScriptedResponse ScriptedResponse::text(const QByteArray &body, int status, const QByteArray &type) {
    ScriptedResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    return r;
}

ScriptedResponse ScriptedResponse::events(const QList<QByteArray> &chunks, int delayMs) {
    ScriptedResponse r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
    // Every chunk waits `delayMs` after the one before it, so three chunks at 20 ms take about 60
    // ms.
    for (const QByteArray &c : chunks)
        r.chunks.push_back({delayMs, c});
    return r;
}

LoopbackServer::LoopbackServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, so servers do not collide; `url()` and `port()`
    // read the one chosen.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
}

LoopbackServer::~LoopbackServer() = default;

QUrl LoopbackServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

quint16 LoopbackServer::port() const { return m_server->serverPort(); }

void LoopbackServer::enqueue(ScriptedResponse response) { m_queue.append(std::move(response)); }

void LoopbackServer::setHandler(std::function<ScriptedResponse(const ReceivedRequest &)> handler) {
    m_handler = std::move(handler);
}

// Runs the event loop itself, because requests are received on this same thread. `n` is compared
// with all requests recorded, not those that arrive during the call.
bool LoopbackServer::waitForRequests(int n, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_requests.size() >= n;
}

void LoopbackServer::onNewConnection() {
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            ++m_closedByClient;
            m_buffers.remove(s);
            // Deleted later, since this runs inside the socket's own signal.
            s->deleteLater();
        });
    }
}

void LoopbackServer::onReadyRead(QTcpSocket *socket) {
    m_buffers[socket].append(socket->readAll());
    // Answering can close the connection, which drops its buffer: look it up anew each round.
    while (m_buffers.contains(socket)) {
        QByteArray &buf = m_buffers[socket];
        const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        ReceivedRequest req;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        // The body is not complete yet, so the buffer stays for the next read. With the headers
        // ending at 40 and a length of 10, 40 + 4 + 10 = 54 bytes are needed; any beyond that
        // begin the next request.
        if (buf.size() < headerEnd + 4 + length)
            return;
        req.body = buf.mid(headerEnd + 4, length);
        buf.remove(0, headerEnd + 4 + length);
        // Recorded before the reply is chosen, so a request whose reply is held still counts in
        // `waitForRequests`.
        m_requests.append(req);
        Q_EMIT requestReceived();
        respond(socket, req);
    }
}

void LoopbackServer::respond(QTcpSocket *socket, const ReceivedRequest &request) {
    ScriptedResponse r;
    // Queued replies are used up first, in order; the handler answers once the queue is empty.
    if (!m_queue.isEmpty())
        r = m_queue.takeFirst();
    else if (m_handler)
        r = m_handler(request);
    else
        r = ScriptedResponse::text("no scripted reply", 500);
    if (!r.heldAs.isEmpty())
        m_held.append({socket, std::move(r)});
    else
        send(socket, std::move(r));
}

// Sends the oldest held reply with this tag, one per call. If its connection is gone the reply is
// dropped, but the result is still true; false means no reply had the tag.
bool LoopbackServer::release(const QString &tag) {
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (m_held[i].second.heldAs != tag)
            continue;
        auto [socket, reply] = m_held.takeAt(i);
        if (socket)
            send(socket, std::move(reply));
        return true;
    }
    return false;
}

void LoopbackServer::send(QTcpSocket *socket, ScriptedResponse r) {
    if (r.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n";
    for (const auto &[name, value] : r.headers)
        head += name + ": " + value + "\r\n";
    // A reply without chunks states its length and leaves the connection open for another request.
    if (r.chunks.empty()) {
        head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n";
        socket->write(head + r.body);
        return;
    }
    if (r.chunkedEncoding)
        head += "Transfer-Encoding: chunked\r\n";
    // Without chunked encoding nothing states the body's length, so the close is what ends it.
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // Shared, because the timers that send the chunks run after this method has returned.
    auto plan = std::make_shared<ChunkPlan>();
    plan->chunks = std::move(r.chunks);
    plan->stall = r.stallAfterChunks;
    plan->chunked = r.chunkedEncoding;
    plan->drop = r.dropAfterChunks;
    sendChunks(socket, std::move(plan), 0);
}

void LoopbackServer::sendChunks(QPointer<QTcpSocket> socket, std::shared_ptr<ChunkPlan> plan, size_t index) {
    if (!socket)
        return;
    if (index >= plan->chunks.size()) {
        if (plan->drop) {
            // `abort` discards unsent bytes, so they are flushed first. A stalled reply does
            // nothing here and leaves the client waiting on an open connection.
            socket->flush();
            socket->abort();
        } else if (!plan->stall) {
            if (plan->chunked)
                socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
        return;
    }
    const int delay = plan->chunks[index].delayMs;
    auto send = [this, socket, plan, index]() {
        if (!socket)
            return;
        const QByteArray &bytes = plan->chunks[index].bytes;
        if (plan->chunked) {
            // The size is written in hex: 26 bytes go out as "1a". An empty chunk is skipped, as a
            // size of zero would end the body.
            if (!bytes.isEmpty())
                socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        } else {
            socket->write(bytes);
        }
        socket->flush();
        sendChunks(socket, plan, index + 1);
    };
    // Without a delay the next chunk follows within the same call. A timer is bound to the server
    // and is cancelled if the server is destroyed.
    if (delay <= 0)
        send();
    else
        QTimer::singleShot(delay, this, std::move(send));
}

// A body that is not a JSON object gives an empty object.
QJsonObject bodyOf(const ReceivedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// `size` must be above zero, or the loop would not advance. Seven bytes cut by 3 give pieces of 3,
// 3 and 1; empty input gives an empty list.
QList<QByteArray> cut(const QByteArray &bytes, int size) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        out.append(bytes.mid(i, size));
    return out;
}

QByteArray chatCompletionsDelta(const QJsonObject &delta, const QJsonValue &finish) {
    const QJsonObject choice{{"index", 0}, {"delta", delta}, {"finish_reason", finish}};
    // The blank line ends the event; without it a client would go on waiting for more of it.
    return "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{choice}}}).toJson(QJsonDocument::Compact) + "\n\n";
}

ScriptedResponse chatCompletionsReply(const QString &text) {
    // The text comes whole in the first chunk; the finish reason and the end marker share the
    // second.
    return ScriptedResponse::events({chatCompletionsDelta({{"role", "assistant"}, {"content", text}}),
                                     chatCompletionsDelta(QJsonObject(), "stop") + "data: [DONE]\n\n"});
}

ScriptedResponse chatCompletionsToolCall(const QString &name, const QString &arguments) {
    // `arguments` goes in as a string, not as nested JSON, so a test can also pass text that does
    // not parse.
    const QJsonObject call{{"index", 0},
                           {"id", "call_1"},
                           {"type", "function"},
                           {"function", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    return ScriptedResponse::events({chatCompletionsDelta({{"role", "assistant"}, {"tool_calls", QJsonArray{call}}}),
                                     chatCompletionsDelta(QJsonObject(), "tool_calls") + "data: [DONE]\n\n"});
}

} // namespace doduvadiv::test
