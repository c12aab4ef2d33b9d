// The MCP server end to end over stdio on the 1,500-meeting corpus: starts
// "doduvadiv --mcp" as a child and prints, in one run: the time to read every
// meeting file's bytes on one thread (warm page cache; the floor of any design
// that re-reads them), the first call after start (cold process), p50/p95 of
// search_meetings, get_glossary and list_meetings once the server has answered
// one call, a call after 10 meetings were added and 5 changed on disk, and the
// server's peak memory (VmHWM).
//
// Goals: p95 < 150 ms per tool; the call after 15 changes < 2x that; the first
// call <= 1.5x MeetingStore::all(); peak memory < 300 MiB.
//
// Last runs (179 MiB corpus, 8 cores under a load of 16-17): reading the
// bytes 58-59 ms; all() 296-312 ms warm, 2.0-2.1 s on its first run in a
// process; first call 834-854 ms, 2.7x-2.9x the warm all() (goal 1.5x:
// missed). Both sides sped up when the records came to be read straight from
// simdjson through their own rules (no QJsonObject in between): the first
// call from 0.94-1.8 s, all() from 0.44-0.67 s, so the ratio grew. The first
// call still collects every transcript's search words (about a third of its
// CPU time, about 25 ns a word), builds the hints' strings (about 15%), and a
// fresh process pays for its first heap (malloc and page faults, about a
// fifth); all() builds lines, not words. p95 search_meetings 56-68 ms,
// get_glossary 102-108 ms, list_meetings 18-24 ms; after 10 added and 5
// changed 34-45 ms; peak 66 MiB.
// Listing now reads no transcript words (the first search takes them on the
// pool): at load 16-17, in alternate runs, the first call 1,040-1,115 ms
// before, 571-630 ms after; the first search 660-735 ms, later ones p50
// 16-27 ms. The all() printed here runs in a process that has just written
// the corpus and is slower (0.9-1.6 s) than in bench_after_call on the same
// machine (0.38-0.69 s), against which the first call is about 1.0-1.5x.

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
    // For profiling the server by hand on the same files afterwards.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_CORPUS")) {
        root.setAutoRemove(false);
        std::fprintf(stderr, "bench_mcp_server: corpus kept in %s\n", qPrintable(root.path()));
    }
    const QString data = root.path() + QStringLiteral("/data");
    QDir().mkpath(data + QStringLiteral("/meetings"));
    const doduvadiv::bench::CorpusStats corpus = doduvadiv::bench::writeCorpus(data + QStringLiteral("/meetings"));
    const int meetings = corpus.meetings;

    // The floor: every file's bytes, one thread, page cache warm.
    std::vector<double> reads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        qint64 total = 0;
        for (const QString &path : corpus.files) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                total += f.readAll().size();
        }
        reads.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (total != corpus.bytes)
            std::fprintf(stderr, "bench_mcp_server: read %lld of %lld bytes\n", (long long)total, (long long)corpus.bytes);
    }
    // What the server did on every call before it kept meetings: decode them all.
    std::vector<double> loads;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto all = doduvadiv::MeetingStore(data + QStringLiteral("/meetings")).all();
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (int(all.size()) != meetings)
            std::fprintf(stderr, "bench_mcp_server: read %zu of %d meetings\n", all.size(), meetings);
    }
    const double allMs = percentile(loads, 0.5);
    const double coldAllMs = loads.front();
    const double fastestAllMs = *std::min_element(loads.begin(), loads.end());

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
    std::printf("  reading all files' bytes, one thread, warm: p50 %7.1f ms (the floor of re-reading)\n",
                percentile(reads, 0.5));
    std::printf("  MeetingStore::all():                        p50 %7.1f ms   (first run in this process: %.1f ms)\n",
                allMs, coldAllMs);
    int id = 0;
    {
        QByteArray reply;
        const double first =
            roundTrip(server, toolCall(++id, QStringLiteral("list_meetings"), QJsonObject{}), &reply);
        std::printf("  first call after start (list_meetings):         %7.1f ms   (%.2fx all(); goal <= 1.5x; %.2fx the "
                    "fastest all(), %.2fx all()'s first run)\n",
                    first, first / allMs, first / fastestAllMs, first / coldAllMs);
    }
    double worstP95 = 0;
    for (const Case &c : cases) {
        std::vector<double> times;
        qsizetype replyBytes = 0;
        for (int i = 0; i < timedCalls; ++i) {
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
            times.push_back(ms);
            replyBytes += reply.size();
        }
        std::printf("  %-16s p50 %7.1f ms   p95 %7.1f ms   (mean reply %lld bytes)%s\n", c.label, percentile(times, 0.5),
                    percentile(times, 0.95), (long long)(replyBytes / qsizetype(times.size())),
                    percentile(times, 0.95) < 150 ? "" : "   ABOVE THE 150 ms GOAL");
        // The first search takes every transcript's words, which listing left for later.
        if (c.tool == QStringLiteral("search_meetings"))
            std::printf("  %-16s first %7.1f ms (takes the transcripts' words)\n", "", times.front());
        worstP95 = std::max(worstP95, percentile(times, 0.95));
    }

    // 10 meetings added and 5 changed while the server runs.
    {
        const doduvadiv::MeetingStore store(data + QStringLiteral("/meetings"));
        for (int i = 0; i < 10; ++i) {
            doduvadiv::MeetingRecord m = doduvadiv::bench::makeMeeting(meetings + i);
            m.id = doduvadiv::JSON::newUUID();
            store.save(m);
        }
        for (int i = 0; i < 5; ++i) {
            QFile f(corpus.files.at(i * 100));
            f.open(QIODevice::ReadOnly);
            auto m = doduvadiv::MeetingStore::decode(f.readAll());
            f.close();
            if (m) {
                m->title += QStringLiteral(" (edited)");
                store.save(*m);
            }
        }
        QByteArray reply;
        const double ms =
            roundTrip(server, toolCall(++id, QStringLiteral("search_meetings"), QJsonObject{{"query", "budget for hiring"}}), &reply);
        std::printf("  search_meetings after 10 added and 5 changed:  %7.1f ms   (%.2fx the worst p95; goal < 2x)\n", ms,
                    ms / worstP95);
    }
    const double peak = double(peakMemoryKiB(server.processId())) / 1024.0;
    std::printf("  server peak memory (VmHWM): %.1f MiB%s\n", peak, peak < 300 ? "" : "   ABOVE THE 300 MiB GOAL");
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
