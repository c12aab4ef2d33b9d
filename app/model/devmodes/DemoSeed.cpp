/*
 * Fills the app with demo content by calling the setters of its lists and saving some of it to
 * their stores. writePresets touches settings alone, seed supplies one person's workspace, and
 * seedTeam lays a team on top. Order carries meaning within them: the calendar is filled before
 * the preparation that reads its first meeting, meetings exist before they are moved into spaces,
 * and tasks are in place before reminders are rebuilt.
 */
#include "model/devmodes/DemoSeed.h"

#include "model/settings/AppSettings.h"
#include "model/briefings/Briefings.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/AskChat.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/prep/PrepPractice.h"
#include "model/review/DailyReviewRun.h"
#include "model/team/TeamGlossary.h"
#include "model/team/TeamGuides.h"
#include "model/team/TeamInbox.h"
#include "model/team/TeamState.h"
#include "model/workspace/LocalWorkspaces.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/Settings.h"
#include "demo/DemoPrep.h"
#include "demo/DemoScript.h"
#include "demo/DemoServerRecords.h"
#include "demo/DemoTeam.h"
#include "demo/DemoWeek.h"

#include <QTimer>

namespace doduvadiv {

// The sign-in splash counts as skipped for every scene but "welcome"; having no scene at all also
// compares unequal and so gives true.
void DemoSeed::writePresets(const std::optional<QString> &scene) {
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("autoDetect"), false);
    Settings::setValue(QStringLiteral("useMirn"), false);
    Settings::setValue(QStringLiteral("answerMode"), true);
    Settings::setValue(QStringLiteral("countMeAsUser"), false);
    Settings::setValue(QStringLiteral("signInSplashSkipped"), scene != QStringLiteral("welcome"));
}

void DemoSeed::seed() const {
    const QDateTime now = m_n.workspace.clock->now();
    // Two saves, so whoever watches the profile sees the name and then the role.
    UserProfile profile = m_n.workspace.data->profile();
    profile.name = Demo::profileName();
    m_n.workspace.data->setProfile(profile);
    profile.role = Demo::profileRole();
    m_n.workspace.data->setProfile(profile);
    m_n.reviews->showReviews({Demo::dailyReview(now)});
    m_n.calendar->showUpcoming(Demo::upcoming(now));
    // seedPreparation takes the front of this list, which must not be empty.
    if (!m_n.calendar->upcoming().empty())
        seedPreparation(now);
    // A workspace with meetings of its own keeps them, and its spaces, chats and tasks.
    if (!m_n.workspace.meetings->meetings().empty())
        return;
    seedWorkspace();
}

// Expects at least one upcoming meeting. The briefing, its deck and the practice records are built
// here, and the steps rely on the first showBriefings call having put a briefing in the list.
void DemoSeed::seedPreparation(const QDateTime &now) const {
    const UpcomingMeeting event = m_n.calendar->upcoming().front();
    // The first briefing changes member by member, as an open sheet would see them arrive.
    auto editFirst = [this](const std::function<void(MeetingBriefing &)> &change) {
        std::vector<MeetingBriefing> list = m_n.briefings->briefings();
        change(list.front());
        m_n.briefings->showBriefings(std::move(list));
    };
    m_n.briefings->showBriefings({Demo::briefing(event, now)});
    editFirst([](MeetingBriefing &b) { b.talkingPoints = Demo::talkingPoints(); });
    editFirst([&](MeetingBriefing &b) { b.talkingPointsAt = Demo::talkingPointsAt(now); });
    editFirst([](MeetingBriefing &b) { b.sources = Demo::briefingSources(); });
    const ArchiveItem deck = Demo::deck(event, now);
    // The deck is in the archive and saved before the briefing gets its ID, so the briefing
    // doesn't point at a deck that isn't there yet.
    m_n.workspace.data->insertArtifact(deck);
    m_n.workspace.data->archiveStore().save(m_n.workspace.data->archive());
    editFirst([&](MeetingBriefing &b) { b.deckID = deck.id; });
    editFirst([](MeetingBriefing &b) { b.quiz = Demo::prepQuiz(); });
    m_n.practice->showHistory(Demo::quizHistory(now));
    m_n.practice->showProgress(Demo::quizProgress(now));
    m_n.practice->showStudyGuide(Demo::studyGuide(now));
}

