#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/Presenters.h"
#include "model/ask/BriefingContext.h"
#include "model/kit/ModelTiming.h"
#include "model/live/CaptureFactory.h"
#include "model/live/MeetingContext.h"
#include "model/team/TeamTerms.h"

#include "audio/AudioSource.h"
#include "audio/LiveTranscriber.h"
#include "audio/MeetingDetector.h"
#include "audio/SpeechEngine.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/TaskHandle.h"
#include "calendar/UpcomingMeeting.h"
#include "hints/ContextPackBuilder.h"
#include "hints/HintEngine.h"
#include "memory/MirnBridge.h"
#include "records/ChatLine.h"
#include "records/ContextPack.h"
#include "records/MeetingRecord.h"
#include "records/ProfileStore.h"
#include "telemetry/TelemetrySink.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

struct Correction;
class AgentSetup;
class AnswerListModel;
class AppModelCalendar;
class AppSettings;
class CrashCopy;
class HintListModel;
class LiveChatModel;
class MeetingList;
class MemoryNotes;
class ProviderSettings;
class Runners;
class SourcesAndServers;
class TranscriptCleanup;
class TranscriptModel;
class WorkspaceData;
class WorkspaceMemory;

// The settings a live meeting reads (from AppSettings) when it begins, stops or checks silence.
struct LiveSettings {
    int threshold = 60;
    bool answerMode = true;
    bool investigateInBackground = true;
    QString meetingLanguage = QStringLiteral("en-US");
    bool transcribeMic = true;
    double silenceMinutes = 2.0;
    QHash<QString, bool> calendarKinds;
};

// The listening pipeline of one workspace's model, from a detected call to a
// saved record: detector start → capture → transcriber → corrections and
// echo filter → hint engine → meeting store. Lives on the main thread and
// owns every object of the meeting under way. Transcriber updates arrive on
// the transcribers' worker threads and hop here with a queued call; capture
// buffers go straight from the capture's thread to its transcriber. What the
// rest of the model provides (stores, settings, runners, presenters,
// telemetry, neighbouring features) comes in as its neighbours; what it starts
// in features built after it (recap, context, research) goes out as signals.
class LiveMeeting : public QObject, public MeetingContext::Meeting, public BriefingContext::Live {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY captionChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY currentChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    Q_PROPERTY(bool playingSample READ playingSample NOTIFY playingSampleChanged)
    Q_PROPERTY(bool saveSession READ saveSession WRITE setSaveSession NOTIFY saveSessionChanged)
    Q_PROPERTY(bool lastEndedSaved READ lastEndedSaved NOTIFY lastEndedSavedChanged)
    Q_PROPERTY(QString personalReason READ personalReason WRITE setPersonalReason NOTIFY personalReasonChanged)
public:
    struct Neighbours {
        Workspace workspace;
        // The crash copy of the meeting under way: kept (at most every interval) and removed.
        CrashCopy *crashCopy;
        // The calendar's meetings under way and its account kinds.
        AppModelCalendar *calendar;
        // The active team's glossary, added to every work meeting's pack.
        const TeamTerms *teamTerms;
        // The background investigation and its tools.
        AgentSetup *agent;
        std::shared_ptr<PanelPresenter> panel;
        std::shared_ptr<SetupWindowPresenter> setupWindow;
        std::shared_ptr<SpeechEngine> speech;
        // Absent: no capture can start (the meeting reports it).
        CaptureFactory makeCapture;
        // Whether the microphone may be recorded; absent: always.
        std::function<QCoro::Task<bool>()> requestMicAccess;
        // Absent without an audio-process list.
        QPointer<MeetingDetector> detector;
        LiveTiming timing;
    };

    static constexpr int maxTeamTerms = 200;
    static constexpr int learnedTermsConsidered = 60;
    static constexpr int maxLearnedTerms = 40;
    static constexpr int maxMirnCharacters = 1500;

    explicit LiveMeeting(Neighbours neighbours, QObject *parent = nullptr);
    // The clean-up needs the people, which are built after this meeting:
    // AppModel sets it right after building it, before any meeting starts.
    void setCleanup(const TranscriptCleanup *cleanup) { m_cleanup = cleanup; }
    // The answer cards' context look-up reads the context briefs, whose index
    // watches this meeting: set the same way.
    void setNotes(const MemoryNotes *notes) { m_notes = notes; }
    ~LiveMeeting() override;

    // Starting.
    void startLive(const QString &app);
    void begin(const QString &app, bool live, bool sample);
    QCoro::Task<void> startMic();
    // The calendar meeting under way at `now`, if any.
    std::optional<UpcomingMeeting> meetingInProgress(const QDateTime &now) const override;
    QStringList vocabulary() const;

