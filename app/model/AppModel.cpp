#include "model/AppModel.h"

#include <QGuiApplication>

#include "model/kit/Observable.h"
#include "model/meetings/CatchUp.h"
#include "model/settings/DerivedValues.h"
#include "model/meetings/MeetingWordIndex.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "llm/ClaudeCLI.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QSignalBlocker>

namespace doduvadiv {

namespace {
Q_LOGGING_CATEGORY(startLog, "doduvadiv.start", QtWarningMsg)

QPointer<AppModel> &currentModel() {
    static QPointer<AppModel> model;
    return model;
}

class SilentPanel : public PanelPresenter {
public:
    void show() override {}
    void hide(double) override {}
};
class SilentMainWindow : public MainWindowPresenter {
public:
    void show(const std::optional<QString> &) override {}
};
class SilentSetupWindow : public SetupWindowPresenter {
public:
    void show(bool) override {}
    void close() override {}
};

// The folder sync's view of the model: the live meeting, the stores' queued saves and the reload.
class SyncNeighbours : public SyncController::Neighbours {
public:
    SyncNeighbours(LiveMeeting *live, std::function<void()> settle, std::function<void()> reload)
        : m_live(live), m_settle(std::move(settle)), m_reload(std::move(reload)) {}
    bool meetingIsLive() const override { return m_live->isActive(); }
    void settleSaves() override { m_settle(); }
    void reloadFromDisk() override { m_reload(); }

private:
    LiveMeeting *m_live;
    std::function<void()> m_settle;
    std::function<void()> m_reload;
};
} // namespace

AppModel *AppModel::current() { return currentModel().data(); }

AppModel::AppModel(DataFolder folder, AppServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_folder(std::move(folder.path)), m_keychain(folder.workspace) {
    fillMissingServices();
    m_clock = m_services.clock;
    // 1. Every member on the folder it was given: the model stays bound to it.
    // The model writes its diary from the first step on; the log itself never makes folders.
    AppPaths::makeOwnerOnlyTree(m_folder);
    m_log = std::make_shared<EventLog>(m_folder);
    EventLog::setShared(m_log);
    m_meetings = new MeetingList(m_folder + QStringLiteral("/meetings"), this);
    m_data = new WorkspaceData(m_folder, this);
    m_crashCopy = std::make_unique<CrashCopy>(m_folder, m_clock, m_services.timing.crashCopyInterval, m_log);
    m_servers = new SourcesAndServers(m_folder, m_keychain, m_log, m_services.openURL, m_services.activate, this);
    if (m_services.audioProcesses)
        m_detector = new MeetingDetector(m_services.audioProcesses, m_clock, this);

    // 2. Demo presets go in before anything reads the settings.
    if (m_services.demo)
        writeDemoPresets();
    // 3. The settings, the provider and its models.
    m_settings = new AppSettings(this);
    m_memory = new WorkspaceMemory(m_folder, folder.workspace, m_log, m_settings, m_data, this);
    m_providers = new ProviderSettings(m_keychain, m_log, m_services.telemetry, timing().keyringWait, this);
    m_runners = std::make_unique<Runners>(Runners::Neighbours{
        .providers = m_providers,
        .settings = m_settings,
        .servers = m_servers,
        .telemetry = m_services.telemetry,
        .appLanguage = m_services.appLanguage,
        .processes = ProcessRunner(m_folder),
        .override = m_services.runnerOverride,
        .claudeCodeCheckLimits = {m_services.timing.claudeCodeCheckFast.count() / 1000.0,
                                  m_services.timing.claudeCodeCheckWorkspace.count() / 1000.0},
    });
    m_translator = new Translator(m_providers, m_runners.get(), this);
    m_account = new AccountSession(AccountSession::Neighbours{.settings = m_settings,
                                                             .providers = m_providers,
                                                             .keychain = m_keychain,
                                                             .log = m_log,
                                                             .demo = m_services.demo,
                                                             .demoScene = m_services.demoScene},
                                   this);
    // The session token is the hosted back end's key: its presence follows every sign-in and sign-out.
    connect(m_account, &AccountSession::accountRevisionChanged, m_providers, &ProviderSettings::refreshKeyPresence);
    m_teams = new TeamState(
        TeamState::Neighbours{.account = m_account, .settings = m_settings, .log = m_log, .demo = m_services.demo},
        this);
    connect(m_account, &AccountSession::accountStored, m_teams, &TeamState::nameWorkspaceAfterAccount);
    m_glossary = new TeamGlossary(TeamGlossary::Neighbours{.account = m_account,
                                                           .team = m_teams,
                                                           .folder = m_folder,
                                                           .clock = m_clock,
                                                           .demo = m_services.demo},
                                  this);
    connect(m_teams, &TeamState::teamsChanged, m_glossary, &TeamGlossary::updateRows);
    connect(m_account, &AccountSession::signedOut, m_glossary, &TeamGlossary::clear);
    m_calendar = new AppModelCalendar(
        AppModelCalendar::Neighbours{
            .calendar = m_services.calendar,
            .clock = m_clock,
            .log = m_log,
            .telemetry = m_services.telemetry,
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .servers = m_servers,
            .meetings = m_meetings,
            .data = m_data,
            .cachePath = file(QStringLiteral("google-calendar.json")),
            .demo = m_services.demo,
            .account = m_account,
        },
        this);
    m_agentSetup = new AgentSetup(AgentSetup::Neighbours{.settings = m_settings,
                                                         .providers = m_providers,
                                                         .runners = m_runners.get(),
                                                         .servers = m_servers,
                                                         .meetings = m_meetings,
                                                         .memory = m_memory,
                                                         .log = m_log,
                                                         .clock = m_clock},
                                  this);
    m_live = new LiveMeeting(
        LiveMeeting::Neighbours{
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .servers = m_servers,
            .data = m_data,
            .meetings = m_meetings,
            .crashCopy = m_crashCopy.get(),
            .calendar = m_calendar,
            .memory = m_memory,
            .teamTerms = m_glossary,
            .agent = m_agentSetup,
            .telemetry = m_services.telemetry,
            .panel = m_services.panel,
            .setupWindow = m_services.setupWindow,
            .speech = m_services.speech,
            .makeCapture = m_services.capture,
            .requestMicAccess = m_services.requestMicAccess,
            .detector = m_detector,
            .timing = timing().live,
            .log = m_log,
            .clock = m_clock,
        },
        this);
    m_recap = new Recap(
        Recap::Neighbours{
            .meetings = m_meetings,
            .data = m_data,
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .telemetry = m_services.telemetry,
            .log = m_log,
        },
        this);
    connect(m_agentSetup, &AgentSetup::toolsTaskStarted, m_live, &LiveMeeting::addTask);
    connect(m_live, &LiveMeeting::summarizeWanted, m_recap, &Recap::summarize);
    connect(m_recap, &Recap::recapSaved, m_live, &LiveMeeting::recapSaved);
    connect(m_recap, &Recap::tasksMerged, this, &AppModel::scheduleReminders);
    m_people = new PeopleNotes(
        PeopleNotes::Neighbours{
            .meetings = m_meetings,
            .data = m_data,
            .memory = m_memory,
            .calendar = m_calendar,
            .meetingIsLive = [live = m_live] { return live->isActive(); },
            .providers = m_providers,
            .runners = m_runners.get(),
            .agent = m_agentSetup,
            .folder = m_folder,
            .log = m_log,
            .clock = m_clock,
        },
        this);
    // The people are rebuilt only after what they are built from changed.
    connect(m_meetings, &MeetingList::meetingsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::workItemsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::profileChanged, m_people, &PeopleNotes::invalidate);
    m_askChat = new AskChat(AskChat::Neighbours{.data = m_data,
                                                .memory = m_memory,
                                                .people = m_people,
                                                .folder = m_folder,
                                                .speech = m_services.speech,
                                                .log = m_log,
                                                .clock = m_clock},
                            this);
    m_index = new BackgroundIndex(m_folder,
                                  BackgroundIndex::Neighbours{
                                      .settings = m_settings,
                                      .providers = m_providers,
                                      .runners = m_runners.get(),
                                      .meetingIsLive = [live = m_live] { return live->isActive(); },
                                      .data = m_data,
                                      .meetings = m_meetings,
                                      .learned = [memory = m_memory]() -> const LearnedMemory & {
                                          return memory->learned();
                                      },
                                      .lookUpPeopleAhead = [people = m_people] { return people->lookUpPeopleAhead(); },
                                      .log = m_log,
                                      .clock = m_clock,
                                      .timing = timing(),
                                  },
                                  this);
    m_memoryNotes = new MemoryNotes(MemoryNotes::Neighbours{.memory = m_memory,
                                                            .providers = m_providers,
                                                            .runners = m_runners.get(),
                                                            .index = m_index,
                                                            .data = m_data,
                                                            .meetings = m_meetings,
                                                            .clock = m_clock},
                                    this);
    m_live->setNotes(m_memoryNotes);
    m_workspaceItems = new WorkspaceItems(WorkspaceItems::Neighbours{.data = m_data,
                                                                     .meetings = m_meetings,
                                                                     .settings = m_settings,
                                                                     .providers = m_providers,
                                                                     .runners = m_runners.get(),
                                                                     .notes = m_memoryNotes,
                                                                     .chat = m_askChat,
                                                                     .mainWindow = m_services.mainWindow.get(),
                                                                     .log = m_log,
                                                                     .clock = m_clock},
                                          this);
    connect(m_workspaceItems, &WorkspaceItems::tasksSaved, this, &AppModel::scheduleReminders);
    m_placement = new WorkspacePlacement(WorkspacePlacement::Neighbours{.meetings = m_meetings,
                                                                        .data = m_data,
                                                                        .memory = m_memory,
                                                                        .workspace = folder.workspace.value_or(QString()),
                                                                        .log = m_log},
                                         this);
    // Each stored recap may show the meeting belongs to another workspace.
    connect(m_recap, &Recap::recapSaved, m_placement, [this](const MeetingRecord &meeting) {
        auto placing = m_placement->suggestPlacement(meeting.id);
        Q_UNUSED(placing);
    });
    m_upkeep = new MeetingUpkeep(MeetingUpkeep::Neighbours{.meetings = m_meetings,
                                                           .live = m_live,
                                                           .recap = m_recap,
                                                           .log = m_log,
                                                           .clock = m_clock,
                                                           .delay = timing().recapInterruptedDelay},
                                 this);
    m_corrections = new Corrections(Corrections::Neighbours{.data = m_data,
                                                            .meetings = m_meetings,
                                                            .live = m_live,
                                                            .memory = m_memory,
                                                            .providers = m_providers,
                                                            .runners = m_runners.get(),
                                                            .log = m_log,
                                                            .clock = m_clock},
                                    this);
    m_deadlines = new Deadlines(Deadlines::Neighbours{.meetings = m_meetings,
                                                      .settings = m_settings,
                                                      .providers = m_providers,
                                                      .runners = m_runners.get(),
                                                      .log = m_log,
                                                      .clock = m_clock,
                                                      .demo = m_services.demo},
                                this);
    m_learning = new MeetingLearning(
        MeetingLearning::Neighbours{.memory = m_memory, .settings = m_settings, .log = m_log}, this);
    connect(m_recap, &Recap::learnWanted, m_learning, &MeetingLearning::learn);
    m_followUps = new FollowUps(
        FollowUps::Neighbours{
            .meetings = m_meetings,
            .data = m_data,
            .items = m_workspaceItems,
            .providers = m_providers,
            .runners = m_runners.get(),
            .log = m_log,
            .clock = m_clock,
        },
        this);
    connect(m_recap, &Recap::followUpWanted, m_followUps, [this](const QString &id) { m_followUps->draftFollowUp(id); });
    m_told = new ToldNotes(file(QStringLiteral("told.json")), m_askChat, m_log, this);
    m_cleanup = new TranscriptCleanup(
        TranscriptCleanup::Neighbours{
            .log = m_log,
            .meetings = m_meetings,
            .names = m_people,
        },
        this);
    m_live->setCleanup(m_cleanup);
    m_reminders = new TaskReminders(
        TaskReminders::Neighbours{
            .notifier = m_services.notifier,
            .clock = m_clock,
            .log = m_log,
            .settings = m_settings,
            .data = m_data,
        },
        this);
    m_answerControls = new AnswerControls(*m_live, this);
    m_briefingContext = new BriefingContext(
        BriefingContext::Neighbours{.told = m_told, .calendar = m_calendar, .live = m_live, .clock = m_clock}, this);
    m_askPipeline = new AskPipeline(AskPipeline::Neighbours{.chat = m_askChat,
                                                            .notes = m_memoryNotes,
                                                            .index = m_index,
                                                            .briefing = m_briefingContext,
                                                            .told = m_told,
                                                            .items = m_workspaceItems,
                                                            .settings = m_settings,
                                                            .providers = m_providers,
                                                            .runners = m_runners.get(),
                                                            .meetings = m_meetings,
                                                            .memory = m_memory,
                                                            .data = m_data,
                                                            .people = m_people,
                                                            .log = m_log,
                                                            .clock = m_clock},
                                    this);
    connect(m_people, &PeopleNotes::askWanted, m_askPipeline,
            [this](const QString &question) { m_askPipeline->askInFreshChat(question); });
    connect(m_askChat, &AskChat::retryWanted, m_askPipeline,
            [this](const QString &question) { m_askPipeline->ask(question, AskChat::tryAgain); });
    connect(m_calendar, &AppModelCalendar::askWanted, m_askPipeline, &AskPipeline::askInFreshChat);
    m_accounts = new AccountActions(AccountActions::Neighbours{.meetings = m_meetings,
                                                               .items = m_workspaceItems,
                                                               .data = m_data,
                                                               .chat = m_askChat,
                                                               .pipeline = m_askPipeline,
                                                               .demo = m_services.demo,
                                                               .demoScene = m_services.demoScene,
                                                               .clock = m_clock},
                                    this);
    m_liveQuestions = new LiveQuestions(
        LiveQuestions::Neighbours{
            .live = m_live,
            .providers = m_providers,
            .pipeline = m_askPipeline,
            .chat = m_askChat,
            .notes = m_memoryNotes,
            .index = m_index,
            .data = m_data,
            .clock = m_clock,
        },
        this);
    m_askSources = new AskSources(AskSources::Neighbours{.servers = m_servers,
                                                         .providers = m_providers,
                                                         .meetings = m_meetings,
                                                         .items = m_workspaceItems,
                                                         .chat = m_askChat,
                                                         .pipeline = m_askPipeline,
                                                         .log = m_log},
                                  this);
    m_benchmark = new MemoryBenchmark(MemoryBenchmark::Neighbours{.notes = m_memoryNotes,
                                                                  .pipeline = m_askPipeline,
                                                                  .agent = m_agentSetup,
                                                                  .index = m_index,
                                                                  .memory = m_memory,
                                                                  .meetings = m_meetings,
                                                                  .data = m_data,
                                                                  .runners = m_runners.get(),
                                                                  .log = m_log,
                                                                  .clock = m_clock},
                                      this);
    m_knownTerms = new KnownTerms(m_data, m_live, m_log, this);
    m_vocabulary = new Vocabulary(m_data, this);
    m_termResearch = new TermResearch(
        TermResearch::Neighbours{
            .live = m_live,
            .meetings = m_meetings,
            .data = m_data,
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .agent = m_agentSetup,
            .log = m_log,
            .clock = m_clock,
        },
        this);
    connect(m_live, &LiveMeeting::hintAdded, m_termResearch, &TermResearch::researchAhead);
    m_meetingContext = new MeetingContext(
        MeetingContext::Neighbours{
            .meeting = m_live,
            .memory = m_memory,
            .teamTerms = m_glossary,
            .data = m_data,
            .settings = m_settings,
            .providers = m_providers,
            .servers = m_servers,
            .runners = m_runners.get(),
            .notes = m_memoryNotes,
            .briefing = m_briefingContext,
            .packFile = file(QStringLiteral("context-pack.json")),
            .log = m_log,
            .clock = m_clock,
        },
        this);
    connect(m_live, &LiveMeeting::kindDecided, m_meetingContext, &MeetingContext::setMeetingPersonal);
    m_briefings = new Briefings(
        Briefings::Neighbours{
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .meetingIsLive = [live = m_live] { return live->isActive(); },
            .calendar = m_calendar,
            .people = m_people,
            .memory = m_memory,
            .data = m_data,
            .index = m_index,
            .prepared = [context = m_meetingContext]() -> const std::optional<PreparedContext> & {
                return context->preparedContext();
            },
            .told = m_told,
            .agent = m_agentSetup,
            .items = m_workspaceItems,
            .notifier = m_services.notifier,
            .path = file(QStringLiteral("briefings.json")),
            .log = m_log,
            .clock = m_clock,
        },
        this);
    // Built after the meeting context, which reads told notes through the briefing context.
    m_briefingContext->setBriefings(m_briefings);
    connect(m_meetings, &MeetingList::meetingsChanged, m_briefings, &Briefings::invalidateRelated);
    connect(m_data, &WorkspaceData::workItemsChanged, m_briefings, &Briefings::invalidateRelated);
    m_prep = new MeetingPrep(
        MeetingPrep::Neighbours{
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .live = m_live,
            .calendar = m_calendar,
            .context = m_meetingContext,
            .briefings = m_briefings,
            .agent = m_agentSetup,
            .data = m_data,
            .contextPackFile = file(QStringLiteral("context-pack.json")),
            .profileFile = file(QStringLiteral("profile.json")),
            .log = m_log,
            .clock = m_clock,
            .account = m_account,
        },
        this);
    connect(m_briefings, &Briefings::prepareWanted, m_prep, &MeetingPrep::prepareUpcomingMeeting);
    m_dailyReview = new DailyReviewRun(
        DailyReviewRun::Neighbours{
            .settings = m_settings,
            .providers = m_providers,
            .runners = m_runners.get(),
            .agent = m_agentSetup,
            .live = m_live,
            .meetings = m_meetings,
            .data = m_data,
            .items = m_workspaceItems,
            .memory = m_memory,
            .chat = m_askChat,
            .path = file(DailyReviewStore::fileName),
            .log = m_log,
            .clock = m_clock,
        },
        this);
    connect(m_briefings, &Briefings::dailyReviewWanted, m_dailyReview, &DailyReviewRun::checkDailyReview);
    m_coaching = new Coaching(
        Coaching::Neighbours{
            .meetings = m_meetings,
            .items = m_workspaceItems,
            .data = m_data,
            .memory = m_memory,
            .providers = m_providers,
            .runners = m_runners.get(),
            .log = m_log,
        },
        this);
    connect(m_recap, &Recap::recapSaved, m_coaching, &Coaching::reviewAfterRecap);
    m_practice = new PrepPractice(
        PrepPractice::Neighbours{
            .providers = m_providers,
            .runners = m_runners.get(),
            .briefings = m_briefings,
            .mainWindow = m_services.mainWindow.get(),
            .folder = m_folder,
            .log = m_log,
            .clock = m_clock,
        },
        this);
    connect(m_briefings, &Briefings::prepQuizWanted, m_practice, &PrepPractice::writePrepQuiz);
    m_shares = new SharedRecaps(SharedRecaps::Neighbours{.account = m_account,
                                                         .meetings = m_meetings,
                                                         .data = m_data,
                                                         .folder = m_folder,
                                                         .log = m_log,
                                                         .clock = m_clock,
                                                         .demo = m_services.demo},
                                this);
    // A rewritten recap reaches the team and the link readers too.
    connect(m_recap, &Recap::recapSaved, m_shares,
            [shares = m_shares](const MeetingRecord &meeting) { shares->reshareIfShared(meeting.id); });
    m_insights = new TeamInsightsState(TeamInsightsState::Neighbours{.settings = m_settings,
                                                                     .account = m_account,
                                                                     .team = m_teams,
                                                                     .meetings = m_meetings,
                                                                     .log = m_log,
                                                                     .clock = m_clock,
                                                                     .demo = m_services.demo},
                                       this);
    m_guides = new TeamGuides(TeamGuides::Neighbours{.account = m_account,
                                                     .teams = m_teams,
                                                     .glossary = m_glossary,
                                                     .people = m_people,
                                                     .providers = m_providers,
                                                     .runners = m_runners.get(),
                                                     .settings = m_settings,
                                                     .notifier = m_services.notifier,
                                                     .folder = m_folder,
                                                     .log = m_log,
                                                     .clock = m_clock,
                                                     .demo = m_services.demo},
                              this);
    m_recipes = new RecipeActions(RecipeActions::Neighbours{.account = m_account,
                                                            .teams = m_teams,
                                                            .settings = m_settings,
                                                            .chat = m_askChat,
                                                            .pipeline = m_askPipeline,
                                                            .accounts = m_accounts,
                                                            .mainWindow = m_services.mainWindow.get(),
                                                            .folder = m_folder,
                                                            .demo = m_services.demo},
                                  this);
    m_inbox = new TeamInbox(TeamInbox::Neighbours{.account = m_account,
                                                  .teams = m_teams,
                                                  .glossary = m_glossary,
                                                  .guides = m_guides,
                                                  .recipes = m_recipes,
                                                  .insights = m_insights,
                                                  .settings = m_settings,
                                                  .notifier = m_services.notifier,
                                                  .log = m_log,
                                                  .clock = m_clock,
                                                  .interval = timing().teamTimer,
                                                  .demo = m_services.demo},
                            this);
    connect(m_account, &AccountSession::signedOut, m_inbox, &TeamInbox::clear);
    m_memberRules = new MemberRuleRuns(MemberRuleRuns::Neighbours{.account = m_account,
                                                                  .servers = m_servers,
                                                                  .agent = m_agentSetup,
                                                                  .notifier = m_services.notifier,
                                                                  .log = m_log},
                                       this);
    connect(m_shares, &SharedRecaps::memberRulesWanted, m_memberRules, &MemberRuleRuns::runMemberRules);
    m_signIn = new BrowserSignIn(BrowserSignIn::Neighbours{.account = m_account,
                                                           .teams = m_teams,
                                                           .inbox = m_inbox,
                                                           .mainWindow = m_services.mainWindow,
                                                           .openURL = m_services.openURL,
                                                           .log = m_log},
                                 this);
    connect(m_account, &AccountSession::refreshed, m_inbox, [this] { QCoro::connect(afterRefresh(), m_inbox, [] {}); });
    m_firstRun = new FirstRun(FirstRun::Neighbours{.settings = m_settings,
                                                   .meetings = m_meetings,
                                                   .calendarService = m_services.calendar,
                                                   .calendar = m_calendar,
                                                   .live = m_live,
                                                   .chat = m_askChat,
                                                   .ask = m_askPipeline,
                                                   .people = m_people,
                                                   .servers = m_servers,
                                                   .team = m_teams,
                                                   .mainWindow = m_services.mainWindow.get(),
                                                   .clock = m_clock,
                                                   .demo = m_services.demo},
                              this);
    m_replays = new Replays(Replays::Neighbours{.live = m_live,
                                                .providers = m_providers,
                                                .settings = m_settings,
                                                .speech = m_services.speech,
                                                .telemetry = m_services.telemetry,
                                                .panel = m_services.panel,
                                                .log = m_log,
                                                .timing = timing()},
                            this);
    connect(m_teams, &TeamState::teamsChanged, m_firstRun, &FirstRun::progressChanged);
    connect(m_account, &AccountSession::signedOut, m_firstRun, &FirstRun::progressChanged);
    // The end of every meeting refreshes the account.
    connect(m_live, &LiveMeeting::currentChanged, m_account, [this, wasLive = false]() mutable {
        const bool live = m_live->current().has_value();
        if (wasLive && !live)
            m_account->refreshAccount();
        wasLive = live;
    });
    connect(m_settings, &AppSettings::assigned, this, &AppModel::onSettingAssigned);
    m_syncNeighbours = std::make_unique<SyncNeighbours>(m_live, [this] { waitForSaves(); }, [this] { reloadFromDisk(); });
    m_sync = new SyncController(SyncController::Config{.folder = m_folder,
                                                       .workspace = folder.workspace,
                                                       .settings = m_settings,
                                                       .clock = m_clock,
                                                       .neighbours = m_syncNeighbours.get(),
                                                       .interval = m_services.timing.syncTimer,
                                                       .firstRun = m_services.timing.syncFirstRun},
                                this);
    connect(m_live, &LiveMeeting::currentChanged, m_sync, &SyncController::liveChanged);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, m_sync, [sync = m_sync](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                sync->applicationBecameActive();
        });

    startUp();
    // Every later change of the task list (the start-up's load is the minute timer's first run).
    connect(m_data, &WorkspaceData::workItemsChanged, this, &AppModel::scheduleReminders);
}

AppModel::~AppModel() {
    if (currentModel() == this)
        currentModel() = nullptr;
    if (EventLog::shared() == m_log)
        EventLog::setShared(nullptr);
}

void AppModel::fillMissingServices() {
    if (!m_services.clock)
        m_services.clock = Clock::shared();
    if (!m_services.calendar)
        m_services.calendar = std::make_shared<CalendarService>();
    if (!m_services.telemetry)
        m_services.telemetry = std::make_shared<NoTelemetry>();
    if (!m_services.notifier)
        m_services.notifier = std::make_shared<NoNotifier>();
    if (!m_services.panel)
        m_services.panel = std::make_shared<SilentPanel>();
    if (!m_services.mainWindow)
        m_services.mainWindow = std::make_shared<SilentMainWindow>();
    if (!m_services.setupWindow)
        m_services.setupWindow = std::make_shared<SilentSetupWindow>();
    if (!m_services.openURL)
        m_services.openURL = [](const QUrl &) { return false; };
    if (!m_services.activate)
        m_services.activate = [] {};
}

void AppModel::writeDemoPresets() {
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("autoDetect"), false);
    Settings::setValue(QStringLiteral("useMirn"), false);
    Settings::setValue(QStringLiteral("answerMode"), true);
    Settings::setValue(QStringLiteral("countMeAsUser"), false);
    Settings::setValue(QStringLiteral("signInSplashSkipped"), m_services.demoScene != QStringLiteral("welcome"));
}

