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
// The moment (BENCH_MOMENT_ONLY=1 runs only this part; it needs
// scripts/with-services and Festival): from the end of a spoken sentence that
// names a glossary term to the first paint of its hint card. 24 Festival
// sentences, each naming another term of the meeting's glossary, in two
// voices in turn, are played into the call's sink through a playback stream
// of the bench's own with a small buffer, so the wall time at which each
// sample is heard is known from the stream's latency; the real capture,
// transcriber, hint engine and panel do the rest. A term certain in the
// tentative text shows its card before the final text (the moment may be
// negative: the card came while the sentence was still being said); a card
// the final text withdraws counts as no card. Printed: the median per voice
// and over all, how many took over 0.5 s, where the time went, term recall
// (the final text's and the kept cards'), the tentative cards the final text
// withdrew, the sound path alone, and with BENCH_MOMENT_ALSO="-option value"
// the same with another recogniser setting, after the product's (first run)
// and in the same process.
// Last run (load 21-34): median -0.54 s (slt -0.46 s, kal -0.54 s), 20 of 23
// cards from the tentative text, 3 over 0.5 s (terms said last), none
// withdrawn; recall 23 of 24 as the final text's; the final text alone
// would have brought the card at 0.76 s (0.665 s before, at lower load).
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
#include "festival.h"
#include "spoken_terms.h"
#include "timing.h"
#include "PocketsphinxEngine.h"
#include "PulseAudioProcessList.h"
#include "PulseCapture.h"
#include "widgets/HintCard.h"
#include "base/Async.h"
#include "base/TermMatch.h"

#include <pulse/simple.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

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

// The app model on the data root in the environment, with a model runner
// that answers at once and its hint panel on screen.
std::unique_ptr<AppModel> modelWithPanel(AppServices services, const std::shared_ptr<app::HintPanelController> &panel) {
    services.panel = panel;
    services.runnerOverride = [](Purpose) -> LLMRunnerPtr { return std::make_shared<InstantRunner>(); };
    auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
    bench::waitForStart(*model);
    panel->setModel(model.get());
    app::HintPanelController::setMinimized(false);
    return model;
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
    auto model = modelWithPanel(services, controller);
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


// ---- The moment

struct MomentVoice {
    const char *name;
    const char *festival;
};
constexpr MomentVoice kMomentVoices[] = {{"HTS (slt)", "voice_cmu_us_slt_arctic_hts"},
                                         {"diphone (kal)", "voice_kal_diphone"}};
constexpr int kMomentSentences = 24;

struct Said {
    QString term, text;
    const MomentVoice *voice;
    QString file;
    std::vector<qint16> samples;
    qsizetype speechEnd = 0; // the sample after the last word
};

// A sentence per term that names no other term of the pack, voices in turn.
std::vector<Said> momentSentences() {
    std::vector<Said> out;
    for (qsizetype t = 0; t < bench::kPack.size() && int(out.size()) < kMomentSentences; ++t)
        for (const auto &[text, term] : bench::kTermSentences) {
            if (term != t)
                continue;
            bool other = false;
            for (qsizetype u = 0; u < bench::kPack.size(); ++u)
                other = other || (u != t && text.contains(bench::kPack[u], Qt::CaseInsensitive));
            if (other)
                continue;
            out.push_back({bench::kPack[t], text, &kMomentVoices[out.size() % 2], {}, {}, 0});
            break;
        }
    return out;
}

std::vector<qint16> wavSamples(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    const qsizetype data = all.indexOf("data");
    if (data < 0)
        return {};
    std::vector<qint16> out(size_t((all.size() - data - 8) / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(all.constData() + data + 8 + 2 * i);
    return out;
}

// Plays 16 kHz mono audio into a sink in 10 ms writes with a 30 ms buffer;
// the wall time (on `clock`) at which sample `mark` is heard comes back.
class Player {
public:
    explicit Player(const char *sink) {
        pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 16000, 1};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = 960;  // 30 ms
        attr.prebuf = uint32_t(-1);
        attr.minreq = 320;   // 10 ms
        attr.fragsize = uint32_t(-1);
        int error = 0;
        m_pa = pa_simple_new(nullptr, "doduvadiv bench", PA_STREAM_PLAYBACK, sink, "moment", &sampleFormat, nullptr, &attr,
                             &error);
    }
    ~Player() {
        if (m_pa)
            pa_simple_free(m_pa);
    }
    bool ok() const { return m_pa != nullptr; }
    double play(const std::vector<qint16> &samples, qsizetype mark, const QElapsedTimer &clock) {
        double heardAt = -1;
        constexpr size_t chunk = 160;
        for (size_t at = 0; at < samples.size(); at += chunk) {
            const size_t n = std::min(chunk, samples.size() - at);
            int error = 0;
            if (pa_simple_write(m_pa, samples.data() + at, n * 2, &error) < 0)
                return -1;
            if (heardAt < 0 && qsizetype(at + n) >= mark) {
                const double now = double(clock.nsecsElapsed()) / 1e9;
                const pa_usec_t latency = pa_simple_get_latency(m_pa, &error);
                heardAt = now + double(latency) / 1e6 - double(qsizetype(at + n) - mark) / 16000.0;
            }
        }
        int error = 0;
        pa_simple_drain(m_pa, &error);
        return heardAt;
    }

private:
    pa_simple *m_pa = nullptr;
};

struct Moment {
    const Said *said;
    double end = -1, line = -1, hint = -1, paint = -1; // s on the bench's clock
    bool tentative = false;  // the said term's card came from the tentative text
    bool heard = false;      // the final text holds the said term
    bool kept = false;       // the said term's card is on the panel once the final text is in
};

// Tentative cards over the whole run, and how many the final text withdrew.
struct Withdrawals {
    int tentative = 0, withdrawn = 0;
    QStringList terms;
};

// Notes the first paint of a hint card for the term awaited.
class FirstPaint : public QObject {
public:
    QString term;
    double at = -1;
    const QElapsedTimer *clock = nullptr;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && at < 0 && !term.isEmpty())
            if (auto *card = qobject_cast<app::HintCard *>(watched); card && card->hint().term == term)
                at = double(clock->nsecsElapsed()) / 1e9;
        return false;
    }
};

