/*
 * Builds an AppModel on test doubles and, beside it, a separate LiveMeeting that shares the
 * model's services but gets its captures, speech, detector and windows from the rig. A test sets
 * the scripted state (failures, calendar, terms, recording processes), drives the meeting through
 * `live` or by feeding it lines, then reads back the records, signals, log and crash copy.
 * Captures made by the meeting report into records the rig keeps. Time comes from a manual clock
 * shared by model, calendar and detector. The work runs on the event loop, so tests have to let it
 * turn, for instance with `spin`.
 */
#pragma once

#include "model/AppModel.h"
#include "support/ModelDoubles.h"
#include "audio/CaptureFailure.h"
#include "audio/Correction.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "records/MeetingStore.h"
#include "base/Settings.h"
#include "support/AppModelRig.h"
#include "support/FakeRunner.h"
#include "support/MemoryCalendarStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace doduvadiv::test {

// A capture that starts (or fails) as told and records what was asked of it.
class ScriptedCapture : public AudioSource {
public:
    // Kept apart from the capture and shared with the rig, so the counts can still be read once
    // the capture itself is gone. Captures given the same record add to the same counts.
    struct Record {
        int starts = 0;
        int stops = 0;
        bool running = false;
    };
    ScriptedCapture(std::shared_ptr<Record> record, std::optional<QString> failure)
        : m_record(std::move(record)), m_failure(std::move(failure)) {}
    // The start is counted before the wait, so a failed one counts too. The failure is thrown only
    // after the coroutine has suspended, which makes it arrive later, as from a real device;
    // `running` turns true on success alone.
    QCoro::Task<void> start() override {
        ++m_record->starts;
        auto turn = sleepFor(std::chrono::milliseconds(1));
        co_await std::move(turn);
        if (m_failure)
            throw CaptureFailure(*m_failure);
        m_record->running = true;
    }
    void stop() override {
        ++m_record->stops;
        m_record->running = false;
    }
    bool isRunning() const override { return m_record->running; }
    // Reports an error in the middle of a capture. It leaves `running` and the counts as they are,
    // and does nothing while no error handler is set.
    void fail(const QString &text) {
        if (m_onError)
            m_onError(text);
    }

private:
    std::shared_ptr<Record> m_record;
    std::optional<QString> m_failure;
};

// The sound system as the detector sees it: whatever the test says is recording.
class ScriptedProcesses : public AudioProcessList {
public:
    // Read anew at each query, so a test can change it between polls. Only the input direction
    // reports it; output is empty.
    std::vector<AudioProcess> recording;
    QCoro::Task<std::vector<AudioProcess>> running(Direction direction) override {
        co_return direction == Direction::Input ? recording : std::vector<AudioProcess>();
    }
};

// Speech that recognises nothing: the pipeline around it is what is tested.
class QuietSpeech : public SpeechEngine {
public:
    class Recognizer : public SpeechRecognizer {
    public:
        AudioFormat audioFormat() const override { return AudioFormat{16000, 1, AudioFormat::Sample::Int16}; }
        void setContextualStrings(const QStringList &) override {}
        void process(const AudioBuffer &, const ResultHandler &) override {}
        void finish(const ResultHandler &) override {}
    };
    // Tests may change this list; a requested locale must match an entry exactly, so "en" is not
    // found in a list holding "en-US".
    QStringList locales{QStringLiteral("en-US")};
    std::optional<QString> supportedLocale(const QString &requested) const override {
        return locales.contains(requested) ? std::optional<QString>(requested) : std::nullopt;
    }
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &) override {
        return std::make_unique<Recognizer>();
    }
    std::unique_ptr<AudioFileReader> openFile(const QString &) override { throw Error(QStringLiteral("no files")); }
    std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &) override { return nullptr; }
};