DemoSeed AppModel::demoSeed() {
    return DemoSeed(DemoSeed::Neighbours{
        .data = m_data,
        .meetings = m_meetings,
        .items = m_workspaceItems,
        .reviews = m_dailyReview,
        .calendar = m_calendar,
        .briefings = m_briefings,
        .practice = m_practice,
        .chat = m_askChat,
        .scheduleReminders = [this] { scheduleReminders(); },
        .settings = m_settings,
        .teams = m_teams,
        .inbox = m_inbox,
        .glossary = m_glossary,
        .guides = m_guides,
        .people = m_people,
        .scene = m_services.demoScene,
        .clock = m_clock,
    });
}

DemoPlayback AppModel::demoPlayback() const {
    return DemoPlayback(DemoPlayback::Neighbours{
        .live = m_live, .chat = m_askChat, .panel = m_services.panel, .clock = m_clock, .pace = timing().pace});
}

void AppModel::seedDemo() { demoSeed().seed(); }
void AppModel::seedDemoTeam() { demoSeed().seedTeam(); }
void AppModel::playDemoMeeting() { demoPlayback().playMeeting(Demo::script()); }
void AppModel::playDemoAsk(const QString &question, const QString &answer) { demoPlayback().playAsk(question, answer); }

void AppModel::startUp() {
    // 4. The profile and the workspace's lists (spaces, tasks, corrections,
    // archive, the Ask chat, the background notes).
    m_data->load();
    // The words of every meeting are taken once the list is in, after the
    // window step, not beside the reading that comes before it.
    m_askPipeline->meetingWords()->hold();
    // 5. Legacy sessions become meetings once; then every meeting, newest
    // first, read off this thread (the list while the window is built, the
    // lines once it has drawn the list): the steps that need them (6, 8, 14, 15, 18–20, the clean-up, 26, 28 and 32)
    // follow in takeStoredMeetings.
    m_meetings->store().importLegacySessions(m_folder + QStringLiteral("/sessions"));
    // 15, brought forward: a meeting a crash left behind is stored before the
    // meetings are read, so it is among them, and before a meeting started
    // meanwhile could write a copy of its own.
    {
        QSignalBlocker quiet(m_meetings);
        m_crashCopy->recoverInProgressMeeting(*m_meetings);
    }
    m_readFrom = m_meetings->revision();
    auto *reading = new QFutureWatcher<std::vector<MeetingRecord>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        m_storedMeetings = reading->future().takeResult();
        reading->deleteLater();
        takeStoredMeetingsWhenReady();
    });
    // Catch-up and the rest act on whether a provider is usable: they wait
    // for the keyring's answer (or its bound) too.
    connect(m_providers, &ProviderSettings::keysKnownChanged, this, &AppModel::takeStoredMeetingsWhenReady);
    m_readWhole = [this, reading] { reading->setFuture(m_meetings->readInBackground()); };
    // The list read ahead without its lines shows before every line is in.
    if (std::optional<QFuture<std::vector<MeetingRecord>>> ahead = m_meetings->store().takeListedAhead()) {
        auto *listing = new QFutureWatcher<std::vector<MeetingRecord>>(this);
        connect(listing, &QFutureWatcherBase::finished, this, [this, listing] {
            showListedMeetings(listing->future().takeResult());
            listing->deleteLater();
            m_listingDone = true;
            readWholeWhenDrawn();
        });
        listing->setFuture(*ahead);
    } else {
        std::exchange(m_readWhole, nullptr)();
    }
    // 9–13.
    m_briefings->load();
    m_memory->loadPersonNotes();
    m_memory->load();
    m_askChat->loadPastChats();
    m_told->load();
    m_dailyReview->load();
    m_practice->load();
    m_recipes->loadMyRecipes();
    loadReadOnceFiles();
    // 16. The one-time launch count, then the weekly ping once setup is done.
    telemetry().countFirstLaunch(m_settings->setupComplete());
    if (m_settings->setupComplete())
        telemetry().pingIfDue(m_clock->now());
    // 17. Sent whether or not setup is complete.
    telemetry().start();
    telemetry().event(QStringLiteral("app_launched"),
                      {{QStringLiteral("setup_complete"), m_settings->setupComplete()},
                       {QStringLiteral("provider"), m_providers->providerLabel()}});
    // 21–24. Sources and MCP servers.
    m_servers->load();
    const std::optional<AIProvider> provider = m_providers->provider();
    const bool httpProvider = provider && provider->usesAPI();
    if (httpProvider && SourcesAndServers::claudeToolInstalled() && m_servers->sources().isEmpty())
        m_servers->refreshSources();
    if (m_settings->setupComplete() && httpProvider)
        m_servers->scanServers();
    if (provider && *provider == AIProvider::ClaudeCode && m_servers->sources().isEmpty())
        m_servers->refreshSources();
    // A passed check of the coding-assistant tool reads its sources when none are known yet.
    connect(m_providers, &ProviderSettings::claudeCodePassed, this, [this] {
        if (m_servers->sources().isEmpty())
            m_servers->refreshSources();
    });
    // 25. Background work.
    m_index->scheduleIndex();
    scheduleBriefings();
    m_calendar->learnMyEmails();
    m_account->refreshAccount();
    auto orgChart = m_people->importOrgChartFromAttachments();
    Q_UNUSED(orgChart);
    // 27. The detector's callbacks reach only a model that is still there.
    if (m_detector) {
        // Received here, so that retire's disconnect silences them.
        connect(m_detector, &MeetingDetector::callStarted, this, [this](const QString &app) { m_live->startLive(app); });
        connect(m_detector, &MeetingDetector::callEnded, this, [this] { m_live->stop(callEndedReason, false, true); });
        QPointer<AppModel> self(this);
        m_detector->setScheduledMeeting([self]() -> std::optional<QString> {
            return self ? self->scheduledMeetingTitle() : std::nullopt;
        });
    }
    // 29. After the constructor has returned; the stored meetings join the
    // window's lists when they are in.
    QTimer::singleShot(0, this, [this] {
        if (m_settings->setupComplete())
            mainWindow().show(std::nullopt);
        else
            setupWindow().show(false);
        m_windowStepDone = true;
        readWholeWhenDrawn();
        takeStoredMeetingsWhenReady();
    });
    // 30.
    m_watchdog = repeating(timing().watchdog, [this] { m_live->checkSilence(); }); // the only silence timer
    // It has nothing to check between meetings: an idle program does not wake for it.
    auto followLive = [this] {
        if (m_watchdog && !m_live->isLive())
            m_watchdog->stop();
        else if (m_watchdog && !m_watchdog->isActive())
            m_watchdog->start();
    };
    connect(m_live, &LiveMeeting::isLiveChanged, this, followLive);
    followLive();
    // 31. The text views' fix and translate requests find the model through the shell.
    currentModel() = this;
}

