// Feeds a one-hour meeting (about 9,000 words in 1,200 final segments)
// through the hint engine with a runner that answers at once and a
// 300-term glossary, and prints the engine's own CPU time per segment.
#include "hints/HintEngine.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace doduvadiv;

namespace {

// A word of letters only that differs for every n (digits would split words).
QString letters(int n) {
    QString w;
    // Writes n in base 26, lowest digit first, always five letters: 27 gives "bbaaa". Values
    // repeat from 26^5 = 11,881,376 on, and a negative n would yield characters below 'a'.
    for (int i = 0; i < 5; ++i, n /= 26)
        w += QChar(u'a' + n % 26);
    return w;
}

// Counts only CPU time spent by the calling thread, so waiting and work on other threads are left
// out. The value has meaning only as a difference between two calls on the same thread.
double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Answers every call at once. One fast reply serves both as a spot's list of
// candidates and as a question check (its object holds the detection keys).
class InstantRunner : public LLMRunner {
public:
    using LLMRunner::run;
    // Mutable because run() and stream() are const yet number their calls here. That number goes
    // into the replies below, except the workspace one, so that they differ from call to call.
    mutable std::atomic<int> calls{0};

    QCoro::Task<QString> run(QString, LLMMode mode, CancelToken = CancelToken()) const override {
        const int n = ++calls;
        if (mode == LLMMode::workspace)
            co_return QStringLiteral("{\"explanation\": \"Found in the wiki\", \"found\": true, \"source\": \"Wiki\"}");
        // The third call, for example, yields the term "Spotted3", a lookup flag of true (every
        // third call sets it) and a question about "daaaa" and "yaaaa", from letters(3) and
        // letters(24).
        co_return QStringLiteral("[{\"term\": \"Spotted%1\", \"unfamiliarity\": 90, \"explanation\": \"e\", "
                                 "\"needsWorkspaceLookup\": %2, \"askedTo\": \"you\", \"question\": \"How is %3 "
                                 "going with %4?\", \"needsWorkspace\": true}]")
            .arg(n)
            .arg(n % 3 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(letters(n), letters(n * 7 + 3));
    }

    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent,
                                CancelToken = CancelToken()) const override {
        const int n = ++calls;
        const QString reply = QStringLiteral("{\"opener\": \"Answer %1 opener text\", \"points\": [\"Point one %1\", "
                                             "\"Point two %1\"], \"sources\": [\"Jira\"], \"complete\": false}")
                                  .arg(n);
        // Each event carries the reply from its start, not just the new part. The first stops
        // inside the opener, the second inside the second point, so the engine is handed
        // unfinished JSON twice before the whole reply.
        onEvent(StreamEvent::text(reply.left(30)));
        onEvent(StreamEvent::text(reply.left(70)));
        co_return reply;
    }
};

const char *fillers[] = {"so", "the", "we", "should", "probably", "look", "at", "numbers", "before", "friday",
                         "and", "then", "talk", "to", "the", "team", "about", "rollout", "plans", "today"};

// What one simulated meeting cost and produced. Entry i of micros belongs to segment i in every
// run, which lets main() compare runs entry by entry.
struct Run {
    std::vector<double> micros;
    double flushMicros = 0;
    int words = 0;
    qint64 hints = 0, answers = 0, errors = 0;
    int calls = 0;
};

// Builds a fresh pack, runner and engine, so no engine state carries over between runs. The
// profile is saved before the engine is given the store, and its first name is the one the
// questions below call out.
Run meeting(const QString &folder) {
    ContextPack pack;
    pack.meetingTitle = QStringLiteral("Weekly sync");
    for (int i = 0; i < 300; ++i)
        pack.glossary.push_back(GlossaryEntry(QStringLiteral("Codename%1").arg(i), QStringLiteral("Meaning %1").arg(i),
                                              std::nullopt, i % 7 == 0));

    const HintEngine::Config config{
        .workspaceLookups = true, .answerMode = true, .background = QStringLiteral("Engineering")};
    UserProfile profile;
    profile.name = QStringLiteral("Ada Lovelace");
    const ProfileStore store(folder + QStringLiteral("/profile.json"));
    store.save(profile);
    auto runner = std::make_shared<InstantRunner>();
    HintEngine engine(runner, store, pack, config);

    Run run;
    QObject::connect(engine.events(), &HintEventStream::event, [&](const HintEvent &e) {
        run.hints += e.kind == HintEvent::Kind::hint ? 1 : 0;
        run.answers += e.kind == HintEvent::Kind::answer ? 1 : 0;
        run.errors += e.kind == HintEvent::Kind::error ? 1 : 0;
    });

    const int segments = 1200;
    run.micros.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        QStringList text;
        const int n = 5 + (i * 7) % 6; // 5-10 words, 7.5 on average
        for (int w = 0; w < n; ++w)
            text.append(QString::fromLatin1(fillers[(i * 3 + w) % 20]));
        // Steps through the glossary by 117 entries: segment 9 names Codename117, segment 18
        // Codename234, segment 27 Codename51. After 100 different entries the cycle starts again
        // at segment 900.
        if (i % 9 == 0)
            text.append(QStringLiteral("Codename%1").arg((i * 13) % 300));
        // The question by name wins where both conditions hold, as at segment 275.
        if (i % 25 == 0)
            text.append(QStringLiteral("Ada, can you give us an update?"));
        else if (i % 11 == 0)
            text.append(QStringLiteral("what do you think?"));
        run.words += int(text.size());
        // Three seconds a segment spreads the 1,200 segments over 3,600 seconds.
        const double time = i * 3.0;

        // Started after the words are picked, so only joining them is charged along with the
        // engine's work.
        const double start = threadCpuMicros();
        engine.ingest(TranscriptSegment{text.join(QLatin1Char(' ')), time});
        // The number of passes is fixed: work still queued after the twelfth is charged to a later
        // segment or to the final flush.
        for (int k = 0; k < 12; ++k) // the engine's tasks run on the event loop
            QCoreApplication::processEvents();
        if (i % 30 == 0)
            engine.userSpoke(time + 1, 8);
        run.micros.push_back(threadCpuMicros() - start);
    }
    const double flushStart = threadCpuMicros();
    doduvadiv::waitFor(engine.flush());
    run.flushMicros = threadCpuMicros() - flushStart;
    run.calls = runner->calls.load();
    return run;
}

