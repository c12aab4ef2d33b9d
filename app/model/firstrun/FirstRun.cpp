/*
 * Tracks a new user's first steps and carries each one out on request. Progress is not stored
 * here: gettingStarted() works it out afresh from settings, meetings, people, team and servers,
 * and progressChanged tells listeners when to ask again. The sample meeting ties several steps
 * together, being seeded at most once, opened by one step and asked about by another.
 */
#include "model/firstrun/FirstRun.h"

#include "model/settings/AppSettings.h"
#include "model/workspace/Presenters.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/live/LiveMeeting.h"
#include "model/meetings/MeetingList.h"
#include "model/sources/SourcesAndServers.h"
#include "model/workspace/ActiveTeam.h"

#include "calendar/CalendarService.h"
#include "records/SampleMeeting.h"

#include <algorithm>

namespace doduvadiv {

using GettingStarted::Step;
using Section = MainNavigation::Section;

FirstRun::FirstRun(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {
    connect(m_n.workspace.settings, &AppSettings::firstRunRevisionChanged, this, &FirstRun::progressChanged);
    connect(m_n.workspace.meetings, &MeetingList::meetingsChanged, this, &FirstRun::progressChanged);
    connect(m_n.people, &PeopleNotes::orgChartChanged, this, &FirstRun::progressChanged);
    connect(m_n.workspace.servers, &SourcesAndServers::mcpServersChanged, this, &FirstRun::progressChanged);
}

void FirstRun::seedSampleMeeting() {
    if (m_n.workspace.demo || m_n.workspace.settings->sampleMeetingSeeded())
        return;
    // Marked before the list is checked, which makes the decision final: deleting the sample, or
    // emptying the list later, does not bring it back.
    m_n.workspace.settings->setSampleMeetingSeeded();
    // A user who already has meetings never gets the sample, now or later.
    if (!m_n.workspace.meetings->meetings().empty())
        return;
    m_n.workspace.meetings->upsert(SampleMeeting::record(sampleTitle, m_n.workspace.clock->now()));
}

// The pointer leads into the meeting list's own storage, so use it at once and don't keep it
// across calls that may change the list. Null when there is no sample.
const MeetingRecord *FirstRun::sampleMeeting() const {
    const std::vector<MeetingRecord> &all = m_n.workspace.meetings->meetings();
    const auto it = std::find_if(all.begin(), all.end(), [](const MeetingRecord &m) { return SampleMeeting::isSample(m); });
    return it == all.end() ? nullptr : &*it;
}

GettingStarted::Progress FirstRun::gettingStarted() const {
    const std::vector<MeetingRecord> &all = m_n.workspace.meetings->meetings();
    // A missing sample counts as opened, since there is nothing left to open and the step could
    // otherwise never be completed. The sample itself does not count as a recorded meeting.
    return GettingStarted::Progress{
        .openedSample = m_n.workspace.settings->firstRunDone(QStringLiteral("sample")) || !sampleMeeting(),
        // Write-only access does not count.
        .calendarConnected = m_n.calendarService->hasAccess(),
        .recordedMeeting = std::any_of(all.begin(), all.end(), [](const MeetingRecord &m) { return !SampleMeeting::isSample(m); }),
        .askedQuestion = m_n.workspace.settings->firstRunDone(QStringLiteral("ask")),
        .ranRecipe = m_n.workspace.settings->firstRunDone(QStringLiteral("recipe")),
        .importedOrgChart = m_n.people->orgChart().has_value(),
        .inTeam = m_n.team->activeTeamID().has_value(),
        .connectedSource = !m_n.workspace.servers->mcpServers().isEmpty(),
    };
}

void FirstRun::start(Step step) {
    MainWindowPresenter &window = *m_n.mainWindow;
    switch (step) {
    case Step::Sample:
        if (const MeetingRecord *sample = sampleMeeting())
            window.show(sample->id);
        return;
    case Step::Calendar:
        // The callback is empty because connectCalendar() does its own follow-up once the user has
        // answered.
        QCoro::connect(connectCalendar(), this, [] {});
        return;
    case Step::Record:
        m_n.live->startLive(QStringLiteral("manual"));
        return;
    case Step::Ask: {
        // Without the sample there is nothing to ask about, so the step only opens the Ask
        // section.
        const MeetingRecord *sample = sampleMeeting();
        if (!sample) {
            window.showSection(Section::Ask);
            return;
        }
        // Copied out because the calls below could change the meeting list and leave the pointer
        // dangling.
        const QString id = sample->id;
        // Comes before the question, so that it lands in a new chat and not at the end of an
        // earlier one.
        m_n.chat->startFreshChat();
        window.showSection(Section::Ask);
        m_n.ask->ask(sampleQuestion, std::nullopt, false, {id}, false, std::nullopt);
        return;
    }
    case Step::Recipe:
        window.showSection(Section::Recipes);
        return;
    case Step::Org:
        // The org chart is imported on the People page.
        window.showSection(Section::People);
        return;
    case Step::Team:
        window.showSection(Section::Team);
        return;
    case Step::Sources:
        window.showSection(Section::Sources);
        return;
    }
}

QCoro::Task<void> FirstRun::connectCalendar() {
    QPointer<FirstRun> self(this);
    // The local share keeps the service alive while the request is pending, even if this object is
    // destroyed meanwhile.
    std::shared_ptr<CalendarService> service = m_n.calendarService;
    const bool granted = co_await service->requestAccess();
    if (!self)
        co_return;
    if (!granted)
        m_n.mainWindow->showCalendarSettings();
    // The access status is not observable: the revision makes the card read it.
    m_n.workspace.settings->bumpFirstRunRevision();
    // Runs after a refusal as well as a grant, so the upcoming list is brought up to date with
    // whatever access there now is.
    m_n.calendar->refreshUpcoming(false);
}

} // namespace doduvadiv