void AppModel::showListedMeetings(std::vector<MeetingRecord> listed) {
    // Too late (the whole records are in) or the list changed meanwhile.
    if (listed.empty() || m_meetingsTaken || m_retired || m_storedMeetings || m_meetings->revision() != m_readFrom)
        return;
    {
        // Not a change of any meeting: what a listener does on hearing of it
        // is one, and must not pass for part of the list.
        QSignalBlocker quiet(m_meetings);
        m_meetings->setMeetings(std::move(listed));
        m_readFrom = m_meetings->revision();
    }
    qCInfo(startLog) << "stored meetings listed:" << m_meetings->meetings().size();
    Q_EMIT m_meetings->meetingsReset();
    Q_EMIT m_meetings->meetingsChanged();
}

void AppModel::readWholeWhenDrawn() {
    // Read beside the window as it is built and drawn, the lines (every
    // processor for a moment) took its thread's turns and slowed its first frame.
    if (!m_readWhole || !m_listingDone || !m_windowStepDone)
        return;
    mainWindow().afterNextPaint([self = QPointer<AppModel>(this), read = std::exchange(m_readWhole, nullptr)] {
        if (self)
            read();
    });
}

void AppModel::takeStoredMeetingsWhenReady() {
    if (m_windowStepDone && m_storedMeetings && m_providers->keysKnown())
        takeStoredMeetings();
}

