#include "model/AppModel.h"

#include "briefing/ToldContext.h"

#include "model/meetings/CatchUp.h"
#include "model/meetings/DerivedValues.h"
#include "model/Observable.h"

#include "base/AppPaths.h"
#include "briefing/FollowUpPrompt.h"
#include "briefing/GlossaryGuide.h"
#include "base/Settings.h"
#include "llm/ClaudeCLI.h"
#include "records/SampleMeeting.h"

#include <QFileInfo>
#include <QSignalBlocker>

namespace doduvadiv {

namespace {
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

bool isExecutableFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}
} // namespace

AppModel *AppModel::current() { return currentModel().data(); }

AppModel::AppModel(DataFolder folder, AppServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_folder(std::move(folder.path)) {
    fillMissingServices();
    m_clock = m_services.clock;
    // 1. Every member on the folder it was given: the model stays bound to it.
    // The model writes its diary from the first step on; the log itself never makes folders.
    AppPaths::makeOwnerOnlyDirectory(m_folder);
    m_log = std::make_shared<EventLog>(m_folder);
    EventLog::setShared(m_log);
    m_meetings = new MeetingList(m_folder + QStringLiteral("/meetings"), this);
    m_data = new WorkspaceData(m_folder, this);
    m_crashCopy = std::make_unique<CrashCopy>(m_folder, m_clock, m_services.timing.crashCopyInterval, m_log);
    m_memoryNotes = new MemoryNotes(this);
    m_agentSetup = new AgentSetup(this);
    m_benchmark = new MemoryBenchmark(this);
    m_askChat = new AskChat(this);
    m_askPipeline = new AskPipeline(this);
    m_askSources = new AskSources(this);
    m_workspaceItems = new WorkspaceItems(*m_data, *m_meetings, m_clock, this);
    connect(m_workspaceItems, &WorkspaceItems::tasksSaved, this, &AppModel::scheduleReminders);
    m_servers = new SourcesAndServers(m_folder,
                                      SourcesAndServers::Services{
                                          .log = m_log,
                                          .openURL = m_services.openURL,
                                          .activate = m_services.activate,
                                          .pool = {},
                                      },
                                      this);
    if (m_services.audioProcesses)
        m_detector = new MeetingDetector(m_services.audioProcesses, m_clock, this);

    // 2. Demo presets go in before anything reads the settings.
    if (m_services.demo)
        writeDemoPresets();
    // 3. The settings, the provider and its models.
    m_settings = new AppSettings(this);
    m_memory = new WorkspaceMemory(m_folder, folder.workspace, m_log, m_settings, m_data, this);
    m_providers = new ProviderSettings(
        m_log, m_services.telemetry, [this](Purpose purpose) { return m_runners->runner(purpose); }, this);
    Runners::Tools tools;
    tools.servers = [this] { return m_servers->mcpServers(); };
    tools.allowedTools = [this] { return SourceCatalog::allowedTools(m_servers->sources()); };
    tools.connectorNames = [] { return QStringList(); };
    m_runners = std::make_unique<Runners>(
        m_providers, m_settings, m_services.telemetry, m_services.appLanguage, std::move(tools),
        m_services.runnerOverride);
    m_translator = new Translator(m_providers, m_runners.get(), this);
    m_calendar = new AppModelCalendar(calendarServices(), this);
    m_live = new LiveMeeting(liveServices(), this);
    m_recap = new Recap(recapServices(), this);
    m_people = new PeopleNotes(
        PeopleNotes::Services{
            .log = m_log,
            .clock = m_clock,
            .folder = m_folder,
            .isConfigured = [this] { return m_providers->isConfigured(); },
            .meetings = [this]() -> const std::vector<MeetingRecord> & { return m_meetings->meetings(); },
            .workItems = [this] { return m_data->workItems(); },
            .profile = [this] { return m_data->profile(); },
            .notes = [this]() -> const std::vector<PersonNote> & { return m_memory->personNotes(); },
            .setNotes = [this](std::vector<PersonNote> notes) { m_memory->setPersonNotes(std::move(notes)); },
            .upcoming = [this] { return m_calendar->upcoming(); },
            .meetingIsLive = [this] { return m_live->current().has_value(); },
            .agentBackend = [this] { return m_agentSetup->agentBackend(); },
            .agentTools = [this] { return m_agentSetup->agentTools(); },
            .hasWorkSources = [this] { return !m_servers->usableServers().isEmpty() || m_runners->connectorBridge().has_value(); },
            .backgroundRunner = [this] { return m_runners->backgroundRunner(); },
            .replyLanguage = [this] { return m_runners->replyLanguage(); },
            .askInFreshChat = [this](const QString &question) { m_askPipeline->askInFreshChat(question); },
        },
        this);
    // The people are rebuilt only after what they are built from changed.
    connect(m_meetings, &MeetingList::meetingsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::workItemsChanged, m_people, &PeopleNotes::invalidate);
    connect(m_data, &WorkspaceData::profileChanged, m_people, &PeopleNotes::invalidate);
    m_index = new BackgroundIndex(m_folder,
                                  BackgroundIndex::Neighbours{
                                      .settings = m_settings,
                                      .providers = m_providers,
                                      .runners = m_runners.get(),
                                      .live = m_live,
                                      .data = m_data,
                                      .meetings = m_meetings,
                                      .memory = m_memory,
                                      .people = m_people,
                                      .log = m_log,
                                      .clock = m_clock,
                                      .timing = timing(),
                                  },
                                  this);
    m_learning = new MeetingLearning(
        MeetingLearning::Services{
            .log = m_log,
            .memory = [this]() -> const LearnedMemory & { return m_memory->learned(); },
            .setMemory = [this](LearnedMemory memory) { m_memory->keep(std::move(memory)); },
            .mirn = [this] { return m_memory->mirn(); },
            .useMirn = [this] { return m_settings->useMirn(); },
            .saveRecapsToMirn = [this] { return m_settings->saveRecapsToMirn(); },
        },
        this);
    m_prep = new MeetingPrep(
        MeetingPrep::Services{
            .log = m_log,
            .clock = m_clock,
            .briefMeBefore = [this] { return m_settings->briefMeBefore(); },
            .setupComplete = [this] { return m_settings->setupComplete(); },
            .isConfigured = [this] { return m_providers->isConfigured(); },
            .isActive = [this] { return m_live->isActive(); },
            .upcoming = [this] { return m_calendar->upcoming(); },
            .prepared = [this] { return m_meetingContext->preparedContext(); },
            .setPrepared = [this](PreparedContext prepared) { m_meetingContext->setPreparedContext(std::move(prepared)); },
            .accountKinds = [this] { return m_calendar->accountKinds(); },
            .calendarKinds = [this] { return m_settings->calendarKinds(); },
            .canSearchSources =
                [this] {
                    const std::optional<AIProvider> provider = m_providers->provider();
                    return (provider && !provider->usesAPI()) || !m_servers->usableServers().isEmpty() ||
                           m_runners->connectorBridge().has_value();
                },
            .hasWorkSources = [this] { return !m_servers->usableServers().isEmpty() || m_runners->connectorBridge().has_value(); },
            .hintsRunner = [this] { return m_runners->runner(Purpose::Hints); },
            .contextPackFile = file(QStringLiteral("context-pack.json")),
            .profileFile = file(QStringLiteral("profile.json")),
            .notesFor = [this](const QString &eventID) -> std::optional<QString> {
                const std::optional<MeetingBriefing> briefing = m_briefings->briefing(eventID);
                if (!briefing)
                    return std::nullopt;
                return briefing->talkingPoints ? *briefing->talkingPoints : briefing->text;
            },
            .agentBackend = [this] { return m_agentSetup->agentBackend(); },
            .agentTools = [this] { return m_agentSetup->ensureAgentTools(); },
            .profile = [this] { return m_data->profile(); },
            .replyLanguage = [this] { return m_runners->replyLanguage(); },
        },
        this);
    m_followUps = new FollowUps(
        FollowUps::Services{
            .log = m_log,
            .clock = m_clock,
            .isConfigured = [this] { return m_providers->isConfigured(); },
            .meetings = [this]() -> const std::vector<MeetingRecord> & { return m_meetings->meetings(); },
            .upsert = [this](const MeetingRecord &record) { return m_meetings->upsert(record); },
            .workItems = [this] { return m_data->workItems(); },
            .profile = [this] { return m_data->profile(); },
            .summaryRunner = [this] { return m_runners->runner(Purpose::Summary); },
            .prompt = &followUpPrompt,
            .meetingsIn =
                [this](const std::optional<QString> &space) {
                    std::vector<MeetingRecord> out;
                    for (const MeetingRecord &m : m_meetings->meetings())
                        if (!space || m.spaceID == space)
                            out.push_back(m);
                    return out;
                },
            .spaces = [this] { return m_data->spaces(); },
            .guideMarkdown = &GlossaryGuide::markdown,
            .archive = [this]() -> const std::vector<ArchiveItem> & { return m_data->archive(); },
            .setArchive = [this](std::vector<ArchiveItem> archive) { m_workspaceItems->saveArchive(std::move(archive)); },
        },
        this);
    m_told = new ToldNotes(
        ToldNotes::Services{
            .log = m_log,
            .path = file(QStringLiteral("told.json")),
            .conversations =
                [this] {
                    std::vector<std::vector<ChatLine>> chats{m_askChat->chat()};
                    for (const SavedChat &saved : m_askChat->pastChats())
                        chats.push_back(saved.lines);
                    return chats;
                },
        },
        this);
    m_briefings = new Briefings(
        Briefings::Services{
            .log = m_log,
            .clock = m_clock,
            .notifier = m_services.notifier,
            .path = file(QStringLiteral("briefings.json")),
            .retired = [this] { return m_retired; },
            .briefMeBefore = [this] { return m_settings->briefMeBefore(); },
            .setupComplete = [this] { return m_settings->setupComplete(); },
            .isConfigured = [this] { return m_providers->isConfigured(); },
            .isActive = [this] { return m_live->isActive(); },
            .upcoming = [this] { return m_calendar->upcoming(); },
            .calendarFullAccess = [this] { return m_calendar->calendarService().hasAccess(); },
            .upcomingSource = [this] { return m_calendar->upcomingSource(); },
            .showCalendarEvents = [this](const QDateTime &until) { m_calendar->showCalendarEvents(until); },
            .refreshUpcoming = [this](bool force) { m_calendar->refreshUpcoming(force); },
            .prepareUpcomingMeeting = [this](const QDateTime &t) { m_prep->prepareUpcomingMeeting(t); },
            .related =
                [this](const UpcomingMeeting &event) {
                    AppModelCalendar::Related related = m_calendar->related(event);
                    return Briefings::Related{std::move(related.meetings), std::move(related.tasks)};
                },
            .people = [this]() -> const std::vector<Person> & { return m_people->people(); },
            .personNotes = [this] { return m_memory->personNotes(); },
            .profile = [this] { return m_data->profile(); },
            .briefs = [this] { return m_index->briefs(); },
            .preparedContext = [this] { return m_meetingContext->preparedContext(); },
            .toldNotes = [this] { return m_told->notes(); },
            .runner = [this](bool research) { return m_runners->runner(research ? Purpose::Research : Purpose::Hints); },
            .summaryRunner = [this] { return m_runners->runner(Purpose::Summary); },
            .agentBackend = [this] { return m_agentSetup->agentBackend(); },
            .agentTools = [this] { return m_agentSetup->ensureAgentTools(); },
            .replyLanguage = [this] { return m_runners->replyLanguage(); },
            .presentingOverrides = [this] { return m_settings->presentingOverrides(); },
            .setPresentingOverrides =
                [this](QHash<QString, bool> overrides) { m_settings->setPresentingOverrides(overrides); },
            .archive = [this]() -> const std::vector<ArchiveItem> & { return m_data->archive(); },
            .setArchive = [this](std::vector<ArchiveItem> archive) { m_workspaceItems->saveArchive(std::move(archive)); },
        },
        this);
    connect(m_meetings, &MeetingList::meetingsChanged, m_briefings, &Briefings::invalidateRelated);
    connect(m_data, &WorkspaceData::workItemsChanged, m_briefings, &Briefings::invalidateRelated);
    m_cleanup = new TranscriptCleanup(
        TranscriptCleanup::Neighbours{
            .log = m_log,
            .meetings = m_meetings,
            .names = m_people,
        },
        this);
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
    m_liveQuestions = new LiveQuestions(this);
    m_briefingContext = new BriefingContext(
        BriefingContext::Services{
            .toldNotes = [this] { return m_told->notes(); },
            .briefing = [this](const QString &eventID) { return m_briefings->briefing(eventID); },
            .upcoming = [this] { return m_calendar->upcoming(); },
            .current = [this] { return m_live->current(); },
            .meetingInProgress = [this] { return m_live->meetingInProgress(now()); },
        },
        this);
    AskPipeline::Context &askContext = m_askPipeline->context();
    askContext.prepFocus = [this](const QString &question, const std::optional<UpcomingMeeting> &event,
                                  const std::vector<ChatLine> &history) {
        return m_briefingContext->prepFocus(question, event, history);
    };
    askContext.briefing = [this](const QString &question, const std::optional<UpcomingMeeting> &event,
                                 const std::vector<ChatLine> &history) -> std::optional<QString> {
        const QString text = m_briefingContext->briefingForAsk(m_briefingContext->meetingAsked(question, event, history));
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    askContext.told = [this](const QSet<QString> &focus, const QString &conversationID, int budget) {
        return m_briefingContext->toldAbout(focus, conversationID, budget);
    };
    askContext.keepTold = [this](const ChatLine &line, const QString &conversation) { m_told->keep(line, conversation); };
    askContext.visibleMeetings = [this] { return m_workspaceItems->visibleMeetings(); };
    m_knownTerms = new KnownTerms(m_data, m_live, m_log, this);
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
    m_meetingContext = new MeetingContext(
        MeetingContext::Neighbours{
            .meeting = m_live,
            .memory = m_memory,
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
    connect(m_settings, &AppSettings::assigned, this, &AppModel::onSettingAssigned);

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
}

LiveMeeting::Services AppModel::liveServices() {
    LiveMeeting::Services s;
    s.clock = m_clock;
    s.log = m_log;
    s.speech = m_services.speech;
    s.makeCapture = m_services.capture;
    s.requestMicAccess = m_services.requestMicAccess;
    s.detector = m_detector;
    s.timing = timing().live;
    s.settings = [this] {
        return LiveSettings{
            .threshold = int(m_settings->threshold()),
            .answerMode = m_settings->answerMode(),
            .investigateInBackground = m_settings->investigateInBackground(),
            .meetingLanguage = m_settings->meetingLanguage(),
            .transcribeMic = m_settings->transcribeMic(),
            .silenceMinutes = m_settings->silenceMinutes(),
            .calendarKinds = m_settings->calendarKinds(),
        };
    };
    s.isConfigured = [this] { return m_providers->isConfigured(); };
    s.hintsRunner = [this] { return m_runners->runner(Purpose::Hints); };
    s.profiles = [this] { return m_data->profiles(); };
    s.meetings = [this]() -> const std::vector<MeetingRecord> & { return m_meetings->meetings(); };
    s.upsert = [this](const MeetingRecord &record) { return m_meetings->upsert(record); };
    s.keepInProgressCopy = [this] {
        const std::optional<MeetingRecord> &current = m_live->current();
        m_crashCopy->keepInProgressCopy(current ? &*current : nullptr, m_live->isLive(), m_live->saveSession());
    };
    s.removeInProgressCopy = [this] { m_crashCopy->removeInProgressCopy(); };
    s.corrections = [this] { return m_data->corrections(); };
    s.upcoming = [this] { return m_calendar->upcoming(); };
    s.summarize = [this](const QString &id) { m_recap->summarize(id); };
    s.showPanel = [this] { panel().show(); };
    s.hidePanel = [this](double seconds) { panel().hide(seconds); };
    s.showSetup = [this](bool fromStart) { setupWindow().show(fromStart); };
    s.sendEvent = [this](const QString &name, const QVariantMap &properties) { telemetry().event(name, properties); };
    s.reportError = [this](const QString &area, const std::optional<QString> &error) {
        telemetry().error(area, error.value_or(QString()));
    };
    s.reportPermission = [this](const QString &kind, bool granted) { telemetry().permission(kind, granted); };
    s.workspaceLookups = [this] { return m_meetingContext->workspaceLookupsPossible(); };
    s.answerBackground = [this] { return m_memory->answerBackground(QString()); };
    s.contextLookup = [this] { return m_meetingContext->cardContextLookup(std::nullopt); };
    s.investigation = [this] { return m_agentSetup->investigation(); };
    s.prepareAgentTools = [this] { m_agentSetup->prepareAgentTools(); };
    s.researchAhead = [this](const Hint &hint, const QString &meetingID) {
        m_termResearch->researchAhead(hint.id, meetingID);
    };
    s.accountKinds = [this] { return m_calendar->accountKinds(); };
    s.setMeetingPersonal = [this](bool personal, const QString &reason) {
        m_meetingContext->setMeetingPersonal(personal, reason);
    };
    s.learnedGlossary = [this](int limit) { return m_memory->learned().glossary(limit); };
    s.cleanTranscript = [this](const MeetingRecord &record) { return m_cleanup->cleanedTranscript(record); };
    return s;
}

AppModelCalendar::Services AppModel::calendarServices() {
    AppModelCalendar::Services s;
    s.calendar = m_services.calendar;
    s.clock = m_clock;
    s.log = m_log;
    s.cachePath = file(QStringLiteral("google-calendar.json"));
    s.demo = [this] { return m_services.demo; };
    s.reportPermission = [this](const QString &name, bool granted) { telemetry().permission(name, granted); };
    s.sources = [this] { return m_servers->sources(); };
    s.isConfigured = [this] { return m_providers->isConfigured(); };
    s.hasConnectorBridge = [this] { return m_runners->connectorBridge().has_value(); };
    s.backgroundRunner = [this] { return m_runners->backgroundRunner(); };
    s.meetings = [this]() -> const std::vector<MeetingRecord> & { return m_meetings->meetings(); };
    s.tasks = [this]() -> const std::vector<WorkItem> & { return m_data->workItems(); };
    s.profile = [this] { return m_data->profile(); };
    s.setProfile = [this](const UserProfile &profile) { m_data->setProfile(profile); };
    s.calendarKinds = [this] { return m_settings->calendarKinds(); };
    s.keywords = [](const QString &title, const QStringList &attendees) {
        return ToldContext::keywords(title, attendees);
    };
    // The preparation question goes to a fresh Ask chat: the current one is filed first.
    s.ask = [this](const QString &question, const UpcomingMeeting &event) { m_askPipeline->askInFreshChat(question, event); };
    return s;
}

Recap::Services AppModel::recapServices() {
    Recap::Services s;
    s.log = m_log;
    s.meetings = [this]() -> const std::vector<MeetingRecord> & { return m_meetings->meetings(); };
    s.isConfigured = [this] { return m_providers->isConfigured(); };
    s.summaryRunner = [this] { return m_runners->runner(Purpose::Summary); };
    s.profile = [this] { return m_data->profile(); };
    s.spaces = [this] { return m_data->spaces(); };
    s.upsert = [this](const MeetingRecord &record) { return m_meetings->upsert(record); };
    s.workItems = [this] { return m_data->workItems(); };
    s.setWorkItems = [this](std::vector<WorkItem> items) {
        m_data->setWorkItems(std::move(items));
        m_data->taskStore().save(m_data->workItems());
    };
    s.providerName = [this] {
        const std::optional<AIProvider> provider = m_providers->provider();
        return provider ? provider->rawValue() : QStringLiteral("none");
    };
    s.draftFollowUps = [this] { return m_settings->draftFollowUps(); };
    s.lastEndedID = [this]() -> std::optional<QString> {
        const std::optional<MeetingRecord> &ended = m_live->lastEnded();
        return ended ? std::optional<QString>(ended->id) : std::nullopt;
    };
    s.replaceLastEnded = [this](const MeetingRecord &record) { m_live->replaceLastEnded(record); };
    s.sendEvent = [this](const QString &name, const QVariantMap &properties) { telemetry().event(name, properties); };
    s.reportError = [this](const QString &area, const std::optional<QString> &error) {
        telemetry().error(area, error.value_or(QString()));
    };
    s.scheduleReminders = [this] { scheduleReminders(); };
    s.draftFollowUp = [this](const QString &id) { m_followUps->draftFollowUp(id); };
    s.learn = [this](const MeetingRecord &meeting) { m_learning->learn(meeting); };
    return s;
}

void AppModel::writeDemoPresets() {
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("autoDetect"), false);
    Settings::setValue(QStringLiteral("useMirn"), false);
    Settings::setValue(QStringLiteral("answerMode"), true);
    Settings::setValue(QStringLiteral("countMeAsUser"), false);
    Settings::setValue(QStringLiteral("signInSplashSkipped"), m_services.demoScene != QStringLiteral("welcome"));
}

void AppModel::startUp() {
    // 4. The profile and the workspace's lists (spaces, tasks, corrections,
    // archive, the Ask chat, the background notes).
    m_data->load();
    // 5–15 change the list without telling its listeners until the crash copy
    // has joined it: the word index takes the list to the pool when told, and a
    // change while it holds it copies every meeting.
    const quint64 listedAt = m_meetings->revision();
    QSignalBlocker quiet(m_meetings);
    // 5. Legacy sessions become meetings once; then every meeting, newest first.
    m_meetings->store().importLegacySessions(m_folder + QStringLiteral("/sessions"));
    m_meetings->load();
    // 6.
    seedSampleMeeting();
    // 8. Briefs without a date take their meeting's start (not written back).
    m_index->setBriefs(
        CatchUp::datedBriefs(m_index->briefStore().load(), m_data->workItems(), m_meetings->meetings()));
    // 9–13.
    m_briefings->load();
    m_memory->loadPersonNotes();
    m_memory->load();
    m_askChat->loadPastChats();
    m_told->load();
    loadReadOnceFiles();
    // 14.
    m_memory->relearn(m_meetings->meetings());
    // 15. A meeting a crash left behind joins the list before the catch-up.
    m_crashCopy->recoverInProgressMeeting(*m_meetings);
    quiet.unblock();
    if (m_meetings->revision() != listedAt)
        Q_EMIT m_meetings->meetingsChanged();
    // 17. Sent whether or not setup is complete.
    telemetry().start();
    telemetry().event(QStringLiteral("app_launched"),
                      {{QStringLiteral("setup_complete"), m_settings->setupComplete()},
                       {QStringLiteral("provider"), m_providers->providerLabel()}});
    // 18–20. Catch-up over the newest meetings.
    for (const MeetingRecord &m : CatchUp::recaps(m_meetings->meetings()))
        m_recap->summarize(m.id);
    backfillTasks();
    // 21–24. Sources and MCP servers.
    m_servers->load();
    const std::optional<AIProvider> provider = m_providers->provider();
    const bool httpProvider = provider && provider->usesAPI();
    if (httpProvider && isExecutableFile(ClaudeCLI::defaultExecutable()))
        m_servers->refreshSources();
    if (m_settings->setupComplete() && httpProvider)
        m_servers->scanServers();
    if (provider && *provider == AIProvider::ClaudeCode)
        m_servers->refreshSources();
    // 25. Background work.
    m_index->scheduleIndex();
    scheduleBriefings();
    m_calendar->learnMyEmails();
    auto orgChart = m_people->importOrgChartFromAttachments();
    Q_UNUSED(orgChart);
    m_cleanup->cleanSavedTranscripts();
    // 26.
    recapInterruptedMeetings();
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
    // 28.
    startDetectionIfAllowed();
    // 29. After the constructor has returned.
    QTimer::singleShot(0, this, [this] {
        if (m_settings->setupComplete())
            mainWindow().show(std::nullopt);
        else
            setupWindow().show(false);
    });
    // 30.
    m_watchdog = repeating(timing().watchdog, [this] { m_live->checkSilence(); }); // the only silence timer
    // 31. The text views' fix and translate requests find the model through the shell.
    currentModel() = this;
    // 32. After the window block.
    QTimer::singleShot(0, this, [this] { handleLaunchArguments(); });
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
    if (m_settings->autoDetect() && m_settings->setupComplete())
        m_detector->start();
    else
        m_detector->stop();
}

void AppModel::onSettingAssigned(const QString &member) {
    if (member == QLatin1String("autoDetect")) {
        startDetectionIfAllowed();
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

void AppModel::saveBeforeQuit() {
    if (!m_live->isActive())
        return;
    m_live->stop(quitReason, true, false);
}

void AppModel::reloadFromDisk() {
    // The chat only when no answer is being written into it.
    m_data->reload(/*includingChat=*/!m_askChat->chatting());
    m_meetings->load();
    m_briefings->load();
    m_memory->loadPersonNotes();
    m_memory->load();
    m_askChat->loadPastChats();
    m_told->load();
    loadReadOnceFiles();
    scheduleReminders();
}

void AppModel::seedSampleMeeting() {
    if (m_services.demo)
        return;
    const QString key = QStringLiteral("sampleMeetingSeeded");
    if (AppSettings::flagOf(Settings::value(key)).value_or(false))
        return;
    Settings::setValue(key, true);
    // A user who already has meetings never gets the sample.
    if (!m_meetings->meetings().empty())
        return;
    m_meetings->upsert(SampleMeeting::record(sampleTitle, now()));
}

void AppModel::finishSetup() {
    m_settings->setSetupComplete(true);
    m_servers->scanServers();
    startDetectionIfAllowed();
}

void AppModel::recapInterruptedMeetings() {
    QTimer::singleShot(timing().recapInterruptedDelay, this, [this] {
        for (const MeetingRecord &m : CatchUp::interrupted(m_meetings->meetings(), now())) {
            m_log->write(QStringLiteral("recap after an interrupted call: ") + m.displayTitle());
            m_recap->summarize(m.id);
        }
    });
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

void AppModel::scheduleReminders() {
    if (!m_retired)
        m_reminders->scheduleReminders();
}

void AppModel::handleLaunchArguments() {
    // Developer and test launch arguments; "--index-now" runs the context index at once.
    const QStringList &arguments = m_services.launchArguments;
    if (arguments.contains(QStringLiteral("--index-now")))
        m_index->runIndex(true);
    // "--follow-up <meeting id>" drafts that meeting's follow-up in the last style.
    const qsizetype followUp = arguments.indexOf(QStringLiteral("--follow-up"));
    if (followUp >= 0 && followUp + 1 < arguments.size())
        m_followUps->draftFollowUp(arguments.at(followUp + 1).toUpper());
    if (arguments.contains(QStringLiteral("--glossary-guide")))
        m_followUps->makeGlossaryGuide(std::nullopt); // the main window's space filter is all meetings at launch
    // "--benchmark <cases> <out> [--setups a,b]" runs and then ends the process.
    if (const std::optional<MemoryBenchmark::Switch> bench = MemoryBenchmark::parse(m_services.launchArguments))
        m_benchmark->runBenchmark(bench->cases, bench->out, bench->only);
}

} // namespace doduvadiv
