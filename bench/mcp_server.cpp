// The MCP server end to end over stdio on the 1,500-meeting corpus: starts
// "doduvadiv --mcp" as a child and prints, in one run: the time to read every
// meeting file's bytes on one thread (warm page cache; the floor of any design
// that re-reads them), MeetingStore::all() warm in this process, each tool as
// the first call of a fresh server (one process per tool, started, the MCP
// handshake, the call; for search_meetings also a second question right
// after the first answer; at least five rounds, and with --against PROGRAM
// an earlier build's server in turn with this one's), p50/p95 of search_meetings, get_glossary and
// list_meetings once the server has answered one call, a call after 10
// meetings were added and 5 changed on disk, and the server's peak memory
// (VmHWM).
//
// Goals: any tool as the first call <= 1.5x a warm all() just before it,
// counted from the server's start to the call's reply (the start and the
// handshake included), the median of the rounds' ratios; p95 < 150 ms per tool; the call after 15 changes < 2x
// that; peak memory < 300 MiB.
//
// Earlier runs (179 MiB corpus, 8 cores under a load of 16-17): reading the
// bytes 58-59 ms; all() 296-312 ms warm, 2.0-2.1 s on its first run in a
// process. p95 search_meetings 56-68 ms, get_glossary 102-108 ms,
// list_meetings 18-24 ms; after 10 added and 5 changed 34-45 ms; peak 66 MiB.
// A first search_meetings cost 3.1-3.3x the warm all() while it read and
// decoded every file twice (once for the record, once more for its words).
// Then (15 cores under a load of 20-55, runs alternated with the server as it
// was, medians of 5-7 runs): a search read each file once and cut ASCII
// words 64 bytes at a time; the first search_meetings 1.7-1.8x all(), its
// processor time 1.56-1.76x, the words costing about as much as decoding
// the files. get_glossary indexes the kept records without copying them:
// 1.1-1.5x, p95 57 -> 27 ms. The first list_meetings and get_meeting take
// 0.8-1.1x, the tools that read no meeting 0.1-0.2x.
// Then (13 cores under a load of 12-100, 5 runs alternated with the server as
// it was): the first search scores each file as it reads it, matching only
// the question's words, and takes the words other questions need in the
// background after its answer. Its processor time went from 0.64-0.75 s
// (median 0.69) to 0.37-0.44 s (median 0.39; all()'s 0.43-0.56 s), its time
// to the reply from 2.05-3.49x all() (median 2.58x) to 0.51-2.99x (median
// 1.60x); whole process, first search only: 0.85 -> 0.48 processor seconds,
// 210 -> 165 ms. A second question sent the moment the first answer arrives
// waited for those words: 136-927 ms (median 581), was 18-35 ms; it now stops
// the background and takes the missing words itself on every core: 86 ms
// (load 7), steady p50/p95 18.7/24.1 ms as before. A single
// first call against the warm all() swings widely here: list_meetings, not
// changed, 0.41-1.92x; get_glossary 0.95-2.64x before, 0.73-1.73x now
// (median 1.41x), its processor time 0.3-0.4 s, below all()'s.
// Now (11 cores, medians of 5-7 rounds, the server as it was in turn): a
// first call spent about a quarter of its time in the kernel, its pool
// threads queueing on the memory-map lock for some 2,000 mprotect calls
// while their heaps grew and shrank 128 KiB at a time; heaps now grow 16
// MiB at a time (54 calls). The process ends once its input does, without
// taking apart what it kept (was 50-80 ms after a first search). The
// glossary's keys and meeting lists cost 0.74x. Load 13-16, all() 148-171
// ms: first list_meetings 1.35 -> 1.00x all(), get_meeting 1.75 -> 0.84x,
// search_meetings 1.59 -> 0.94x, get_glossary 2.05 -> 1.29x. Load 27-50,
// all() 243-301 ms: 1.28 -> 0.89x, 1.08 -> 1.22x, 1.25 -> 0.98x, 1.37 ->
// 1.09x. Of a first search at load 13-16: start and handshake 15 ms, the
// call's own work (as in this warm process) 110 ms, the fresh process's
// rest 15 ms. Whole process to its exit (first search, first get_glossary):
// 0.65x the old server's wall time, 0.85x its processor time.