void AppModel::takeStoredMeetings() {
    if (m_started || m_retired)
        return;
    m_meetingsTaken = true;
    std::vector<MeetingRecord> stored = std::exchange(m_storedMeetings, std::nullopt).value_or(std::vector<MeetingRecord>{});
    // 5–8 change the list without telling its listeners until it is whole:
    // the word index takes the list to the pool when told, and a change while
    // it holds it copies every meeting.
    const quint64 listedAt = m_meetings->revision();
    {
        QSignalBlocker quiet(m_meetings);
        // A meeting saved while the read was under way is read again with
        // the rest (only changed files are decoded again).
        if (m_meetings->revision() == m_readFrom)
            m_meetings->setMeetings(std::move(stored));
        else
            m_meetings->load();
        // 6.
        m_firstRun->seedSampleMeeting();
        // 8. Briefs without a date take their meeting's start (not written back).
        m_index->setBriefs(
            CatchUp::datedBriefs(m_index->briefStore().load(), m_data->workItems(), m_meetings->meetings()));
    }
    if (m_meetings->revision() != listedAt) {
        // Screens built before the list was in show it whole.
        Q_EMIT m_meetings->meetingsReset();
        Q_EMIT m_meetings->meetingsChanged();
    }
    qCInfo(startLog) << "stored meetings shown:" << m_meetings->meetings().size();
    // The window draws the list before the work that can follow it.
    mainWindow().afterNextPaint([self = QPointer<AppModel>(this)] {
        if (self)
            self->finishStartUp();
    });
}

