#pragma once

#include "model/accounts/AccountActions.h"
#include "model/agent/AgentSetup.h"
#include "model/live/AnswerControls.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/devmodes/LaunchArgumentHandler.h"
#include "model/devmodes/Replays.h"
#include "model/AppServices.h"
#include "model/StartUp.h"
#include "model/settings/AppSettings.h"
#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/ask/AskSources.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/ask/BriefingContext.h"
#include "model/briefings/Briefings.h"
#include "model/workspace/ToldNotes.h"
#include "model/live/CrashCopy.h"
#include "model/recap/FollowUps.h"
#include "model/live/KnownTerms.h"
#include "model/live/LiveQuestions.h"
#include "model/live/LiveMeeting.h"
#include "model/live/MeetingContext.h"
#include "model/recap/MeetingLearning.h"
#include "model/meetings/MeetingList.h"
#include "model/prep/MeetingPrep.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/MemoryBenchmark.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/memory/MemoryNotes.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Purpose.h"
#include "model/recap/Recap.h"
#include "model/settings/Runners.h"
#include "model/settings/Translator.h"
#include "model/sources/SourcesAndServers.h"
#include "model/sync/SyncController.h"
#include "model/meetings/TranscriptCleanup.h"
#include "model/tasks/TaskReminders.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/live/TermResearch.h"
#include "model/prep/PrepPractice.h"
#include "model/firstrun/FirstRun.h"
#include "model/recipes/RecipeActions.h"
#include "model/review/Coaching.h"
#include "model/review/DailyReviewRun.h"
#include "model/meetings/WorkspaceData.h"
#include "model/workspace/WorkspaceItems.h"
#include "model/workspace/AccountSession.h"
#include "model/workspace/Workspace.h"
#include "model/team/SharedRecaps.h"
#include "model/team/BrowserSignIn.h"
#include "model/team/MemberRuleRuns.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamInbox.h"
#include "model/team/TeamInsightsState.h"
#include "model/team/TeamState.h"
#include "model/workspace/WorkspacePlacement.h"
#include "model/live/Corrections.h"
#include "model/meetings/Deadlines.h"
#include "model/recap/MeetingUpkeep.h"
#include "model/devmodes/DemoPlayback.h"
#include "model/devmodes/DemoSeed.h"

#include "audio/MeetingDetector.h"
#include "base/EventLog.h"
#include "base/AppPaths.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace doduvadiv {

// The application model of one local workspace: builds its feature objects on
// the workspace folder it is given, connects them, and runs the
// start-up work. Screens reach each feature through its accessor; every user
// action is a method of a feature object. Lives on the main thread; a
// workspace switch retires it and builds a new one.
class AppModel : public QObject {
    Q_OBJECT

public:
    using Purpose = doduvadiv::Purpose;

    static inline const QString waitingStatus = QStringLiteral("Waiting for a meeting");
    static inline const QString callEndedReason = QStringLiteral("Call ended");
    static inline const QString quitReason = QStringLiteral("Doduvadiv quit");

    // Builds the model on a workspace's folder and runs the start-up sequence.
    AppModel(DataFolder folder, AppServices services, QObject *parent = nullptr);
    ~AppModel() override;

    // The current model of the process (weak): set by the start-up, cleared by retire.
    static AppModel *current();

    const AppServices &services() const { return m_services; }
    // The workspace's services, as every feature is handed them.
    const Workspace &workspace() const { return m_workspace; }
    // The workspace folder this model is bound to.
    const QString &folder() const { return m_folder; }
    // The workspace's items in the keyring.
    const Keychain &keychain() const { return m_keychain; }
    // A file of that folder by name.
    QString file(const QString &name) const;
    QDateTime now() const { return m_clock->now(); }
    std::shared_ptr<Clock> clock() const { return m_clock; }
    const ModelTiming &timing() const { return m_services.timing; }

