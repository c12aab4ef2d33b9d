/*
 * Builds the parts of the application on one data folder, wires them together and later takes them
 * out of service. The constructor creates the parts in the order they need each other, gives each
 * its pointers in a Neighbours value, joins them with signals and ends by calling startUp. That
 * loads the stored state, starts the background work and makes the model the current one. retire
 * is the counterpart: it stops the work, waits for queued writes and withdraws the model before
 * another one reads the folder. Timers and signals can still arrive after that, so m_retired gates
 * the work they ask for.
 */
#include "model/AppModel.h"

#include <QFuture>
#include <QGuiApplication>

#include "model/kit/Observable.h"
#include "model/meetings/MeetingWordIndex.h"

#include "base/AppPaths.h"
#include "base/Settings.h"

#include <QSignalBlocker>

namespace doduvadiv {

namespace {

// A QPointer turns null by itself when the model is destroyed, so current answers null and not a
// dangling address. As a function-local static it is made at its first use, whatever the order in
// which other statics are set up.
QPointer<AppModel> &currentModel() {
    static QPointer<AppModel> model;
    return model;
}

// The folder sync's view of the model: the live meeting, the stores' queued saves and the reload.
class SyncNeighbours : public SyncController::Neighbours {
public:
    // live is borrowed, and both callbacks lead back into the AppModel that made this object, so
    // it must not be called once that model is gone.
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

// startUp sets the pointer in its last step, and retire and the destructor clear it. A caller has
// to expect null, for example while the first model is still being constructed.
AppModel *AppModel::current() { return currentModel().data(); }

// A Neighbours value takes the pointers as they are when it is filled in, so a part has to be
// created before the first one that names it. Where an earlier part needs a later one, a setter
// hands it over afterwards, as setNotes, setCleanup and setBriefings do. Only the path is moved
// out of folder, so its workspace can still be read further down.
AppModel::AppModel(DataFolder folder, AppServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_folder(std::move(folder.path)), m_keychain(folder.workspace) {
    // Comes before any other use of m_services, because the clock, the timings and the callbacks
    // are read from it from the next line on.
    m_services.fillMissing();
    m_clock = m_services.clock;
    // Every member on the folder it was given: the model stays bound to it.
    // The model writes its diary from the first step on; the log itself never makes folders.
    AppPaths::makeOwnerOnlyTree(m_folder);
    m_log = std::make_shared<EventLog>(m_folder);
    // Replaces the log of an earlier model as the shared one. The destructor of that model
    // compares the two before it clears anything, so the order in which the old model goes and the
    // new one comes does not matter to the log.
    EventLog::setShared(m_log);
    m_meetings = new MeetingList(m_folder + QStringLiteral("/meetings"), this);
    m_data = new WorkspaceData(m_folder, this);
    m_crashCopy = std::make_unique<CrashCopy>(m_folder, m_clock, m_services.timing.crashCopyInterval, m_log);
    m_servers = new SourcesAndServers(m_folder, m_keychain, m_log, m_services.openURL, m_services.activate, this);
    // Without a source of audio processes there is no detector and the pointer stays null.
    // startUp, startDetectionIfAllowed and retire each test it before use, and the parts that are
    // handed the detector can receive null.
    if (m_services.audioProcesses)
        m_detector = new MeetingDetector(m_services.audioProcesses, m_clock, this);

    // Demo presets go in before anything reads the settings.
    if (m_services.demo)
        DemoSeed::writePresets(m_services.demoScene);
    // The settings, the provider and its models.
    m_settings = new AppSettings(this);
    m_memory = new WorkspaceMemory(m_folder, folder.workspace, m_log, m_settings, m_data, this);
    m_providers = new ProviderSettings(m_keychain, m_log, m_services.telemetry, timing().keyringWait, this);
    // The two check limits are passed in seconds as fractions: a count of 1500 becomes 1500 /
    // 1000.0 = 1.5, where a whole-number division would give 1. The model keeps the ownership of
    // the runners, and the parts below get the bare pointer.
    m_runners = std::make_unique<Runners>(
        Runners::Neighbours{.providers = m_providers,
                            .settings = m_settings,
                            .servers = m_servers,
                            .telemetry = m_services.telemetry,
                            .appLanguage = m_services.appLanguage,
                            .processes = ProcessRunner(m_folder),
                            .override = m_services.runnerOverride,
                            .claudeCodeCheckLimits = {m_services.timing.claudeCodeCheckFast.count() / 1000.0,
                                                      m_services.timing.claudeCodeCheckWorkspace.count() / 1000.0}});
    // Bundles what nearly all later parts share, so that each Neighbours value names it once. It
    // has to be filled after the parts it points to and before AccountSession, the first one to
    // take it. A part created further down is not in it and must be passed separately, as
    // m_account and m_live are.
    m_workspace = Workspace{.folder = m_folder,
                            .keychain = m_keychain,
                            .log = m_log,
                            .clock = m_clock,
                            .settings = m_settings,
                            .providers = m_providers,
                            .runners = m_runners.get(),
                            .servers = m_servers,
                            .meetings = m_meetings,
                            .data = m_data,
                            .memory = m_memory,
                            .telemetry = m_services.telemetry,
                            .notifier = m_services.notifier,
                            .demo = m_services.demo,
                            .demoScene = m_services.demoScene};
    m_translator = new Translator(m_providers, m_runners.get(), this);
    m_account = new AccountSession(AccountSession::Neighbours{.workspace = m_workspace}, this);
    // The session token is the hosted back end's key: its presence follows every sign-in and sign-out.
    connect(m_account, &AccountSession::accountRevisionChanged, m_providers, &ProviderSettings::refreshKeyPresence);
    m_teams = new TeamState(TeamState::Neighbours{.workspace = m_workspace, .account = m_account}, this);
    connect(m_account, &AccountSession::accountStored, m_teams, &TeamState::nameWorkspaceAfterAccount);
    // The glossary is built from both the account and the teams, so it follows both: a change of
    // teams updates its rows, and a sign-out clears it.
    m_glossary = new TeamGlossary(
        TeamGlossary::Neighbours{.workspace = m_workspace, .account = m_account, .team = m_teams}, this);
    connect(m_teams, &TeamState::teamsChanged, m_glossary, &TeamGlossary::updateRows);
    connect(m_account, &AccountSession::signedOut, m_glossary, &TeamGlossary::clear);
    // The calendar reader comes with the services and can be the same for one model after another,
    // while the cache path lies in this model's folder. What is cached therefore stays with its
    // workspace.
    m_calendar =
        new AppModelCalendar(AppModelCalendar::Neighbours{.workspace = m_workspace,
                                                          .calendar = m_services.calendar,
                                                          .cachePath = file(QStringLiteral("google-calendar.json")),
                                                          .account = m_account},
                             this);
    m_agentSetup = new AgentSetup(AgentSetup::Neighbours{.workspace = m_workspace}, this);
    // Most of the parts that follow need to know whether a meeting is running, which is why this
    // one is built early. What it needs from later parts reaches it through setNotes and
    // setCleanup, and its wish for a summary leaves it as a signal.
    m_live = new LiveMeeting(LiveMeeting::Neighbours{.workspace = m_workspace,
                                                     .crashCopy = m_crashCopy.get(),
                                                     .calendar = m_calendar,
                                                     .teamTerms = m_glossary,
                                                     .agent = m_agentSetup,
                                                     .panel = m_services.panel,
                                                     .setupWindow = m_services.setupWindow,
                                                     .speech = m_services.speech,
                                                     .makeCapture = m_services.capture,
                                                     .requestMicAccess = m_services.requestMicAccess,
                                                     .detector = m_detector,
                                                     .timing = timing().live},
                             this);
    m_recap = new Recap(Recap::Neighbours{.workspace = m_workspace}, this);
    connect(m_agentSetup, &AgentSetup::toolsTaskStarted, m_live, &LiveMeeting::addTask);
    // The live meeting and the recap do not hold each other. A finished meeting asks with
    // summarizeWanted, and the recap answers with recapSaved once it is stored. Placement,
    // coaching and sharing are connected to that same signal further down. Directly connected
    // slots run in the order of their connection, so of these receivers the live meeting hears of
    // a recap first.
    connect(m_live, &LiveMeeting::summarizeWanted, m_recap, &Recap::summarize);
    connect(m_recap, &Recap::recapSaved, m_live, &LiveMeeting::recapSaved);
    connect(m_recap, &Recap::tasksMerged, this, &AppModel::scheduleReminders);
    // The lambda copies the pointer to the live meeting and asks it at each call. A plain bool
    // here would freeze the answer at the moment of construction, when no meeting has started yet.
    m_people = new PeopleNotes(PeopleNotes::Neighbours{.workspace = m_workspace,
                                                       .calendar = m_calendar,
                                                       .meetingIsLive = [live = m_live] { return live->isActive(); },
                                                       .agent = m_agentSetup},
                               this);
    // The people are rebuilt only after what they are built from changed.
    connect(m_meetings, &MeetingList::meetingsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::workItemsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::profileChanged, m_people, &PeopleNotes::invalidate);
    m_askChat = new AskChat(
        AskChat::Neighbours{.workspace = m_workspace, .people = m_people, .speech = m_services.speech}, this);
    // The learned callback spells out its reference return type, because a lambda without one
    // returns by value and would copy the whole learned memory at each call. The callbacks capture
    // single parts rather than the model, so they reach only what they name.
    m_index =
        new BackgroundIndex(m_folder,
                            BackgroundIndex::Neighbours{
                                .settings = m_settings,
                                .providers = m_providers,
                                .runners = m_runners.get(),
                                .meetingIsLive = [live = m_live] { return live->isActive(); },
                                .data = m_data,
                                .meetings = m_meetings,
                                .learned = [memory = m_memory]() -> const LearnedMemory & { return memory->learned(); },
                                .lookUpPeopleAhead = [people = m_people] { return people->lookUpPeopleAhead(); },
                                .log = m_log,
                                .clock = m_clock,
                                .timing = timing()},
                            this);
    m_memoryNotes = new MemoryNotes(MemoryNotes::Neighbours{.memory = m_memory,
                                                            .providers = m_providers,
                                                            .runners = m_runners.get(),
                                                            .index = m_index,
                                                            .data = m_data,
                                                            .meetings = m_meetings,
                                                            .clock = m_clock},
                                    this);
    // The notes need the index, and the index asks the live meeting whether it is running. The
    // notes can therefore only exist after m_live and are handed to it here.
    m_live->setNotes(m_memoryNotes);
    // The main window goes in as a bare pointer taken from the holder in m_services, so the items
    // use it without owning it.
    m_workspaceItems = new WorkspaceItems(WorkspaceItems::Neighbours{.workspace = m_workspace,
                                                                     .notes = m_memoryNotes,
                                                                     .chat = m_askChat,
                                                                     .mainWindow = m_services.mainWindow.get()},
                                          this);
    connect(m_workspaceItems, &WorkspaceItems::tasksSaved, this, &AppModel::scheduleReminders);
    // The first workspace has no id of its own and is passed as an empty QString, so the part gets
    // a plain text and need not handle an optional.
    m_placement = new WorkspacePlacement(
        WorkspacePlacement::Neighbours{.workspace = m_workspace, .workspaceID = folder.workspace.value_or(QString())},
        this);
    // Each stored recap may show the meeting belongs to another workspace.
    connect(m_recap, &Recap::recapSaved, m_placement, [this](const MeetingRecord &meeting) {
        // The result is taken and then ignored: no later step waits for the suggestion or depends
        // on it.
        auto placing = m_placement->suggestPlacement(meeting.id);
        Q_UNUSED(placing);
    });
    m_upkeep = new MeetingUpkeep(
        MeetingUpkeep::Neighbours{
            .workspace = m_workspace, .live = m_live, .recap = m_recap, .delay = timing().recapInterruptedDelay},
        this);
    m_corrections = new Corrections(Corrections::Neighbours{.workspace = m_workspace, .live = m_live}, this);
    m_deadlines = new Deadlines(Deadlines::Neighbours{.meetings = m_meetings,
                                                      .settings = m_settings,
                                                      .providers = m_providers,
                                                      .runners = m_runners.get(),
                                                      .log = m_log,
                                                      .clock = m_clock,
                                                      .demo = m_services.demo},
                                this);
    m_learning = new MeetingLearning(MeetingLearning::Neighbours{.workspace = m_workspace}, this);
    connect(m_recap, &Recap::learnWanted, m_learning, &MeetingLearning::learn);
    m_followUps = new FollowUps(FollowUps::Neighbours{.workspace = m_workspace, .items = m_workspaceItems}, this);
    connect(m_recap, &Recap::followUpWanted, m_followUps,
            [this](const QString &id) { m_followUps->draftFollowUp(id); });
    m_told = new ToldNotes(file(QStringLiteral("told.json")), m_askChat, m_log, this);
    m_cleanup = new TranscriptCleanup(
        TranscriptCleanup::Neighbours{.log = m_log, .meetings = m_meetings, .names = m_people}, this);
    // The cleanup takes its names from the people, who in turn ask the live meeting whether it is
    // running, so it is handed over late for the same reason as the notes.
    m_live->setCleanup(m_cleanup);
    m_reminders = new TaskReminders(TaskReminders::Neighbours{.workspace = m_workspace}, this);
    m_answerControls = new AnswerControls(*m_live, this);
    // Built before the briefings, although it works with them: the ask pipeline and the meeting
    // context need it first. setBriefings completes it below, and until then it must not be asked
    // for anything that rests on the briefings.
    m_briefingContext = new BriefingContext(
        BriefingContext::Neighbours{.workspace = m_workspace, .told = m_told, .calendar = m_calendar, .live = m_live},
        this);
    m_askPipeline = new AskPipeline(AskPipeline::Neighbours{.workspace = m_workspace,
                                                            .chat = m_askChat,
                                                            .notes = m_memoryNotes,
                                                            .index = m_index,
                                                            .briefing = m_briefingContext,
                                                            .told = m_told,
                                                            .items = m_workspaceItems,
                                                            .runners = m_runners.get(),
                                                            .people = m_people},
                                    this);
    // The people, the chat and the calendar ask through signals because they exist before the
    // pipeline, and the pipeline itself is built on the people and the chat. The question goes to
    // a fresh conversation here and for the calendar.
    connect(m_people, &PeopleNotes::askWanted, m_askPipeline,
            [this](const QString &question) { m_askPipeline->askInFreshChat(question); });
    // A retry uses ask and not askInFreshChat, so it starts no new conversation. AskChat::tryAgain
    // stands where askFresh below passes the request's display text, while the question itself
    // stays the prompt.
    connect(m_askChat, &AskChat::retryWanted, m_askPipeline,
            [this](const QString &question) { m_askPipeline->ask(question, AskChat::tryAgain); });
    connect(m_calendar, &AppModelCalendar::askWanted, m_askPipeline, &AskPipeline::askInFreshChat);
    m_accounts = new AccountActions(
        AccountActions::Neighbours{.workspace = m_workspace, .items = m_workspaceItems}, this);
    m_liveQuestions = new LiveQuestions(LiveQuestions::Neighbours{.workspace = m_workspace,
                                                                  .live = m_live,
                                                                  .pipeline = m_askPipeline,
                                                                  .chat = m_askChat,
                                                                  .notes = m_memoryNotes,
                                                                  .index = m_index},
                                        this);
    m_askSources = new AskSources(
        AskSources::Neighbours{
            .workspace = m_workspace, .items = m_workspaceItems, .chat = m_askChat, .pipeline = m_askPipeline},
        this);
    m_benchmark = new MemoryBenchmark(MemoryBenchmark::Neighbours{.workspace = m_workspace,
                                                                  .notes = m_memoryNotes,
                                                                  .pipeline = m_askPipeline,
                                                                  .agent = m_agentSetup,
                                                                  .index = m_index},
                                      this);
    m_knownTerms = new KnownTerms(m_data, m_live, m_log, this);
    m_vocabulary = new Vocabulary(m_data, this);
    m_termResearch = new TermResearch(
        TermResearch::Neighbours{.workspace = m_workspace, .live = m_live, .agent = m_agentSetup}, this);
    connect(m_live, &LiveMeeting::hintAdded, m_termResearch, &TermResearch::researchAhead);
    // context-pack.json is named here and again for MeetingPrep below. Both have to get the same
    // path, so a new file name must be changed in both places.
    m_meetingContext =
        new MeetingContext(MeetingContext::Neighbours{.workspace = m_workspace,
                                                      .meeting = m_live,
                                                      .teamTerms = m_glossary,
                                                      .notes = m_memoryNotes,
                                                      .briefing = m_briefingContext,
                                                      .packFile = file(QStringLiteral("context-pack.json"))},
                           this);
    connect(m_live, &LiveMeeting::kindDecided, m_meetingContext, &MeetingContext::setMeetingPersonal);
    // prepared hands out a reference to the context's own optional and not a copy, so the
    // briefings see the context as it is at the time of the call, or an empty optional while
    // nothing is prepared. The explicit return type is what keeps it a reference.
    m_briefings = new Briefings(
        Briefings::Neighbours{.workspace = m_workspace,
                              .meetingIsLive = [live = m_live] { return live->isActive(); },
                              .calendar = m_calendar,
                              .people = m_people,
                              .index = m_index,
                              .prepared = [context = m_meetingContext]() -> const std::optional<PreparedContext> & {
                                  return context->preparedContext();
                              },
                              .told = m_told,
                              .agent = m_agentSetup,
                              .items = m_workspaceItems,
                              .path = file(QStringLiteral("briefings.json"))},
        this);
    // Built after the meeting context, which reads told notes through the briefing context.
    m_briefingContext->setBriefings(m_briefings);
    // The people above are invalidated by the meetings, the work items and the profile. For the
    // briefings only the first two are connected.
    connect(m_meetings, &MeetingList::meetingsChanged, m_briefings, &Briefings::invalidateRelated);
    connect(m_data, &WorkspaceData::workItemsChanged, m_briefings, &Briefings::invalidateRelated);
    m_prep = new MeetingPrep(MeetingPrep::Neighbours{.workspace = m_workspace,
                                                     .live = m_live,
                                                     .calendar = m_calendar,
                                                     .context = m_meetingContext,
                                                     .briefings = m_briefings,
                                                     .agent = m_agentSetup,
                                                     .contextPackFile = file(QStringLiteral("context-pack.json")),
                                                     .profileFile = file(QStringLiteral("profile.json")),
                                                     .account = m_account},
                             this);
    // The briefings decide when an upcoming meeting is to be prepared but can only signal it,
    // since MeetingPrep is built on them and comes later. The daily review and the prep quiz are
    // started in the same way below.
    connect(m_briefings, &Briefings::prepareWanted, m_prep, &MeetingPrep::prepareUpcomingMeeting);
    m_dailyReview = new DailyReviewRun(DailyReviewRun::Neighbours{.workspace = m_workspace,
                                                                  .agent = m_agentSetup,
                                                                  .live = m_live,
                                                                  .items = m_workspaceItems,
                                                                  .chat = m_askChat,
                                                                  .path = file(DailyReviewStore::fileName)},
                                       this);
    connect(m_briefings, &Briefings::dailyReviewWanted, m_dailyReview, &DailyReviewRun::checkDailyReview);
    m_coaching = new Coaching(Coaching::Neighbours{.workspace = m_workspace, .items = m_workspaceItems}, this);
    // Another receiver of recapSaved. It gets the stored meeting as its argument, so coaching
    // works on a recap that is already saved.
    connect(m_recap, &Recap::recapSaved, m_coaching, &Coaching::reviewAfterRecap);
    m_practice = new PrepPractice(PrepPractice::Neighbours{.workspace = m_workspace,
                                                           .briefings = m_briefings,
                                                           .mainWindow = m_services.mainWindow.get()},
                                  this);
    connect(m_briefings, &Briefings::prepQuizWanted, m_practice, &PrepPractice::writePrepQuiz);
    m_shares = new SharedRecaps(SharedRecaps::Neighbours{.workspace = m_workspace, .account = m_account}, this);
    // A rewritten recap reaches the team and the link readers too.
    connect(m_recap, &Recap::recapSaved, m_shares,
            [shares = m_shares](const MeetingRecord &meeting) { shares->reshareIfShared(meeting.id); });
    m_insights = new TeamInsightsState(
        TeamInsightsState::Neighbours{.workspace = m_workspace, .account = m_account, .team = m_teams}, this);
    m_guides = new TeamGuides(TeamGuides::Neighbours{.workspace = m_workspace,
                                                     .account = m_account,
                                                     .teams = m_teams,
                                                     .glossary = m_glossary,
                                                     .people = m_people},
                              this);
    m_recipes = new RecipeActions(RecipeActions::Neighbours{.workspace = m_workspace,
                                                            .account = m_account,
                                                            .teams = m_teams,
                                                            .accounts = m_accounts,
                                                            .mainWindow = m_services.mainWindow.get()},
                                  this);
    // A recipe run and a question across accounts each start a fresh conversation.
    auto askFresh = [this](const AccountActions::Request &request) {
        // The fresh chat has to be there before the question is asked, or the question would join
        // the conversation now open. askWanted is emitted in the chat's name between the two
        // steps, so directly connected listeners have reacted before the pipeline starts.
        m_askChat->startFreshChat();
        Q_EMIT m_askChat->askWanted();
        m_askPipeline->ask(request.prompt, request.display, false, request.contextIDs, false, std::nullopt);
    };
    // One lambda serves both senders, which keeps recipes and account questions alike.
    // m_askPipeline is the context object, so both connections end when the pipeline is destroyed.
    connect(m_accounts, &AccountActions::askWanted, m_askPipeline, askFresh);
    connect(m_recipes, &RecipeActions::askWanted, m_askPipeline, askFresh);
    m_inbox = new TeamInbox(TeamInbox::Neighbours{.workspace = m_workspace,
                                                  .account = m_account,
                                                  .teams = m_teams,
                                                  .glossary = m_glossary,
                                                  .guides = m_guides,
                                                  .recipes = m_recipes,
                                                  .insights = m_insights,
                                                  .interval = timing().teamTimer},
                            this);
    // What the inbox holds belongs to the signed-in account, so it is emptied at sign-out, as the
    // glossary is above.
    connect(m_account, &AccountSession::signedOut, m_inbox, &TeamInbox::clear);
    m_memberRules = new MemberRuleRuns(
        MemberRuleRuns::Neighbours{.workspace = m_workspace, .account = m_account, .agent = m_agentSetup}, this);
    connect(m_shares, &SharedRecaps::memberRulesWanted, m_memberRules, &MemberRuleRuns::runMemberRules);
    m_signIn = new BrowserSignIn(BrowserSignIn::Neighbours{.workspace = m_workspace,
                                                           .account = m_account,
                                                           .teams = m_teams,
                                                           .inbox = m_inbox,
                                                           .mainWindow = m_services.mainWindow,
                                                           .openURL = m_services.openURL},
                                 this);
    // Each account refresh starts afterRefresh, a coroutine that loads the shares and then the
    // inbox. QCoro::connect wants a callback for the end of the task, and it is empty because
    // nothing follows the two loads.
    connect(m_account, &AccountSession::refreshed, m_inbox, [this] { QCoro::connect(afterRefresh(), m_inbox, [] {}); });
    m_firstRun = new FirstRun(FirstRun::Neighbours{.workspace = m_workspace,
                                                   .calendarService = m_services.calendar,
                                                   .calendar = m_calendar,
                                                   .live = m_live,
                                                   .chat = m_askChat,
                                                   .ask = m_askPipeline,
                                                   .people = m_people,
                                                   .team = m_teams,
                                                   .mainWindow = m_services.mainWindow.get()},
                              this);
    m_replays = new Replays(Replays::Neighbours{.workspace = m_workspace,
                                                .live = m_live,
                                                .speech = m_services.speech,
                                                .panel = m_services.panel,
                                                .timing = timing()},
                            this);
    // The first-run progress can change with the teams and with a sign-out, so both signals lead
    // to it. Neither carries the progress itself.
    connect(m_teams, &TeamState::teamsChanged, m_firstRun, &FirstRun::progressChanged);
    connect(m_account, &AccountSession::signedOut, m_firstRun, &FirstRun::progressChanged);
    // The end of every meeting refreshes the account.
    connect(m_live, &LiveMeeting::currentChanged, m_account, [this, wasLive = false]() mutable {
        // currentChanged does not tell in which direction the change went, so wasLive remembers
        // the previous state inside the mutable lambda. Traced: false to true is a start and does
        // nothing, true to true is a change within a meeting and does nothing, and true to false
        // is the end and refreshes the account. wasLive must be updated last, after the
        // comparison.
        const bool live = m_live->current().has_value();
        if (wasLive && !live)
            m_account->refreshAccount();
        wasLive = live;
    });
    // The settings report each assignment by the name of the member, and onSettingAssigned picks
    // out the few names the model reacts to.
    connect(m_settings, &AppSettings::assigned, this, &AppModel::onSettingAssigned);
    // Built before the controller, which gets only the bare pointer while the model keeps the
    // object. Through it the sync can ask for waitForSaves and reloadFromDisk without knowing
    // AppModel.
    m_syncNeighbours = std::make_unique<SyncNeighbours>(
        m_live, [this] { waitForSaves(); }, [this] { reloadFromDisk(); });
    m_sync = new SyncController(SyncController::Config{.folder = m_folder,
                                                       .workspace = folder.workspace,
                                                       .settings = m_settings,
                                                       .clock = m_clock,
                                                       .neighbours = m_syncNeighbours.get(),
                                                       .interval = m_services.timing.syncTimer,
                                                       .firstRun = m_services.timing.syncFirstRun},
                                this);
    connect(m_live, &LiveMeeting::currentChanged, m_sync, &SyncController::liveChanged);
    // The cast gives null when there is no application object or only a QCoreApplication, which
    // has no application state. The sync then goes without the notice of becoming active and keeps
    // its timer and the changes of the live meeting.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, m_sync, [sync = m_sync](Qt::ApplicationState state) {
            // Only the change to active counts. A change to inactive, hidden or suspended passes
            // without a sync from here.
            if (state == Qt::ApplicationActive)
                sync->applicationBecameActive();
        });