// A live meeting of its own on a real app model's neighbours (a private data
// root, a manual clock, a scripted runner, a calendar held in memory), with
// quiet speech and scripted captures; its presenters, telemetry and signals
// are recorded.
struct LiveRig {
    // Declared first and so destroyed last: the members below use its paths.
    TestEnv env;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<QuietSpeech> speech = std::make_shared<QuietSpeech>();
    // The calendar's id, "work", is the one `setUpcoming` gives its events; the two have to stay
    // the same.
    std::shared_ptr<MemoryCalendarStore> calendar = [] {
        auto store = std::make_shared<MemoryCalendarStore>();
        store->calendarList = {test::calendar(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("Work"))};
        return store;
    }();
    std::unique_ptr<AppModel> model;
    MeetingStore store{env.path(QStringLiteral("meetings"))};

    bool micGranted = true;
    // Both texts are copied into a capture when it is made, so a change affects the next capture
    // and not one already running.
    std::optional<QString> systemFailure; // the system capture's start fails with this text
    std::optional<QString> micFailure;

    std::shared_ptr<ScriptedCapture::Record> systemCapture = std::make_shared<ScriptedCapture::Record>();
    std::shared_ptr<ScriptedCapture::Record> micCapture = std::make_shared<ScriptedCapture::Record>();
    // Not owned: the meeting holds the capture. The pointer is set each time a system capture is
    // made, and may be used only while the meeting still keeps that capture.
    ScriptedCapture *lastSystem = nullptr;
    // The live meeting's windows and telemetry.
    std::shared_ptr<ModelRecorder> recorder = std::make_shared<ModelRecorder>();
    QStringList summarized;
    QList<QPair<bool, QString>> kinds;
    QList<QPair<QString, QString>> researched; // hint id, meeting id

    std::shared_ptr<ScriptedProcesses> processes = std::make_shared<ScriptedProcesses>();
    MeetingDetector detector{processes, clock};
    std::unique_ptr<LiveMeeting> live;