void AppModel::finishStartUp() {
    if (m_started || m_retired)
        return;
    // 14.
    m_memory->relearn(m_meetings->meetings());
    // 18–20. Catch-up over the newest meetings.
    for (const MeetingRecord &m : CatchUp::recaps(m_meetings->meetings()))
        m_recap->summarize(m.id);
    backfillTasks();
    // 20. Answer reviews that never got their score.
    for (const MeetingRecord &m : CatchUp::reviews(m_meetings->meetings(), now()))
        m_coaching->review(m.id);
    m_cleanup->cleanSavedTranscripts();
    // 26.
    m_upkeep->recapInterruptedMeetings();
    // The folder sync's schedule, once the stored meetings are in.
    m_sync->startSync();
    m_inbox->startTeamUpdates();
    if (!m_services.demo)
        QCoro::connect(m_signIn->loadProviders(), m_signIn, [] {});
    m_started = true;
    // 28. A call is followed once the meetings it may continue are known.
    startDetectionIfAllowed();
    m_askPipeline->meetingWords()->letGo();
    Q_EMIT started();
    // 32.
    handleLaunchArguments();
}

void AppModel::whenStarted(QObject *context, std::function<void()> work) {
    if (m_started)
        work();
    else
        connect(this, &AppModel::started, context, std::move(work), Qt::SingleShotConnection);
}