    EventLog &log() const { return *m_log; }
    std::shared_ptr<EventLog> sharedLog() const { return m_log; }
    TelemetrySink &telemetry() const { return *m_services.telemetry; }
    PanelPresenter &panel() const { return *m_services.panel; }
    MainWindowPresenter &mainWindow() const { return *m_services.mainWindow; }
    SetupWindowPresenter &setupWindow() const { return *m_services.setupWindow; }

    // Feature objects.
    AppSettings *settings() const { return m_settings; }
    MeetingList *meetings() const { return m_meetings; }
    WorkspaceData *data() const { return m_data; }
    ProviderSettings *providers() const { return m_providers; }
    const Runners &runners() const { return *m_runners; }
    CrashCopy &crashCopy() const { return *m_crashCopy; }
    BackgroundIndex *index() const { return m_index; }
    MeetingContext *meetingContext() const { return m_meetingContext; }
    // The meeting under way and its listening pipeline.
    LiveMeeting *live() const { return m_live; }
    Recap *recap() const { return m_recap; }
    // The memory notes of answers and the agent's back end and tools.
    MemoryNotes *memoryNotes() const { return m_memoryNotes; }
    AgentSetup *agentSetup() const { return m_agentSetup; }
    MemoryBenchmark *benchmark() const { return m_benchmark; }
    // The Ask conversation and the road of one question.
    AskChat *askChat() const { return m_askChat; }
    AskPipeline *askPipeline() const { return m_askPipeline; }
    AskSources *askSources() const { return m_askSources; }
    // The customer companies and the questions about them.
    AccountActions *accounts() const { return m_accounts; }
    // Spaces, tasks and artifacts operations shared by Ask and the screens.
    WorkspaceItems *workspaceItems() const { return m_workspaceItems; }
    // Which local workspace a meeting belongs to, and moving it there.
    WorkspacePlacement *placement() const { return m_placement; }
    // Late recaps of interrupted meetings and the personal flag.
    MeetingUpkeep *upkeep() const { return m_upkeep; }
    // Fixes of misheard words.
    Corrections *corrections() const { return m_corrections; }
    // Deadlines read from earlier meetings, and hidden ones.
    Deadlines *deadlines() const { return m_deadlines; }
    SyncController *sync() const { return m_sync; }
    // The meeting an Ask question is about, its briefing and what the user told about it.
    BriefingContext *briefingContext() const { return m_briefingContext; }
    // The call detector; absent without an audio-process list (or once retired).
    MeetingDetector *detector() const { return m_detector; }
    AnswerControls *answerControls() const { return m_answerControls; }
    LiveQuestions *liveQuestions() const { return m_liveQuestions; }
    KnownTerms *knownTerms() const { return m_knownTerms; }
    // The known terms and transcription fixes as the settings list them.
    Vocabulary *vocabulary() const { return m_vocabulary; }
    TermResearch *termResearch() const { return m_termResearch; }

    // Ids of the answers the panel showed when the user minimised it (the pill tells newer ones apart).
    const QSet<QString> &answersAtMinimize() const { return m_answersAtMinimize; }
    void setAnswersAtMinimize(QSet<QString> ids);

    // The coding-assistant tool's sources and the MCP servers.
    SourcesAndServers *servers() const { return m_servers; }

    // The learned memory, the person notes and the external memory tool.
    WorkspaceMemory *memory() const { return m_memory; }

    // The translate menu's translations.
    Translator *translator() const { return m_translator; }

    // Lifecycle.
    // Stops timers and detection, hides the panel, closes setup; saves
    // nothing new, but waits for the writes already asked for.
    void retire();
    // Stops a meeting under way as interrupted, without a recap; waits for
    // the files still being written.
    void saveBeforeQuit();
    // Returns once the stores' queued saves and typed edits are in their files.
    void waitForSaves();
    // Re-reads what a sync may have changed (not the settings, nor a live meeting).
    void reloadFromDisk();
    bool retired() const { return m_retired; }
    // The stored meetings are read on a thread of their own while the window
    // is built; what works on them runs once they are in, after the window
    // step. True from then on.
    bool isStarted() const { return m_started; }
    // Runs `work` now when start-up has finished, else once it has (never
    // when `context` is gone by then).
    void whenStarted(QObject *context, std::function<void()> work);

