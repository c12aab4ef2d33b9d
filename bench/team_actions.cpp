// Team actions through the app model, against the account server's wire
// format: the tests' loopback account server runs in a child process of this
// program (`--serve`), so its own work is not counted on the model's thread.
//
// (a) One team timer tick (the inbox, with the glossary due again) while the
//     team has 200 notices, 40 assigned action items, 2,000 unchanged terms and
//     30 guides: main-thread CPU p50/p99 and the longest stall of the main
//     loop, beside R = QJsonDocument::fromJson of the bytes the tick receives.
//     Goal: stall < 8 ms (captions keep flowing), CPU <= 3 x R + 2 ms.
// (b) saveTeamTerm into the 2,000 terms and (c) a due syncMeetingCounts on the
//     1,500-meeting corpus: < 10 ms each, from the call to its end.
// The first run of each is the headline; p50/p99 of the rest are printed beside it.
// Each tick's longest stall is printed with the time the main thread was
// ready to run but waited for a processor during it (the scheduler's count):
// on a loaded machine that part is the load's, the rest the program's. The
// stall leaves out the probe's own 1 ms, so the wait may be up to 1 ms more.
// Each call of (b) and (c) is printed with where its time went: until the
// server had the request (its process stamps the arrival on the same
// monotonic clock), from there until the reply had arrived on our main
// thread, and what the model did after.
#include "corpus.h"
#include "memory_secrets.h"
#include "served.h"
#include "started.h"
#include "timing.h"
#include "support/FakeAccountServer.h"

#include "base/AppPaths.h"
#include "base/Async.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "model/AppModel.h"
#include "model/workspace/AccountSession.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamInbox.h"
#include "model/team/TeamInsightsState.h"
#include "net/HTTPCalls.h"
#include "records/Keychain.h"
#include "records/SecretStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <vector>

using namespace doduvadiv;

namespace {

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const QString me = QStringLiteral("me@team.test");

// The server side: a team with its notices, assignments, terms and guides.
int serve(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    test::FakeAccountServer server;
    test::FakeAccountServer::Team &team = server.addTeam(QStringLiteral("Alpha"), me);
    const QString alpha = team.id;
    for (int i = 0; i < 2000; ++i)
        team.glossary.append({QStringLiteral("term-%1").arg(i), QStringLiteral("Term number %1").arg(i),
                              QStringLiteral("What term %1 means in this team, in a sentence or two.").arg(i), me, me});
    for (int i = 0; i < 30; ++i)
        team.guides.append({QStringLiteral("guide-%1").arg(i), QStringLiteral("Guide %1").arg(i),
                            QString(2000, u'g'), QStringLiteral("2026-12-01T10:00:00Z"), me, me, false, std::nullopt});
    const char *kinds[] = {"comment", "mention", "assign", "done"};
    for (int i = 0; i < 200; ++i)
        server.notices.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                                          {"kind", kinds[i % 4]},
                                          {"shareId", QStringLiteral("share-%1").arg(i % 40)},
                                          {"title", QStringLiteral("Weekly pricing review %1").arg(i % 40)},
                                          {"workspace", alpha},
                                          {"actor", QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}}},
                                          {"text", QStringLiteral("@Me can you look at the second tier? %1").arg(i)},
                                          {"created", "2026-12-14T10:00:00Z"},
                                          {"read", true}});
    for (int i = 0; i < 40; ++i) {
        test::FakeAccountServer::Share share;
        share.id = QStringLiteral("share-%1").arg(i);
        share.owner = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}};
        share.meetingId = QStringLiteral("M%1").arg(i);
        share.workspace = alpha;
        share.recap = QJsonObject{{"title", QStringLiteral("Weekly pricing review %1").arg(i)}};
        share.assignments.append(QJsonObject{{"item", QStringLiteral("Send the deck %1").arg(i)},
                                             {"assignee", QJsonObject{{"email", me}, {"name", "Me"}}},
                                             {"assignedBy", QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}}},
                                             {"done", false}});
        server.shares.append(share);
    }
    std::printf("%s %s %s\n", qPrintable(server.base()), qPrintable(server.token()), qPrintable(alpha));
    std::fflush(stdout);
    // Each request's arrival, for the parent's breakdown of a call.
    server.addRoute([](const test::AccountRequest &request) -> std::optional<test::ScriptedResponse> {
        std::printf("arrived %lld %s\n", qlonglong(monotonicNs()), qPrintable(request.route));
        std::fflush(stdout);
        return std::nullopt;
    });
    return app.exec();
}

