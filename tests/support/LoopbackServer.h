#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace doduvadiv::test {

// One HTTP request as the server received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray path;   // with the query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// The request's body read as a JSON object (empty when it is not one).
QJsonObject bodyOf(const ReceivedRequest &request);
// Splits the bytes of a stream into pieces of `size`, so lines and UTF-8
// sequences break in the middle.
QList<QByteArray> cut(const QByteArray &bytes, int size);

// One scripted reply. With chunks, the body is sent piece by piece, each
// after its delay, without a Content-Length, and the connection is closed
// at the end (unless `stallAfterChunks`, which keeps it open and silent).
struct ScriptedResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    struct Chunk {
        int delayMs = 0;
        QByteArray bytes;
    };
    std::vector<Chunk> chunks;
    bool stallAfterChunks = false;
    bool dropConnection = false; // close without answering
    // With chunks: send them with "Transfer-Encoding: chunked" (so a cut-off
    // body is visible to the client) instead of closing to end the body.
    bool chunkedEncoding = false;
    // With chunks: abort the connection after the last chunk instead of ending the body.
    bool dropAfterChunks = false;
    // Non-empty: the reply, made as the request arrived, waits for `LoopbackServer::release(heldAs)`.
    QString heldAs;

    static ScriptedResponse json(const QByteArray &body, int status = 200);
    static ScriptedResponse text(const QByteArray &body, int status = 200, const QByteArray &type = "text/plain");
    // Server-sent events: each event's bytes are sent as one chunk after delayMs.
    static ScriptedResponse events(const QList<QByteArray> &chunks, int delayMs = 0);
};

// One streamed chat-completions event: a "data:" line with one choice
// carrying `delta` and the finish reason (null while the reply goes on).
QByteArray chatCompletionsDelta(const QJsonObject &delta, const QJsonValue &finish = QJsonValue::Null);
// A whole streamed chat-completions reply: the assistant says `text`, then stops.
ScriptedResponse chatCompletionsReply(const QString &text);
// A whole streamed chat-completions reply calling one tool with `arguments` (JSON text).
ScriptedResponse chatCompletionsToolCall(const QString &name, const QString &arguments);

// A loopback HTTP/1.1 server for tests: answers requests from a queue of
// scripted replies, or from a handler, and records what it received.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    quint16 port() const;

    void enqueue(ScriptedResponse response);
    // Used when the queue is empty.
    void setHandler(std::function<ScriptedResponse(const ReceivedRequest &)> handler);

    const QList<ReceivedRequest> &requests() const { return m_requests; }
    // Waits (running the event loop) until n requests arrived.
    bool waitForRequests(int n, int timeoutMs = 5000);
    // Connections that the other side closed (or that ended) so far.
    int closedConnections() const { return m_closedByClient; }
    // Sends the oldest reply held under `tag`; false when none waits.
    bool release(const QString &tag);

Q_SIGNALS:
    void requestReceived();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const ReceivedRequest &request);
    void send(QTcpSocket *socket, ScriptedResponse r);
    struct ChunkPlan {
        std::vector<ScriptedResponse::Chunk> chunks;
        bool stall = false;
        bool chunked = false;
        bool drop = false;
    };
    void sendChunks(QPointer<QTcpSocket> socket, std::shared_ptr<ChunkPlan> plan, size_t index);

    QTcpServer *m_server;
    QList<ScriptedResponse> m_queue;
    std::function<ScriptedResponse(const ReceivedRequest &)> m_handler;
    QList<ReceivedRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, ScriptedResponse>> m_held;
    int m_closedByClient = 0;
};

} // namespace doduvadiv::test
