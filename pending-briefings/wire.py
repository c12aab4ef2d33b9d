p='app/model/AppModel.h'
s=open(p).read()
s=s.replace('#include "model/BackgroundIndex.h"\n','#include "model/BackgroundIndex.h"\n#include "model/Briefings.h"\n')
s=s.replace('''    FollowUps *m_followUps = nullptr;
''','''    FollowUps *m_followUps = nullptr;
    Briefings *m_briefings = nullptr;
''')
s=s.replace('''    FollowUps *followUps() const { return m_followUps; }''','''    FollowUps *followUps() const { return m_followUps; }
    // Briefings, talking points and slide decks before calendar meetings.
    Briefings *briefings() const { return m_briefings; }''')
open(p,'w').write(s)
p='app/model/AppModel.cpp'
s=open(p).read()
s=s.replace('#include "base/AppPaths.h"\n','#include "base/AppPaths.h"\n#include "briefing/GlossaryGuide.h"\n',1)
s=s.replace('''            // The prompt joins with the briefings' follow-up prompt.
            .prompt = {},''','''            .prompt = &FollowUpDraft::prompt,''')
s=s.replace('''            // The guide's text joins with the briefings' glossary guide.
            .guideMarkdown = {},''','''            .guideMarkdown = &GlossaryGuide::markdown,''')
s=s.replace('''            // The briefing's notes join with the briefings.
            .notesFor = {},''','''            .notesFor = [this](const QString &eventID) -> std::optional<QString> {
                const std::optional<MeetingBriefing> briefing = m_briefings->briefing(eventID);
                if (!briefing)
                    return std::nullopt;
                return briefing->talkingPoints ? *briefing->talkingPoints : briefing->text;
            },''')
s=s.replace('''    m_cleanup = new TranscriptCleanup(''','''    m_briefings = new Briefings(
        Briefings::Services{
            .log = m_log,
            .clock = m_clock,
            .notifier = m_services.notifier,
            .path = file(QStringLiteral("briefings.json")),
            .retired = [this] { return m_retired; },
            .briefMeBefore = [this] { return m_settings->briefMeBefore(); },
            .setupComplete = [this] { return m_settings->setupComplete(); },
            .isConfigured = [this] { return m_providers->isConfigured(); },
            .isActive = [this] { return isActive(); },
            .upcoming = [this] { return m_upcoming; },
            // The calendar's access, source, window and refresh join with the calendar.
            .calendarFullAccess = {},
            .upcomingSource = {},
            .showCalendarEvents = {},
            .refreshUpcoming = {},
            .prepareUpcomingMeeting = [this](const QDateTime &t) { m_prep->prepareUpcomingMeeting(t); },
            // The daily review joins with the workspace items.
            .checkDailyReview = {},
            // Related meetings and tasks join with the calendar.
            .related = {},
            .people = [this]() -> const std::vector<Person> & { return m_people->people(); },
            .personNotes = [this] { return m_personNotes; },
            .profile = [this] { return m_data->profile(); },
            .briefs = [this] { return m_index->briefs(); },
            .preparedContext = [this] { return m_meetingContext->preparedContext(); },
            // Told notes join with Ask.
            .toldNotes = {},
            .runner = [this](bool research) { return runner(research ? Purpose::Research : Purpose::Hints); },
            .summaryRunner = [this] { return runner(Purpose::Summary); },
            // The agent's back end and tool set join with the agent setup.
            .agentBackend = {},
            .agentTools = {},
            .replyLanguage = [this] { return replyLanguage(); },
            .presentingOverrides = [this] { return m_settings->presentingOverrides(); },
            .setPresentingOverrides =
                [this](QHash<QString, bool> overrides) { m_settings->setPresentingOverrides(overrides); },
            // The prep quiz joins with the workspace items.
            .writePrepQuiz = {},
            .archive = [this]() -> const std::vector<ArchiveItem> & { return m_data->archive(); },
            .setArchive =
                [this](std::vector<ArchiveItem> archive) {
                    m_data->setArchive(std::move(archive));
                    m_data->archiveStore().save(m_data->archive());
                },
        },
        this);
    m_cleanup = new TranscriptCleanup(''')
s=s.replace('''void AppModel::loadBriefings() {
    // Briefings ("briefings.json") of meetings that started in the last 7 days.
}''','''void AppModel::loadBriefings() { m_briefings->load(); }''')
s=s.replace('''void AppModel::minuteWork() {
    const QDateTime t = now();
    // Calendar window and briefings join with the calendar and the briefings.
    m_prep->prepareUpcomingMeeting(t);
}''','''void AppModel::minuteWork() {
    if (!m_retired)
        m_briefings->checkBriefings(now());
}''')
open(p,'w').write(s)