    // During the meeting.
    void handle(const LiveTranscriber::Update &update);
    void handleMic(const LiveTranscriber::Update &update);
    void apply(const HintEvent &event);
    void applyToCurrent(const Correction &correction);
    void useContextPack(const ContextPack &pack) override;
    // Builds the meeting's pack from the user's sources in a task of the meeting.
    void startPackBuilder(ContextPackBuilder builder, std::optional<QString> meetingHint) override;
    // Adds what the external memory tool knows about the meeting, in a task of the meeting.
    void startMirnContext(MirnBridge bridge, UserProfile profile) override;
    // A task that belongs to the meeting under way: cancelled when it stops.
    void addTask(TaskHandle task) { m_tasks.push_back(std::move(task)); }
    // A line of a replayed transcript: the caption, a transcript line at the
    // segment's time with no speaker, and the hint engine's input.
    void replayLine(const TranscriptSegment &segment);
    // Makes a file's transcriber the meeting's; its updates reach handle() on
    // this thread for as long as it stays the meeting's.
    LiveTranscriber::UpdateHandler useFileTranscriber(std::shared_ptr<LiveTranscriber> transcriber);
    // A scripted meeting (the demo): made current without capture, engine,
    // event-log line or telemetry, and filled by the script's steps.
    void beginScripted(MeetingRecord record);
    // The caption, and a line of it timed from the meeting's start.
    void playLine(const QString &text);
    // Newest first, like the engine's.
    void playHint(const Hint &hint);
    // Only into a meeting whose answers list exists.
    void playAnswer(const SuggestedAnswer &answer);

    // Ending.
    void stop(const QString &reason, bool interrupted, bool recap);
    void stopMic();
    void checkSilence();
    // The "answerMode" setting changed: the engine of a meeting under way follows it.
    void answerModeAssigned();
    // The finished record without echoed "You" lines and with speakers guessed.
    MeetingRecord cleanedTranscript(const MeetingRecord &record) const;

    // Whether a short system-audio capture can start: empty when it can, else the text for the user.
    QCoro::Task<std::optional<QString>> testAudioAccess();

    // State.
    const std::optional<MeetingRecord> &current() const override { return m_current; }
    const std::optional<MeetingRecord> &lastEnded() const { return m_lastEnded; }
    // The stored record of the ended meeting changed (its recap arrived).
    void replaceLastEnded(const MeetingRecord &record) { setLastEnded(record); }
    // A stored meeting got its recap: it replaces the ended meeting the panel shows when it is that one.
    void recapSaved(const MeetingRecord &record);
    bool isActive() const { return m_current.has_value(); }
    bool isLive() const { return m_isLive; }
    bool playingSample() const { return m_playingSample; }
    bool lastEndedSaved() const { return m_lastEndedSaved; }
    bool saveSession() const { return m_saveSession; }
    void setSaveSession(bool save);
    const QString &caption() const { return m_caption; }
    // The workspace's one status line.
    const QString &status() const { return m_status; }
    void setStatus(const QString &status) override;
    const QString &personalReason() const { return m_personalReason; }
    void setPersonalReason(const QString &reason) override;
    const ContextPack &pack() const { return m_pack; }
    void setPack(const ContextPack &pack) override;
    const std::vector<ChatLine> &liveChat() const { return m_liveChat; }
    void setLiveChat(std::vector<ChatLine> chat);
    QDateTime lastSpeechAt() const { return m_lastSpeechAt; }
    HintEngine *engine() const override { return m_engine.get(); }
    LiveTranscriber *transcriber() const { return m_transcriber.get(); }
    LiveTranscriber *micTranscriber() const { return m_micTranscriber.get(); }
    AudioSource *capture() const { return m_capture.get(); }
    AudioSource *micCapture() const { return m_micCapture.get(); }
    qsizetype taskCount() const { return qsizetype(m_tasks.size()); }
    // Whether every task of the meeting has ended.
    bool tasksDone() const {
        return std::all_of(m_tasks.begin(), m_tasks.end(), [](const TaskHandle &t) { return t.isDone(); });
    }
    // Changes the meeting under way (the model's own edits: title, personal flag).
    // Not for its lists: those change through the row operations below.
    void editCurrent(const std::function<void(MeetingRecord &)> &change) override;

    // The lists a panel shows: the transcript and live chat of the meeting
    // under way; its hints and answers, else the last ended meeting's. Each
    // change of a row is told by the row signals, which the models turn into
    // their own; a new transcript line tells nothing else.
    enum class Rows { Lines, Hints, Answers, Chat };
    Q_ENUM(Rows)
    const std::vector<Hint> &panelHints() const;
    const std::vector<SuggestedAnswer> &panelAnswers() const;
    TranscriptModel *lineModel();
    HintListModel *hintModel();
    AnswerListModel *answerModel();
    LiveChatModel *chatModel();
    // A known term's hint leaves the meeting under way.
    void removeHint(const QString &id);
    // Whether a hint of the meeting under way came from a tentative text and
    // awaits its final text: it is shown, but neither stored nor counted.
    bool isTentative(const QString &id) const { return m_tentative.contains(id); }
    // A dismissed answer leaves the meeting under way and the ended one.
    void removeAnswer(const QString &id);
    // Changes a hint of the meeting with that id, under way or just ended.
    void editHint(const QString &meetingID, const QString &hintID, const std::function<void(Hint &)> &change);
    void appendChatLine(ChatLine line);
    void setChatText(const QString &id, const QString &text);