    // First-run setup is done: scan for servers and start detection.
    void finishSetup();

    // Demo mode: the made-up week and team, and the scripted meeting and Ask answer.
    void seedDemo();
    void seedDemoTeam();
    void playDemoMeeting();
    void playDemoAsk(const QString &question, const QString &answer);

    // The calendar refresh, the saved connector read and the user's addresses.
    AppModelCalendar *calendar() const { return m_calendar; }

    // Local notifications: the notifier every feature posts through.
    Notifier &notifier() const { return *m_services.notifier; }
    TaskReminders *reminders() const { return m_reminders; }
    // People, their notes and look-ups, and the org chart.
    PeopleNotes *people() const { return m_people; }
    TranscriptCleanup *transcriptCleanup() const { return m_cleanup; }
    MeetingLearning *learning() const { return m_learning; }
    // The context prepared before the next work meeting.
    MeetingPrep *prep() const { return m_prep; }
    // Follow-up messages drafted after a recap.
    FollowUps *followUps() const { return m_followUps; }
    // Briefings, talking points and slide decks before calendar meetings.
    Briefings *briefings() const { return m_briefings; }
    // What the user told Ask that may matter before later meetings ("told.json").
    ToldNotes *told() const { return m_told; }
    // The end-of-day review ("daily-reviews.json").
    DailyReviewRun *dailyReview() const { return m_dailyReview; }
    // The coaching reviews of the user's answers.
    Coaching *coaching() const { return m_coaching; }
    // Prep quizzes, quiz answers and rounds, the study guide and grading.
    PrepPractice *practice() const { return m_practice; }
    // Rebuilds the task reminders (after every change of the task list).
    void scheduleReminders();

    // The signed-in account, its teams and what the team features keep.
    AccountSession *account() const { return m_account; }
    TeamState *teams() const { return m_teams; }
    SharedRecaps *shares() const { return m_shares; }
    TeamInsightsState *insights() const { return m_insights; }
    TeamGlossary *glossary() const { return m_glossary; }
    TeamGuides *guides() const { return m_guides; }
    // The team inbox and the team update timer.
    TeamInbox *inbox() const { return m_inbox; }
    // Signing in in the browser and the "doduvadiv://sso" hand-back.
    BrowserSignIn *browserSignIn() const { return m_signIn; }
    // The user's own and the team's recipes.
    RecipeActions *recipes() const { return m_recipes; }
    // The getting-started checklist and the sample meeting.
    FirstRun *firstRun() const { return m_firstRun; }
    // Transcript and audio replays and the sample meeting's playback.
    Replays *replays() const { return m_replays; }
    // Team rules that run on this computer, once allowed here.
    MemberRuleRuns *memberRules() const { return m_memberRules; }

    // Timers, for tests and retire.
    QTimer *watchdog() const { return m_watchdog; }
    QTimer *minuteTimer() const { return m_minuteTimer; }

Q_SIGNALS:
    void answersAtMinimizeChanged();
    // Start-up has taken the stored meetings and the work that follows them.
    void started();

private:
    friend class StartUp;
    void onSettingAssigned(const QString &member);
    void startUp();
    DemoSeed demoSeed();
    DemoPlayback demoPlayback() const;
    void startDetectionIfAllowed();
    QTimer *repeating(std::chrono::milliseconds interval, std::function<void()> tick);
    // Replaces `timer` by a new repeating one, with one extra run after `firstRun`.
    void restart(QPointer<QTimer> &timer, std::chrono::milliseconds interval, std::chrono::milliseconds firstRun,
                 const std::function<void()> &tick);