// Returns median, p99 and maximum, sorting its own copy so the caller's order survives. For 1,200
// values the first two are entries 600 and 1188 of the sorted list. The input must not be empty.
std::array<double, 3> stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.99), v.back()};
}

// Needs at least 200 values in segment order. Setting the first 200 beside the last 200 shows
// whether a segment gets dearer as the meeting grows.
void report(const char *title, const std::vector<double> &micros) {
    const auto all = stats(micros);
    const auto first = stats(std::vector<double>(micros.begin(), micros.begin() + 200));
    const auto last = stats(std::vector<double>(micros.end() - 200, micros.end()));
    double total = 0;
    for (double m : micros)
        total += m;
    std::printf("  %s\n", title);
    std::printf("    per segment: median %.1f us, p99 %.1f us, max %.1f us; total %.1f ms\n", all[0], all[1], all[2],
                total / 1000.0);
    std::printf("    first 200 segments: median %.1f us, p99 %.1f us; last 200: median %.1f us, p99 %.1f us\n",
                first[0], first[1], last[0], last[1]);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr int runs = 5;
    std::vector<Run> results;
    for (int r = 0; r < runs; ++r)
        results.push_back(meeting(dir.path()));

    const Run &one = results.front();
    std::printf("hint engine, one-hour meeting: %zu segments, %d words, 300 glossary terms, instant runner\n",
                one.micros.size(), one.words);
    std::printf("  events: %lld hints, %lld answers, %lld errors; %d model calls\n", (long long)one.hints,
                (long long)one.answers, (long long)one.errors, one.calls);
    report("engine CPU, first run:", one.micros);
    // The same meeting several times; each segment's least time leaves out
    // what other processes on the machine cost it. Printed beside the
    // first-run figure, which stays the headline.
    std::vector<double> best = one.micros;
    // Relies on all runs having the same number of segments, which meeting() fixes at 1,200.
    for (const Run &r : results)
        for (size_t i = 0; i < best.size(); ++i)
            best[i] = std::min(best[i], r.micros[i]);
    report("engine CPU, best of 5 runs per segment:", best);
    std::printf("  final flush: %.1f ms\n", one.flushMicros / 1000.0);
    const double p99 = stats(one.micros)[1];
    std::printf("  p99 per segment, first run: %.1f us (best of 5 runs per segment: %.1f us)\n", p99,
                stats(best)[1]);
    // The verdict is only printed; the exit code is 0 even when the goal is missed.
    std::printf("  goal p99 < 1000 us per segment (first run): %s\n", p99 < 1000 ? "met" : "NOT met");
    return 0;
}