void DemoSeed::seedWorkspace() const {
    const QDateTime now = m_n.workspace.clock->now();
    // The week is built once and used for the records, the moves and the tasks, so all three speak
    // of the same meetings.
    const std::vector<Demo::WeekMeeting> week = Demo::weekMeetings(now, Demo::script());
    for (const Demo::WeekMeeting &meeting : week)
        m_n.workspace.meetings->upsert(meeting.record);
    QHash<QString, QString> spaceIDs;
    for (const Space &space : Demo::weekSpaces()) {
        std::vector<Space> spaces{space};
        // Each new space goes in front of those already there: seeding A and then B over an
        // existing X gives B, A, X.
        spaces.insert(spaces.end(), m_n.workspace.data->spaces().begin(), m_n.workspace.data->spaces().end());
        m_n.workspace.data->setSpaces(spaces);
        m_n.workspace.data->spaceStore().save(spaces);
        spaceIDs.insert(space.name, space.id);
    }
    // Runs after both loops above because a move needs the meeting's and the space's IDs. A
    // meeting without a space, or naming one that wasn't seeded, stays where it is.
    for (const Demo::WeekMeeting &meeting : week)
        if (meeting.space && spaceIDs.contains(*meeting.space))
            m_n.items->move(meeting.record.id, spaceIDs.value(*meeting.space));
    m_n.chat->setPastChats(Demo::weekChats(now));
    std::vector<WorkItem> tasks = Demo::weekTasks(now, week);
    m_n.workspace.data->setWorkItems(tasks);
    m_n.workspace.data->taskStore().save(tasks);
    // Comes last so that the reminders are rebuilt from the tasks just set.
    m_n.scheduleReminders();
}

void DemoSeed::seedTeam() const {
    if (m_n.scene == QStringLiteral("welcome"))
        return;
    const QDateTime now = m_n.workspace.clock->now();
    Settings::setValue(TeamState::activeTeamKey, Demo::teamWorkspaceID);
    m_n.workspace.settings->setShowingSignInSplash(false);
    QList<LocalWorkspace> workspaces = LocalWorkspaces::all();
    const auto first = std::find_if(workspaces.begin(), workspaces.end(),
                                    [](const LocalWorkspace &w) { return w.id.isEmpty(); });
    // The entry with an empty ID gets the team's name and email. The edit is made on a local list,
    // so it takes effect through setAll; without such an entry nothing is written.
    if (first != workspaces.end()) {
        first->name = Demo::teamWorkspaceName();
        first->email = Demo::teamAccountEmail();
        LocalWorkspaces::setAll(workspaces);
    }
    m_n.teams->setTeams(Demo::teams());
    m_n.teams->setOpenTeam(Demo::openTeam());
    m_n.inbox->setInbox(Demo::inbox(now));
    m_n.inbox->setAssigned(Demo::assigned());
    m_n.glossary->setTerms(Demo::teamWorkspaceID, Demo::teamGlossary());
    m_n.guides->setGuides(Demo::teamGuides(now, m_n.scene));
    if (m_n.scene == QStringLiteral("guide-writing"))
        m_n.guides->showWriting(Demo::teamWorkspaceID);
    if (m_n.scene == QStringLiteral("guide")) {
        QPointer<TeamGuides> guides = m_n.guides;
        // The guides object is the timer's context, so the callback is dropped if that object is
        // destroyed during the delay.
        QTimer::singleShot(guideDelay, guides, [guides] {
            if (guides)
                guides->setOpenGuide(Demo::welcomeGuideID);
        });
    }
    m_n.people->showOrgChart(Demo::teamOrgChart(now));
    // Takes the place of whatever meetings were shown before, including those from seed().
    m_n.calendar->showUpcoming(Demo::teamUpcoming(now));
}

} // namespace doduvadiv
