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
#include "base/AppPaths.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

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

struct Pacing {
    QElapsedTimer clock;
    std::vector<double> lateness; // ms past the asked wait
    std::vector<double> cost;     // ms from the end of one wait to the next call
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
        if (pacing->lastResumed >= 0)
            pacing->cost.push_back(called - pacing->lastResumed);
        auto sleeping = sleepFor(wait, token);
        co_await std::move(sleeping);
        const double resumed = double(pacing->clock.nsecsElapsed()) / 1e6;
        pacing->lateness.push_back(resumed - called - double(wait.count()));
        pacing->lastResumed = resumed;
        pacing->lastResume = resumed;
    };
    AppModel model(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(model);

    model.replays()->replay(file, speed, false);
    model.live()->setSaveSession(false);
    while (model.live()->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // handle() of one final update, on a meeting of the same length: back to
    // back, and each after an idle wait as long as a segment's, whose caches
    // and scheduling the segments meet (the ratio compares these).
    model.live()->begin(QStringLiteral("replay"), false, false);
    const auto segmentWait = milliseconds(qint64(gapSeconds / speed * 1000.0));
    auto handleTimes = [&](bool idleFirst) {
        std::vector<double> times;
        for (int i = 0; i < segments; ++i) {
            if (idleFirst) {
                QEventLoop idle;
                QTimer::singleShot(segmentWait, &idle, &QEventLoop::quit);
                idle.exec();
            } else {
                QCoreApplication::processEvents();
            }
            QElapsedTimer t;
            t.start();
            model.live()->handle(LiveTranscriber::Update::makeFinal(
                QStringLiteral("we should move the release to friday, line %1").arg(i)));
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return times;
    };
    const std::vector<double> backToBack = handleTimes(false);
    const std::vector<double> handle = handleTimes(true);
    model.live()->setSaveSession(false);
    model.live()->stop(QStringLiteral("bench"), false, false);

    const double schedule = pacing->asked;
    const double drift = pacing->lastResume - pacing->firstCall - schedule;
    const double costP50 = percentile(pacing->cost, 0.5);
    const double handleP50 = percentile(handle, 0.5);
    std::printf("dev modes (a), load %s: replay of %d segments at speed %.0f (a wait of %.0f ms each)\n",
                qPrintable(bench::loadAverage()), segments, speed, gapSeconds / speed * 1000.0);
    std::printf("  lateness per segment: p50 %.2f ms, p99 %.2f ms\n", percentile(pacing->lateness, 0.5),
                percentile(pacing->lateness, 0.99));
    std::printf("  total drift against the schedule: %.0f ms over %.0f ms\n", drift, schedule);
    std::printf("  main-thread cost per segment: p50 %.3f ms, p99 %.3f ms\n", costP50, percentile(pacing->cost, 0.99));
    std::printf("  handle() of one final update, back to back: p50 %.3f ms, p99 %.3f ms\n",
                percentile(backToBack, 0.5), percentile(backToBack, 0.99));
    std::printf("  handle() of one final update, after a segment's wait: p50 %.3f ms, p99 %.3f ms\n", handleP50,
                percentile(handle, 0.99));
    const double ratio = handleP50 > 0 ? costP50 / handleP50 : 0.0;
    const double backToBackP50 = percentile(backToBack, 0.5);
    std::printf("  segment / handle() after a wait: %.2fx; / handle() back to back: %.2fx\n", ratio,
                backToBackP50 > 0 ? costP50 / backToBackP50 : 0.0);
    bench::verdict(handleP50 > 0 && ratio <= 1.2, "main-thread cost per segment <= 1.2x handle() after a wait");
    return pacing->cost.empty() ? 1 : 0;
}
