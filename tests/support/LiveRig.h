#pragma once

#include "model/live/LiveMeeting.h"
#include "model/aftercall/TranscriptCleanup.h"
#include "audio/CaptureFailure.h"
#include "audio/Correction.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "records/MeetingStore.h"
#include "support/FakeRunner.h"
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
    struct Record {
        int starts = 0;
        int stops = 0;
        bool running = false;
    };
    ScriptedCapture(std::shared_ptr<Record> record, std::optional<QString> failure)
        : m_record(std::move(record)), m_failure(std::move(failure)) {}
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

// A live meeting on a manual clock, quiet speech and scripted captures, with
// every call it makes into the rest of the model recorded.
struct LiveRig {
    TestEnv env;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The log makes no folders; the model makes its own before its first line.
    std::shared_ptr<EventLog> log = [this] {
        QDir().mkpath(env.root());
        return std::make_shared<EventLog>(env.root());
    }();
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<QuietSpeech> speech = std::make_shared<QuietSpeech>();
    MeetingStore store{env.path(QStringLiteral("meetings"))};

    LiveSettings settings;
    bool configured = true;
    bool micGranted = true;
    bool saveFails = false;
    std::optional<QString> systemFailure; // the system capture's start fails with this text
    std::optional<QString> micFailure;
    std::vector<MeetingRecord> meetings;
    std::vector<Correction> corrections;
    std::vector<UpcomingMeeting> upcoming;
    std::vector<GlossaryEntry> learned;

    std::shared_ptr<ScriptedCapture::Record> systemCapture = std::make_shared<ScriptedCapture::Record>();
    std::shared_ptr<ScriptedCapture::Record> micCapture = std::make_shared<ScriptedCapture::Record>();
    ScriptedCapture *lastSystem = nullptr;
    int copiesKept = 0, copiesRemoved = 0, panelShown = 0;
    QList<double> panelHidden;
    QList<bool> setupShown;
    QStringList summarized;
    QList<QPair<QString, QVariantMap>> events;
    QStringList errors; // "area: error"
    QList<QPair<QString, bool>> permissions;
    QList<QPair<bool, QString>> kinds;
    QList<QPair<QString, QString>> researched;

    std::shared_ptr<ScriptedProcesses> processes = std::make_shared<ScriptedProcesses>();
    MeetingDetector detector{processes, clock};
    std::unique_ptr<LiveMeeting> live;

    LiveRig() {
        settings.transcribeMic = false;
        live = std::make_unique<LiveMeeting>(services());
    }

    ~LiveRig() {
        live.reset();
        for (int i = 0; i < 200 && runner->state->running > 0; ++i)
            QTest::qWait(10);
    }

    LiveMeeting::Services services() {
        LiveMeeting::Services s;
        s.clock = clock;
        s.log = log;
        s.speech = speech;
        s.detector = &detector;
        s.timing.echoWait = 0.05;
        s.makeCapture = [this](CaptureKind kind, AudioFormat) -> std::unique_ptr<AudioSource> {
            if (kind == CaptureKind::Microphone)
                return std::make_unique<ScriptedCapture>(micCapture, micFailure);
            auto c = std::make_unique<ScriptedCapture>(systemCapture, systemFailure);
            lastSystem = c.get();
            return c;
        };
        s.requestMicAccess = [this]() -> QCoro::Task<bool> { co_return micGranted; };
        s.settings = [this] { return settings; };
        s.isConfigured = [this] { return configured; };
        s.hintsRunner = [this] { return runner; };
        s.profiles = [this] { return ProfileStore(env.path(QStringLiteral("profile.json"))); };
        s.meetings = [this]() -> const std::vector<MeetingRecord> & { return meetings; };
        s.upsert = [this](const MeetingRecord &r) {
            if (saveFails)
                return false;
            store.save(r);
            for (MeetingRecord &m : meetings)
                if (m.id == r.id) {
                    m = r;
                    return true;
                }
            meetings.insert(meetings.begin(), r);
            return true;
        };
        s.keepInProgressCopy = [this] { ++copiesKept; };
        s.removeInProgressCopy = [this] { ++copiesRemoved; };
        s.corrections = [this] { return corrections; };
        s.upcoming = [this] { return upcoming; };
        s.summarize = [this](const QString &id) { summarized.append(id); };
        s.showPanel = [this] { ++panelShown; };
        s.hidePanel = [this](double seconds) { panelHidden.append(seconds); };
        s.showSetup = [this](bool fromStart) { setupShown.append(fromStart); };
        s.sendEvent = [this](const QString &name, const QVariantMap &props) { events.append({name, props}); };
        s.reportError = [this](const QString &area, const std::optional<QString> &e) {
            errors.append(area + QStringLiteral(": ") + e.value_or(QStringLiteral("-")));
        };
        s.reportPermission = [this](const QString &kind, bool granted) { permissions.append({kind, granted}); };
        s.setMeetingPersonal = [this](bool personal, const QString &reason) {
            kinds.append({personal, reason});
            live->editCurrent([&](MeetingRecord &r) { r.personal = personal; });
        };
        s.researchAhead = [this](const Hint &h, const QString &id) { researched.append({h.term, id}); };
        s.cleanTranscript = [](const MeetingRecord &record) { return TranscriptCleanup::clean(record, {}).record; };
        s.learnedGlossary = [this](int limit) {
            return std::vector<GlossaryEntry>(learned.begin(), learned.begin() + std::min<qsizetype>(limit, learned.size()));
        };
        return s;
    }

    // The log's lines without their time stamps.
    QStringList logLines() const {
        log->flush();
        QFile f(log->path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype cut = line.indexOf(QLatin1Char(' '));
            lines.append(cut >= 0 ? line.mid(cut + 1) : line);
        }
        return lines;
    }
    bool logged(const QString &text) const { return logLines().contains(text); }

    QVariantMap event(const QString &name) const {
        for (const auto &e : events)
            if (e.first == name)
                return e.second;
        return {};
    }

    // Lets the detector see a call of that application (by its audio client's bundle id).
    void detectCall(const QString &app) {
        AudioProcess p;
        p.bundleID = app == QLatin1String("Granola") ? QStringLiteral("com.granola.app") : QStringLiteral("us.zoom.xos");
        p.pid = 4242;
        processes->recording = {p};
        QSignalSpy polled(&detector, &MeetingDetector::polled);
        detector.poll();
        QTRY_COMPARE(polled.size(), 1);
        clock->advance(detector.startDelay + 1);
        detector.poll();
        QTRY_COMPARE(polled.size(), 2);
        clock->advance(-(detector.startDelay + 1));
    }

    void finalLine(const QString &text) { live->handle(LiveTranscriber::Update::makeFinal(text)); }
    void mine(const QString &text) { live->handleMic(LiveTranscriber::Update::makeFinal(text)); }
    // Lets queued work (tasks, delayed mic lines) run.
    static void spin(int ms = 30) { QTest::qWait(ms); }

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