QTimer *AppModel::repeating(std::chrono::milliseconds interval, std::function<void()> tick) {
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, std::move(tick));
    timer->start();
    return timer;
}

void AppModel::restart(QPointer<QTimer> &timer, std::chrono::milliseconds interval,
                       std::chrono::milliseconds firstRun, const std::function<void()> &tick) {
    delete timer.data();
    timer = repeating(interval, tick);
    QTimer::singleShot(firstRun, this, tick);
}

void AppModel::backfillTasks() {
    QSet<QString> backfilled = AppSettings::uuidSet(Settings::value(QStringLiteral("tasksBackfilled")));
    for (const MeetingRecord &m :
         CatchUp::backfills(m_meetings->meetings(), m_data->workItems(), backfilled, now())) {
        backfilled.insert(m.id);
        m_recap->summarize(m.id); // the recap run extracts the meeting's tasks
    }
    // Sorted, so an unchanged set is an unchanged value and is not written again.
    QStringList list(backfilled.begin(), backfilled.end());
    list.sort();
    Settings::setValue(QStringLiteral("tasksBackfilled"), list);
}

void AppModel::startDetectionIfAllowed() {
    if (!m_detector)
        return;
    if (m_settings->autoDetect() && m_settings->setupComplete() && m_started)
        m_detector->start();
    else
        m_detector->stop();
}

