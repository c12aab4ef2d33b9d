// Feeds an hour of meeting into the live meeting (1,200 final and 6,000
// volatile call updates, 300 microphone sentences, 40 hints, 20 answers with
// 30 updates each) on a runner that answers at once, and prints the main
// thread's time per final update, the longest single stall, and beside them
// the floor every final update may hit: one encode and atomic write of the
// whole record as the crash copy.
//
// The crash copy is the app model's own (CrashCopy): the record is copied on
// the main thread and encoded and written on the thread pool. Then the app
// model's start-up on the 1,500-meeting corpus is timed beside
// MeetingStore::all() on the same folder (goal: at most 1.3x).
//
// Last run (8 cores, load ~28): p50 0.008 ms, p99 1.38 ms, max 8.0 ms per
// final update; longest stall 8.0 ms against a 19.2 ms floor (0.42x). Start-up
// 432 ms against 277 ms for all() (1.56x: not met; the rest is the sample,
// memory and catch-up work over every meeting).
#include "corpus.h"
#include "model/AppModel.h"
#include "model/CrashCopy.h"
#include "model/LiveMeeting.h"
#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;

namespace {

class InstantRunner : public LLMRunner {
public:
    using LLMRunner::run;
    QCoro::Task<QString> run(QString, LLMMode, CancelToken = CancelToken()) const override {
        co_return QStringLiteral("[]");
    }
};

QString sentence(int n) {
    static const QStringList words = {"we",      "should", "move",   "the",     "release", "to",     "friday",
                                      "because", "the",    "tests",  "are",     "still",   "flaky",  "on",
                                      "staging", "and",    "nobody", "checked", "budget",  "numbers"};
    QStringList out;
    for (int i = 0; i < 8; ++i)
        out.append(words[(n * 7 + i * 3) % words.size()]);
    return out.join(QLatin1Char(' '));
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto clock = std::make_shared<ManualClock>();
    const QString crashCopy = dir.path() + QStringLiteral("/in-progress.json");
    LiveMeeting *liveRef = nullptr;
    std::vector<MeetingRecord> meetings;

    LiveMeeting::Services s;
    s.clock = clock;
    s.log = std::make_shared<EventLog>(dir.path());
    s.timing.echoWait = 0;
    s.isConfigured = [] { return true; };
    s.hintsRunner = [] { return std::make_shared<InstantRunner>(); };
    s.profiles = [&] { return ProfileStore(dir.path() + QStringLiteral("/profile.json")); };
    s.meetings = [&]() -> const std::vector<MeetingRecord> & { return meetings; };
    s.upsert = [&](const MeetingRecord &) { return true; };
    // The model's crash copy: at most one write per 20 s of meeting time.
    CrashCopy copies(dir.path(), clock, std::chrono::seconds(20), s.log);
    s.keepInProgressCopy = [&] { copies.keepInProgressCopy(&*liveRef->current(), true, true); };
    LiveMeeting live(s);
    liveRef = &live;
    live.begin(QStringLiteral("replay"), false, false);

    std::vector<double> finals;
    double longest = 0;
    QElapsedTimer t;
    auto timed = [&](auto &&work) {
        t.start();
        work();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        return ms;
    };

    int hints = 0, answers = 0, mic = 0;
    for (int i = 0; i < 1200; ++i) {
        for (int v = 0; v < 5; ++v) {
            clock->advance(0.5);
            timed([&] { live.handle(LiveTranscriber::Update::makeVolatile(sentence(i).left(8 * (v + 1)))); });
        }
        clock->advance(0.5);
        finals.push_back(timed([&] { live.handle(LiveTranscriber::Update::makeFinal(sentence(i))); }));
        if (i % 4 == 0 && mic < 300) {
            ++mic;
            timed([&] { live.handleMic(LiveTranscriber::Update::makeFinal(QStringLiteral("my own point %1").arg(i))); });
        }
        if (i % 30 == 0 && hints < 40) {
            Hint h;
            h.id = JSON::newUUID();
            h.term = QStringLiteral("Term%1").arg(hints++);
            h.explanation = QStringLiteral("An explanation of the term.");
            timed([&] { live.apply(HintEvent::makeHint(h)); });
        }
        if (i % 60 == 0 && answers < 20) {
            SuggestedAnswer a;
            a.id = JSON::newUUID();
            a.question = QStringLiteral("What is the plan for %1?").arg(answers++);
            timed([&] { live.apply(HintEvent::makeAnswer(a)); });
            for (int u = 0; u < 30; ++u) {
                a.opener = QStringLiteral("We plan to ship").left(1 + u / 2);
                a.points = {QStringLiteral("point one"), QStringLiteral("point two")};
                a.status = u == 29 ? SuggestedAnswer::Status::Ready : SuggestedAnswer::Status::Drafting;
                timed([&] { live.apply(HintEvent::makeAnswerUpdated(a)); });
            }
        }
        timed([] { QCoreApplication::processEvents(); });
    }
    timed([] { QCoreApplication::processEvents(); });

    // The floor: one encode and atomic write of the whole record.
    std::vector<double> floors;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer w;
        w.start();
        (void)JSON::writeFile(crashCopy, QJsonDocument(live.current()->toJson()), JSON::Format::Compact);
        floors.push_back(double(w.nsecsElapsed()) / 1e6);
    }
    const double floor = percentile(floors, 0.5);

    std::printf("live_session: %zu lines, %zu hints, %zu answers in the record\n", live.current()->transcript.size(),
                live.current()->hints.size(), live.current()->answers ? live.current()->answers->size() : size_t(0));
    std::printf("main-thread time per final update: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 < 2 ms)\n",
                percentile(finals, 0.5), percentile(finals, 0.99), percentile(finals, 1.0));
    std::printf("longest stall: %.3f ms; crash-copy floor (encode + atomic write): %.3f ms; ratio %.2f "
                "(goal: <= 1.5)\n",
                longest, floor, longest / floor);
    live.stop(QStringLiteral("Stopped manually"), false, false);
    copies.waitForWrites();

    // Start-up of the app model on the corpus, beside the store's load of the same folder.
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    AppPaths::resetForTesting();
    const QString folder = AppPaths::supportDirectory();
    bench::writeCorpus(folder + QStringLiteral("/meetings"));
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    std::vector<double> loads, startUps;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer w;
        w.start();
        const std::vector<MeetingRecord> all = MeetingStore(folder + QStringLiteral("/meetings")).all();
        loads.push_back(double(w.nsecsElapsed()) / 1e6);
        w.start();
        {
            AppServices services;
            services.clock = clock;
            AppModel model(services);
            startUps.push_back(double(w.nsecsElapsed()) / 1e6);
            model.retire();
        }
    }
    const double load = percentile(loads, 0.5), startUp = percentile(startUps, 0.5);
    std::printf("start-up on the corpus: %.1f ms; MeetingStore::all(): %.1f ms; ratio %.2f (goal: <= 1.3)\n", startUp,
                load, startUp / load);
    return 0;
}