    LiveRig() {
        // The last crash copy's time is the process's; each rig starts with none.
        CrashCopy::lastInProgressWrite().reset();
        // Settings are written before the model is built, so they are in place for whatever it
        // reads while starting.
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
        AppServices services;
        services.clock = clock;
        // The service gets the rig's own store and clock, so events set through `setUpcoming` and
        // clock changes reach the model.
        services.calendar = std::make_shared<CalendarService>(CalendarService::Services{
            .store = calendar, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
        services.appLanguage = QStringLiteral("en");
        // Every crash copy is written: the tests count them.
        services.timing.crashCopyInterval = std::chrono::milliseconds(-1);
        // A local copy lets the lambda hold the runner itself instead of the rig. Every purpose
        // gets this same runner, so its state covers all the model's requests.
        auto runner = this->runner;
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        started(*model);
        model->settings()->setTranscribeMic(false);
        // Has to come after the model, since `neighbours()` hands over pointers to the model's
        // parts.
        live = std::make_unique<LiveMeeting>(neighbours());
        live->setCleanup(model->transcriptCleanup());
        live->setNotes(model->memoryNotes());
        QObject::connect(live.get(), &LiveMeeting::summarizeWanted, [this](const QString &id) { summarized.append(id); });
        // Besides recording the decision, this writes it into the current meeting, so that later
        // steps see the record marked accordingly.
        QObject::connect(live.get(), &LiveMeeting::kindDecided, [this](bool personal, const QString &reason) {
            kinds.append({personal, reason});
            live->editCurrent([&](MeetingRecord &r) { r.personal = personal; });
        });
        QObject::connect(live.get(), &LiveMeeting::hintAdded,
                         [this](const QString &hint, const QString &meeting) { researched.append({hint, meeting}); });
    }

    ~LiveRig() {
        // The meeting goes first: it was given pointers to `detector` and `teamTerms`, and
        // `teamTerms` is declared after `live`, so the default order would destroy it before the
        // meeting.
        live.reset();
        // Requests still running get up to 200 * 10 ms, about two seconds, to end while the model
        // is alive. `qWait` keeps the event loop turning so they can.
        for (int i = 0; i < 200 && runner->state->running > 0; ++i)
            QTest::qWait(10);
    }

    LiveMeeting::Neighbours neighbours() {
        LiveTiming timing;
        timing.echoWait = 0.05;
        // The callbacks capture the rig, so the meeting must not outlive it. They read
        // `micGranted` and the failure texts when called, which lets a test set these after the
        // rig is built.
        return LiveMeeting::Neighbours{.workspace = {.log = model->sharedLog(), .clock = clock, .settings = model->settings(), .providers = model->providers(), .runners = &model->runners(), .servers = model->servers(), .meetings = model->meetings(), .data = model->data(), .memory = model->memory(), .telemetry = recorder}, .crashCopy = &model->crashCopy(), .calendar = model->calendar(), .teamTerms = &teamTerms, .agent = model->agentSetup(), .panel = recorder, .setupWindow = recorder, .speech = speech, .makeCapture = [this](CaptureKind kind, AudioFormat) -> std::unique_ptr<AudioSource> {
                if (kind == CaptureKind::Microphone)
                    return std::make_unique<ScriptedCapture>(micCapture, micFailure);
                auto c = std::make_unique<ScriptedCapture>(systemCapture, systemFailure);
                lastSystem = c.get();
                return c;
            }, .requestMicAccess = [this]() -> QCoro::Task<bool> { co_return micGranted; }, .detector = &detector, .timing = timing};
    }

    AppSettings &settings() const { return *model->settings(); }
    const std::vector<MeetingRecord> &meetings() const { return model->meetings()->meetings(); }
    // The stored meetings, as a start-up would list them.
    void setMeetings(std::vector<MeetingRecord> list) { model->meetings()->setMeetings(std::move(list)); }
    // The meetings the calendar holds from now on.
    void setUpcoming(const std::vector<UpcomingMeeting> &meetings) {
        // The list is replaced, not added to; an empty argument leaves the calendar without
        // events.
        calendar->eventList.clear();
        for (const UpcomingMeeting &m : meetings) {
            CalendarStore::Event e;
            // The id comes from the title, so two meetings with the same title get the same id.
            e.itemIdentifier = QStringLiteral("src:") + m.title;
            e.calendarID = QStringLiteral("work");
            e.title = m.title;
            e.start = m.start;
            e.end = m.end;
            for (const QString &name : m.attendees)
                e.attendees.push_back({.name = name, .address = {}, .declined = false});
            calendar->eventList.push_back(e);
        }
        calendar->changed();
        model->calendar()->showCalendarEvents(clock->now().addDays(1));
    }
    // The active team's terms the meeting's pack takes.
    struct RigTeamTerms : TeamTerms {
        // Returned as they stand at each call, so a test can fill them after the rig is built.
        std::vector<GlossaryEntry> terms;
        std::vector<GlossaryEntry> teamTerms() const override { return terms; }
    } teamTerms;
    // The learned terms, most recently seen first.
    void setLearned(const std::vector<GlossaryEntry> &terms) {
        LearnedMemory memory;
        // Each term is dated one second before the one ahead of it: the first is seen now, the
        // third two seconds ago. That turns the list's order into recency.
        for (qsizetype i = 0; i < qsizetype(terms.size()); ++i) {
            const GlossaryEntry &g = terms[size_t(i)];
            memory.terms.insert(LearnedMemory::termKey(g.term),
                                LearnedMemory::Term{g.term, g.meaning, QString(), 1, clock->now().addSecs(-i)});
        }
        model->memory()->keep(std::move(memory));
    }
    // Whether the crash copy holds the meeting under way with this many lines.
    qsizetype copiedLines() const {
        // Pending writes have to land first, or an older file would be read. The result is -1 when
        // the file is missing or cannot be decoded, and 0 for a copy that has no lines yet.
        model->crashCopy().waitForWrites();
        QFile file(model->crashCopy().path());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const std::optional<MeetingRecord> copy = MeetingStore::decode(file.readAll());
        return copy ? qsizetype(copy->transcript.size()) : -1;
    }
    bool copyKept() const {
        model->crashCopy().waitForWrites();
        return QFile::exists(model->crashCopy().path());
    }
    // A crash copy as an earlier meeting left it.
    void plantCopy() const {
        QFile file(model->crashCopy().path());
        // On failure QVERIFY records it and returns from this helper only; the calling test runs
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    // Saving a meeting fails from now on: the store's folder is a file.
    void refuseSaves() {
        // The folder has to go before a file can take its name. Meetings stored there are lost
        // with it.
        QDir(env.path(QStringLiteral("meetings"))).removeRecursively();
        env.writeFile(QStringLiteral("meetings"), "not a folder");
    }
    int count(const QString &call) const { return int(recorder->calls.count(call)); }

    // The log's lines without their time stamps.
    QStringList logLines() const {
        // Lines still buffered would be missing from the file without the flush.
        model->log().flush();
        QFile f(model->log().path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Cuts through the first space, so "10:15:02 Call ended" becomes "Call ended". A line
            // with no space is kept whole.
            const qsizetype cut = line.indexOf(QLatin1Char(' '));
            lines.append(cut >= 0 ? line.mid(cut + 1) : line);
        }
        return lines;
    }
    // The whole line must match, not just a part of it.
    bool logged(const QString &text) const { return logLines().contains(text); }

    // Gives the first event of that name; later ones are not looked at. An empty map means either
    // no such event or one without properties.
    QVariantMap event(const QString &name) const {
        for (const auto &e : recorder->events)
            if (e.first == name)
                return e.second;
        return {};
    }

    // Lets the detector see a call of that application (by its audio client's bundle id).
    void detectCall(const QString &app) {
        AudioProcess p;
        p.bundleID = app == QLatin1String("Granola") ? QStringLiteral("com.granola.app") : QStringLiteral("us.zoom.xos");
        p.pid = 4242;
        // The process stays in the list afterwards, so later polls still see the call until the
        // test clears it.
        processes->recording = {p};
        // Polls finish asynchronously, so each is waited for before the next step. The first sees
        // the call begin, the second sees it still there once the delay has passed.
        QSignalSpy polled(&detector, &MeetingDetector::polled);
        detector.poll();
        QTRY_COMPARE(polled.size(), 1);
        clock->advance(detector.startDelay + 1);
        detector.poll();
        QTRY_COMPARE(polled.size(), 2);
        // With a start delay of 10 the clock went forward by 11 and now goes back by 11, so the
        // detection leaves the test's time where it was.
        clock->advance(-(detector.startDelay + 1));
    }

    // Hands finished text straight to the meeting, past capture and recogniser; `mine` does the
    // same on the microphone's side.
    void finalLine(const QString &text) { live->handle(LiveTranscriber::Update::makeFinal(text)); }
    void mine(const QString &text) { live->handleMic(LiveTranscriber::Update::makeFinal(text)); }
    // Lets queued work (tasks, delayed mic lines) run.
    static void spin(int ms = 30) { QTest::qWait(ms); }

    // Only builds the record, with a fresh id and a single line; a test passes it to `setMeetings`
    // to have it listed.
    static MeetingRecord stored(QString title, QDateTime start, std::optional<QDateTime> end, bool interrupted) {
        MeetingRecord r;
        r.id = JSON::newUUID();
        r.title = std::move(title);
        r.app = QStringLiteral("Zoom");
        r.startedAt = std::move(start);
        r.endedAt = std::move(end);
        r.transcript = {MeetingRecord::Line{5, QStringLiteral("earlier words"), {}, {}}};
        if (interrupted)
            r.interrupted = true;
        r.endReason = QStringLiteral("Call ended");
        return r;
    }
};

} // namespace doduvadiv::test