// The main thread's time ready to run but waiting for a processor, in ns;
// -1 without the scheduler's statistics. Opened on the thread it counts.
class RunQueueWait {
public:
    RunQueueWait() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueWait() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunQueueWait(const RunQueueWait &) = delete;
    RunQueueWait &operator=(const RunQueueWait &) = delete;
    // "<on the processor> <waiting for one> <time slices>", in ns.
    qint64 now() const {
        char text[96];
        const ssize_t n = m_fd >= 0 ? ::pread(m_fd, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return -1;
        text[n] = 0;
        char *rest = nullptr;
        std::strtoll(text, &rest, 10);
        return std::strtoll(rest, nullptr, 10);
    }

private:
    int m_fd;
};

double threadCPUms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A reply that finished during a run, and the main-thread CPU from the one
// before (or the start) until it.
struct Step {
    QString path;
    qint64 at = 0; // monotonic ns
    double cpu = 0;
};

struct Run {
    double wall = 0; // ms, call to end
    double cpu = 0;  // ms of main-thread CPU
    double stall = 0; // ms, the longest the main loop did not turn
    qint64 start = 0, end = 0; // monotonic ns
    qint64 replied = 0;        // monotonic ns when the last reply finished on the main thread; 0 for none
    double cpuAfterReply = 0;  // ms of main-thread CPU from then to the end
    std::vector<Step> steps;
    qint64 stallEnd = 0; // monotonic ns when the longest stall ended
    double stallWaited = -1; // ms of the longest stall spent waiting for a processor; -1 unknown
};

// Runs `work` to its end, with a 1 ms probe on the main loop unless told
// not to: its wake-ups are main-thread CPU of their own, the more the longer
// the reply takes.
Run measure(const std::function<QCoro::Task<void>()> &work, bool probing = true) {
    static const RunQueueWait runQueue;
    qint64 replied = 0;
    double cpuAtReply = threadCPUms();
    std::vector<Step> steps;
    const QMetaObject::Connection watch =
        QObject::connect(&HTTPCalls::network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
            const double before = cpuAtReply;
            replied = monotonicNs();
            cpuAtReply = threadCPUms();
            steps.push_back({reply->url().path(), replied, cpuAtReply - before});
        });
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    qint64 last = 0, stallEnd = 0;
    qint64 lastWaited = runQueue.now();
    double longest = 0, longestWaited = -1;
    const auto turn = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 waited = runQueue.now();
        if (double(now - last) / 1e6 > longest) {
            longest = double(now - last) / 1e6;
            stallEnd = monotonicNs();
            longestWaited = waited >= 0 && lastWaited >= 0 ? double(waited - lastWaited) / 1e6 : -1;
        }
        last = now;
        lastWaited = waited;
    };
    QObject::connect(&probe, &QTimer::timeout, turn);
    clock.start();
    if (probing)
        probe.start();
    const qint64 start = monotonicNs();
    const double cpu0 = threadCPUms();
    doduvadiv::waitFor(work());
    const double cpuEnd = threadCPUms();
    const qint64 end = monotonicNs();
    const double wall = double(clock.nsecsElapsed()) / 1e6;
    turn();
    probe.stop();
    QObject::disconnect(watch);
    return {wall,    cpuEnd - cpu0, std::max(0.0, longest - 1.0),      start,
            end,     replied,       replied ? cpuEnd - cpuAtReply : 0, std::move(steps),
            stallEnd, longestWaited};
}

// One tick's line: its wall, CPU and stall, and the CPU spent up to each
// reply (the work on the one before, and sending this one); "*" marks the
// step the longest stall ended in.
void printTick(int index, const Run &run) {
    std::printf("    tick %2d  wall %6.2f  cpu %5.2f  stall %5.2f ms (waiting for a CPU %5.2f)  |", index, run.wall,
                run.cpu, run.stall, run.stallWaited);
    double rest = run.cpu;
    bool marked = false;
    for (const Step &step : run.steps) {
        const bool here = !marked && run.stallEnd <= step.at;
        marked = marked || here;
        std::printf(" %s%s %.2f", qPrintable(step.path.section(QLatin1Char('/'), -1)), here ? "*" : "", step.cpu);
        rest -= step.cpu;
    }
    std::printf(" | after%s %.2f\n", marked ? "" : "*", rest);
}

// The arrival times the server printed since the last call, in ns.
std::vector<qint64> arrivals(QProcess &server) {
    QElapsedTimer waited;
    waited.start();
    // The server prints on arrival, before it answers: the line is on its way.
    while (!server.canReadLine() && waited.elapsed() < 200)
        server.waitForReadyRead(10);
    std::vector<qint64> times;
    while (server.canReadLine()) {
        const QList<QByteArray> words = server.readLine().trimmed().split(' ');
        if (words.size() >= 2 && words[0] == "arrived")
            times.push_back(words[1].toLongLong());
    }
    return times;
}

