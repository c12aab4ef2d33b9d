#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace doduvadiv::test {

// A loopback HTTP/1.1 server whose reply body may be far longer than memory
// holds: it is made a piece at a time, the next piece only once the
// connection has taken the last, so a client that stops reading stops the
// server too. It counts the body bytes it handed to the connection, which
// shows how much of a long reply a client read before it gave up.
class FloodServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        // The body: `prefix`, then `filler` repeated, then `suffix`, in all
        // `bodyBytes` (the filler's last repeat cut to fit).
        QByteArray prefix;
        QByteArray filler = "x";
        QByteArray suffix;
        qint64 bodyBytes = 0;
        // Length: a Content-Length (`declaredLength` when set, else the
        // body's); Chunked: Transfer-Encoding chunked; Close: the end of the
        // connection ends the body.
        enum class Framing { Length, Chunked, Close };
        Framing framing = Framing::Length;
        std::optional<qint64> declaredLength;
        bool holdBody = false; // the head only, then silence
    };

    explicit FloodServer(QObject *parent = nullptr);
    ~FloodServer() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    // Every request gets the reply the handler makes of its path.
    void setHandler(std::function<Reply(const QByteArray &path)> handler);
    void setReply(const Reply &reply);

    int requests() const { return m_requests; }
    // Body bytes handed to connections, all replies together.
    qint64 bodySent() const { return m_bodySent; }
    // Replies whose body went out whole.
    int finished() const { return m_finished; }
    // Connections the client closed before their reply's body went out whole.
    int closedEarly() const { return m_closedEarly; }

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection *c);
    void pump(Connection *c);

    QTcpServer *m_server;
    std::function<Reply(const QByteArray &path)> m_handler;
    int m_requests = 0;
    qint64 m_bodySent = 0;
    int m_finished = 0;
    int m_closedEarly = 0;
};

} // namespace doduvadiv::test
