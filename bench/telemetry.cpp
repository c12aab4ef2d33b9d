// Telemetry's cost where users meet it: the event log's forwarding of every
// line, an analytics event on the main thread, the timed model runner around
// an instant runner, and a quit whose diagnostics collector never answers.
// Prints each figure with its goal; run on an otherwise quiet machine.
#include "timing.h"

#include "base/EventLog.h"
#include "base/Settings.h"
#include "telemetry/Analytics.h"
#include "telemetry/LoggedRunner.h"
#include "telemetry/RemoteLog.h"
#include "telemetry/Telemetry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace {

// Every call finishes without suspending and the stream handler is never called, so what is timed
// around this runner is the cost of the call and its wrapper.
class InstantRunner : public LLMRunner {
public:
    QCoro::Task<QString> run(QString, LLMMode, CancelToken) const override { co_return QStringLiteral("ok"); }
    QCoro::Task<QString> run(QString, LLMMode, ImageInputs, CancelToken) const override { co_return QStringLiteral("ok"); }
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler, CancelToken) const override {
        co_return QStringLiteral("ok");
    }
};

// Passes on log() alone and drops the rest. The pointer is not owned: the RemoteLog must outlive
// the sink, which holds in (c) because it is declared first there.
class ForwardingSink : public TelemetrySink {
public:
    RemoteLog *remote;
    explicit ForwardingSink(RemoteLog *r) : remote(r) {}
    void event(const QString &, const QVariantMap &) override {}
    void error(const QString &, const std::optional<ErrorKind> &) override {}
    void permission(const QString &, bool) override {}
    void log(Level level, const QString &message, const QVariantMap &attributes) override {
        remote->log(level == Level::Debug ? RemoteLog::Level::Debug : RemoteLog::Level::Error, message, attributes);
    }
};

