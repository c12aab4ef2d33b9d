// Streams replies of growing size through each hosted chat client from a
// loopback server and prints events per second and the client's CPU time per
// event. The client's cost per event should stay flat as the reply grows.
#include "base/Async.h"
#include "llm/AnthropicChat.h"
#include "llm/GeminiChat.h"
#include "llm/OpenAIChat.h"
#include "net/ServiceAddresses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <ctime>

using namespace doduvadiv;

namespace {

// Measures what each hosted chat client costs per streamed event. main starts a Server on a second
// thread, has streamBody build a reply in one provider's wire format, puts it in the server's body
// and streams it through that provider's client, twice per size. The body is shared between the
// two threads without a lock, so main replaces it only between requests. Each reply is checked for
// length and number of reports before its figures count.
enum class Provider { openAI, gemini, anthropic };

// Compact JSON holds no line breaks, so the object stays within one data line; the blank line
// after it ends the event.
QByteArray line(const QJsonObject &o) { return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n"; }

// The whole event stream of one reply: `events` text pieces of `pieceBytes` each.
QByteArray streamBody(Provider provider, int events, int pieceBytes) {
    QByteArray out;
    // ASCII only, so a piece has as many characters as bytes and main can check the reply's length
    // as events times pieceBytes.
    const QString piece(pieceBytes, u'x');
    if (provider == Provider::anthropic) {
        // These opening events carry no reply text, so they add nothing to the number of text
        // reports main expects.
        out += "event: message_start\n" + line({{"type", "message_start"}, {"message", QJsonObject{{"role", "assistant"}}}});
        out += line({{"type", "content_block_start"}, {"index", 0}, {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
    }
    for (int i = 0; i < events; ++i) {
        switch (provider) {
        case Provider::openAI:
            out += line({{"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", piece}}}}}}});
            break;
        case Provider::gemini:
            out += line({{"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"role", "model"}, {"parts", QJsonArray{QJsonObject{{"text", piece}}}}}}}}}});
            break;
        case Provider::anthropic:
            out += "event: content_block_delta\n" +
                   line({{"type", "content_block_delta"}, {"index", 0}, {"delta", QJsonObject{{"type", "text_delta"}, {"text", piece}}}});
            break;
        }
    }
    if (provider == Provider::anthropic)
        out += line({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", "end_turn"}}}});
    // The end mark is not JSON, so it bypasses line(). Gemini gets no end mark here: its stream
    // ends when the connection closes.
    if (provider == Provider::openAI)
        out += "data: [DONE]\n\n";
    return out;
}

// Serves every request with the current body, on its own thread so that its
// work does not count as the client's.
class Server : public QObject {
public:
    // Read on the server's thread whenever a request is complete; set it only while no request is
    // under way.
    QByteArray body;
    quint16 port = 0;

    // Must run on the server's thread, because the QTcpServer becomes a child of this object and a
    // child has to live in its parent's thread.
    void start() {
        auto *server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, which is read back on the next line.
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                // One buffer per connection, shared by the two handlers below and freed when the
                // socket disconnects.
                auto *buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    // A request may arrive in several parts: they are gathered until the headers
                    // and the announced body are complete.
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // 15 is the length of "Content-Length:". With " 57\r\nHost: x" as the 12 bytes
                    // after it, trimming and cutting at the line end leave 57.
                    const qsizetype length = buffer->mid(buffer->indexOf("Content-Length:") + 15, 12).trimmed().split('\r').first().toLongLong();
                    // The 4 is the blank line's own bytes: headers ending at 180 with a length of
                    // 57 need 241 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    buffer->clear();
                    // No length is announced, so closing the connection is what marks the end of
                    // the reply.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
                    // Sent in pieces of about 4 KB, as a server streaming a reply would.
                    for (qsizetype i = 0; i < body.size(); i += 4096)
                        socket->write(body.mid(i, 4096));
                    // Closes only after the queued bytes have been written.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
    }
};

double threadCPUSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
// Counts all threads, the server's included, so this figure contains the cost of sending the reply
// as well.
double processCPUSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QThread serverThread;
    Server server;
    server.moveToThread(&serverThread);
    serverThread.start();
    // Blocks until start() has returned, so that the port is known when the base address is built
    // below.
    QMetaObject::invokeMethod(&server, [&server] { server.start(); }, Qt::BlockingQueuedConnection);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port);
    ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, base);

    const OpenAIChat openAI(base + "/v1", "bench-key");
    const GeminiChat gemini("bench-key", std::nullopt, base + "/v1beta");
    const AnthropicChat anthropic("bench-key");
    const struct {
        const char *name;
        Provider provider;
        const ChatBackend *client;
    } clients[] = {{"openai", Provider::openAI, &openAI}, {"gemini", Provider::gemini, &gemini}, {"anthropic", Provider::anthropic, &anthropic}};

    std::printf("%-10s %8s %9s %12s %18s %19s\n", "client", "events", "reply KB", "events/s", "client CPU us/ev", "process CPU us/ev");
    for (const auto &c : clients) {
        // Each step is four times the last: replies of 50, 200 and 800 KB.
        for (const int events : {500, 2000, 8000}) {
            const int pieceBytes = 100; // 2,000 events carry a 200 KB reply
            server.body = streamBody(c.provider, events, pieceBytes);
            int texts = 0;
            qsizetype lastLength = 0;
            // One warm-up run, then the measured one.
            for (int round = 0; round < 2; ++round) {
                // Both rounds are checked, so the warm-up's reports must not add to the second
                // count.
                texts = 0;
                QElapsedTimer wall;
                const double cpu0 = threadCPUSeconds(), proc0 = processCPUSeconds();
                wall.start();
                // The callback is handed the whole text so far, not the new piece, so its last
                // length must equal the reply's.
                const ChatReply reply = doduvadiv::waitFor(c.client->stream("m", {ChatTurn::user("bench")}, {}, 30, [&](const QString &t) {
                    ++texts;
                    lastLength = t.size();
                }));
                const double seconds = wall.nsecsElapsed() / 1e9;
                const double cpu = threadCPUSeconds() - cpu0, proc = processCPUSeconds() - proc0;
                // 500 events must give 50,000 characters in exactly 500 reports; a client that
                // merged pieces would fail here, as its cost per event would not compare.
                if (reply.text.size() != qsizetype(events) * pieceBytes || texts != events || lastLength != reply.text.size()) {
                    std::fprintf(stderr, "%s: wrong reply (%lld characters, %d text reports)\n", c.name,
                                 static_cast<long long>(reply.text.size()), texts);
                    return 1;
                }
                if (round == 1)
                    std::printf("%-10s %8d %9d %12.0f %18.2f %19.2f\n", c.name, events, events * pieceBytes / 1000,
                                events / seconds, cpu / events * 1e6, proc / events * 1e6);
            }
        }
    }
    // The thread must have ended before the locals go: server is destroyed first, then
    // serverThread, which may not be running at that point.
    serverThread.quit();
    serverThread.wait();
    return 0;
}