void waitUntil(const std::function<bool()> &done, double seconds) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < qint64(seconds * 1000))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One meeting with the real sound path and panel: the moments of the sentences.
std::vector<Moment> momentsOf(Player &player, const std::vector<Said> &sentences, const QStringList &decoderOptions,
                              Withdrawals &withdrawals) {
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("autoDetect"), false);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("transcribeMic"), false);
    Settings::setValue(QStringLiteral("researchTermsAhead"), false);
    Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
    Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
    Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
    Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("scripted"));
    auto engine = std::make_shared<PocketsphinxEngine>();
    engine->setDecoderOptions(decoderOptions);
    auto controller = std::make_shared<app::HintPanelController>();
    AppServices services;
    services.audioProcesses = std::make_shared<PulseAudioProcessList>();
    services.speech = engine;
    services.capture = [](CaptureKind kind, AudioFormat target) -> std::unique_ptr<AudioSource> {
        return std::make_unique<PulseCapture>(
            kind == CaptureKind::Microphone ? PulseCapture::Kind::Microphone : PulseCapture::Kind::SystemAudio, target);
    };
    services.appLanguage = QStringLiteral("en");
    auto model = modelWithPanel(services, controller);
    LiveMeeting *live = model->live();
    live->startLive(QStringLiteral("manual"));
    waitUntil([&] { return live->transcriber() && live->transcriber()->isRunning(); }, 60);
    ContextPack pack;
    for (const Said &s : sentences)
        pack.glossary.emplace_back(s.term, QStringLiteral("What ") + s.term + QStringLiteral(" means here"),
                                   std::nullopt, false);
    live->useContextPack(pack);

    QElapsedTimer clock;
    clock.start();
    FirstPaint painted;
    painted.clock = &clock;
    qApp->installEventFilter(&painted);
    std::vector<Moment> moments;
    Moment *current = nullptr;
    QHash<QString, QString> tentativeIDs; // id → term, until the final text settles it
    QObject::connect(live, &LiveMeeting::rowInserted, live, [&](LiveMeeting::Rows rows, int row) {
        if (rows == LiveMeeting::Rows::Hints && live->isTentative(live->panelHints()[size_t(row)].id)) {
            ++withdrawals.tentative;
            tentativeIDs.insert(live->panelHints()[size_t(row)].id, live->panelHints()[size_t(row)].term);
        }
        if (!current)
            return;
        const double now = double(clock.nsecsElapsed()) / 1e9;
        if (rows == LiveMeeting::Rows::Lines && current->line < 0) {
            current->line = now;
            current->heard = TermMatch::contains(live->current()->transcript.back().text, current->said->term);
        }
        if (rows == LiveMeeting::Rows::Hints && current->hint < 0)
            for (const Hint &h : live->panelHints())
                if (h.term == current->said->term) {
                    current->hint = now;
                    current->tentative = live->isTentative(h.id);
                }
    });
    QObject::connect(live, &LiveMeeting::rowRemoved, live, [&](LiveMeeting::Rows rows, const QString &id) {
        if (rows == LiveMeeting::Rows::Hints && tentativeIDs.contains(id)) {
            ++withdrawals.withdrawn;
            withdrawals.terms.append(tentativeIDs.take(id));
        }
    });
    QObject::connect(live, &LiveMeeting::rowChanged, live, [&](LiveMeeting::Rows rows, const QString &id) {
        if (rows == LiveMeeting::Rows::Hints)
            tentativeIDs.remove(id); // confirmed
    });
    // The new vocabulary is built while nobody speaks.
    waitUntil([] { return false; }, 3);
    moments.reserve(sentences.size());
    for (const Said &s : sentences) {
        moments.push_back({&s});
        current = &moments.back();
        painted.term = s.term;
        painted.at = -1;
        std::atomic<double> end{-1};
        std::thread playing([&] { end = player.play(s.samples, s.speechEnd, clock); });
        const auto donePlaying = [&] { return end.load() >= 0; };
        waitUntil([&] { return donePlaying() && (painted.at >= 0 || clock.nsecsElapsed() / 1e9 > end + 5); }, 30);
        playing.join();
        current->end = end;
        current->paint = painted.at;
        // The final text is in by now (the pause below is as long as the wait for it).
        waitUntil([&] { return current->line >= 0; }, 3);
        for (const Hint &h : live->panelHints())
            current->kept = current->kept || (h.term == s.term && !live->isTentative(h.id));
        // A pause between sentences, as the transcriber's segments need.
        waitUntil([] { return false; }, 1.0);
        current = nullptr;
    }
    qApp->removeEventFilter(&painted);
    live->stop(QStringLiteral("Stopped"), false, false);
    model->retire();
    controller.reset();
    model.reset();
    qunsetenv("DODUVADIV_DATA_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    return moments;
}