#include "corpus.h"
#include "timing.h"
#include "mcpserver/DoduvadivMCP.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/MeetingStore.h"
#include "records/Space.h"
#include "records/WorkItem.h"

#include <QCommandLineParser>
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
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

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

// Tasks, spaces and documents beside the meetings, so every tool has
// something to answer; returns a document's id.
QString writeWorkspace(const QString &data, const QStringList &meetingFiles) {
    using namespace doduvadiv;
    std::vector<Space> spaces;
    for (const char *name : {"Platform", "Sales", "Hiring", "Acme account", "Board"}) {
        Space s = Space::makeNew();
        s.name = QString::fromLatin1(name);
        s.about = QStringLiteral("Meetings about ") + s.name;
        spaces.push_back(s);
    }
    std::vector<WorkItem> tasks;
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 200; ++i) {
        const QString meetingID = QFileInfo(meetingFiles.at(i % meetingFiles.size())).completeBaseName();
        tasks.emplace_back(JSON::newUUID(), QStringLiteral("Follow up on item %1").arg(i),
                           QStringLiteral("Promised in the weekly sync"),
                           i % 3 ? std::optional<QString>(QStringLiteral("Friday")) : std::nullopt,
                           i % 7 ? WorkItem::Priority::Normal : WorkItem::Priority::High, meetingID,
                           QStringLiteral("Weekly sync"), spaces[size_t(i) % spaces.size()].id, start.addDays(i), i % 4 == 0,
                           i % 4 == 0 ? std::optional<QDateTime>(start.addDays(i + 1)) : std::nullopt);
    }
    std::vector<ArchiveItem> documents;
    for (int i = 0; i < 40; ++i) {
        ArchiveItem d;
        d.id = JSON::newUUID();
        d.title = QStringLiteral("Status report %1").arg(i);
        d.kind = i % 2 ? ArchiveItem::Kind::Document : ArchiveItem::Kind::Presentation;
        d.markdown = QStringLiteral("# Status report %1\n\n").arg(i) + QStringLiteral("The rollout is on track. ").repeated(200);
        d.request = QStringLiteral("Write a status report");
        d.createdAt = start.addDays(i);
        documents.push_back(d);
    }
    if (!JSONListStore<Space>(data, QStringLiteral("spaces.json")).save(spaces) ||
        !JSONListStore<WorkItem>(data, QStringLiteral("tasks.json")).save(tasks) ||
        !JSONListStore<ArchiveItem>(data, QStringLiteral("archive.json")).save(documents))
        qFatal("bench_mcp_server: could not write the workspace");
    return documents.front().id;
}

// A server started as an MCP client starts it: the process, then the
// handshake before the first call.
std::unique_ptr<QProcess> startServer(const QString &program, const QProcessEnvironment &env) {
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(env);
    server->start(program, {QStringLiteral("--mcp")});
    if (!server->waitForStarted())
        return nullptr;
    const QJsonObject params{{QStringLiteral("protocolVersion"), QStringLiteral("2025-06-18")},
                             {QStringLiteral("capabilities"), QJsonObject{}},
                             {QStringLiteral("clientInfo"),
                              QJsonObject{{QStringLiteral("name"), QStringLiteral("bench")}, {QStringLiteral("version"), QStringLiteral("1")}}}};
    const QByteArray initialize = QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                                            {QStringLiteral("id"), 0},
                                                            {QStringLiteral("method"), QStringLiteral("initialize")},
                                                            {QStringLiteral("params"), params}})
                                      .toJson(QJsonDocument::Compact) +
                                  '\n';
    QByteArray reply;
    if (roundTrip(*server, initialize, &reply) < 0 || !reply.contains("\"result\""))
        return nullptr;
    server->write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    return server;
}

