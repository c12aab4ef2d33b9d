/*
 * Carries a meeting from its start to its stored record. begin() makes or reopens the record and
 * its hint engine, listen() and startMic() connect audio captures to transcribers, and handle()
 * and handleMic() turn finished texts into lines. The lines go to the engine, whose events come
 * back through pump() and apply() and change the record's hints and answers. stop() moves the
 * capture, the transcriber and the engine out of the members before shutting them down, so work
 * that waits must check afterwards that the object and its meeting are still there.
 */
#include "model/live/LiveMeeting.h"

#include "model/live/AnswerListModel.h"
#include "model/live/CrashCopy.h"
#include "model/live/HintListModel.h"
#include "model/live/LiveChatModel.h"
#include "model/live/TranscriptModel.h"
#include "model/kit/Counted.h"
#include "model/settings/AppSettings.h"
#include "model/agent/AgentSetup.h"
#include "model/meetings/TranscriptCleanup.h"
#include "model/memory/MemoryNotes.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "audio/CaptureFailure.h"
#include "audio/Correction.h"
#include "audio/EchoFilter.h"
#include "audio/MeetingApps.h"
#include "audio/SpeakerGuess.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "calendar/MeetingKind.h"
#include "records/SilenceRule.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <chrono>
#include <cmath>

