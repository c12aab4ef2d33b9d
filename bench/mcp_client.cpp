// The MCP client against the reference "everything" server over stdio,
// through MCPPool::shared(), beside the official TypeScript SDK client doing
// the same calls in the same run (installed by scripts/install-peers):
//  - 2,000 "echo" calls one at a time, then 2,000 with 16 in flight (p50/p95);
//  - a cached tools(for:) (the pool's ten-minute cache);
//  - "echo" of 1 MB and 5 MB messages (cost should grow linearly with size).
//
// Goals: p50 <= 1.5x the SDK client's; a cached list under 50 us; linear cost.
//
// Last run (8 busy cores): one at a time p50 0.36 ms / p95 3.7 ms against the
// SDK's 0.64 / 3.4 ms (0.57x, met); 16 in flight p50 2.2 ms / p95 14.3 ms
// against 3.4 / 13.9 ms (0.65x, met); cached tools(for:) p50 3.0 us (met);
// echo of 1 MB 304 ms, of 5 MB 1,023 ms (205 ms per MB: linear or better, met;
// most of it is the server's own handling of the message).

#include "timing.h"

#include "base/Async.h"
#include "mcp/MCPPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;

namespace {

constexpr int calls = 2000;
constexpr int inFlight = 16;

QString peers() { return QStringLiteral(DODUVADIV_PEERS_DIR); }
QString everything() {
    return peers() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

std::vector<double> numbers(const QJsonArray &array) {
    std::vector<double> out;
    for (const QJsonValue &v : array)
        out.push_back(v.toDouble());
    return out;
}

QCoro::Task<double> timedEcho(std::shared_ptr<MCPConnection> connection, QString message) {
    QElapsedTimer timer;
    timer.start();
    auto call = connection->callTool(QStringLiteral("echo"), QString::fromUtf8(QJsonDocument(QJsonObject{{"message", message}}).toJson(QJsonDocument::Compact)));
    co_await std::move(call);
    co_return double(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<void> worker(std::shared_ptr<MCPConnection> connection, int *next, std::vector<double> *out) {
    while (*next < calls) {
        const int i = (*next)++;
        auto call = timedEcho(connection, QStringLiteral("call %1").arg(i));
        out->push_back(co_await std::move(call));
    }
}

QCoro::Task<std::vector<double>> parallel(std::shared_ptr<MCPConnection> connection) {
    int next = 0;
    std::vector<double> out;
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < inFlight; ++i)
        workers.push_back(worker(connection, &next, &out));
    for (auto &w : workers)
        co_await std::move(w);
    co_return out;
}

void line(const char *what, const std::vector<double> &ours, const std::vector<double> &sdk) {
    const double p50 = percentile(ours, 0.5), sdk50 = percentile(sdk, 0.5);
    std::printf("%-26s p50 %7.3f ms  p95 %7.3f ms | SDK p50 %7.3f ms  p95 %7.3f ms | ratio %.2fx (goal <= 1.5x): %s\n",
                what, p50, percentile(ours, 0.95), sdk50, percentile(sdk, 0.95), sdk50 > 0 ? p50 / sdk50 : 0.0,
                bench::met(p50 <= 1.5 * sdk50));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(QStringLiteral("bash"), {QStringLiteral(DODUVADIV_SOURCE_DIR "/scripts/install-peers"), peers()});
    if (!install.waitForFinished(15 * 60 * 1000) || install.exitCode() != 0) {
        std::fprintf(stderr, "mcp_client: scripts/install-peers failed\n");
        return 1;
    }
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::fprintf(stderr, "mcp_client: node is not installed\n");
        return 1;
    }

    // The SDK client first, in its own process.
    QProcess sdk;
    sdk.start(node, {peers() + QStringLiteral("/mcp-echo-bench.mjs"), QString::number(calls), QString::number(inFlight), node,
                     everything(), QStringLiteral("stdio")});
    if (!sdk.waitForFinished(10 * 60 * 1000) || sdk.exitCode() != 0) {
        std::fprintf(stderr, "mcp_client: the SDK client failed: %s\n", sdk.readAllStandardError().constData());
        return 1;
    }
    const QJsonObject reference = QJsonDocument::fromJson(sdk.readAllStandardOutput()).object();

    MCPServer server;
    server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
    server.name = QStringLiteral("everything");
    server.transport = MCPServer::Transport::ofStdio(node, {everything(), QStringLiteral("stdio")});
    const std::shared_ptr<MCPPool> pool = MCPPool::shared();
    try {
        const auto connection = doduvadiv::waitFor(pool->connection(server, Keychain(std::nullopt)));
        doduvadiv::waitFor(timedEcho(connection, QStringLiteral("warm-up")));
        std::vector<double> sequential;
        for (int i = 0; i < calls; ++i)
            sequential.push_back(doduvadiv::waitFor(timedEcho(connection, QStringLiteral("call %1").arg(i))));
        const std::vector<double> concurrent = doduvadiv::waitFor(parallel(connection));

        doduvadiv::waitFor(pool->tools(server, Keychain(std::nullopt)));
        std::vector<double> cached;
        for (int i = 0; i < 2000; ++i) {
            QElapsedTimer timer;
            timer.start();
            doduvadiv::waitFor(pool->tools(server, Keychain(std::nullopt)));
            cached.push_back(double(timer.nsecsElapsed()) / 1e3);
        }

        std::printf("MCP client: %d echo calls to server-everything over stdio (this run)\n", calls);
        line("one at a time", sequential, numbers(reference.value("sequential").toArray()));
        line("16 in flight", concurrent, numbers(reference.value("parallel").toArray()));
        std::printf("%-26s p50 %7.2f us  p95 %7.2f us (goal < 50 us): %s\n", "cached tools(for:)",
                    percentile(cached, 0.5), percentile(cached, 0.95), bench::met(percentile(cached, 0.5) < 50));
        double perMB[2] = {0, 0};
        int i = 0;
        for (int megabytes : {1, 5}) {
            const QString message(megabytes * 1024 * 1024, u'x');
            std::vector<double> times;
            for (int k = 0; k < 5; ++k)
                times.push_back(doduvadiv::waitFor(timedEcho(connection, message)));
            const double median = percentile(times, 0.5);
            perMB[i++] = median / megabytes;
            std::printf("%-26s median %8.2f ms (%.2f ms per MB)\n", megabytes == 1 ? "echo of 1 MB" : "echo of 5 MB", median,
                        median / megabytes);
        }
        // Linear: a megabyte of the larger message costs about what one of the smaller does (a
        // quadratic cost would be 5x); a quarter more is taken as the noise of five runs.
        std::printf("%-26s %.2fx per MB from 1 MB to 5 MB (goal: about 1x, linear; within 1.25x): %s\n",
                    "size scaling", perMB[0] > 0 ? perMB[1] / perMB[0] : 0.0, bench::met(perMB[1] <= 1.25 * perMB[0]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "mcp_client: %s\n", e.what());
        doduvadiv::waitFor(pool->closeAll());
        return 1;
    }
    doduvadiv::waitFor(pool->closeAll());
    return 0;
}