    // Display name as the telemetry events report it: known names as they are, else "other".
    static QString appForEvents(const QString &app);
    // Words of a sentence: runs of letters and digits.
    static int wordCount(const QString &text);

Q_SIGNALS:
    void statusChanged();
    void captionChanged();
    void currentChanged();
    void lastEndedChanged();
    void isLiveChanged();
    void playingSampleChanged();
    void saveSessionChanged();
    void lastEndedSavedChanged();
    void personalReasonChanged();
    void packChanged();
    void liveChatChanged();
    void lastSpeechAtChanged();
    void engineChanged();
    // An engine of an ended meeting has delivered its last event (tests wait for it).
    void engineFinished();
    // Row by row, after the change: inserted at `row`, changed or removed by
    // id, or the whole list replaced.
    void rowInserted(LiveMeeting::Rows list, int row);
    void rowChanged(LiveMeeting::Rows list, const QString &id);
    void rowRemoved(LiveMeeting::Rows list, const QString &id);
    void rowsReset(LiveMeeting::Rows list);
    // A saved meeting wants its recap (Recap).
    void summarizeWanted(const QString &meetingID);
    // The meeting under way was found work or personal (MeetingContext).
    void kindDecided(bool personal, const QString &reason);
    // A new hint of the meeting under way, for research ahead (TermResearch).
    void hintAdded(const QString &hintID, const QString &meetingID);

private:
    using EnginePtr = std::shared_ptr<HintEngine>;

    QDateTime now() const;
    void log(const QString &text) const;
    LiveSettings settings() const;
    const std::vector<Correction> &corrections() const;
    void keepInProgressCopy();
    void dropTentative(MeetingRecord &record) const;
    // A hint counts as shown: logged, and researched ahead.
    void hintShown(const Hint &hint);
    void setCurrent(std::optional<MeetingRecord> record);
    void setLastEnded(std::optional<MeetingRecord> record);
    void setCaption(const QString &caption);
    void setLastSpeechAt(const QDateTime &t);
    void setIsLive(bool live);
    void setPlayingSample(bool sample);
    void setLastEndedSaved(bool saved);
    void updateLatestRecord(Rows list, const QString &id, const std::function<void(MeetingRecord &)> &change);
    HintEngine::Config engineConfig(bool sample) const;
    void pump(const EnginePtr &engine);
    QCoro::Task<void> listen(QString app, std::shared_ptr<LiveTranscriber> transcriber, CancelToken stop);
    QCoro::Task<void> micDelayed(QString meetingID, QString text, double time);
    QCoro::Task<void> addMirnContext(MirnBridge bridge, UserProfile profile, CancelToken stop);
    QCoro::Task<void> buildPack(ContextPackBuilder builder, std::optional<QString> hint, CancelToken stop);
    void endMeetingObjects(std::shared_ptr<AudioSource> capture, std::shared_ptr<LiveTranscriber> transcriber,
                           EnginePtr engine);
    // A transcriber callback that hands each update to `handler` on this object's thread, while
    // `transcriber` is still the one in use.
    LiveTranscriber::UpdateHandler relay(bool mic);

    Neighbours m_n;
    const TranscriptCleanup *m_cleanup = nullptr;
    const MemoryNotes *m_notes = nullptr;

    std::optional<MeetingRecord> m_current;
    std::optional<MeetingRecord> m_lastEnded;
    bool m_lastEndedSaved = false;
    bool m_playingSample = false;
    bool m_isLive = false;
    QString m_caption;
    QString m_status = QStringLiteral("Waiting for a meeting");
    std::vector<ChatLine> m_liveChat;
    QString m_personalReason;
    ContextPack m_pack = ContextPack::empty();
    EnginePtr m_engine;
    std::shared_ptr<LiveTranscriber> m_transcriber;
    std::shared_ptr<AudioSource> m_capture;
    std::shared_ptr<LiveTranscriber> m_micTranscriber;
    std::shared_ptr<AudioSource> m_micCapture;
    std::vector<TaskHandle> m_tasks;
    QDateTime m_lastSpeechAt;
    bool m_saveSession = true;
    QSet<QString> m_answersShowing;
    // Hints of the meeting under way that await their utterance's final text,
    // and the start of the utterance whose tentative texts came last (-1: none).
    QSet<QString> m_tentative;
    double m_partialStart = -1;
    // Engines of ended meetings still delivering what they reported before the end.
    std::vector<EnginePtr> m_finishing;
    // Made on first use; children of this object.
    TranscriptModel *m_lineModel = nullptr;
    HintListModel *m_hintModel = nullptr;
    AnswerListModel *m_answerModel = nullptr;
    LiveChatModel *m_chatModel = nullptr;
};

} // namespace doduvadiv