void AppModel::onSettingAssigned(const QString &member) {
    if (member == QLatin1String("autoDetect")) {
        startDetectionIfAllowed();
    } else if (member == QLatin1String("shareMeetingCounts")) {
        m_insights->shareMeetingCountsAssigned();
    } else if (member == QLatin1String("remindTasks")) {
        scheduleReminders();
    } else if (member == QLatin1String("answerMode")) {
        const bool on = m_settings->answerMode();
        const QString background = m_memory->answerBackground(QString());
        // The engine is told on the next turn, like a hop to its own executor.
        QPointer<AppModel> self(this);
        QTimer::singleShot(0, this, [self, on, background] {
            if (self && self->m_live->engine())
                self->m_live->engine()->setAnswerMode(on, background);
        });
        m_log->write(QStringLiteral("answer mode ") +
                     (m_settings->answerMode() ? QStringLiteral("on") : QStringLiteral("off")));
    }
}

QString AppModel::file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

void AppModel::setAnswersAtMinimize(QSet<QString> ids) {
    assignObservable(this, m_answersAtMinimize, std::move(ids), &AppModel::answersAtMinimizeChanged);
}

// ---- lifecycle ----------------------------------------------------------------

void AppModel::retire() {
    // An answer under way cannot finish into a retired model: keep the chat as it stands.
    if (m_askChat->chatting())
        m_askChat->saveChat();
    m_index->stopSchedule();
    m_briefings->retire();
    m_people->retire();
    m_followUps->retire();
    m_prep->retire();
    m_sync->retire();
    m_dailyReview->retire();
    m_inbox->stopTeamUpdates();
    // Writes already asked for land before another model reads the folder.
    m_data->taskStore().waitForWrites();
    m_data->archiveStore().waitForWrites();
    m_glossary->waitForWrites();
    m_insights->waitForWrites();
    for (QPointer<QTimer> *timer : {&m_minuteTimer, &m_watchdog})
        if (*timer)
            delete timer->data();
    if (m_detector) {
        disconnect(m_detector, nullptr, this, nullptr);
        m_detector->setScheduledMeeting({});
        m_detector->stop();
        delete m_detector.data();
    }
    panel().hide(0);
    setupWindow().close();
    if (currentModel() == this)
        currentModel() = nullptr;
    m_retired = true;
}

