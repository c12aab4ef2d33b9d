// Feeds an hour of meeting into the live meeting (1,200 final and 6,000
// volatile call updates, 300 microphone sentences, 40 hints, 20 answers with
// 30 updates each) on a runner that answers at once, and prints the main
// thread's time per final update, the longest single stall, and beside them
// the floor every final update may hit: one encode and atomic write of the
// whole record as the crash copy.
//
// The live meeting and its crash copy are the app model's own: the record is copied on
// the main thread and encoded and written on the thread pool. Then the app
// model's start-up on the 1,500-meeting corpus, until its main window shows,
// is timed beside MeetingStore::all() on the same folder, each in a fresh
// process of its own, five of each in turns (goal: at most 1.3x), and once
// more with a crash copy to recover.
//
// Last runs (8 cores shared with other builds, load 9-12), two runs:
// p50 0.005 ms, p99 0.85 ms, max 5.2-5.4 ms per final update; longest stall
// 4.5-5.2 ms against a 6.3-6.9 ms floor (0.65-0.83x). all() 1,089-2,144 ms
// (medians 1,253 and 1,541 ms: most of it is the fresh process's first touch
// of the decoded records' memory). First start on the folder 1,418-1,676 ms
// (1.09-1.13x); later starts 1,186-2,121 ms (0.95-1.38x, medians 1.05x and
// 1.13x); a start that recovers a crash copy 1,330-1,567 ms (1.02-1.06x).
//
// Last, the panel in a long meeting: the app model with the hint panel on
// screen (offscreen platform) hears 5,010 call lines, a hint every 25 and an
// answer every 100; each line's handling on the main thread, with the layouts
// and paints it posts, is timed. Printed: the medians of lines 1-20 and of
// lines 4,991-5,010, and their ratio (goal: flat, <= 1.2). BENCH_PANEL_ONLY=1
// runs only this part.
// Profiled in one process before the changes, the main thread's work after
// the load was: the memory rewritten on every start (12-140 ms, mostly the
// disk sync), "tasksBackfilled" rewritten (5-47 ms), and with a crash copy
// the recovery's save copying all 1,500 meetings because the word index held
// the list just handed to it (226-943 ms).
#include "instant_runner.h"
#include "corpus.h"
#include "model/AppModel.h"
#include "started.h"
#include "model/live/LiveMeeting.h"
#include "panel/HintPanelController.h"
#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace doduvadiv;

namespace {

using bench::InstantRunner;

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


constexpr int startUpRuns = 5;

// The data root and settings of the start-up runs, for the child processes.
QStringList startUpEnvironment(const QString &root) {
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env << QStringLiteral("DODUVADIV_DATA_DIR=") + root << QStringLiteral("XDG_CONFIG_HOME=") + root + "/config";
    return env;
}

// Runs this program in one of its child roles and reads the figures it prints.
std::vector<double> runChild(const QStringList &environment, const QString &role) {
    QProcess child;
    child.setEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {role});
    child.waitForFinished(-1);
    std::vector<double> figures;
    for (const QByteArray &figure : child.readAllStandardOutput().trimmed().split(' '))
        figures.push_back(figure.toDouble());
    figures.resize(2); // a child that failed reads as zero
    return figures;
}

// The main window's show, the end of the start-up as the user sees it.
class TimedWindow : public MainWindowPresenter {
public:
    bool shown = false;
    void show(const std::optional<QString> &) override { shown = true; }
};