void stopServer(QProcess &server) {
    server.closeWriteChannel();
    if (!server.waitForFinished(10000))
        server.kill();
}

// Processor seconds (user and system, every thread) of this process so far.
double ownCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same of a running child, from its /proc entry (in clock ticks); -1 when unknown.
double childCPUSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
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
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Rounds of first calls, each tool once a round (at least 5)."),
                                          QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption againstOption(
        QStringLiteral("against"),
        QStringLiteral("Another doduvadiv program (an earlier build) whose first calls come in turn with this one's."),
        QStringLiteral("program"));
    parser.addOptions({roundsOption, againstOption});
    parser.process(app);
    const int rounds = std::max(5, parser.value(roundsOption).toInt());
    const QString against =
        parser.isSet(againstOption) ? QFileInfo(parser.value(againstOption)).absoluteFilePath() : QString();
    if (!against.isEmpty() && !QFileInfo(against).isExecutable()) {
        std::fprintf(stderr, "bench_mcp_server: %s is not a program\n", qPrintable(against));
        return 1;
    }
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
    const QString documentID = writeWorkspace(data, corpus.files);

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
    // What the server did on every call before it kept meetings: decode them
    // all. The first run in this process is cold; the goal is against the warm ones.
    auto timeAll = [&] {
        QElapsedTimer timer;
        timer.start();
        const auto all = doduvadiv::MeetingStore(data + QStringLiteral("/meetings")).all();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (int(all.size()) != meetings)
            std::fprintf(stderr, "bench_mcp_server: read %zu of %d meetings\n", all.size(), meetings);
        return ms;
    };
    std::vector<double> loads;
    for (int i = 0; i < 6; ++i)
        loads.push_back(timeAll());
    const double coldAllMs = loads.front();
    const std::vector<double> warmLoads(loads.begin() + 1, loads.end());
    const double allMs = percentile(warmLoads, 0.5);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DODUVADIV_DATA_DIR"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));

    std::printf("MCP server over stdio, %d meetings in the corpus (%.1f MiB of meeting files), %d timed calls per tool\n",
                meetings, double(corpus.bytes) / 1048576.0, timedCalls);
    std::printf("  reading all files' bytes, one thread, warm: p50 %7.1f ms (the floor of re-reading)\n",
                percentile(reads, 0.5));
    std::printf("  MeetingStore::all() warm:                   p50 %7.1f ms   (range %.1f-%.1f; first run in this "
                "process: %.1f ms)\n",
                allMs, *std::min_element(warmLoads.begin(), warmLoads.end()),
                *std::max_element(warmLoads.begin(), warmLoads.end()), coldAllMs);

    // Each tool as the first call of a fresh server: the figure from the
    // start of the process to the call's reply, against the median of three
    // warm all() runs just before it (the speed of a shared machine drifts; a
    // pair holds), over several rounds, the median of the pairs' ratios
    // against the goal. With --against, the other server's first call comes
    // in turn with this one's (which goes first alternates), each after its
    // own three all() runs. Beside them, where the time goes: the start and
    // the handshake; the same call on a new server object in this warm
    // process (the call's own work: reading, decoding, scoring, the reply);
    // what is left is the fresh process's (its first touch of memory, its
    // threads, its libraries). The processor times (the server's whole
    // process, one all() of this process) are what a loaded machine moves least.
    const QString someMeeting = QFileInfo(corpus.files.at(corpus.files.size() / 2)).completeBaseName();
    const std::vector<std::pair<QString, QJsonObject>> firstCalls = {
        {QStringLiteral("list_meetings"), QJsonObject{}},
        {QStringLiteral("get_meeting"), QJsonObject{{"id", someMeeting}, {"include_transcript", true}}},
        {QStringLiteral("search_meetings"), QJsonObject{{"query", "canary rollout latency regression"}}},
        {QStringLiteral("list_tasks"), QJsonObject{{"include_done", true}}},
        {QStringLiteral("get_glossary"), QJsonObject{}},
        {QStringLiteral("list_documents"), QJsonObject{}},
        {QStringLiteral("get_document"), QJsonObject{{"id", documentID}}},
        {QStringLiteral("list_spaces"), QJsonObject{}},
    };
    struct FirstCall {
        double ratio, wholeMs, allMs, startMs, callMs, cpu, allCPU, secondMs;
        double hereMs, restMs; // the same call in this process; the call's time beyond it
    };
    // One fresh server's first call of `tool`; absent when it failed.
    auto firstCall = [&](const QString &server, const QString &tool, const QJsonObject &arguments) -> std::optional<FirstCall> {
        const double cpuBefore = ownCPUSeconds();
        std::vector<double> adjacent;
        for (int i = 0; i < 3; ++i)
            adjacent.push_back(timeAll());
        FirstCall f{};
        f.allMs = percentile(adjacent, 0.5);
        f.allCPU = (ownCPUSeconds() - cpuBefore) / double(adjacent.size());
        QElapsedTimer whole;
        whole.start();
        const std::unique_ptr<QProcess> fresh = startServer(server, env);
        if (!fresh) {
            std::fprintf(stderr, "bench_mcp_server: could not start %s\n", qPrintable(server));
            return std::nullopt;
        }
        f.startMs = double(whole.nsecsElapsed()) / 1e6;
        QByteArray reply;
        f.callMs = roundTrip(*fresh, toolCall(1, tool, arguments), &reply);
        f.wholeMs = double(whole.nsecsElapsed()) / 1e6;
        f.cpu = childCPUSeconds(fresh->processId());
        if (f.callMs < 0 || reply.contains("\"isError\":true")) {
            std::fprintf(stderr, "bench_mcp_server: first %s failed: %s\n", qPrintable(tool), reply.constData());
            return std::nullopt;
        }
        // A first search leaves the words for other questions to be taken
        // after its answer: a second question at once finds them being taken.
        f.secondMs = -1;
        if (tool == QStringLiteral("search_meetings"))
            f.secondMs = roundTrip(*fresh, toolCall(2, tool, QJsonObject{{"query", "budget for hiring"}}), &reply);
        stopServer(*fresh);
        f.ratio = f.wholeMs / f.allMs;
        return f;
    };
    // The same call on a new server object here, where memory, threads and
    // libraries are warm.
    auto inProcess = [&](const QString &tool, const QJsonObject &arguments) {
        const QByteArray line = toolCall(1, tool, arguments).chopped(1);
        QElapsedTimer timer;
        timer.start();
        const doduvadiv::DoduvadivMCP server(QStringLiteral("bench"), data);
        const std::optional<QByteArray> reply = server.handle(line);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!reply || reply->contains("\"isError\":true"))
            std::fprintf(stderr, "bench_mcp_server: %s in this process failed\n", qPrintable(tool));
        return ms;
    };
    auto median = [](const std::vector<FirstCall> &runs, double FirstCall::*field) {
        std::vector<double> values;
        for (const FirstCall &f : runs)
            values.push_back(f.*field);
        return percentile(values, 0.5);
    };
    auto range = [](const std::vector<FirstCall> &runs) {
        double low = runs.front().ratio, high = low;
        for (const FirstCall &f : runs) {
            low = std::min(low, f.ratio);
            high = std::max(high, f.ratio);
        }
        return std::pair(low, high);
    };

    std::printf("  each tool as the first call of a fresh server (start, handshake and call; goal: median over %d rounds "
                "<= 1.5x the warm all() just before)%s:\n",
                rounds, against.isEmpty() ? "" : ", this server and the other side by side");
    std::vector<std::vector<FirstCall>> ours(firstCalls.size()), theirs(firstCalls.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t t = 0; t < firstCalls.size(); ++t) {
            const auto &[tool, arguments] = firstCalls[t];
            const bool oursFirst = against.isEmpty() || (size_t(round) + t) % 2 == 0;
            for (int turn = 0; turn < (against.isEmpty() ? 1 : 2); ++turn) {
                const bool isOurs = (turn == 0) == oursFirst;
                const std::optional<FirstCall> f = firstCall(isOurs ? program : against, tool, arguments);
                if (!f)
                    return 1;
                (isOurs ? ours : theirs)[t].push_back(*f);
            }
            // Paired with this round's first call of this server.
            const double hereMs = inProcess(tool, arguments);
            ours[t].back().hereMs = hereMs;
            ours[t].back().restMs = ours[t].back().callMs - hereMs;
        }
    }
    int missed = 0, missedByOther = 0;
    for (size_t t = 0; t < firstCalls.size(); ++t) {
        const auto &runs = ours[t];
        const double ratio = median(runs, &FirstCall::ratio);
        const bool met = ratio <= 1.5;
        missed += met ? 0 : 1;
        const auto [low, high] = range(runs);
        const double wholeMs = median(runs, &FirstCall::wholeMs);
        std::printf("    %-16s %7.1f ms  %.2fx all() (%.2f-%.2f)  %-7s all() %6.1f ms; start and handshake %5.1f, the "
                    "call's work in a warm process %6.1f, the fresh process's rest %6.1f ms; processor time %.2f s "
                    "against all()'s %.2f s\n",
                    qPrintable(firstCalls[t].first), wholeMs, ratio, low, high, doduvadiv::bench::met(met),
                    median(runs, &FirstCall::allMs), median(runs, &FirstCall::startMs), median(runs, &FirstCall::hereMs),
                    median(runs, &FirstCall::restMs),
                    median(runs, &FirstCall::cpu), median(runs, &FirstCall::allCPU));
        if (!against.isEmpty()) {
            const double other = median(theirs[t], &FirstCall::ratio);
            const bool otherMet = other <= 1.5;
            missedByOther += otherMet ? 0 : 1;
            const auto [otherLow, otherHigh] = range(theirs[t]);
            std::printf("    %-16s %7.1f ms  %.2fx all() (%.2f-%.2f)  %-7s the other server; start and handshake %5.1f; "
                        "processor time %.2f s\n",
                        "", median(theirs[t], &FirstCall::wholeMs), other, otherLow, otherHigh, doduvadiv::bench::met(otherMet),
                        median(theirs[t], &FirstCall::startMs), median(theirs[t], &FirstCall::cpu));
        }
        if (firstCalls[t].first == QStringLiteral("search_meetings")) {
            std::printf("    %-16s %7.1f ms  another question right after the first answer", "",
                        median(runs, &FirstCall::secondMs));
            if (!against.isEmpty())
                std::printf(" (the other server %.1f ms)", median(theirs[t], &FirstCall::secondMs));
            std::printf("\n");
        }
    }
    std::printf("  first calls: %s", missed ? "goal NOT met" : "goal met by every tool");
    if (!against.isEmpty())
        std::printf(" (the other server: %s)", missedByOther ? "goal NOT met" : "goal met by every tool");
    std::printf("\n");

    const std::unique_ptr<QProcess> started = startServer(program, env);
    if (!started) {
        std::fprintf(stderr, "bench_mcp_server: could not start %s\n", qPrintable(program));
        return 1;
    }
    QProcess &server = *started;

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
    int id = 0;
    {
        // The steady figures are of a server that has answered one call.
        QByteArray reply;
        roundTrip(server, toolCall(++id, QStringLiteral("list_meetings"), QJsonObject{}), &reply);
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
        // The first search after a listing takes every transcript's words, which listing left for later.
        if (c.tool == QStringLiteral("search_meetings"))
            std::printf("  %-16s first %7.1f ms (after a listing: takes the transcripts' words)\n", "", times.front());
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
    stopServer(server);
    return 0;
}
