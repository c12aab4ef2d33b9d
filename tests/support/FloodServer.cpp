/*
 * Answers HTTP requests on a local port with bodies made piece by piece, so that a huge reply
 * never sits whole in memory. Each accepted socket gets a Connection; onReadyRead() gathers a full
 * request, asks the handler for a Reply and writes the head, and pump() sends the body. The
 * socket's bytesWritten signal calls pump() again until the body is through, after which the
 * connection closes or takes its next request.
 */
#include "support/FloodServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace doduvadiv::test {

namespace {
constexpr qint64 pieceBytes = 64 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

// State of one socket, created in onNewConnection() and deleted by its disconnected handler.
// `answering` spans a reply from its head to the end of its body.
struct FloodServer::Connection {
    QTcpSocket *socket = nullptr;
    QByteArray received;
    Reply reply;
    bool answering = false;
    bool done = false;
    qint64 position = 0; // body bytes handed on so far

    // The body's bytes from `position`, at most n of them.
    QByteArray next(qint64 n) const {
        n = std::min(n, reply.bodyBytes - position);
        QByteArray out;
        out.reserve(qsizetype(n));
        // The body is prefix, repeated filler, then suffix, and this is where the suffix starts.
        // With 100 body bytes, a prefix of 10 and a suffix of 5, filler covers 10 to 94.
        const qint64 fillerEnd = reply.bodyBytes - reply.suffix.size();
        for (qint64 at = position; at < position + n;) {
            if (at < reply.prefix.size()) {
                const qint64 take = std::min<qint64>(reply.prefix.size() - at, position + n - at);
                out.append(reply.prefix.constData() + at, qsizetype(take));
                at += take;
            } else if (at < fillerEnd) {
                // Depends on the position alone, so the pattern runs on unbroken across pieces.
                // Needs a non-empty filler whenever the body is longer than prefix and suffix
                // together.
                const qint64 offset = (at - reply.prefix.size()) % reply.filler.size();
                const qint64 take =
                    std::min({qint64(reply.filler.size()) - offset, fillerEnd - at, position + n - at});
                out.append(reply.filler.constData() + offset, qsizetype(take));
                at += take;
            } else {
                const qint64 offset = at - fillerEnd;
                const qint64 take = std::min<qint64>(reply.suffix.size() - offset, position + n - at);
                out.append(reply.suffix.constData() + offset, qsizetype(take));
                at += take;
            }
        }
        return out;
    }
};

FloodServer::FloodServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FloodServer::onNewConnection);
}

FloodServer::~FloodServer() = default;

QUrl FloodServer::url(const QString &path) const {
    // `path` follows the port directly, so it must begin with a slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

void FloodServer::setHandler(std::function<Reply(const QByteArray &path)> handler) { m_handler = std::move(handler); }

void FloodServer::setReply(const Reply &reply) {
    m_handler = [reply](const QByteArray &) { return reply; };
}

void FloodServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto *c = new Connection{socket, {}, {}, false, false, 0};
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] { pump(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            // Counts clients that leave in mid-reply. pump() sets `done` before it closes a
            // connection itself, so that close isn't counted.
            if (c->answering && !c->done)
                ++m_closedEarly;
            // Cuts the other handlers off first, since they hold `c`, which is deleted below while
            // the socket lives on until the event loop runs.
            c->socket->disconnect(this);
            c->socket->deleteLater();
            delete c;
        });
    }
}

void FloodServer::onReadyRead(Connection *c) {
    c->received.append(c->socket->readAll());
    // Bytes that come during a reply stay in `received`; pump() returns to them when the reply
    // ends.
    if (c->answering)
        return;
    const qsizetype headEnd = c->received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = c->received.left(headEnd);
    qint64 length = 0;
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("content-length:"))
            length = lower.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line after the head. Waiting for the request's body too keeps it from
    // being read as the start of the next request.
    if (c->received.size() < headEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    c->received.remove(0, headEnd + 4 + length);
    ++m_requests;
    c->reply = m_handler ? m_handler(requestLine.value(1)) : Reply{};
    c->answering = true;
    const Reply &r = c->reply;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    switch (r.framing) {
    case Reply::Framing::Length:
        // A declared length replaces the real one in the header only; pump() still sends
        // bodyBytes.
        out += "Content-Length: " + QByteArray::number(r.declaredLength.value_or(r.bodyBytes)) + "\r\n";
        break;
    case Reply::Framing::Chunked:
        out += "Transfer-Encoding: chunked\r\n";
        break;
    case Reply::Framing::Close:
        out += "Connection: close\r\n";
        break;
    }
    out += "\r\n";
    c->socket->write(out);
    if (!r.holdBody)
        pump(c);
}

void FloodServer::pump(Connection *c) {
    // bytesWritten also fires for the head and after the last piece, when there is nothing to
    // send. A held body stops here each time, leaving the reply open.
    if (!c->answering || c->done || c->reply.holdBody)
        return;
    const Reply &r = c->reply;
    // One piece waits in the socket at most: the rest is made once it is taken.
    while (c->socket->bytesToWrite() < pieceBytes && c->position < r.bodyBytes) {
        const QByteArray piece = c->next(pieceBytes);
        // Chunk sizes are in hex: a body of 150000 bytes goes out as chunks of 10000, 10000 and
        // 49f0.
        if (r.framing == Reply::Framing::Chunked)
            c->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            c->socket->write(piece);
        c->position += piece.size();
        m_bodySent += piece.size();
    }
    if (c->position < r.bodyBytes)
        return;
    c->done = true;
    // Finished means handed to the socket, not yet read by the client.
    ++m_finished;
    if (r.framing == Reply::Framing::Close) {
        c->socket->disconnectFromHost(); // may end the connection, and `c`, at once
        return;
    }
    if (r.framing == Reply::Framing::Chunked)
        c->socket->write("0\r\n\r\n");
    // The connection stays open for the next request.
    c->answering = false;
    c->done = false;
    c->position = 0;
    // A request that arrived meanwhile raises no new readyRead, so it is taken up from here, once
    // the state above is reset.
    if (!c->received.isEmpty())
        onReadyRead(c);
}

} // namespace doduvadiv::test