    void scheduleBriefings();
    void minuteWork();
    // A refreshed account: the user's shares, then the inbox.
    QCoro::Task<void> afterRefresh();
    void handleLaunchArguments();
    // The workspace's files beside the meetings: read at the start and again after a sync.
    void loadWorkspaceFiles();
    // Names beyond a meeting's attendees: known people, then org-chart members.
    QStringList knownNames() const;

    AppServices m_services;
    std::shared_ptr<Clock> m_clock;
    QString m_folder;
    Keychain m_keychain;
    std::shared_ptr<EventLog> m_log;
    AppSettings *m_settings = nullptr;
    MeetingList *m_meetings = nullptr;
    WorkspaceData *m_data = nullptr;
    ProviderSettings *m_providers = nullptr;
    std::unique_ptr<Runners> m_runners;
    Workspace m_workspace;
    std::unique_ptr<CrashCopy> m_crashCopy;
    BackgroundIndex *m_index = nullptr;
    MeetingContext *m_meetingContext = nullptr;
    QPointer<MeetingDetector> m_detector;
    WorkspaceMemory *m_memory = nullptr;
    SourcesAndServers *m_servers = nullptr;
    LiveMeeting *m_live = nullptr;
    Recap *m_recap = nullptr;
    TaskReminders *m_reminders = nullptr;
    PeopleNotes *m_people = nullptr;
    MeetingLearning *m_learning = nullptr;
    MeetingPrep *m_prep = nullptr;
    FollowUps *m_followUps = nullptr;
    Briefings *m_briefings = nullptr;
    ToldNotes *m_told = nullptr;
    DailyReviewRun *m_dailyReview = nullptr;
    Coaching *m_coaching = nullptr;
    PrepPractice *m_practice = nullptr;
    TranscriptCleanup *m_cleanup = nullptr;
    MemoryNotes *m_memoryNotes = nullptr;
    AgentSetup *m_agentSetup = nullptr;
    MemoryBenchmark *m_benchmark = nullptr;
    Translator *m_translator = nullptr;
    AskChat *m_askChat = nullptr;
    AskPipeline *m_askPipeline = nullptr;
    AskSources *m_askSources = nullptr;
    AccountActions *m_accounts = nullptr;
    WorkspaceItems *m_workspaceItems = nullptr;
    WorkspacePlacement *m_placement = nullptr;
    MeetingUpkeep *m_upkeep = nullptr;
    Corrections *m_corrections = nullptr;
    Deadlines *m_deadlines = nullptr;
    std::unique_ptr<SyncController::Neighbours> m_syncNeighbours;
    SyncController *m_sync = nullptr;
    BriefingContext *m_briefingContext = nullptr;
    AnswerControls *m_answerControls = nullptr;
    LiveQuestions *m_liveQuestions = nullptr;
    KnownTerms *m_knownTerms = nullptr;
    Vocabulary *m_vocabulary = nullptr;
    TermResearch *m_termResearch = nullptr;
    QSet<QString> m_answersAtMinimize;
    AppModelCalendar *m_calendar = nullptr;
    AccountSession *m_account = nullptr;
    TeamState *m_teams = nullptr;
    SharedRecaps *m_shares = nullptr;
    TeamInsightsState *m_insights = nullptr;
    TeamGlossary *m_glossary = nullptr;
    TeamGuides *m_guides = nullptr;
    TeamInbox *m_inbox = nullptr;
    RecipeActions *m_recipes = nullptr;
    FirstRun *m_firstRun = nullptr;
    BrowserSignIn *m_signIn = nullptr;
    MemberRuleRuns *m_memberRules = nullptr;
    Replays *m_replays = nullptr;
    LaunchArgumentHandler *m_launchArguments = nullptr;
    StartUp *m_startUp = nullptr;
    bool m_retired = false;
    bool m_started = false;

    QPointer<QTimer> m_watchdog;
    QPointer<QTimer> m_minuteTimer;
};

} // namespace doduvadiv