// One call's line: its wall and CPU, and where the wall went.
void printCall(int index, const Run &run, const std::vector<qint64> &arrived) {
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("    call %2d  wall %6.2f  cpu %5.2f ms", index, run.wall, run.cpu);
    if (arrived.size() != 1 || !run.replied) {
        std::printf("   (%zu requests arrived)\n", arrived.size());
        return;
    }
    std::printf("   to the server %5.2f, its answer back %5.2f, after %5.2f ms (cpu %.2f)\n", ms(arrived[0] - run.start),
                ms(run.replied - arrived[0]), ms(run.end - run.replied), run.cpuAfterReply);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

QByteArray fetch(QNetworkAccessManager &net, const QString &url, const QString &token) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("x-goog-api-key", token.toUtf8()); // how the account client sends it
    QNetworkReply *reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return bytes;
}

void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);

    QProcess serverProcess;
    const QStringList served = bench::serveInChild(serverProcess, 3);
    if (served.isEmpty())
        return 1;
    const QString base = served[0], token = served[1], alpha = served[2];

    Keychain::setBackend(std::make_shared<bench::MemorySecrets>());
    Keychain(std::nullopt).set(token, AccountSession::tokenAccount());
    Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);
    bench::CorpusOptions options;
    options.wordsPerMeeting = 200; // transcripts play no part here
    bench::writeCorpus(AppPaths::dataFolder(std::nullopt).path + QStringLiteral("/meetings"), options);

    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTime());
    AppServices services;
    services.clock = clock;
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(*model);
    QElapsedTimer loading;
    loading.start();
    const auto termCount = [&] { return model->glossary()->teamGlossary().value(alpha).size(); };
    while ((model->meetings()->meetings().size() < std::size_t(options.meetings) || !model->inbox()->inbox() ||
            termCount() < 2000) &&
           loading.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (model->transcriptCleanup()->running() && loading.elapsed() < 300000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!model->inbox()->inbox() || termCount() < 2000) {
        std::fprintf(stderr, "the team did not load (%lld terms)\n", qlonglong(termCount()));
        serverProcess.kill();
        serverProcess.waitForFinished(5000);
        return 1;
    }
    pause(500);

    // R: the bytes one tick receives, parsed.
    QNetworkAccessManager net;
    const QByteArray notices = fetch(net, base + QStringLiteral("/notifications"), token);
    const QByteArray terms = fetch(net, base + QStringLiteral("/workspaces/") + alpha + QStringLiteral("/glossary"), token);
    std::vector<double> parses;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        const QJsonDocument a = QJsonDocument::fromJson(notices);
        const QJsonDocument b = QJsonDocument::fromJson(terms);
        parses.push_back(double(t.nsecsElapsed()) / 1e6);
        if (a.isNull() || b.isNull())
            return 1;
    }
    const double r = percentile(parses, 0.5);

    // (a) ticks, each with the glossary due again.
    // DODUVADIV_BENCH_TICKS runs more ticks, for a profiler.
    const int tickCount = qEnvironmentVariableIsSet("DODUVADIV_BENCH_TICKS")
                              ? std::max(2, qEnvironmentVariableIntValue("DODUVADIV_BENCH_TICKS"))
                              : 31;
    std::vector<Run> ticks;
    for (int i = 0; i < tickCount; ++i) {
        clock->advance(TeamInbox::glossaryInterval + 1);
        ticks.push_back(measure([&]() -> QCoro::Task<void> { co_await model->inbox()->loadInbox(); }));
        pause(20);
    }
    std::vector<double> cpu, stall;
    for (size_t i = 1; i < ticks.size(); ++i) {
        cpu.push_back(ticks[i].cpu);
        stall.push_back(ticks[i].stall);
    }
    const double cpuGoal = 3 * r + 2;
    std::printf("team_actions (load %s)\n", qPrintable(bench::loadAverage()));
    std::printf("team_actions (a) one tick, 200 notices, 2,000 terms due again (%zu KB received)\n",
                size_t((notices.size() + terms.size()) / 1024));
    std::printf("  R (fromJson of the same bytes, p50)   %8.2f ms\n", r);
    std::printf("  main-thread CPU first / p50 / p99     %8.2f / %.2f / %.2f ms   goal <= 3R + 2 = %.2f ms: %s\n",
                ticks[0].cpu, percentile(cpu, 0.5), percentile(cpu, 0.99), cpuGoal,
                bench::met(ticks[0].cpu <= cpuGoal && percentile(cpu, 0.99) <= cpuGoal));
    std::printf("  longest stall first / p50 / max       %8.2f / %.2f / %.2f ms   goal < 8 ms: %s\n", ticks[0].stall,
                percentile(stall, 0.5), *std::max_element(stall.begin(), stall.end()),
                bench::met(std::max(ticks[0].stall, *std::max_element(stall.begin(), stall.end())) < 8));
    const auto worst = std::max_element(ticks.begin(), ticks.end(),
                                        [](const Run &a, const Run &b) { return a.stall < b.stall; });
    std::printf("  the longest stall (tick %d): %.2f ms, waiting for a CPU during it %.2f ms\n",
                int(worst - ticks.begin()), worst->stall, worst->stallWaited);
    for (size_t i = 0; i < ticks.size() && i < 31; ++i)
        printTick(int(i), ticks[i]);
    // The same ticks again without the probe: the model's own CPU.
    std::vector<double> quiet;
    for (int i = 0; i < tickCount; ++i) {
        clock->advance(TeamInbox::glossaryInterval + 1);
        quiet.push_back(measure([&]() -> QCoro::Task<void> { co_await model->inbox()->loadInbox(); }, false).cpu);
        pause(20);
    }
    std::printf("  without the probe: main-thread CPU p50 / p99 / max %.2f / %.2f / %.2f ms\n", percentile(quiet, 0.5),
                percentile(quiet, 0.99), *std::max_element(quiet.begin(), quiet.end()));

    // (b) one new term into 2,000.
    arrivals(serverProcess);
    std::vector<Run> saves;
    std::vector<std::vector<qint64>> saveArrivals;
    for (int i = 0; i < 11; ++i) {
        saves.push_back(measure([&, i]() -> QCoro::Task<void> {
            co_await model->glossary()->saveTeamTerm(QStringLiteral("bench-term-%1").arg(i),
                                                     QStringLiteral("A new term of the bench"), alpha);
        }));
        saveArrivals.push_back(arrivals(serverProcess));
    }
    std::vector<double> saveWall;
    for (size_t i = 1; i < saves.size(); ++i)
        saveWall.push_back(saves[i].wall);
    std::printf("team_actions (b) saveTeamTerm into 2,000 terms\n");
    std::printf("  call to end first / p50 / max         %8.2f / %.2f / %.2f ms (main-thread CPU first %.2f ms)   goal < 10 ms: %s\n",
                saves[0].wall, percentile(saveWall, 0.5), *std::max_element(saveWall.begin(), saveWall.end()),
                saves[0].cpu,
                bench::met(std::max(saves[0].wall, *std::max_element(saveWall.begin(), saveWall.end())) < 10));
    for (size_t i = 0; i < saves.size(); ++i)
        printCall(int(i), saves[i], saveArrivals[i]);

    // (c) a due sync of the weekly counts over 1,500 meetings.
    Settings::setValue(QStringLiteral("shareMeetingCounts"), true);
    std::vector<Run> syncs;
    std::vector<std::vector<qint64>> syncArrivals;
    int sent = 0;
    arrivals(serverProcess);
    for (int i = 0; i < 11; ++i) {
        // The last send's time is stored off the main thread: it lands before it is taken away.
        model->insights()->waitForWrites();
        Settings::remove(QStringLiteral("meetingCountsSent-") + alpha);
        Settings::remove(TeamInsightsState::anySentKey);
        syncs.push_back(measure([&]() -> QCoro::Task<void> { co_await model->insights()->syncMeetingCounts(); }));
        syncArrivals.push_back(arrivals(serverProcess));
        model->insights()->waitForWrites();
        sent += Settings::contains(TeamInsightsState::anySentKey) ? 1 : 0;
    }
    std::vector<double> syncWall;
    for (size_t i = 1; i < syncs.size(); ++i)
        syncWall.push_back(syncs[i].wall);
    std::printf("team_actions (c) due syncMeetingCounts, %d meetings (%d of %zu sent)\n", options.meetings, sent,
                syncs.size());
    std::printf("  call to end first / p50 / max         %8.2f / %.2f / %.2f ms (main-thread CPU first %.2f ms)   goal < 10 ms: %s\n",
                syncs[0].wall, percentile(syncWall, 0.5), *std::max_element(syncWall.begin(), syncWall.end()),
                syncs[0].cpu,
                bench::met(std::max(syncs[0].wall, *std::max_element(syncWall.begin(), syncWall.end())) < 10));
    for (size_t i = 0; i < syncs.size(); ++i)
        printCall(int(i), syncs[i], syncArrivals[i]);

    model->retire();
    model.reset();
    serverProcess.kill();
    serverProcess.waitForFinished(5000);
    return 0;
}