// The child roles: the settings of a user past setup who has the sample
// already; the store's load of every meeting; the app model's start-up until
// its main window shows (and its constructor alone).
int child(const QString &role) {
    const QString folder = AppPaths::rootDirectory();
    if (role == QLatin1String("--settings")) {
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), false);
        return 0;
    }
    QElapsedTimer w;
    if (role == QLatin1String("--store")) {
        w.start();
        const std::vector<MeetingRecord> all = MeetingStore(folder + QStringLiteral("/meetings")).all();
        std::printf("%.1f\n", double(w.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        std::_Exit(all.empty()); // the process's own tear-down is not timed
    }
    if (role == QLatin1String("--model-after-crash")) {
        // A meeting a crash left behind, as the live meeting's copy holds it.
        MeetingRecord left = bench::makeMeeting(100'000 + int(QDateTime::currentSecsSinceEpoch() % 1000));
        left.id = JSON::newUUID();
        left.summary.reset();
        left.endedAt.reset();
        JSON::writeFile(folder + QStringLiteral("/in-progress.json"), QJsonDocument(left.toJson()),
                        JSON::Format::Compact);
    }
    AppServices services;
    auto window = std::make_shared<TimedWindow>();
    services.mainWindow = window;
    w.start();
    AppModel model(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(model);
    const double constructor = double(w.nsecsElapsed()) / 1e6;
    while (!window->shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.1f %.1f\n", double(w.nsecsElapsed()) / 1e6, constructor);
    std::fflush(stdout);
    std::_Exit(0);
}

// The panel's share of a long meeting: milliseconds of main-thread time per
// call line, its handling and what it posts, with the panel on screen.
std::vector<double> panelTimes(int lines) {
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);
    auto clock = std::make_shared<ManualClock>();
    auto controller = std::make_shared<app::HintPanelController>();
    AppServices services;
    services.clock = clock;
    services.panel = controller;
    services.runnerOverride = [](Purpose) -> LLMRunnerPtr { return std::make_shared<InstantRunner>(); };
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(*model);
    controller->setModel(model.get());
    app::HintPanelController::setMinimized(false);
    LiveMeeting *live = model->live();
    live->begin(QStringLiteral("replay"), false, false);
    std::vector<double> times;
    for (int i = 0; i < lines; ++i) {
        clock->advance(3);
        if (i % 25 == 0) {
            Hint h;
            h.id = JSON::newUUID();
            h.term = QStringLiteral("Term%1").arg(i);
            h.explanation = QStringLiteral("An explanation of the term.");
            live->apply(HintEvent::makeHint(h));
        }
        if (i % 100 == 50)
            live->apply(HintEvent::makeAnswer(SuggestedAnswer(JSON::newUUID(), QStringLiteral("What is the plan?"),
                                                              QStringLiteral("We ship"), {}, {},
                                                              SuggestedAnswer::Status::Ready, i)));
        QApplication::processEvents(); // the hints' own work is not the line's
        QElapsedTimer t;
        t.start();
        live->handle(LiveTranscriber::Update::makeFinal(sentence(i)));
        QApplication::sendPostedEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    model->retire();
    controller.reset();
    model.reset();
    qunsetenv("DODUVADIV_DATA_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    return times;
}

void printPanelPerLine() {
    const std::vector<double> perLine = panelTimes(5010);
    const double early = percentile(std::vector<double>(perLine.begin(), perLine.begin() + 20), 0.5);
    const double late = percentile(std::vector<double>(perLine.end() - 20, perLine.end()), 0.5);
    std::printf("panel on screen, main-thread time per transcript line: %.3f ms at line 10, %.3f ms at line 5,000; "
                "ratio %.2f (goal: flat, <= 1.2)\n",
                early, late, late / early);
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BENCH_PANEL_ONLY")) {
        printPanelPerLine();
        return 0;
    }
    // The app model's own live meeting on an empty folder, with its crash
    // copy: at most one write per 20 s of meeting time.
    QTemporaryDir dir;
    qputenv("DODUVADIV_DATA_DIR", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);
    auto clock = std::make_shared<ManualClock>();
    const QString crashCopy = dir.path() + QStringLiteral("/in-progress.json");
    AppServices services;
    services.clock = clock;
    services.timing.live.echoWait = 0;
    services.runnerOverride = [](Purpose) -> LLMRunnerPtr { return std::make_shared<InstantRunner>(); };
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(*model);
    LiveMeeting &live = *model->live();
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
    model->crashCopy().waitForWrites();
    model->retire();
    model.reset();
    qunsetenv("DODUVADIV_DATA_DIR");
    qunsetenv("XDG_CONFIG_HOME");

    // Start-up of the app model on the corpus, beside the store's load of the
    // same folder, each in a process of its own (a real start is one), taken
    // in turns.
    QTemporaryDir root;
    const QStringList config = startUpEnvironment(root.path());
    bench::writeCorpus(root.path() + QStringLiteral("/meetings"));
    QProcess settings;
    settings.setEnvironment(config);
    settings.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--settings")});
    settings.waitForFinished(-1);
    std::vector<double> loads, startUps, constructors;
    for (int i = 0; i < startUpRuns; ++i) {
        loads.push_back(runChild(config, QStringLiteral("--store"))[0]);
        const std::vector<double> model = runChild(config, QStringLiteral("--model"));
        startUps.push_back(model[0]);
        constructors.push_back(model[1]);
    }
    const std::vector<double> afterCrash = runChild(config, QStringLiteral("--model-after-crash"));
    const double load = percentile(loads, 0.5);
    const auto range = [](const std::vector<double> &v, std::size_t from) {
        return std::pair(*std::min_element(v.begin() + long(from), v.end()),
                         *std::max_element(v.begin() + long(from), v.end()));
    };
    const auto [loadLow, loadHigh] = range(loads, 0);
    const auto [laterLow, laterHigh] = range(startUps, 1);
    std::printf("MeetingStore::all() on the corpus: median %.1f ms (%.1f-%.1f ms over %d runs)\n", load, loadLow,
                loadHigh, startUpRuns);
    std::printf("start-up until the window shows, first start on the folder (relearns 1,500 recaps, one-time "
                "transcript clean-up): %.1f ms (constructor %.1f ms), ratio %.2f\n",
                startUps[0], constructors[0], startUps[0] / load);
    std::printf("later starts: %.1f-%.1f ms, median %.1f ms, ratio %.2f-%.2f (goal: <= 1.3)\n", laterLow, laterHigh,
                percentile(std::vector<double>(startUps.begin() + 1, startUps.end()), 0.5), laterLow / load,
                laterHigh / load);
    std::printf("a start that recovers a crash copy: %.1f ms, ratio %.2f\n", afterCrash[0], afterCrash[0] / load);
    printPanelPerLine();
    return 0;
}