// Nanoseconds per call of `body` over `count` calls.
template <typename F> double perCall(int count, F body) {
    // The result is a mean, so a single slow call is spread over all of them and does not show.
    // `count` must be above zero.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        body(i);
    return double(clock.nsecsElapsed()) / count;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the first use of Settings, so the consent stored next goes into the temporary
    // folder and not into the user's own settings.
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    Settings::setValue(QStringLiteral("shareUsageStats"), true);
    // Consent is handed over as a function, not as a value, so the remote log can ask for the
    // current answer. What that question costs is printed separately below.
    const RemoteLog::Identity identity{.consent = &Analytics::enabled, .distinctID = "BENCH", .version = "0", .osVersion = "x"};

    // (a) Every event-log line is offered to the remote log before it is written.
    {
        // An hour is far longer than the run, so no periodic sending falls into the measurement.
        RemoteLog remote(1h);
        remote.start("t", "not an address", "production", identity);
        constexpr int lines = 20000;
        const QString heard = QStringLiteral("heard: we should move the migration to the second week of March");
        const QString matching = QStringLiteral("session started for zoom with 3 people");
        auto bare = [&](const QString &line) {
            EventLog log(home.filePath("bare"));
            // The forwarder is shared by all logs, not held by one, so the bare run has to clear
            // it explicitly.
            EventLog::setForwarder(nullptr);
            const double ns = perCall(lines, [&](int) { log.write(line); });
            // The time is already taken, so waiting for the log to be written out is not counted.
            // The forwarded run does the same.
            log.flush();
            return ns;
        };
        auto forwarded = [&](const QString &line) {
            EventLog log(home.filePath("forwarded"));
            EventLog::setForwarder([&remote](const QString &text) { remote.forward(text); });
            const double ns = perCall(lines, [&](int) { log.write(line); });
            // Cleared before the block ends, because the lambda holds a reference to `remote`,
            // which is destroyed there.
            EventLog::setForwarder(nullptr);
            log.flush();
            return ns;
        };
        bare(heard); // warm the file system and the allocator
        for (const auto &[name, line] : {std::pair{"heard: line", heard}, std::pair{"matching line", matching}}) {
            // Both runs of a line follow each other directly, so they meet similar conditions.
            // With 2.00 us bare and 2.15 us forwarded the line prints +7.5 % and meets the goal,
            // whose limit would be 2.20 us.
            const double without = bare(line);
            const double with = forwarded(line);
            std::printf("(a) EventLog::write of a %s: %.2f us bare, %.2f us forwarded: %+.1f %% (goal <= 10 %%): %s\n",
                        name, without / 1000, with / 1000, (with - without) / without * 100,
                        bench::met(with <= 1.1 * without));
        }
    }

    {
        // Splits up the forwarding cost of (a): first log() with a consent that reads no setting,
        // then the consent check alone. Neither has a goal.
        RemoteLog remote(1h);
        remote.start("t", "not an address", "production", {.consent = [] { return true; }, .distinctID = "B", .version = "0", .osVersion = "x"});
        std::printf("    remote log() with a constant consent: %.2f us\n", perCall(20000, [&](int) { remote.log(RemoteLog::Level::Info, "session started", {{"source", "events.log"}}); }) / 1000);
        std::printf("    Analytics::enabled(): %.2f us\n", perCall(20000, [&](int) { Analytics::enabled(); }) / 1000);
    }
    // (b) One analytics event on the main thread (the sending is on its own thread).
    {
        RemoteLog remote(1h);
        BundleInfo bundle;
        bundle.analyticsKey = "phc";
        // A loopback address, so the 20,000 events made here cannot leave the machine.
        bundle.analyticsHost = "http://127.0.0.1:9";
        Analytics analytics({.bundle = bundle, .installed = true, .demo = false, .appLanguage = "en", .version = "0",
                             .osVersion = "x", .folder = home.filePath("config"), .remoteLog = &remote, .interval = 1h});
        analytics.start();
        // Built once outside the timed calls, so the figure holds track() alone and not the making
        // of the map.
        const QVariantMap properties{{"app", "zoom"}, {"live", true}, {"duration_min", 42}, {"hints_shown", 7}};
        const double ns = perCall(20000, [&](int) { analytics.track("meeting_ended", properties); });
        std::printf("(b) Analytics::track on the main thread: %.2f us per event (no goal; the sending is off it)\n", ns / 1000);
    }

    // (c) The timed runner around a runner that answers at once.
    {
        RemoteLog remote(1h);
        remote.start("t", "not an address", "production", identity);
        auto base = std::make_shared<InstantRunner>();
        // Wraps the same base runner that is timed bare, so the difference between the two figures
        // is the wrapper and its logging.
        auto logged = std::make_shared<LoggedRunner>(base, "hints", "claude", std::make_shared<ForwardingSink>(&remote));
        constexpr int calls = 20000;
        auto time = [&](const LLMRunnerPtr &runner) {
            return perCall(calls, [&](int) { doduvadiv::waitFor(runner->run(QStringLiteral("q"), LLMMode::Fast)); });
        };
        // A discarded round, so that the bare figure does not carry the first-call costs and make
        // the wrapper look cheaper.
        time(base);
        const double bare = time(base);
        const double wrapped = time(logged);
        // The goal allows 1.05 times the bare call plus 20 us.
        const double over = (wrapped - bare * 1.05) / 1000;
        // With 10 us bare and 28 us timed, the excess is 28 - 10.5 = 17.5 us, which meets the
        // goal.
        std::printf("(c) run(): %.2f us bare, %.2f us timed: 1.05x bare + %.2f us (goal <= 1.05x + 20 us): %s\n",
                    bare / 1000, wrapped / 1000, over, bench::met(over <= 20));
    }

    // (d) Quit with a collector that takes the POST and never answers.
    {
        // The server gets a thread with its own event loop, because the main thread is held up in
        // flush() while the time is taken.
        QThread serverThread;
        serverThread.start();
        QTcpServer *silent = nullptr;
        QObject anchor;
        // Queued calls run in the thread of their target object, so moving the anchor is what
        // makes the server be created, and later deleted, on its own thread.
        anchor.moveToThread(&serverThread);
        QMetaObject::invokeMethod(&anchor, [&] {
            silent = new QTcpServer;
            // Port 0 lets the system choose a free one. The blocking call returns only after
            // listen(), so serverPort() can be read below. Nothing ever reads from a connection or
            // answers it.
            silent->listen(QHostAddress::LocalHost, 0);
        }, Qt::BlockingQueuedConnection);
        BundleInfo bundle;
        bundle.analyticsKey = "phc";
        bundle.analyticsHost = QStringLiteral("http://127.0.0.1:%1").arg(silent->serverPort());
        RemoteLog remote(1h);
        Telemetry telemetry({.bundle = bundle, .installed = true, .demo = false, .version = "0", .appLanguage = "en",
                             .settingsFolder = home.filePath("config"), .keychain = Keychain(std::nullopt),
                             .remoteLog = &remote, .interval = 1h, .updateSource = nullptr});
        telemetry.start();
        // With the interval at an hour this event is still waiting at the quit, so the flush has
        // an event to send as well as the log line.
        telemetry.event("meeting_ended", {{"duration_min", 3}});
        QElapsedTimer clock;
        clock.start();
        telemetry.log(TelemetrySink::Level::Info, "app quit", {});
        // Silence from the collector should cost no more than this limit; the goal of 2.1 s is the
        // 2 s allowed here plus 0.1 s for everything around it.
        telemetry.flush(2s);
        const double quit = clock.nsecsElapsed() / 1e9;
        std::printf("(d) \"app quit\" to the end of the flush, collector silent: %.3f s (goal <= 2.1 s): %s\n", quit,
                    bench::met(quit <= 2.1));
        // The server is deleted on the thread it lives on. The anchor can only be moved away from
        // its current thread, so it is sent back from there, and can then be destroyed on the main
        // thread.
        QMetaObject::invokeMethod(&anchor, [&] {
            delete silent;
            anchor.moveToThread(app.thread());
        }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        // Destroying a QThread that is still running aborts the program, so its end is awaited
        // before the block closes.
        serverThread.wait();
    }
    return 0;
}