void AppModel::waitForSaves() {
    m_followUps->waitForEdits();
    m_data->taskStore().waitForWrites();
    m_data->archiveStore().waitForWrites();
    m_glossary->waitForWrites();
    m_insights->waitForWrites();
}

void AppModel::saveBeforeQuit() {
    waitForSaves();
    if (!m_live->isActive())
        return;
    m_live->stop(quitReason, true, false);
}

void AppModel::reloadFromDisk() {
    // Typed text reaches the files before the list is read from them again.
    m_followUps->waitForEdits();
    // The chat only when no answer is being written into it.
    m_data->reload(/*includingChat=*/!m_askChat->chatting());
    m_meetings->load();
    m_briefings->load();
    m_memory->loadPersonNotes();
    m_memory->load();
    m_askChat->loadPastChats();
    m_told->load();
    m_dailyReview->load();
    m_practice->load();
    m_recipes->loadMyRecipes();
    loadReadOnceFiles();
    scheduleReminders();
}

void AppModel::finishSetup() {
    const bool wasComplete = m_settings->setupComplete();
    m_settings->setSetupComplete(true);
    const std::optional<AIProvider> provider = m_providers->provider();
    if (provider && provider->usesAPI() && m_servers->mcpServers().isEmpty())
        m_servers->scanServers();
    // Detection follows the setting from then on; only the first completion starts it.
    if (!wasComplete && m_settings->autoDetect())
        startDetectionIfAllowed();
    if (!m_live->isActive())
        m_live->setStatus(waitingStatus);
    telemetry().event(QStringLiteral("setup_completed"), {{QStringLiteral("first_run"), !wasComplete},
                                                          {QStringLiteral("provider"), m_providers->providerLabel()}});
    m_log->write(QStringLiteral("setup finished: provider ") + (provider ? provider->rawValue() : QStringLiteral("-")));
}

// ---- the live meeting's side -------------------------------------------------

std::optional<QString> AppModel::scheduledMeetingTitle() const {
    if (const std::optional<UpcomingMeeting> meeting = m_live->meetingInProgress(now()))
        return meeting->title;
    return std::nullopt;
}

// ---- what the start-up loads --------------------------------------------------

void AppModel::loadReadOnceFiles() {
    m_people->loadOrgChart();
    m_askChat->loadAnswerFeedback();
}
void AppModel::scheduleBriefings() {
    restart(m_minuteTimer, timing().minuteTimer, timing().minuteFirstRun, [this] { minuteWork(); });
    // The first run also rebuilds the task reminders (pending ones live in memory only).
    QTimer::singleShot(timing().minuteFirstRun, this, [this] { scheduleReminders(); });
}
void AppModel::minuteWork() {
    if (!m_retired)
        m_briefings->checkBriefings(now());
}

QCoro::Task<void> AppModel::afterRefresh() {
    QPointer<AppModel> self(this);
    co_await m_shares->loadShares();
    if (self)
        co_await m_inbox->loadInbox();
}

void AppModel::scheduleReminders() {
    if (!m_retired)
        m_reminders->scheduleReminders();
}

void AppModel::handleLaunchArguments() {
    const LaunchHooks &hooks = m_services.launchHooks;
    auto bound = [this](const std::function<void(AppModel &)> &hook) -> std::function<void()> {
        if (!hook)
            return {};
        return [this, hook] { hook(*this); };
    };
    std::function<void(const QString &)> uiCheck;
    if (hooks.uiCheck)
        uiCheck = [this, hook = hooks.uiCheck](const QString &folder) { hook(*this, folder); };
    delete m_launchArguments;
    m_launchArguments = new LaunchArgumentHandler(
        LaunchArgumentHandler::Neighbours{
            .arguments = m_services.launchArguments,
            .demo = m_services.demo,
            .replays = m_replays,
            .live = m_live,
            .meetingContext = m_meetingContext,
            .index = m_index,
            .benchmark = m_benchmark,
            .followUps = m_followUps,
            .briefings = m_briefings,
            .calendar = m_calendar,
            .meetings = m_meetings,
            .people = m_people,
            .chat = m_askChat,
            .ask = m_askPipeline,
            .askSources = m_askSources,
            .items = m_workspaceItems,
            .coaching = m_coaching,
            .liveQuestions = m_liveQuestions,
            .detector = m_detector,
            .mainWindow = m_services.mainWindow,
            .setupWindow = m_services.setupWindow,
            .keychain = m_keychain,
            .log = m_log,
            .clock = m_clock,
            .retired = [this] { return m_retired; },
            .showDemo = bound(hooks.demo),
            .uiCheck = std::move(uiCheck),
            .calendarSettings = bound(hooks.calendarSettings),
        },
        this);
    m_launchArguments->run();
}

} // namespace doduvadiv
