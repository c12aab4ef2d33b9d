// Developer modes, part (a): a 600-segment transcript replayed at speed 20
// through the app model's own replay, on a runner that answers at once.
// Printed: each segment's lateness against the wait it asked for (p50, p99),
// the total drift of the last segment against the file's schedule, and the
// main thread's cost per segment (from the end of its wait to the start of
// the next) beside handle() of one final call update in the same run, called
// after an idle wait as long as a segment's (goal: at most 1.2x); handle()
// back to back is printed too.
#include "parts.h"

#include "../instant_runner.h"
#include "../started.h"
#include "../timing.h"
#include "model/AppModel.h"
#include "model/devmodes/Replays.h"
#include "model/live/LiveMeeting.h"
#include "audio/TranscriptFile.h"
#include "base/Async.h"
#include "base/AppPaths.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;
using std::chrono::milliseconds;

namespace {

using bench::InstantRunner;

constexpr int segments = 600;
constexpr double gapSeconds = 1.6;
constexpr double speed = 20;

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// Wall-clock and the main thread's own CPU ms of each call.
struct Series {
    std::vector<double> wall, cpu;
};

struct Pacing {
    QElapsedTimer clock;
    std::vector<double> lateness; // ms past the asked wait
    std::vector<double> cost;     // ms from the end of one wait to the next call
    std::vector<double> costCpu;  // the main thread's CPU ms of the same
    double lastResumedCpu = 0;
    double lastResumed = -1;
    double firstCall = -1;
    double lastResume = 0;
    double asked = 0; // ms of waits asked for: the schedule
};

} // namespace

int runReplayPacing() {
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);

    QByteArray text;
    for (int i = 0; i < segments; ++i) {
        const int tenths = int(i * gapSeconds * 10);
        // Three words: the file's own pace (2.5 words a second) stays inside the stamps' gaps.
        text += QStringLiteral("[%1:%2.%3] Ana: release line %4\n")
                    .arg(tenths / 600)
                    .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
                    .arg(tenths % 10)
                    .arg(i)
                    .toUtf8();
    }
    const QString file = root.path() + QStringLiteral("/long.txt");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        qFatal("can't write the transcript");
    out.close();

    auto pacing = std::make_shared<Pacing>();
    pacing->clock.start();
    AppServices services;
    services.runnerOverride = [](Purpose) -> LLMRunnerPtr { return std::make_shared<InstantRunner>(); };
    services.timing.pace = [pacing](milliseconds wait, CancelToken token) -> QCoro::Task<void> {
        const double called = double(pacing->clock.nsecsElapsed()) / 1e6;
        pacing->asked += double(wait.count());
        if (pacing->firstCall < 0)
            pacing->firstCall = called;
        if (pacing->lastResumed >= 0) {
            pacing->cost.push_back(called - pacing->lastResumed);
            pacing->costCpu.push_back(bench::threadCpuMs() - pacing->lastResumedCpu);
        }
        auto sleeping = sleepFor(wait, token);
        co_await std::move(sleeping);
        const double resumed = double(pacing->clock.nsecsElapsed()) / 1e6;
        pacing->lateness.push_back(resumed - called - double(wait.count()));
        pacing->lastResumed = resumed;
        pacing->lastResumedCpu = bench::threadCpuMs();
        pacing->lastResume = resumed;
    };
    AppModel model(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(model);

    model.replays()->replay(file, speed, false);
    model.live()->setSaveSession(false);
    while (model.live()->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The reference: handle() of each of the transcript's lines as a final
    // update, on a fresh meeting of its own, like the replay's: after the
    // same wait, through the same timer wait the pace uses, on the same
    // clock; and back to back.
    std::vector<QString> lines;
    for (const TranscriptSegment &segment : TranscriptFile::parse(QString::fromUtf8(text)))
        lines.push_back(segment.text);
    const auto segmentWait = milliseconds(qint64(gapSeconds / speed * 1000.0));
    auto handleTimes = [&](bool waitFirst) {
        model.live()->begin(Replays::app, false, false);
        model.live()->setSaveSession(false);
        Series times;
        auto series = [&]() -> QCoro::Task<void> {
            for (const QString &line : lines) {
                if (waitFirst) {
                    auto sleeping = sleepFor(segmentWait);
                    co_await std::move(sleeping);
                } else {
                    QCoreApplication::processEvents();
                }
                const double t0 = double(pacing->clock.nsecsElapsed()) / 1e6;
                const double c0 = bench::threadCpuMs();
                model.live()->handle(LiveTranscriber::Update::makeFinal(line));
                times.wall.push_back(double(pacing->clock.nsecsElapsed()) / 1e6 - t0);
                times.cpu.push_back(bench::threadCpuMs() - c0);
            }
        };
        QCoro::waitFor(series());
        model.live()->stop(QStringLiteral("bench"), false, false);
        return times;
    };
    const Series handle = handleTimes(true);
    const Series backToBack = handleTimes(false);

    const double schedule = pacing->asked;
    const double drift = pacing->lastResume - pacing->firstCall - schedule;
    const double costP50 = percentile(pacing->cost, 0.5);
    const double handleP50 = percentile(handle.wall, 0.5);
    std::printf("dev modes (a), load %s: replay of %d segments at speed %.0f (a wait of %.0f ms each)\n",
                qPrintable(bench::loadAverage()), segments, speed, gapSeconds / speed * 1000.0);
    std::printf("  lateness per segment: p50 %.2f ms, p99 %.2f ms\n", percentile(pacing->lateness, 0.5),
                percentile(pacing->lateness, 0.99));
    std::printf("  total drift against the schedule: %.0f ms over %.0f ms\n", drift, schedule);
    const auto series = [](const char *name, const std::vector<double> &wall, const std::vector<double> &cpu) {
        std::printf("  %-62s p50 %.3f ms, p99 %.3f ms; its CPU p50 %.3f ms\n", name, percentile(wall, 0.5),
                    percentile(wall, 0.99), percentile(cpu, 0.5));
    };
    series("main-thread cost per segment:", pacing->cost, pacing->costCpu);
    series("handle() of the same lines, fresh meeting, after the same wait:", handle.wall, handle.cpu);
    series("handle() of the same lines, fresh meeting, back to back:", backToBack.wall, backToBack.cpu);
    const double ratio = handleP50 > 0 ? costP50 / handleP50 : 0.0;
    std::printf("  segment / handle() after the same wait: %.2fx (load %s)\n", ratio, qPrintable(bench::loadAverage()));
    bench::verdict(handleP50 > 0 && ratio <= 1.2, "main-thread cost per segment <= 1.2x handle() after the same wait");
    return pacing->cost.empty() ? 1 : 0;
}