void printMoments(const char *name, const std::vector<Moment> &moments, const Withdrawals &withdrawals) {
    std::vector<double> all, line, hint, paint, finalOnly;
    std::vector<std::vector<double>> perVoice(std::size(kMomentVoices));
    int over = 0, missed = 0, early = 0, heard = 0;
    QStringList misses;
    for (const Moment &m : moments) {
        heard += m.heard;
        if (m.line >= 0)
            line.push_back(m.line - m.end);
        // A card the final text withdrew is no card.
        if (m.paint < 0 || m.end < 0 || !m.kept) {
            ++missed;
            misses.append(m.said->term);
            continue;
        }
        const double moment = m.paint - m.end;
        all.push_back(moment);
        perVoice[size_t(m.said->voice - kMomentVoices)].push_back(moment);
        over += moment > 0.5;
        early += m.tentative;
        if (m.hint >= 0 && m.line >= 0 && !m.tentative)
            hint.push_back(m.hint - m.line);
        if (m.hint >= 0)
            paint.push_back(m.paint - m.hint);
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The card from the final text alone: the final line, then the engine and the paint.
    for (double l : line)
        finalOnly.push_back(l + median(hint) + median(paint));
    const double overall = median(all);
    const int said = int(moments.size());
    std::printf("moment (%s): end of speech to the card's first paint: median %.3f s over %zu sentences (%s %.3f s, "
                "%s %.3f s; negative: shown while the sentence was still being said), %d over 0.5 s; %d cards from the "
                "tentative text; no card for %d (%s); goal: median <= 0.5 s (%s); load %s\n",
                name, overall, all.size(), kMomentVoices[0].name, median(perVoice[0]), kMomentVoices[1].name,
                median(perVoice[1]), over, early, missed, qPrintable(misses.join(QStringLiteral(", "))),
                !all.empty() && overall <= 0.5 ? "met" : "NOT met", qPrintable(bench::loadAverage()));
    std::printf("moment (%s): medians: end of speech to the final line on the main thread %.3f s, line to hint "
                "%.1f ms, hint to the card's first paint %.1f ms; from the final text alone the card would come at "
                "%.3f s (before: 0.665 s measured)\n",
                name, median(line), median(hint) * 1000, median(paint) * 1000, median(finalOnly));
    std::printf("moment (%s): term recall: the final text holds the said term in %d of %d sentences (before: the "
                "only way to a card), its card kept in %d of %d (after); goal >= 90 %% (%s); withdrawn: %d of %d "
                "tentative cards (%.1f %%%s%s; goal <= 2 %%: %s)\n",
                name, heard, said, int(all.size()), said, all.size() >= 0.9 * said ? "met" : "NOT met",
                withdrawals.withdrawn, withdrawals.tentative,
                100.0 * withdrawals.withdrawn / std::max(1, withdrawals.tentative),
                withdrawals.terms.isEmpty() ? "" : ": ", qPrintable(withdrawals.terms.join(QStringLiteral(", "))),
                withdrawals.withdrawn <= 0.02 * withdrawals.tentative ? "met" : "NOT met");
    std::fflush(stdout);
}

// The sound path alone: a tone played into the call's sink, and when the
// real capture hands over the buffer that holds its end.
void printSoundPath(Player &player) {
    PulseCapture capture(PulseCapture::Kind::SystemAudio, PocketsphinxEngine::recognizerFormat());
    std::mutex m;
    QElapsedTimer clock;
    clock.start();
    qint64 captured = 0, lastLoud = -1;
    double lastLoudArrival = -1, bufferSeconds = 0;
    capture.setOnBuffer([&](const AudioBuffer &b) {
        const double now = double(clock.nsecsElapsed()) / 1e9;
        std::lock_guard lock(m);
        const auto *s = reinterpret_cast<const qint16 *>(b.data.constData());
        for (qint64 i = 0; i < b.frameCount(); ++i)
            if (std::abs(int(s[i])) > 4000) {
                lastLoud = captured + i;
                lastLoudArrival = now;
            }
        captured += b.frameCount();
        bufferSeconds = std::max(bufferSeconds, double(b.frameCount()) / 16000);
    });
    try {
        doduvadiv::waitFor(capture.start());
    } catch (const Error &e) {
        std::printf("moment: sound path skipped (%s)\n", e.what());
        return;
    }
    std::vector<qint16> tone(16000 / 2, 0);
    for (int i = 0; i < 16000 * 3 / 10; ++i)
        tone.push_back(qint16(12000 * std::sin(2 * M_PI * 1000 * i / 16000.0)));
    const qsizetype end = qsizetype(tone.size());
    tone.insert(tone.end(), 16000 / 2, 0);
    std::vector<double> delays;
    for (int k = 0; k < 10; ++k) {
        {
            std::lock_guard lock(m);
            lastLoudArrival = -1;
        }
        const double heard = player.play(tone, end, clock);
        QThread::msleep(300);
        std::lock_guard lock(m);
        if (heard >= 0 && lastLoudArrival >= 0)
            delays.push_back(lastLoudArrival - heard);
    }
    capture.stop();
    std::sort(delays.begin(), delays.end());
    std::printf("moment: sound path: the capture hands over the end of a tone %.0f ms after it is played (median of "
                "%zu; %.0f-%.0f ms), in buffers of up to %.0f ms\n",
                delays.empty() ? 0.0 : delays[delays.size() / 2] * 1000, delays.size(),
                delays.empty() ? 0.0 : delays.front() * 1000, delays.empty() ? 0.0 : delays.back() * 1000,
                bufferSeconds * 1000);
    std::fflush(stdout);
}

void benchMoment() {
    if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty()) {
        std::printf("moment: skipped (no Festival; scripts/install-deps installs it)\n");
        return;
    }
    {
        PulseAudioProcessList probe;
        doduvadiv::waitFor(probe.running(AudioProcessList::Direction::Input));
        if (!probe.isConnected()) {
            std::printf("moment: skipped (no PulseAudio server; run under scripts/with-services)\n");
            return;
        }
    }
    std::vector<Said> sentences = momentSentences();
    for (Said &s : sentences) {
        s.file = bench::cachedClip(QByteArray(s.voice->festival) + "|1|" + s.text.toUtf8());
        if (!QFileInfo::exists(s.file)) {
            const QString part = bench::uniquePart(s.file);
            if (!bench::say(part, s.voice->festival, 1.0, s.text) || !bench::publish(part, s.file)) {
                std::printf("moment: skipped (Festival could not speak)\n");
                return;
            }
        }
        s.samples = wavSamples(s.file);
        s.speechEnd = bench::speechEnd(s.samples);
    }
    Player player("speakers");
    if (!player.ok()) {
        std::printf("moment: skipped (no playback stream to the sink \"speakers\")\n");
        return;
    }
    Withdrawals withdrawals;
    const std::vector<Moment> product = momentsOf(player, sentences, {}, withdrawals);
    printMoments("product", product, withdrawals);
    printSoundPath(player);
    // BENCH_MOMENT_ALSO="-option value …": a recogniser setting beside the product's.
    const QStringList also = qEnvironmentVariable("BENCH_MOMENT_ALSO").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!also.isEmpty()) {
        Withdrawals other;
        const std::vector<Moment> moments = momentsOf(player, sentences, also, other);
        printMoments(qPrintable(also.join(QLatin1Char(' '))), moments, other);
    }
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
    if (qEnvironmentVariableIsSet("BENCH_MOMENT_ONLY")) {
        benchMoment();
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
    benchMoment();
    return 0;
}
