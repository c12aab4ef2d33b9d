// The MCP server end to end over stdio on the 1,500-meeting corpus: starts
// "doduvadiv --mcp" as a child, times search_meetings and get_glossary calls
// (each call re-reads every meeting file), and prints p50/p95 per call and the
// server process's peak memory.
//
// Goal: p95 under 300 ms per call.

#include "corpus.h"
#include "records/MeetingStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int warmUpCalls = 2;
constexpr int timedCalls = 25;

QString serverProgram() {
    // The bench and the program are built side by side: <build>/bench and <build>/bin.
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + QStringLiteral("/../bin/doduvadiv"), dir + QStringLiteral("/doduvadiv")}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

QByteArray toolCall(int id, const QString &name, const QJsonObject &arguments) {
    const QJsonObject params{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("method"), QStringLiteral("tools/call")},
                                     {QStringLiteral("params"), params}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

// Sends one request and waits for its whole reply line; milliseconds, or -1.
double roundTrip(QProcess &server, const QByteArray &request, QByteArray *reply) {
    QElapsedTimer timer;
    timer.start();
    server.write(request);
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (server.bytesAvailable() == 0 && !server.waitForReadyRead(60000))
            return -1;
        line += server.readLine();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *reply = line;
    return ms;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

qint64 peakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString program = serverProgram();
    if (program.isEmpty()) {
        std::fprintf(stderr, "bench_mcp_server: the doduvadiv program is not built next to the bench\n");
        return 1;
    }
    QTemporaryDir root;
    const QString data = root.path() + QStringLiteral("/data");
    QDir().mkpath(data + QStringLiteral("/meetings"));
    const doduvadiv::bench::CorpusStats corpus = doduvadiv::bench::writeCorpus(data + QStringLiteral("/meetings"));
    const int meetings = corpus.meetings;

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DODUVADIV_DATA_DIR"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    server.setProcessEnvironment(env);
    server.start(program, {QStringLiteral("--mcp")});
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "bench_mcp_server: could not start %s\n", qPrintable(program));
        return 1;
    }

    struct Case {
        const char *label;
        QString tool;
        std::vector<QJsonObject> arguments;
    };
    const std::vector<Case> cases = {
        {"search_meetings", QStringLiteral("search_meetings"),
         {QJsonObject{{"query", "canary rollout latency regression"}}, QJsonObject{{"query", "budget for hiring"}, {"limit", 10}},
          QJsonObject{{"query", "what did the customer say about the contract renewal"}},
          QJsonObject{{"query", "latest"}}}},
        {"get_glossary", QStringLiteral("get_glossary"),
         {QJsonObject{}, QJsonObject{{"query", "ka"}, {"limit", 200}}, QJsonObject{{"limit", 200}}}},
        {"list_meetings", QStringLiteral("list_meetings"), {QJsonObject{{"query", "migration"}}, QJsonObject{}}},
    };

    std::printf("MCP server over stdio, %d meetings in the corpus (%.1f MiB of meeting files), %d timed calls per tool\n",
                meetings, double(corpus.bytes) / 1048576.0, timedCalls);
    int id = 0;
    for (const Case &c : cases) {
        std::vector<double> times;
        qsizetype replyBytes = 0;
        for (int i = 0; i < warmUpCalls + timedCalls; ++i) {
            QByteArray reply;
            const double ms = roundTrip(server, toolCall(++id, c.tool, c.arguments[size_t(i) % c.arguments.size()]), &reply);
            if (ms < 0) {
                std::fprintf(stderr, "bench_mcp_server: no reply to %s\n", c.label);
                return 1;
            }
            if (reply.contains("\"isError\":true")) {
                std::fprintf(stderr, "bench_mcp_server: %s failed: %s\n", c.label, reply.constData());
                return 1;
            }
            if (i >= warmUpCalls) {
                times.push_back(ms);
                replyBytes += reply.size();
            }
        }
        std::printf("  %-16s p50 %7.1f ms   p95 %7.1f ms   (mean reply %lld bytes)%s\n", c.label, percentile(times, 0.5),
                    percentile(times, 0.95), (long long)(replyBytes / qsizetype(times.size())),
                    percentile(times, 0.95) < 300 ? "" : "   ABOVE THE 300 ms GOAL");
    }
    std::printf("  server peak memory (VmHWM): %.1f MiB\n", double(peakMemoryKiB(server.processId())) / 1024.0);

    // The floor under every call: reading all meeting files once, in this process.
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto all = doduvadiv::MeetingStore(data + QStringLiteral("/meetings")).all();
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (int(all.size()) != meetings)
            std::fprintf(stderr, "bench_mcp_server: read %zu of %d meetings\n", all.size(), meetings);
    }
    std::printf("  MeetingStore::all() alone: p50 %7.1f ms (the part of each call spent reading the files)\n",
                percentile(loads, 0.5));
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