    // StartUp gets the whole model and startUp uses nearly every part, so both stay below the last
    // part and its connections. A part created after them would still be unset while the stored
    // state is being loaded.
    m_startUp = new StartUp(*this);
    startUp();
    // Every later change of the task list (the start-up's load is the minute timer's first run).
    connect(m_data, &WorkspaceData::workItemsChanged, this, &AppModel::scheduleReminders);
}

AppModel::~AppModel() {
    // Cleared only while it still points to this model. During a switch a newer model may already
    // have taken the place, and clearing it without the test would leave the application with no
    // current model.
    if (currentModel() == this)
        currentModel() = nullptr;
    // The same rule for the log: the constructor of a newer model has already put its own log
    // here, and that one must stay.
    if (EventLog::shared() == m_log)
        EventLog::setShared(nullptr);
}

// Made anew for each call and returned by value, so it is no lasting part of the model and owns
// none of the parts it is given. The reminders go in as a callback to scheduleReminders, which
// keeps the check for a retired model in force.
DemoSeed AppModel::demoSeed() {
    return DemoSeed(DemoSeed::Neighbours{.workspace = m_workspace,
                                         .items = m_workspaceItems,
                                         .reviews = m_dailyReview,
                                         .calendar = m_calendar,
                                         .briefings = m_briefings,
                                         .practice = m_practice,
                                         .chat = m_askChat,
                                         .scheduleReminders = [this] { scheduleReminders(); },
                                         .teams = m_teams,
                                         .inbox = m_inbox,
                                         .glossary = m_glossary,
                                         .guides = m_guides,
                                         .people = m_people,
                                         .scene = m_services.demoScene});
}

// Like demoSeed a short-lived helper around existing parts. The pace is read from the timings at
// each call.
DemoPlayback AppModel::demoPlayback() const {
    return DemoPlayback(DemoPlayback::Neighbours{
        .workspace = m_workspace, .live = m_live, .chat = m_askChat, .panel = m_services.panel, .pace = timing().pace});
}

void AppModel::seedDemo() { demoSeed().seed(); }
void AppModel::seedDemoTeam() { demoSeed().seedTeam(); }
void AppModel::playDemoMeeting() { demoPlayback().playMeeting(Demo::script()); }
void AppModel::playDemoAsk(const QString &question, const QString &answer) { demoPlayback().playAsk(question, answer); }

// Runs once, from the constructor. The stored lists and files come first, because the telemetry,
// the server checks and the background work below read from them. The model becomes the current
// one only in the last statement, so code called directly from here cannot find it through
// AppModel::current and has to be given the model or the part it needs.
void AppModel::startUp() {
    // The profile and the workspace's lists (spaces, tasks, corrections,
    // archive, the Ask chat, the background notes).
    m_data->load();
    // The words of every meeting are taken once the list is in, after the
    // window step, not beside the reading that comes before it.
    m_askPipeline->meetingWords()->hold();
    m_startUp->readStoredMeetings();
    // The same loads run again in reloadFromDisk. Here they come after the profile and the lists,
    // which m_data has already read.
    loadWorkspaceFiles();
    // The one-time launch count, then the weekly ping once setup is done.
    telemetry().countFirstLaunch(m_settings->setupComplete());
    if (m_settings->setupComplete())
        telemetry().pingIfDue(m_clock->now());
    // Sent whether or not setup is complete.
    telemetry().start();
    telemetry().event(QStringLiteral("app_launched"), {{QStringLiteral("setup_complete"), m_settings->setupComplete()},
                                                       {QStringLiteral("provider"), m_providers->providerLabel()}});
    // Sources and MCP servers.
    m_servers->load();
    // With no provider chosen httpProvider is false and the later test for ClaudeCode fails too,
    // so the start-up itself neither refreshes the sources nor scans for servers.
    const std::optional<AIProvider> provider = m_providers->provider();
    const bool httpProvider = provider && provider->usesAPI();
    // For a provider reached through its API the tool is optional, so its presence is tested
    // before its sources are read. Sources that are already known are left as they were loaded.
    if (httpProvider && SourcesAndServers::claudeToolInstalled() && m_servers->sources().isEmpty())
        m_servers->refreshSources();
    // The scan reads other applications' configurations and saves what it
    // found: after the first frame, which shows no server.
    if (m_settings->setupComplete() && httpProvider)
        m_startUp->afterFirstFrame([servers = m_servers] { servers->scanServers(); });
    // With ClaudeCode as the provider there is no test for the installed tool, unlike in the API
    // case above. When no sources are known they are read at once, and again after a passed check
    // if the list is still empty.
    if (provider && *provider == AIProvider::ClaudeCode && m_servers->sources().isEmpty())
        m_servers->refreshSources();
    // A passed check of the coding-assistant tool reads its sources when none are known yet.
    connect(m_providers, &ProviderSettings::claudeCodePassed, this, [this] {
        if (m_servers->sources().isEmpty())
            m_servers->refreshSources();
    });
    // Background work.
    m_index->scheduleIndex();
    scheduleBriefings();
    m_calendar->learnMyEmails();
    // When the refresh ends in the account's refreshed signal, afterRefresh goes on to load the
    // shares and the inbox, so neither is loaded from here.
    m_account->refreshAccount();
    auto orgChart = m_people->importOrgChartFromAttachments();
    Q_UNUSED(orgChart);
    // The detector's callbacks reach only a model that is still there.
    if (m_detector) {
        // Received here, so that retire's disconnect silences them.
        connect(m_detector, &MeetingDetector::callStarted, this,
                [this](const QString &app) { m_live->startLive(app); });
        // An ended call stops the meeting with its own reason and with both flags the opposite of
        // those in saveBeforeQuit. A change to the meaning of either flag has to be checked in
        // both places.
        connect(m_detector, &MeetingDetector::callEnded, this, [this] { m_live->stop(callEndedReason, false, true); });
        // The function given to setScheduledMeeting is no signal connection, so a disconnect
        // cannot silence it. The QPointer makes it answer nothing once the model is destroyed, and
        // retire replaces it with an empty function before that.
        QPointer<AppModel> self(this);
        m_detector->setScheduledMeeting(
            [self]() -> std::optional<QString> {
                // self is tested before both the live meeting and the clock are reached through
                // it. With no model, or with no meeting in progress at this time, the optional is
                // empty and the function goes on to return none.
                if (const auto meeting = self ? self->m_live->meetingInProgress(self->now()) : std::nullopt)
                    return meeting->title;
                return std::nullopt;
            });
    }
    m_startUp->showWindowNext();
    m_watchdog = repeating(timing().watchdog, [this] { m_live->checkSilence(); }); // the only silence timer
    // It has nothing to check between meetings: an idle program does not wake for it.
    auto followLive = [this] {
        // repeating has already started the timer, so the direct call below stops it again when no
        // meeting is live. From then on isLiveChanged switches it. The isActive test matters
        // because starting a running QTimer begins its interval anew and would put off the next
        // silence check. m_watchdog is tested because retire deletes the timer, which leaves the
        // QPointer null.
        if (m_watchdog && !m_live->isLive())
            m_watchdog->stop();
        else if (m_watchdog && !m_watchdog->isActive())
            m_watchdog->start();
    };
    connect(m_live, &LiveMeeting::isLiveChanged, this, followLive);
    // The signal reports only later changes, so the state at the start has to be applied once by
    // hand.
    followLive();
    // The text views' fix and translate requests find the model through the shell.
    currentModel() = this;
}

// Runs work at once when the start is over and otherwise exactly once, at the started signal. The
// single-shot connection removes itself after that call. If context is destroyed first, the
// waiting work is dropped with it. In the immediate case context plays no part.
void AppModel::whenStarted(QObject *context, std::function<void()> work) {
    if (m_started)
        work();
    else
        connect(this, &AppModel::started, context, std::move(work), Qt::SingleShotConnection);
}

// The model is both the parent of the timer and the context of the connection, so neither the
// timer nor a tick outlives it. The timer is returned running, and its first tick comes after one
// full interval.
QTimer *AppModel::repeating(std::chrono::milliseconds interval, std::function<void()> tick) {
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, std::move(tick));
    timer->start();
    return timer;
}

// Gives a timer an early first tick besides the regular ones. With an interval of 60 s and a first
// run of 5 s, tick is called at 5, 60 and 120 s, since both are counted from this call. The old
// timer is deleted before the new one is made, so two never run side by side, and deleting null at
// the first call does nothing.
void AppModel::restart(QPointer<QTimer> &timer, std::chrono::milliseconds interval, std::chrono::milliseconds firstRun,
                       const std::function<void()> &tick) {
    delete timer.data();
    timer = repeating(interval, tick);
    QTimer::singleShot(firstRun, this, tick);
}

// Brings the detector in line with the present state and does not just start it: when one of the
// three conditions fails, it is stopped. It has to be called again whenever one of them changes,
// as onSettingAssigned does for the setting and finishSetup for the first completed setup.
void AppModel::startDetectionIfAllowed() {
    if (!m_detector)
        return;
    if (m_settings->autoDetect() && m_settings->setupComplete() && m_started)
        m_detector->start();
    else
        m_detector->stop();
}

// The names are compared as text, so the compiler does not notice when a setting is renamed: the
// name here has to be changed along with it. A name that is not listed needs no action from the
// model.
void AppModel::onSettingAssigned(const QString &member) {
    if (member == QLatin1String("autoDetect")) {
        startDetectionIfAllowed();
    } else if (member == QLatin1String("shareMeetingCounts")) {
        m_insights->shareMeetingCountsAssigned();
    } else if (member == QLatin1String("remindTasks")) {
        scheduleReminders();
    } else if (member == QLatin1String("answerMode")) {
        m_live->answerModeAssigned();
    }
}

// Joins the folder and the name with one slash: "/data/a" and "told.json" give
// "/data/a/told.json". It only builds the path and neither creates nor checks the file.
QString AppModel::file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

// The member and its signal go into one helper call, so the value cannot be set here without the
// code that takes care of the notice.
void AppModel::setAnswersAtMinimize(QSet<QString> ids) {
    assignObservable(this, m_answersAtMinimize, std::move(ids), &AppModel::answersAtMinimizeChanged);
}

// ---- lifecycle ----------------------------------------------------------------

void AppModel::retire() {
    // An answer under way cannot finish into a retired model: keep the chat as it stands.
    if (m_askChat->chatting())
        m_askChat->saveChat();
    // These parts work by themselves, on schedules or in the background, and are stopped before
    // the wait for the saves below. Stopped after it, one of them could queue another write when
    // the wait is already over, and the next model could read the folder before that write lands.
    m_index->stopSchedule();
    m_briefings->retire();
    m_people->retire();
    m_followUps->retire();
    m_prep->retire();
    m_sync->retire();
    m_dailyReview->retire();
    m_inbox->stopTeamUpdates();
    // Writes already asked for land before another model reads the folder.
    waitForSaves();
    // The loop goes over pointers to the QPointer members, so deleting a timer also turns the
    // member itself null. The followLive lambda of startUp finds m_watchdog null after this and
    // leaves it alone.
    for (QPointer<QTimer> *timer : {&m_minuteTimer, &m_watchdog})
        if (*timer)
            delete timer->data();
    if (m_detector) {
        // The connections to this model are cut before the detector is stopped, so a callEnded
        // sent during the stop no longer reaches the live meeting. The two null arguments stand
        // for any signal and any slot. Connections that other objects made to the detector are not
        // touched by this call.
        disconnect(m_detector, nullptr, this, nullptr);
        m_detector->setScheduledMeeting({});
        m_detector->stop();
        // Deleted at once and not at the parent's end, because a retired model can live on for a
        // while. The QPointer becomes null, so a later startDetectionIfAllowed returns at its
        // first test.
        delete m_detector.data();
    }
    // The panel and the setup window are put away, but the main window is not touched: during a
    // switch the host moves it on to the new model.
    panel().hide(0);
    setupWindow().close();
    if (currentModel() == this)
        currentModel() = nullptr;
    // One-shot timers and signals can still reach a model that is retired but not yet destroyed.
    // minuteWork and scheduleReminders test this flag and return, and the launch argument handler
    // can ask for it through its callback.
    m_retired = true;
}

// Returns when the follow-up edits, the task and archive stores, the glossary and the insights
// have finished their waits. retire, saveBeforeQuit and the folder sync rely on it before the
// files are read by someone else or the program ends. A part that gets a write queue of its own
// has to be added here, or its last write could be missed by them.
void AppModel::waitForSaves() {
    m_followUps->waitForEdits();
    m_data->taskStore().waitForWrites();
    m_data->archiveStore().waitForWrites();
    m_glossary->waitForWrites();
    m_insights->waitForWrites();
}

void AppModel::saveBeforeQuit() {
    waitForSaves();
    // With no active meeting the wait above is all there is to do. Otherwise the meeting is
    // stopped under the reason for quitting.
    if (!m_live->isActive())
        return;
    m_live->stop(quitReason, true, false);
}

// The folder sync calls this through SyncNeighbours. The order is that of the start: first the
// profile and lists, then the meetings, then the other workspace files. The reminders come last
// because they are rebuilt from the tasks just read.
void AppModel::reloadFromDisk() {
    // Typed text reaches the files before the list is read from them again.
    m_followUps->waitForEdits();
    // The chat only when no answer is being written into it.
    m_data->reload(/*includingChat=*/!m_askChat->chatting());
    m_meetings->load();
    loadWorkspaceFiles();
    scheduleReminders();
}

void AppModel::finishSetup() {
    // Read before the setting is changed, since setup can be finished again later. The first time
    // it is false, so detection may start and first_run is sent as true. On a repeat it is true,
    // so detection is left as it is and first_run is sent as false.
    const bool wasComplete = m_settings->setupComplete();
    m_settings->setSetupComplete(true);
    const std::optional<AIProvider> provider = m_providers->provider();
    // startUp leaves out the scan while setup is incomplete, so it is made up for here. Servers
    // that are already known make it unnecessary.
    if (provider && provider->usesAPI() && m_servers->mcpServers().isEmpty())
        m_servers->scanServers();
    // Detection follows the setting from then on; only the first completion starts it.
    if (!wasComplete && m_settings->autoDetect())
        startDetectionIfAllowed();
    // A meeting under way keeps its own status text; the waiting text is for the idle state.
    if (!m_live->isActive())
        m_live->setStatus(waitingStatus);
    telemetry().event(QStringLiteral("setup_completed"), {{QStringLiteral("first_run"), !wasComplete},
                                                          {QStringLiteral("provider"), m_providers->providerLabel()}});
    m_log->write(QStringLiteral("setup finished: provider ") + (provider ? provider->rawValue() : QStringLiteral("-")));
}

// ---- the live meeting's side -------------------------------------------------

// ---- what the start-up loads --------------------------------------------------

void AppModel::loadWorkspaceFiles() {
    // startUp and reloadFromDisk both run this list, so each load in it has to cope with being
    // called again on a part that is already filled.
    m_briefings->load();
    m_memory->loadPersonNotes();
    m_memory->load();
    m_askChat->loadPastChats();
    m_told->load();
    // The notes are loaded at once, but writing back what was built waits for the first frame and
    // so does not hold up the window. The lambda holds the part alone and not the model.
    m_startUp->afterFirstFrame([told = m_told] { told->saveBuilt(); });
    m_dailyReview->load();
    m_practice->load();
    m_recipes->loadMyRecipes();
    m_people->loadOrgChart();
    m_askChat->loadAnswerFeedback();
}
void AppModel::scheduleBriefings() {
    // Sets both the early check and the repeated one. The task reminders get a one-shot timer of
    // their own below, because minuteWork looks only after the briefings.
    restart(m_minuteTimer, timing().minuteTimer, timing().minuteFirstRun, [this] { minuteWork(); });
    // The first run also rebuilds the task reminders (pending ones live in memory only).
    QTimer::singleShot(timing().minuteFirstRun, this, [this] { scheduleReminders(); });
}
// Deleting m_minuteTimer in retire does not cancel the one-shot first run that restart set up.
// Without the flag that tick would still check briefings for a model that has been replaced.
void AppModel::minuteWork() {
    if (!m_retired)
        m_briefings->checkBriefings(now());
}

// The model can be destroyed while the shares are loading, and the coroutine would then resume
// with a dangling this. self is therefore tested after the wait and before m_inbox is touched. The
// two loads run one after the other, so the inbox is asked for only when the shares are done.
QCoro::Task<void> AppModel::afterRefresh() {
    QPointer<AppModel> self(this);
    co_await m_shares->loadShares();
    if (self)
        co_await m_inbox->loadInbox();
}

// The one way to the reminders for merged recap tasks, saved items, a changed task list, the
// remindTasks setting, a reload and the first-run timer. The check for a retired model therefore
// stands here and not at each of them.
void AppModel::scheduleReminders() {
    if (!m_retired)
        m_reminders->scheduleReminders();
}

void AppModel::handleLaunchArguments() {
    const LaunchHooks &hooks = m_services.launchHooks;
    // Turns a hook that takes the model into a function without arguments, as the handler wants
    // it. An absent hook gives an empty function, so the handler can still see that there is none.
    // Wrapped without the test it would look present and throw std::bad_function_call when called.
    auto bound = [this](const std::function<void(AppModel &)> &hook) -> std::function<void()> {
        if (!hook)
            return {};
        // hook is a reference parameter, so it is captured by copy: the function returned is
        // called later, after this call of bound has ended.
        return [this, hook] { hook(*this); };
    };
    std::function<void(const QString &)> uiCheck;
    // Wrapped by hand because this hook also takes a folder, which bound has no place for. The
    // same rule holds: without a hook uiCheck stays empty.
    if (hooks.uiCheck)
        uiCheck = [this, hook = hooks.uiCheck](const QString &folder) { hook(*this, folder); };
    // A second call starts over with a new handler in place of the old one. At the first call the
    // pointer is null and the delete does nothing.
    delete m_launchArguments;
    // The retired question goes in as a callback and not as a value, because launch work can go on
    // for some time and the model may be retired in the meantime.
    m_launchArguments =
        new LaunchArgumentHandler(LaunchArgumentHandler::Neighbours{.workspace = m_workspace,
                                                                    .arguments = m_services.launchArguments,
                                                                    .replays = m_replays,
                                                                    .live = m_live,
                                                                    .meetingContext = m_meetingContext,
                                                                    .index = m_index,
                                                                    .benchmark = m_benchmark,
                                                                    .followUps = m_followUps,
                                                                    .briefings = m_briefings,
                                                                    .calendar = m_calendar,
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
                                                                    .retired = [this] { return m_retired; },
                                                                    .showDemo = bound(hooks.demo),
                                                                    .uiCheck = std::move(uiCheck),
                                                                    .calendarSettings = bound(hooks.calendarSettings)},
                                  this);
    m_launchArguments->run();
}

} // namespace doduvadiv