namespace doduvadiv {

namespace {

// These two stand in a record's app field for a way of starting rather than an application;
// appForEvents() passes them on unchanged.
const QString kManual = QStringLiteral("manual");
const QString kReplay = QStringLiteral("replay");
// The one application whose "active" flag says nothing about the call going on.
const QString kNotesApp = QStringLiteral("Granola");

// Parts of a second are kept down to the millisecond and the rest is cut off: 1.5 gives 1500 ms.
std::chrono::milliseconds ms(double seconds) { return std::chrono::milliseconds(qint64(seconds * 1000.0)); }

// Negative when `to` is the earlier time; 2500 ms apart gives 2.5.
double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

// A hint engine is deleted on its own thread's next turn: it may be the sender of the signal being handled.
void deleteEngine(HintEngine *engine) {
    if (engine)
        engine->deleteLater();
}

} // namespace

LiveMeeting::LiveMeeting(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {
    // Set without a signal, since nothing can be connected to an object still being constructed.
    m_lastSpeechAt = now();
}

// Nothing waits here for suspended coroutines. Those that need the meeting hold a QPointer to it,
// test it on resuming and leave when it is null.
LiveMeeting::~LiveMeeting() {
    for (TaskHandle &task : m_tasks)
        task.cancel();
    if (m_capture)
        m_capture->stop();
    if (m_micCapture)
        m_micCapture->stop();
}

QDateTime LiveMeeting::now() const { return m_n.workspace.clock->now(); }

void LiveMeeting::log(const QString &text) const { m_n.workspace.log->write(text); }

// A snapshot by value, taken anew at each call: a setting changed during a meeting counts from the
// next call on, while a transcriber or engine already made keeps what it was given.
LiveSettings LiveMeeting::settings() const {
    const AppSettings &s = *m_n.workspace.settings;
    return LiveSettings{
        .threshold = int(s.threshold()),
        .answerMode = s.answerMode(),
        .investigateInBackground = s.investigateInBackground(),
        .meetingLanguage = s.meetingLanguage(),
        .transcribeMic = s.transcribeMic(),
        .silenceMinutes = s.silenceMinutes(),
        .calendarKinds = s.calendarKinds(),
    };
}

const std::vector<Correction> &LiveMeeting::corrections() const { return m_n.workspace.data->corrections(); }

void LiveMeeting::keepInProgressCopy() {
    // Without tentative hints the record is passed by pointer, which spares a copy here. CrashCopy
    // copies what it keeps, so the local record further down may go out of scope right after the
    // call.
    if (!m_current || m_tentative.isEmpty()) {
        m_n.crashCopy->keepInProgressCopy(m_current ? &*m_current : nullptr, m_isLive, m_saveSession);
        return;
    }
    // A tentative hint may yet be withdrawn: a recovered meeting never holds one.
    MeetingRecord kept = *m_current;
    dropTentative(kept);
    m_n.crashCopy->keepInProgressCopy(&kept, m_isLive, m_saveSession);
}

void LiveMeeting::dropTentative(MeetingRecord &record) const {
    std::erase_if(record.hints, [&](const Hint &h) { return m_tentative.contains(h.id); });
}

// ---- observable state

void LiveMeeting::setStatus(const QString &status) {
    // As in the setters below, an equal value sends no signal, and the member changes before the
    // signal so that a slot reading it back gets the new value.
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void LiveMeeting::setCaption(const QString &caption) {
    if (m_caption == caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
}

void LiveMeeting::setCurrent(std::optional<MeetingRecord> record) {
    if (m_current == record)
        return;
    // A record with the same id is the same meeting rewritten, as applyToCurrent() does, so its
    // tentative marks and the start of the utterance being spoken are kept. Another meeting, or
    // none, clears both, because they refer to the old record's hints and audio.
    if (!record || !m_current || record->id != m_current->id) {
        m_tentative.clear();
        m_partialStart = -1;
    }
    m_current = std::move(record);
    // The lists first: whoever reads them on the record's signal finds them current.
    for (Rows list : {Rows::Lines, Rows::Hints, Rows::Answers})
        Q_EMIT rowsReset(list);
    Q_EMIT currentChanged();
}

void LiveMeeting::setLastEnded(std::optional<MeetingRecord> record) {
    if (m_lastEnded == record)
        return;
    m_lastEnded = std::move(record);
    // panelHints() and panelAnswers() fall back on the last ended meeting only while none is under
    // way, so only then do those two lists change with it.
    if (!m_current) {
        Q_EMIT rowsReset(Rows::Hints);
        Q_EMIT rowsReset(Rows::Answers);
    }
    Q_EMIT lastEndedChanged();
}

void LiveMeeting::setLastSpeechAt(const QDateTime &t) {
    if (m_lastSpeechAt == t)
        return;
    m_lastSpeechAt = t;
    Q_EMIT lastSpeechAtChanged();
}

void LiveMeeting::setIsLive(bool live) {
    if (m_isLive == live)
        return;
    m_isLive = live;
    Q_EMIT isLiveChanged();
}

void LiveMeeting::setPlayingSample(bool sample) {
    if (m_playingSample == sample)
        return;
    m_playingSample = sample;
    Q_EMIT playingSampleChanged();
}

void LiveMeeting::setSaveSession(bool save) {
    if (m_saveSession == save)
        return;
    m_saveSession = save;
    Q_EMIT saveSessionChanged();
}

void LiveMeeting::setLastEndedSaved(bool saved) {
    if (m_lastEndedSaved == saved)
        return;
    m_lastEndedSaved = saved;
    Q_EMIT lastEndedSavedChanged();
}

void LiveMeeting::setPersonalReason(const QString &reason) {
    if (m_personalReason == reason)
        return;
    m_personalReason = reason;
    Q_EMIT personalReasonChanged();
}

void LiveMeeting::setPack(const ContextPack &pack) {
    if (m_pack == pack)
        return;
    m_pack = pack;
    Q_EMIT packChanged();
}

void LiveMeeting::setLiveChat(std::vector<ChatLine> chat) {
    if (m_liveChat == chat)
        return;
    m_liveChat = std::move(chat);
    Q_EMIT rowsReset(Rows::Chat);
    Q_EMIT liveChatChanged();
}

void LiveMeeting::appendChatLine(ChatLine line) {
    m_liveChat.push_back(std::move(line));
    // Sent after the line is in the vector: the chat model reads the new row's id from there while
    // it handles the signal.
    Q_EMIT rowInserted(Rows::Chat, int(m_liveChat.size()) - 1);
    Q_EMIT liveChatChanged();
}

void LiveMeeting::setChatText(const QString &id, const QString &text) {
    // An id that is not in the chat is ignored, such as that of a line in a chat begin() has since
    // cleared. The same text again sends no signal.
    for (ChatLine &line : m_liveChat)
        if (line.id == id) {
            if (line.text == text)
                return;
            line.text = text;
            Q_EMIT rowChanged(Rows::Chat, id);
            Q_EMIT liveChatChanged();
            return;
        }
}

// Sends no row signal, so `change` must leave the lines, hints and answers alone or the list
// models fall out of step. The calls in this file touch only the title and the attendees.
void LiveMeeting::editCurrent(const std::function<void(MeetingRecord &)> &change) {
    if (!m_current)
        return;
    // In place, one notification: copying and comparing an hour-long record per line costs too much.
    change(*m_current);
    Q_EMIT currentChanged();
}

const std::vector<Hint> &LiveMeeting::panelHints() const {
    // A static empty list, so that a reference can be returned even when there is no meeting to
    // show. The reference is good only until the record it points into changes or is replaced.
    static const std::vector<Hint> none;
    if (m_current)
        return m_current->hints;
    return m_lastEnded ? m_lastEnded->hints : none;
}

const std::vector<SuggestedAnswer> &LiveMeeting::panelAnswers() const {
    static const std::vector<SuggestedAnswer> none;
    // The choice is made by record, not by answers: a meeting under way that has no answers yet
    // shows an empty list, not the answers of the one before. Binding a reference avoids copying
    // the whole record.
    const std::optional<MeetingRecord> &shown = m_current ? m_current : m_lastEnded;
    return shown && shown->answers ? *shown->answers : none;
}

namespace {
// A model of the meeting, made at its first use.
template <class Model> Model *made(Model *&model, LiveMeeting *meeting) {
    // The pointer is the meeting's own member, taken by reference, so later calls return the same
    // model. LiveListModel passes the meeting on as QObject parent, which deletes the model along
    // with it.
    if (!model)
        model = new Model(meeting);
    return model;
}
} // namespace

TranscriptModel *LiveMeeting::lineModel() { return made(m_lineModel, this); }
HintListModel *LiveMeeting::hintModel() { return made(m_hintModel, this); }
AnswerListModel *LiveMeeting::answerModel() { return made(m_answerModel, this); }
LiveChatModel *LiveMeeting::chatModel() { return made(m_chatModel, this); }

void LiveMeeting::removeHint(const QString &id) {
    // The mark goes too, so a Confirmed event that comes after the removal finds none and apply()
    // leaves the hint alone.
    m_tentative.remove(id);
    if (!m_current || std::erase_if(m_current->hints, [&](const Hint &h) { return h.id == id; }) == 0)
        return;
    Q_EMIT rowRemoved(Rows::Hints, id);
    Q_EMIT currentChanged();
}

void LiveMeeting::removeAnswer(const QString &id) {
    const auto drop = [&](MeetingRecord &m) {
        return m.answers && std::erase_if(*m.answers, [&](const SuggestedAnswer &a) { return a.id == id; }) > 0;
    };
    // Only a real removal notifies: the panel does nothing for an unknown id.
    if (m_current && drop(*m_current)) {
        Q_EMIT rowRemoved(Rows::Answers, id);
        Q_EMIT currentChanged();
    }
    if (m_lastEnded && drop(*m_lastEnded)) {
        // While a meeting is under way the answer rows are its own, so a removal from the ended
        // one is no row change for the models.
        if (!m_current)
            Q_EMIT rowRemoved(Rows::Answers, id);
        Q_EMIT lastEndedChanged();
    }
}

void LiveMeeting::editHint(const QString &meetingID, const QString &hintID, const std::function<void(Hint &)> &change) {
    // The hint is looked up in whichever held record has the meeting's id, so a result that
    // arrives after the meeting ended still finds it. `change` must keep the hint's id, because
    // the row signal names the row by it. Nothing is stored here.
    const auto edit = [&](MeetingRecord &m) {
        for (Hint &h : m.hints)
            if (h.id == hintID) {
                change(h);
                return true;
            }
        return false;
    };
    if (m_current && m_current->id == meetingID && edit(*m_current)) {
        Q_EMIT rowChanged(Rows::Hints, hintID);
        Q_EMIT currentChanged();
    }
    if (m_lastEnded && m_lastEnded->id == meetingID && edit(*m_lastEnded)) {
        if (!m_current)
            Q_EMIT rowChanged(Rows::Hints, hintID);
        Q_EMIT lastEndedChanged();
    }
}

// Only names from the MeetingApps table and the two start words go into telemetry. Whatever else
// the app field holds is reported as "other", so an arbitrary application name does not leave the
// machine this way.
QString LiveMeeting::appForEvents(const QString &app) {
    if (app == kManual || app == kReplay)
        return app;
    for (const MeetingApps::Row &row : MeetingApps::rows())
        if (row.displayName == app)
            return app;
    return QStringLiteral("other");
}

// Counts runs of letters, digits and combining marks, and any other character ends a run. "don't
// stop" therefore counts as 3: "don", "t" and "stop".
int LiveMeeting::wordCount(const QString &text) {
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool part = c.isLetterOrNumber() || c.isMark();
        if (part && !inWord)
            ++words;
        inWord = part;
    }
    return words;
}

// ---- starting

std::optional<UpcomingMeeting> LiveMeeting::meetingInProgress(const QDateTime &t) const {
    // The first match in the calendar's order wins. With a lead of 120 s, a meeting from 10:00 to
    // 10:30 matches from 9:58 on and no longer at 10:30 sharp. An entry with neither a join link
    // nor attendees is passed over, even when its time fits.
    for (const UpcomingMeeting &m : m_n.calendar->upcoming()) {
        const bool reachable = (m.joinURL && !m.joinURL->isEmpty()) || !m.attendees.isEmpty();
        if (m.start.addMSecs(-qint64(m_n.timing.calendarLead * 1000)) <= t && m.end > t && reachable)
            return m;
    }
    return std::nullopt;
}

// The words given to the transcribers: the pack's terms first, then the right spellings of the
// stored corrections, repeats included. It reads m_pack, so whoever changes the pack has to hand
// the transcribers a new list, as useContextPack() does.
QStringList LiveMeeting::vocabulary() const {
    QStringList words;
    for (const GlossaryEntry &entry : m_pack.glossary)
        words.append(entry.term);
    for (const Correction &c : corrections())
        words.append(c.correct);
    return words;
}

void LiveMeeting::startLive(const QString &app) {
    if (isActive())
        return;
    if (!m_n.workspace.providers->isConfigured()) {
        setStatus(tr("Finish setup to start listening"));
        // Only the user's own start may take the keyboard; a detected call may not.
        if (app == kManual)
            m_n.setupWindow->show(false);
        else
            m_n.setupWindow->showWithoutActivating();
        return;
    }
    // Must come before the rest: it sets m_current, which the title below, startMic() and handle()
    // depend on, and it empties the pack from which listen() takes its first vocabulary.
    begin(app, true, false);
    setStatus(app == kManual ? tr("Listening…") : tr("Listening to %1…").arg(app));

    const LiveSettings s = settings();
    m_transcriber = std::make_shared<LiveTranscriber>(m_n.speech, s.meetingLanguage);

    const std::optional<UpcomingMeeting> event = meetingInProgress(now());
    // A start by the user's own hand does not count as listen-only, whatever the detector says;
    // without a detector the answer is also no.
    const bool listenOnly = app == kManual ? false : (m_n.detector ? m_n.detector->listenOnly() : false);
    const MeetingKind::Decision kind =
        MeetingKind::classify(event, listenOnly, m_n.calendar->accountKinds(), s.calendarKinds);
    // Only an untitled record takes the calendar's title, so a continued meeting keeps the one it
    // has.
    if (event && m_current && m_current->title.isEmpty())
        editCurrent([&](MeetingRecord &r) { r.title = event->title; });
    Q_EMIT kindDecided(kind.personal, kind.reason);

    QPointer<LiveMeeting> self(this);
    // The task holds the transcriber itself, so it stays alive for listen() even after stop() has
    // moved it out of the member.
    std::shared_ptr<LiveTranscriber> transcriber = m_transcriber;
    addTask(TaskHandle::start([self, app, transcriber](CancelToken stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->listen(app, transcriber, stop);
        co_await std::move(work);
    }));
}

// The transcriber must already be in its member when this is called, because its address is read
// here for the comparison made later. Each update is queued to the application object and not to
// the meeting, which may be gone by the time the call runs; the QPointer is tested then.
LiveTranscriber::UpdateHandler LiveMeeting::relay(bool mic) {
    QPointer<LiveMeeting> self(this);
    // Updates come on the transcriber's thread; the checks run here, on the model's thread.
    LiveTranscriber *expected = mic ? m_micTranscriber.get() : m_transcriber.get();
    return [self, expected, mic](const LiveTranscriber::Update &update) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, expected, mic, update] {
                if (!self)
                    return;
                // Late words of a transcriber that has been replaced belong to no meeting under way.
                if (mic) {
                    if (self->m_micTranscriber.get() == expected)
                        self->handleMic(update);
                } else if (self->m_transcriber.get() == expected) {
                    self->handle(update);
                }
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<void> LiveMeeting::listen(QString app, std::shared_ptr<LiveTranscriber> transcriber, CancelToken stop) {
    QPointer<LiveMeeting> self(this);
    try {
        // The transcriber starts first because the capture needs the audio format that it reports
        // afterwards.
        auto started = transcriber->start(vocabulary(), relay(false));
        co_await std::move(started);
        if (!self || stop.isCancelled())
            co_return;
        const std::optional<AudioFormat> format = transcriber->audioFormat();
        if (!format)
            throw CaptureFailure(QStringLiteral("No audio format for transcriber"));
        if (!m_n.makeCapture)
            throw CaptureFailure(QStringLiteral("No audio capture"));
        std::shared_ptr<AudioSource> capture = m_n.makeCapture(CaptureKind::SystemAudio, *format);
        // The callback shares ownership of the transcriber, so a buffer that arrives while the
        // meeting is being stopped still has a live object to go to.
        capture->setOnBuffer([transcriber](const AudioBuffer &buffer) { transcriber->append(buffer); });
        std::shared_ptr<TelemetrySink> telemetry = m_n.workspace.telemetry;
        capture->setOnError([self, telemetry](const QString &text) {
            // The error is carried over to the application's thread before the status changes.
            // Telemetry is captured separately from the meeting, so the error is counted even when
            // the meeting is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, telemetry, text] {
                    telemetry->error(QStringLiteral("audio_capture"), std::nullopt);
                    if (!self)
                        return;
                    self->setStatus(text);
                    self->log(QStringLiteral("error: ") + text);
                },
                Qt::QueuedConnection);
        });
        // Kept before the wait, so that stop() or the destructor can stop a capture that is still
        // starting.
        m_capture = capture;
        auto starting = capture->start();
        co_await std::move(starting);
        if (!self || stop.isCancelled())
            co_return;
        log(QStringLiteral("capture started for ") + app);
        // The microphone comes last and is optional: startMic() deals with a transcriber or
        // capture that fails to start, and the call audio goes on without it.
        if (settings().transcribeMic) {
            auto mic = startMic();
            co_await std::move(mic);
        }
    } catch (const CancelledError &) {
    } catch (const std::exception &e) {
        // A failure that shows up after stop() is not reported, as its text would replace the
        // status of the meeting that has ended.
        if (!self || stop.isCancelled())
            co_return;
        m_n.workspace.telemetry->error(QStringLiteral("listening_start"), ErrorKind::of(e));
        setStatus(tr("Couldn't start listening: %1. Check your system's sound and privacy settings.").arg(describe(e)));
        log(QStringLiteral("error: ") + m_status);
    }
}

HintEngine::Config LiveMeeting::engineConfig(bool sample) const {
    const LiveSettings s = settings();
    HintEngine::Config config{
        .spotAfterWords = 25,
        .spotAfterSeconds = 10.0,
        .contextSeconds = 90.0,
        .policy = HintPolicy{.threshold = s.threshold, .minGap = 8.0, .knownInWorkspacePenalty = 45},
        .workspaceLookups = false,
        .answerMode = s.answerMode,
        .background = QString(),
        .answerCooldown = 6.0,
        .contextLookup = {},
        .investigate = {},
        .answerSearch = s.investigateInBackground,
        .maxInvestigations = 2,
        .investigationDedupe = 180.0,
    };
    // A sample meeting ends here with workspaceLookups false, no background and both callbacks
    // empty, so its engine gets nothing from the workspace's memory, notes or agent.
    if (sample)
        return config;
    config.workspaceLookups = MeetingContext::workspaceLookupsPossible(*m_n.workspace.providers, *m_n.workspace.servers, *m_n.workspace.runners);
    config.background = m_n.workspace.memory->answerBackground(QString());
    config.contextLookup = m_notes->cardContextLookup(std::nullopt);
    config.investigate = m_n.agent->investigation();
    return config;
}

void LiveMeeting::begin(const QString &app, bool live, bool sample) {
    setPlayingSample(sample);
    const QDateTime t = now();
    MeetingRecord record;
    record.id = JSON::newUUID();
    record.app = app;
    record.startedAt = t;

    // Only a live start looks for a stored meeting to go on with; a replay or a sample gets a new
    // record with an id of its own.
    if (live) {
        const std::vector<MeetingRecord> &stored = m_n.workspace.meetings->meetings();
        const MeetingRecord *latest = nullptr;
        // Finds the meeting that ended last; one without an end counts by its start. One that ran
        // from 9:00 to 10:30 thus beats one that began at 10:00 and has no end. On a tie the first
        // in the list stays.
        for (const MeetingRecord &m : stored) {
            const QDateTime end = m.endedAt.value_or(m.startedAt);
            if (!latest || end > latest->endedAt.value_or(latest->startedAt))
                latest = &m;
        }
        if (latest) {
            std::optional<QString> eventTitle;
            if (const auto event = meetingInProgress(t))
                eventTitle = event->title;
            if (MeetingRecord::shouldContinue(*latest, t, eventTitle)) {
                // The whole stored record is taken over, with its id and start, so saving it later
                // updates the same meeting. New lines count from the old start: a meeting begun at
                // 10:00 and continued at 10:40 gets its next line at 2400 s or later. The end, its
                // reason, the interrupted mark and the summary described a finished meeting and
                // are cleared.
                record = *latest;
                record.endedAt.reset();
                record.endReason.reset();
                record.interrupted.reset();
                record.summary.reset();
                log(QStringLiteral("continuing meeting: ") + record.displayTitle());
            }
        }
    }
    // Read now, because the next line moves the record away.
    const bool resumed = !record.transcript.empty();
    setCurrent(std::move(record));
    // After setCurrent(), so that the hint and answer rows, already reset there, are not reset
    // again.
    setLastEnded(std::nullopt);
    setLiveChat({});
    setCaption(QString());
    setPack(ContextPack::empty());
    setIsLive(live);
    // Silence counts from this start. A continued meeting would otherwise bring along the quiet
    // time since its last words.
    setLastSpeechAt(t);

    if (!sample)
        m_n.agent->prepareAgentTools();
    const HintEngine::Config config = engineConfig(sample);
    // The engine begins with an empty pack; useContextPack() gives it the real one when that has
    // been built.
    m_engine = EnginePtr(new HintEngine(m_n.workspace.runners->runner(Purpose::Hints), m_n.workspace.data->profiles(),
                                        ContextPack::empty(), config),
                         deleteEngine);
    // A continued meeting's cards stay where they are: the engine starts
    // from them instead of showing the same terms again.
    m_engine->recallHints(m_current->hints);
    Q_EMIT engineChanged();

    m_n.panel->show();
    log(QStringLiteral("session started: ") + app);
    m_n.workspace.telemetry->event(QStringLiteral("meeting_started"), QVariantMap{{QStringLiteral("app"), appForEvents(app)},
                                                                       {QStringLiteral("live"), live},
                                                                       {QStringLiteral("sample"), sample},
                                                                       {QStringLiteral("resumed"), resumed}});
    pump(m_engine);
}

// Applies every event of the engine, in order, until its stream ends. The
// pump outlives the meeting: what the engine reported before it was finished
// still reaches the ended meeting and its stored file.
void LiveMeeting::pump(const EnginePtr &engine) {
    HintEventStream *stream = engine->events();
    connect(stream, &HintEventStream::event, this, [this](const HintEvent &e) { apply(e); });
    // The lambda only compares this pointer. Capturing the EnginePtr would keep the engine alive
    // for as long as the connection exists.
    HintEngine *raw = engine.get();
    connect(stream, &HintEventStream::finished, this, [this, raw] {
        // Only an engine that endMeetingObjects() has put in this list is released here and
        // reported as finished.
        for (auto it = m_finishing.begin(); it != m_finishing.end(); ++it)
            if (it->get() == raw) {
                m_finishing.erase(it); // deletes the engine later, never inside its own signal
                Q_EMIT engineFinished();
                return;
            }
    });
}

// Adds the user's own voice as a second transcriber. The meeting's id is remembered across the
// access question, so a yes that comes after this meeting ended does not open the microphone for
// the next one.
QCoro::Task<void> LiveMeeting::startMic() {
    if (!m_current || m_micTranscriber)
        co_return;
    QPointer<LiveMeeting> self(this);
    const QString meetingID = m_current->id;
    // Without a function to ask with, access counts as granted.
    bool granted = true;
    if (m_n.requestMicAccess) {
        auto asking = m_n.requestMicAccess();
        granted = co_await std::move(asking);
        if (!self)
            co_return;
    }
    m_n.workspace.telemetry->permission(QStringLiteral("microphone"), granted);
    if (!granted) {
        log(QStringLiteral("mic: access not granted; transcribing call audio only"));
        co_return;
    }
    // The meeting may have ended while access was asked for.
    if (!m_current || m_current->id != meetingID || m_micTranscriber)
        co_return;
    auto transcriber = std::make_shared<LiveTranscriber>(m_n.speech, settings().meetingLanguage);
    // Set before relay(true), which reads it, and before the wait, so that stopMic() can take it
    // away. The comparisons with it below tell whether that has happened; if so, this coroutine
    // leaves without touching the newer state.
    m_micTranscriber = transcriber;
    // C++ does not allow co_await inside a catch block, so the failure is carried out of it and
    // the transcriber is stopped further down.
    std::optional<QString> failure;
    std::optional<ErrorKind> kind;
    try {
        auto started = transcriber->start(vocabulary(), relay(true));
        co_await std::move(started);
        if (!self || m_micTranscriber != transcriber)
            co_return;
        const std::optional<AudioFormat> format = transcriber->audioFormat();
        if (!format)
            throw CaptureFailure(QStringLiteral("No audio format for mic transcriber"));
        if (!m_n.makeCapture)
            throw CaptureFailure(QStringLiteral("No audio capture"));
        std::shared_ptr<AudioSource> capture = m_n.makeCapture(CaptureKind::Microphone, *format);
        capture->setOnBuffer([transcriber](const AudioBuffer &buffer) { transcriber->append(buffer); });
        auto starting = capture->start();
        // Kept before the wait, so that stopMic() can reach a capture that is still starting.
        m_micCapture = capture;
        co_await std::move(starting);
        if (!self || m_micTranscriber != transcriber)
            co_return;
        log(QStringLiteral("mic transcription started"));
    } catch (const std::exception &e) {
        failure = describe(e);
        kind = ErrorKind::of(e);
    }
    // When the member holds another transcriber or none, stopMic() has already seen to this one
    // and the failure is not reported.
    if (!failure || !self || m_micTranscriber != transcriber)
        co_return;
    log(QStringLiteral("error: mic transcription: ") + *failure);
    m_n.workspace.telemetry->error(QStringLiteral("mic_transcription"), kind);
    if (m_micCapture) {
        m_micCapture->stop();
        m_micCapture.reset();
    }
    // Cleared before the wait for stop(): words that still arrive are then dropped by relay(), and
    // a new startMic() is not held back.
    m_micTranscriber.reset();
    auto stopping = transcriber->stop();
    co_await std::move(stopping);
}

// ---- a scripted meeting

void LiveMeeting::beginScripted(MeetingRecord record) {
    // No engine, capture or transcriber is made here: lines, hints and answers come in through the
    // play methods. With the live flag off, checkSilence() leaves the meeting alone.
    setCurrent(std::move(record));
    setIsLive(false);
    setCaption(QString());
}

void LiveMeeting::playLine(const QString &text) {
    setCaption(text);
    if (!m_current)
        return;
    m_current->transcript.push_back(MeetingRecord::Line{secondsBetween(m_current->startedAt, now()), text, {}, {}});
    Q_EMIT rowInserted(Rows::Lines, int(m_current->transcript.size()) - 1);
}

void LiveMeeting::playHint(const Hint &hint) {
    if (!m_current)
        return;
    // Hints are kept newest first, so a new one is row 0.
    m_current->hints.insert(m_current->hints.begin(), hint);
    Q_EMIT rowInserted(Rows::Hints, 0);
    Q_EMIT currentChanged();
}

void LiveMeeting::playAnswer(const SuggestedAnswer &answer) {
    // The scripted record has to bring an answers list, if only an empty one. Without it the
    // answer is dropped, whereas apply() creates the list for an engine's answer.
    if (!m_current || !m_current->answers)
        return;
    m_current->answers->insert(m_current->answers->begin(), answer);
    Q_EMIT rowInserted(Rows::Answers, 0);
    Q_EMIT currentChanged();
}

// ---- during the meeting

void LiveMeeting::handle(const LiveTranscriber::Update &update) {
    if (!m_current)
        return;
    const QDateTime t = now();
    const double time = secondsBetween(m_current->startedAt, t);
    // A text that is not final stays out of the record: it only feeds the caption, the speech time
    // and the engine's early listening.
    if (!update.isFinal()) {
        setCaption(update.text);
        setLastSpeechAt(t);
        if (!m_engine)
            return;
        // Tentative texts of a new utterance: the one before ended without a final text.
        if (update.start >= 0 && m_partialStart >= 0 && update.start != m_partialStart)
            m_engine->ingest(TranscriptSegment{QString(), time});
        // With starts 3.0, 3.0 and 7.5, the third text differs from the remembered 3.0, so the
        // engine first gets an empty segment that closes the old utterance and then hears the new
        // one. A negative value on either side means there is no start to compare.
        m_partialStart = update.start;
        m_engine->hear(TranscriptSegment{Correction::apply(corrections(), update.text), time});
        return;
    }
    // The utterance has its final text, so the first tentative text of the next one must not send
    // an empty segment for it.
    m_partialStart = -1;
    setCaption(QString());
    setLastSpeechAt(t);
    // Corrected before it is used, so the transcript, the log and the engine all get the same
    // words.
    const QString text = Correction::apply(corrections(), update.text);
    // A line tells only the transcript's rows: re-reading the record per line costs the panel too much.
    m_current->transcript.push_back(MeetingRecord::Line{time, text, {}, {}});
    Q_EMIT rowInserted(Rows::Lines, int(m_current->transcript.size()) - 1);
    log(QStringLiteral("heard: ") + text);
    // The engine first: the copy then holds the line's hint, and no tentative one it settled.
    if (m_engine)
        m_engine->ingest(TranscriptSegment{text, time});
    keepInProgressCopy();
}

void LiveMeeting::replayLine(const TranscriptSegment &segment) {
    setCaption(segment.text);
    setLastSpeechAt(now());
    if (m_current) {
        // The line keeps the time its segment brings, not the clock's, so the spacing of the lines
        // does not depend on how fast they are replayed.
        m_current->transcript.push_back(MeetingRecord::Line{segment.time, segment.text, {}, {}});
        Q_EMIT rowInserted(Rows::Lines, int(m_current->transcript.size()) - 1);
        keepInProgressCopy();
    }
    if (m_engine)
        m_engine->ingest(segment);
}

LiveTranscriber::UpdateHandler LiveMeeting::useFileTranscriber(std::shared_ptr<LiveTranscriber> transcriber) {
    // The member is set first because relay() reads it to learn whose updates to accept.
    m_transcriber = std::move(transcriber);
    return relay(false);
}

void LiveMeeting::handleMic(const LiveTranscriber::Update &update) {
    // Only final texts count for the microphone; the caption belongs to the call's audio.
    if (!m_current || !update.isFinal())
        return;
    const QDateTime t = now();
    setLastSpeechAt(t);
    const QString text = Correction::apply(corrections(), update.text);
    // Taken before the delay, so the line carries the time at which its text arrived and not the
    // time at which the echo check let it through.
    const double time = secondsBetween(m_current->startedAt, t);
    // The task is let go on purpose. A QCoro task starts at once and runs on without its handle,
    // and the id and text are passed by value, so they live in the coroutine.
    auto waiting = micDelayed(m_current->id, text, time);
    Q_UNUSED(waiting);
}

// Holds back a line from the microphone so that the call's own transcript can catch up: the same
// words heard there mean the microphone picked up the loudspeaker. The echo check runs after the
// wait and so also sees the lines that came in meanwhile.
QCoro::Task<void> LiveMeeting::micDelayed(QString meetingID, QString text, double time) {
    QPointer<LiveMeeting> self(this);
    try {
        auto wait = sleepFor(ms(m_n.timing.echoWait));
        co_await std::move(wait);
    } catch (const CancelledError &) {
    }
    if (!self || !m_current || m_current->id != meetingID)
        co_return;
    if (EchoFilter::isEcho(text, time, m_current->transcript)) {
        log(QStringLiteral("echo dropped: ") + text);
        co_return;
    }
    std::vector<MeetingRecord::Line> &lines = m_current->transcript;
    // Other lines may have been added during the wait, so this one goes in by time, after those
    // with the same time. For 12.0 among lines at 10.0, 12.0 and 14.0 the place is index 2, and
    // the row signal carries that index.
    auto at = std::find_if(lines.begin(), lines.end(), [time](const MeetingRecord::Line &line) { return line.time > time; });
    at = lines.insert(at, MeetingRecord::Line{time, text, MeetingRecord::Line::you, {}});
    Q_EMIT rowInserted(Rows::Lines, int(at - lines.begin()));
    log(QStringLiteral("you said: ") + text);
    keepInProgressCopy();
    // The engine learns only when the user spoke and how many words it was. The text itself goes
    // to the transcript and not to ingest().
    if (m_engine)
        m_engine->userSpoke(time, wordCount(text));
}

void LiveMeeting::applyToCurrent(const Correction &correction) {
    if (!m_current)
        return;
    // The corrected record has the same id, so setCurrent() keeps the tentative marks. It resets
    // the lists as a whole, since the fix may touch many rows.
    setCurrent(Correction::apply({correction}, *m_current));
    const QStringList words = vocabulary();
    if (m_transcriber)
        m_transcriber->setVocabulary(words);
    if (m_micTranscriber)
        m_micTranscriber->setVocabulary(words);
}

void LiveMeeting::updateLatestRecord(Rows list, const QString &id,
                                     const std::function<void(MeetingRecord &)> &change) {
    // Engine events may come after the meeting has ended. With a meeting under way its record is
    // edited in place, otherwise the last ended one and its stored file. A `change` that finds
    // nothing to alter in the current record still signals, and the models ignore an id they do
    // not hold.
    if (m_current) {
        change(*m_current);
        Q_EMIT rowChanged(list, id);
        Q_EMIT currentChanged();
        return;
    }
    if (!m_lastEnded)
        return;
    // Worked on as a copy so that it can be compared: an event that alters nothing sends no
    // signals.
    MeetingRecord copy = *m_lastEnded;
    change(copy);
    if (copy != *m_lastEnded) {
        m_lastEnded = copy;
        Q_EMIT rowChanged(list, id);
        Q_EMIT lastEndedChanged();
    }
    if (const MeetingRecord *stored = m_n.workspace.meetings->find(copy.id)) {
        // Only hints and answers are carried over. The other fields stay as they are in the stored
        // meeting, which may have gained something since it ended, such as a summary or a new
        // title.
        MeetingRecord merged = *stored;
        merged.hints = copy.hints;
        merged.answers = copy.answers;
        m_n.workspace.meetings->upsert(merged);
    }
}

// Called at once for a plain hint and at confirmation for a tentative one, so a hint that is
// withdrawn while tentative is neither logged nor announced.
void LiveMeeting::hintShown(const Hint &h) {
    log(QStringLiteral("hint: %1 [%2] %3").arg(h.term, QString::number(h.unfamiliarity), h.explanation));
    if (m_current)
        Q_EMIT hintAdded(h.id, m_current->id);
}

void LiveMeeting::apply(const HintEvent &event) {
    switch (event.kind) {
    case HintEvent::Kind::Hint:
    case HintEvent::Kind::Tentative: {
        const Hint &h = *event.hint();
        const bool tentative = event.kind == HintEvent::Kind::Tentative;
        if (m_current) {
            if (tentative)
                m_tentative.insert(h.id);
            // Newest first, matching row 0 in the signal. With no meeting under way a new hint is
            // kept nowhere.
            m_current->hints.insert(m_current->hints.begin(), h);
            Q_EMIT rowInserted(Rows::Hints, 0);
            Q_EMIT currentChanged();
        }
        // A tentative hint is logged and researched once the final text confirms it.
        if (!tentative)
            hintShown(h);
        break;
    }
    case HintEvent::Kind::Confirmed: {
        const Hint &h = *event.hint();
        if (!m_current || !m_tentative.remove(h.id))
            break; // the meeting ended, or the hint was removed meanwhile
        // The card stays as it is: only the model's tentative mark changes.
        Q_EMIT rowChanged(Rows::Hints, h.id);
        hintShown(h);
        break;
    }
    case HintEvent::Kind::Updated: {
        const Hint &h = *event.hint();
        updateLatestRecord(Rows::Hints, h.id, [&](MeetingRecord &r) {
            for (Hint &old : r.hints)
                if (old.id == h.id) {
                    Hint replacement = h;
                    // The event brings the engine's version of the hint. The research already
                    // attached to the shown one is carried over, or this replacement would wipe it
                    // out.
                    replacement.research = old.research;
                    old = std::move(replacement);
                    break;
                }
        });
        log(QStringLiteral("updated: %1 [%2] %3 (%4)")
                .arg(h.term, QString::number(h.unfamiliarity), h.explanation, h.source.value_or(QStringLiteral("-"))));
        break;
    }
    case HintEvent::Kind::Withdrawn: {
        const Hint &h = *event.hint();
        // Asked before removeHint(), which clears the mark.
        const bool tentative = m_tentative.contains(h.id);
        removeHint(h.id);
        // A tentative hint was never counted as shown: it is not logged.
        if (!tentative)
            log(QStringLiteral("withdrawn (mishearing): ") + h.term);
        break;
    }
    case HintEvent::Kind::Answer: {
        const SuggestedAnswer &a = *event.answer();
        if (m_current) {
            // The list is absent until the first answer, which lets a record tell "no list" from
            // "empty list".
            if (!m_current->answers)
                m_current->answers.emplace();
            m_current->answers->insert(m_current->answers->begin(), a);
            Q_EMIT rowInserted(Rows::Answers, 0);
            Q_EMIT currentChanged();
        }
        // An answer without an addressee is logged as meant for the user.
        const QString addressee =
            a.askedTo ? SuggestedAnswer::rawValue(*a.askedTo) : SuggestedAnswer::rawValue(SuggestedAnswer::Addressee::You);
        const QString name = a.askedName ? QStringLiteral(": ") + *a.askedName : QString();
        log(QStringLiteral("question (") + addressee + name + QStringLiteral("): ") + a.question);
        break;
    }
    case HintEvent::Kind::AnswerForYou: {
        const QString id = event.text();
        updateLatestRecord(Rows::Answers, id, [&](MeetingRecord &r) {
            if (!r.answers)
                return;
            for (SuggestedAnswer &a : *r.answers)
                if (a.id == id) {
                    a.askedTo = SuggestedAnswer::Addressee::You;
                    break;
                }
        });
        log(QStringLiteral("question was for you (you answered it)"));
        break;
    }
    case HintEvent::Kind::AnswerUpdated: {
        const SuggestedAnswer &a = *event.answer();
        updateLatestRecord(Rows::Answers, a.id, [&](MeetingRecord &r) {
            if (!r.answers)
                return;
            for (SuggestedAnswer &old : *r.answers)
                if (old.id == a.id) {
                    // Once an answer is marked as the user's it stays so. If AnswerForYou has set
                    // You and a later update names someone else, the rest of the update is taken
                    // and You is put back.
                    const bool wasYours = old.askedTo == SuggestedAnswer::Addressee::You;
                    old = a;
                    if (wasYours)
                        old.askedTo = SuggestedAnswer::Addressee::You;
                    break;
                }
        });
        if (a.status == SuggestedAnswer::Status::Drafting) {
            // Drafts come in repeatedly while an answer is being written. The set makes sure it is
            // logged once, at the first draft that has an opener.
            if (!a.opener.isEmpty() && !m_answersShowing.contains(a.id)) {
                m_answersShowing.insert(a.id);
                log(QStringLiteral("answer showing: ") + a.question);
            }
        } else if (!a.progress) {
            // Reached only when the answer is no longer a draft and reports no progress, so an
            // intermediate step is not logged as an outcome.
            const QString outcome =
                a.status == SuggestedAnswer::Status::Failed ? QStringLiteral("failed") : QStringLiteral("ready");
            log(QStringLiteral("answer ") + outcome + QStringLiteral(": ") + a.opener + QStringLiteral(" | ") +
                a.points.join(QStringLiteral(" | ")));
        }
        break;
    }
    case HintEvent::Kind::Status:
        setStatus(event.text());
        log(QStringLiteral("status: ") + event.text());
        break;
    case HintEvent::Kind::Error:
        log(QStringLiteral("error: ") + event.text());
        m_n.workspace.telemetry->error(QStringLiteral("hint_engine"), std::nullopt);
        break;
    case HintEvent::Kind::Note:
        log(event.text());
        break;
    }
}

void LiveMeeting::useContextPack(const ContextPack &given) {
    // A meeting marked personal takes no pack at all, so neither its title, its attendees nor its
    // engine receives anything from the workspace.
    if (m_current && m_current->personal.value_or(false))
        return;
    ContextPack pack = given;
    if (!m_playingSample) {
        // Keys of the terms already present, compared in normalized form. Terms in the given pack
        // come first and win over team terms, which win over learned ones. A pack that comes
        // through here a second time, as from addMirnContext(), does not get the same terms twice.
        QSet<QString> seen;
        for (const GlossaryEntry &entry : pack.glossary)
            seen.insert(Text::normalizedKey(entry.term));
        int added = 0;
        std::vector<QString> addedKeys;
        for (const GlossaryEntry &entry : m_n.teamTerms->teamTerms()) {
            if (added == maxTeamTerms)
                break;
            const QString key = Text::normalizedKey(entry.term);
            if (seen.contains(key))
                continue; // repeats within the team list are not merged with each other
            pack.glossary.push_back(entry);
            addedKeys.push_back(key);
            ++added;
        }
        for (const QString &key : addedKeys)
            seen.insert(key);
        // Learned terms have a limit of their own, and only those really added count towards it.
        // With a limit of 3 and the first two already seen, the third to fifth are taken, provided
        // learnedTermsConsidered reaches that far.
        added = 0;
        const std::vector<GlossaryEntry> learned = m_n.workspace.memory->learned().glossary(learnedTermsConsidered);
        for (qsizetype i = 0; i < qsizetype(learned.size()) && i < learnedTermsConsidered && added < maxLearnedTerms;
             ++i) {
            if (seen.contains(Text::normalizedKey(learned[size_t(i)].term)))
                continue;
            pack.glossary.push_back(learned[size_t(i)]);
            ++added;
        }
    }
    // Before the transcribers are told, because vocabulary() reads the pack from the member.
    setPack(pack);
    // Title and attendees only fill gaps: what the record already has, from the calendar or from a
    // continued meeting, stays.
    if (m_current && m_current->title.isEmpty())
        editCurrent([&](MeetingRecord &r) { r.title = pack.meetingTitle; });
    if (m_current && m_current->attendees.isEmpty())
        editCurrent([&](MeetingRecord &r) { r.attendees = pack.attendees; });
    if (m_engine)
        m_engine->setContextPack(pack);
    if (m_transcriber)
        m_transcriber->setVocabulary(vocabulary());
    if (m_micTranscriber)
        m_micTranscriber->setVocabulary(vocabulary());
}

void LiveMeeting::startPackBuilder(ContextPackBuilder builder, std::optional<QString> meetingHint) {
    QPointer<LiveMeeting> self(this);
    addTask(TaskHandle::start([self, builder, meetingHint](CancelToken stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->buildPack(builder, meetingHint, stop);
        co_await std::move(work);
    }));
}

QCoro::Task<void> LiveMeeting::buildPack(ContextPackBuilder builder, std::optional<QString> hint, CancelToken stop) {
    QPointer<LiveMeeting> self(this);
    // Loaded once before the wait, so the builder works with the profile as it was when the build
    // began.
    const UserProfile profile = m_n.workspace.data->profiles().load();
    try {
        auto building = builder.build(hint, profile, stop);
        ContextPack pack = co_await std::move(building);
        if (!self || stop.isCancelled())
            co_return;
        useContextPack(pack);
    } catch (const CancelledError &) {
    } catch (const std::exception &e) {
        if (!self || stop.isCancelled())
            co_return;
        // Not fatal: the meeting goes on with the pack it has.
        setStatus(tr("Context unavailable (%1); using general knowledge").arg(describe(e)));
        log(QStringLiteral("error: ") + m_status);
    }
}

void LiveMeeting::startMirnContext(MirnBridge bridge, UserProfile profile) {
    QPointer<LiveMeeting> self(this);
    addTask(TaskHandle::start([self, bridge, profile](CancelToken stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->addMirnContext(bridge, profile, stop);
        co_await std::move(work);
    }));
}

QCoro::Task<void> LiveMeeting::addMirnContext(MirnBridge bridge, UserProfile profile, CancelToken stop) {
    QPointer<LiveMeeting> self(this);
    auto ensuring = bridge.ensureWorkspace();
    co_await std::move(ensuring);
    if (!self || stop.isCancelled())
        co_return;
    QStringList parts{m_pack.meetingTitle, m_pack.attendees.join(QLatin1Char(' ')), profile.role};
    // Empty parts still leave their separator: "Budget", no attendees and "Analyst" give "Budget
    // Analyst" with two spaces. Only when all three are blank does the trimmed text come out empty
    // and the general query take over.
    QString query = parts.join(QLatin1Char(' ')).trimmed();
    if (query.isEmpty())
        query = QStringLiteral("current work and projects");
    auto asking = bridge.context(query);
    const QString text = co_await std::move(asking);
    if (!self || stop.isCancelled() || text.isEmpty())
        co_return;
    // Read after the waits and not before, so that a pack set in the meantime is added to instead
    // of being replaced by an older copy.
    ContextPack pack = m_pack;
    if (!pack.summary.isEmpty())
        pack.summary += QLatin1Char('\n');
    pack.summary += QStringLiteral("From mirn:\n") + Text::prefix(text, maxMirnCharacters);
    useContextPack(pack);
    log(QStringLiteral("mirn context added (%1 chars)").arg(Text::characterCount(text)));
}

// ---- ending

void LiveMeeting::stop(const QString &reason, bool interrupted, bool recap) {
    // A second stop finds no meeting and does nothing, so the record is not ended or stored twice.
    if (!m_current)
        return;
    MeetingRecord record = *m_current;
    // A hint whose final text never came is not kept.
    dropTentative(record);
    // Moved out before the first signal: from here on relay() drops late words because its
    // transcriber is no longer the member, and listeners to engineChanged find no engine.
    std::shared_ptr<AudioSource> capture = std::move(m_capture);
    std::shared_ptr<LiveTranscriber> transcriber = std::move(m_transcriber);
    EnginePtr engine = std::move(m_engine);
    // Noted before the capture is handed on. Telemetry's "live" thus tells whether audio capture
    // had been set up, not merely whether a live start was tried.
    const bool hadCapture = capture != nullptr;
    Q_EMIT engineChanged();

    for (TaskHandle &task : m_tasks)
        task.cancel();
    m_tasks.clear();
    // Has to be asked before setIsLive(false) below. The end of a replay or a sample does not
    // pause the detector.
    if (m_isLive && m_n.detector)
        m_n.detector->pauseUntilMicReleased();
    setIsLive(false);

    record.endedAt = now();
    record.endReason = reason;
    record.interrupted = interrupted ? std::optional<bool>(true) : std::nullopt;
    if (!m_liveChat.empty())
        record.liveChat = m_liveChat;
    stopMic();
    // The pack fills in what the record still lacks at the end, the same rule as in
    // useContextPack().
    if (record.title.isEmpty())
        record.title = m_pack.meetingTitle;
    if (record.attendees.isEmpty())
        record.attendees = m_pack.attendees;
    record = cleanedTranscript(record);

    // Before setLastEnded(), which resets the hint and answer rows only when no meeting is under
    // way. A delayed microphone line also learns here that its meeting is over.
    setCurrent(std::nullopt);
    setCaption(QString());
    log(QStringLiteral("session stopped: ") + reason);
    // Sent as whole minutes, rounded to the nearest: 89 s counts as 1 and 90 s as 2.
    const double minutes = secondsBetween(record.startedAt, *record.endedAt) / 60.0;
    m_n.workspace.telemetry->event(QStringLiteral("meeting_ended"),
                         QVariantMap{{QStringLiteral("app"), appForEvents(record.app)},
                                     {QStringLiteral("live"), hadCapture},
                                     {QStringLiteral("duration_min"), qint64(std::round(minutes))},
                                     {QStringLiteral("hints_shown"), qint64(record.hints.size())},
                                     {QStringLiteral("questions"), qint64(record.answers ? record.answers->size() : 0)},
                                     {QStringLiteral("interrupted"), interrupted},
                                     {QStringLiteral("saved"), m_saveSession}});
    endMeetingObjects(std::move(capture), std::move(transcriber), std::move(engine));

    // A single line or hint is enough to keep the meeting. With neither, nothing is stored and the
    // panel has no ended meeting to show.
    const bool heard = !record.transcript.empty() || !record.hints.empty();
    if (heard) {
        setLastEnded(record);
        setLastEndedSaved(m_saveSession);
        if (m_saveSession) {
            // The crash copy goes only once the meeting is safely stored.
            if (m_n.workspace.meetings->upsert(record))
                m_n.crashCopy->removeInProgressCopy();
            setStatus(tr("Saved “%1” · %2")
                          .arg(record.displayTitle(), counted(qint64(record.hints.size()), u"hint", u"hints")));
            m_n.panel->hide(m_n.timing.hideAfterSaved);
            if (recap) {
                // Sent after the upsert, so that a listener can look the meeting up by its id.
                Q_EMIT summarizeWanted(record.id);
            } else {
                log(QStringLiteral("recap deferred: ") + record.displayTitle() + QStringLiteral(" may continue"));
            }
        } else {
            m_n.crashCopy->removeInProgressCopy();
            setStatus(tr("Test replay finished (not saved)"));
            m_n.panel->hide(m_n.timing.hideAfterSaved);
        }
    } else {
        m_n.crashCopy->removeInProgressCopy();
        setStatus(tr("Waiting for a meeting"));
        m_n.panel->hide(m_n.timing.hideAfterNothing);
    }
    // Every stop leaves the next meeting saved, whatever this one was.
    setSaveSession(true);
}

void LiveMeeting::endMeetingObjects(std::shared_ptr<AudioSource> capture, std::shared_ptr<LiveTranscriber> transcriber,
                                    EnginePtr engine) {
    // The order follows the audio: the capture stops first so that no new sound comes in, then the
    // transcriber, and the engine is finished only after the transcriber's stop has completed.
    if (capture)
        capture->stop();
    if (engine)
        m_finishing.push_back(engine);
    QPointer<LiveMeeting> self(this);
    // Everything the coroutine needs is a parameter and nothing is captured. Parameters are moved
    // into the coroutine's own frame, while captures would live in the lambda object, which is
    // gone when this method returns.
    auto ending = [](QPointer<LiveMeeting> self, std::shared_ptr<LiveTranscriber> transcriber,
                     EnginePtr engine) -> QCoro::Task<void> {
        if (transcriber) {
            auto stopping = transcriber->stop();
            co_await std::move(stopping);
        }
        if (engine)
            engine->finish();
        Q_UNUSED(self);
    };
    auto task = ending(self, std::move(transcriber), std::move(engine));
    Q_UNUSED(task);
}

void LiveMeeting::stopMic() {
    if (m_micCapture) {
        m_micCapture->stop();
        m_micCapture.reset();
    }
    // The member is empty before stop() is awaited, so relay() drops what still arrives and a
    // startMic() that is waiting sees that its transcriber was taken away.
    std::shared_ptr<LiveTranscriber> transcriber = std::move(m_micTranscriber);
    m_micTranscriber.reset();
    if (transcriber) {
        // Without captures, for the same reason as in endMeetingObjects().
        auto ending = [](std::shared_ptr<LiveTranscriber> t) -> QCoro::Task<void> {
            auto stopping = t->stop();
            co_await std::move(stopping);
        };
        auto task = ending(std::move(transcriber));
        Q_UNUSED(task);
    }
}

MeetingRecord LiveMeeting::cleanedTranscript(const MeetingRecord &record) const {
    return m_cleanup->cleanedTranscript(record);
}

void LiveMeeting::recapSaved(const MeetingRecord &record) {
    // A recap may take long enough for another meeting to have ended or begun. The panel's record
    // is replaced only if it is still the one that was summarized.
    if (m_lastEnded && m_lastEnded->id == record.id)
        setLastEnded(record);
}

void LiveMeeting::answerModeAssigned() {
    const bool on = m_n.workspace.settings->answerMode();
    // The mode and the background are read now, the engine only on the next turn, when it may be
    // another one or none.
    const QString background = m_n.workspace.memory->answerBackground(QString());
    // The engine is told on the next turn, like a hop to its own executor.
    QTimer::singleShot(0, this, [this, on, background] {
        if (engine())
            engine()->setAnswerMode(on, background);
    });
    m_n.workspace.log->write(QStringLiteral("answer mode ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
}

void LiveMeeting::checkSilence() {
    if (!m_isLive || !m_current)
        return;
    const QDateTime t = now();
    const double age = secondsBetween(m_current->startedAt, m_current->endedAt.value_or(t));
    // A meeting that has barely begun is not stopped for silence. For a continued meeting the age
    // runs from its original start.
    if (age <= m_n.timing.silenceGuard)
        return;
    std::optional<std::pair<QDateTime, QDateTime>> meeting;
    // Unlike meetingInProgress(), this accepts an entry without a link or attendees and uses its
    // own lead time, since here it only tells the silence rule what the calendar holds.
    for (const UpcomingMeeting &m : m_n.calendar->upcoming())
        if (m.start.addMSecs(-qint64(m_n.timing.silenceCalendarLead * 1000)) <= t && m.end > t) {
            meeting = std::make_pair(m.start, m.end);
            break;
        }
    const std::optional<QString> active = m_n.detector ? m_n.detector->activeApp() : std::nullopt;
    // Without a detector no call application counts as active, and the rule has to decide from the
    // times alone.
    const bool callAppActive = active && *active != kNotesApp;
    const LiveSettings s = settings();
    if (!SilenceRule::shouldStop(t, m_lastSpeechAt, m_current->startedAt, s.silenceMinutes * 60.0,
                                 !m_current->transcript.empty(), meeting, callAppActive))
        return;
    // Ended as interrupted, since nobody asked for the stop, and with a recap.
    stop(tr("No speech for %1 min").arg(qint64(s.silenceMinutes)), true, true);
}

// Opens the system audio for a short while to see whether it can be captured. The result is empty
// on success and otherwise the reason as text.
QCoro::Task<std::optional<QString>> LiveMeeting::testAudioAccess() {
    // A fixed format, because no transcriber is running that could name one.
    const AudioFormat format{16000, 1, AudioFormat::Sample::Float32};
    if (!format.isValid() || !m_n.makeCapture)
        co_return QStringLiteral("No audio format");
    // Everything this needs is taken now: the meeting may be gone after the first await.
    std::shared_ptr<TelemetrySink> telemetry = m_n.workspace.telemetry;
    const auto run = ms(m_n.timing.accessTestRun);
    std::shared_ptr<AudioSource> capture = m_n.makeCapture(CaptureKind::SystemAudio, format);
    // What is heard is thrown away; only whether the capture starts matters.
    capture->setOnBuffer([](const AudioBuffer &) {});
    try {
        auto starting = capture->start();
        co_await std::move(starting);
    } catch (const std::exception &e) {
        // A start that failed half-way may still hold the server's stream: release it.
        capture->stop();
        telemetry->permission(QStringLiteral("system_audio"), false);
        co_return describe(e);
    }
    // Starting has already succeeded here, so a wait that is cut short still counts as access
    // granted.
    try {
        auto wait = sleepFor(run);
        co_await std::move(wait);
    } catch (const CancelledError &) {
    }
    capture->stop();
    telemetry->permission(QStringLiteral("system_audio"), true);
    co_return std::nullopt;
}

} // namespace doduvadiv
