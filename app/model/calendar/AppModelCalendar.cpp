/*
 * Keeps the list of coming meetings, built from the local calendar service and from a hosted
 * calendar that is read by asking a language model. A refresh shows the local events first, then
 * reads the hosted ones if the held read no longer serves, checks that they are not cut short,
 * saves them and shows the merged list. Lists reach the screens through publish, and the last
 * accepted hosted read is the state that the refresh, the merge and the doubt checks share. The
 * remaining methods draw on the result: lists per space, related meetings and tasks, the
 * preparation question and the user's own addresses.
 */
#include "model/calendar/AppModelCalendar.h"
#include "model/workspace/AccountSession.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/settings/DerivedValues.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/sources/SourcesAndServers.h"

#include "base/DateStyle.h"
#include "briefing/ToldContext.h"
#include "calendar/MeetingKind.h"
#include "llm/Prompts.h"
#include "records/MeetingSearch.h"

#include <QStringList>
#include <algorithm>

namespace doduvadiv {

namespace {
// Runs its action when the scope ends, however it ends.
template <typename F> struct ScopeExit {
    F action;
    ~ScopeExit() { action(); }
};
// Lets the braces deduce the type of a lambda, which has no name to write at the point of use.
template <typename F> ScopeExit(F) -> ScopeExit<F>;
} // namespace

AppModelCalendar::AppModelCalendar(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

void AppModelCalendar::write(const QString &line) const { m_n.workspace.log->write(line); }

void AppModelCalendar::setLoading(bool on) {
    assignObservable(this, m_loadingUpcoming, on, &AppModelCalendar::loadingUpcomingChanged);
}
void AppModelCalendar::setChecking(bool on) {
    assignObservable(this, m_checkingGoogleCalendar, on, &AppModelCalendar::checkingGoogleCalendarChanged);
}
void AppModelCalendar::setNote(std::optional<QString> note) {
    assignObservable(this, m_upcomingNote, std::move(note), &AppModelCalendar::upcomingNoteChanged);
}
void AppModelCalendar::setLoadedAt(QDateTime at) {
    assignObservable(this, m_upcomingLoadedAt, std::optional<QDateTime>(std::move(at)),
                     &AppModelCalendar::upcomingLoadedAtChanged);
}

// The first list is the short one on show; the second is the longer pool from which upcoming()
// picks the meetings of a single space.
void AppModelCalendar::publish(std::vector<UpcomingMeeting> next, std::vector<UpcomingMeeting> ahead,
                               const QString &source) {
    // Compared before the moves below, which leave the arguments without usable contents.
    const bool changed = next != m_upcoming || ahead != m_upcomingAhead;
    m_upcoming = std::move(next);
    m_upcomingAhead = std::move(ahead);
    // Emitted once both lists are in place, so a slot that reads them sees a matching pair; the
    // source follows with its own signal.
    if (changed)
        Q_EMIT upcomingChanged();
    assignObservable(this, m_upcomingSource, source, &AppModelCalendar::upcomingSourceChanged);
    // Even an empty list clears the note; during a refresh noteIfNothingUpcoming() sets it again
    // afterwards.
    setNote(std::nullopt);
}

void AppModelCalendar::showUpcoming(std::vector<UpcomingMeeting> meetings) {
    publish(std::move(meetings), {}, sourceCalendar);
}

// ---- refresh ----------------------------------------------------------------

void AppModelCalendar::refreshUpcoming(bool force) {
    if (m_n.workspace.demo)
        return;
    // force skips this age limit but not the check below, so even a forced call cannot start a
    // second run beside the first.
    if (!force && m_upcomingLoadedAt && m_upcomingLoadedAt->msecsTo(now()) < qint64(minimumInterval * 1000))
        return;
    // The flags cover successive phases of one run, local events and then the hosted read, so both
    // must be off before another may start.
    if (m_loadingUpcoming || m_checkingGoogleCalendar)
        return;
    setLoading(true);
    // Done before the run starts, so that its first showing of local events can already merge the
    // saved read.
    loadSavedGoogleEvents();
    const QDateTime until = UpcomingMeeting::lookAheadEnd(now(), m_n.zone);
    QPointer<AppModelCalendar> self(this);
    m_refresh = TaskHandle::start([self, until, force](CancelToken) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto run = self->runRefresh(until, force);
        co_await std::move(run);
    });
}

// Every co_await may outlive this object, so self is tested after each one before any member is
// touched.
QCoro::Task<void> AppModelCalendar::runRefresh(QDateTime until, bool force) {
    QPointer<AppModelCalendar> self(this);
    // Both flags clear on every way out, or the calendar would never refresh again.
    ScopeExit clearFlags{[self] {
        if (self) {
            self->setLoading(false);
            self->setChecking(false);
        }
    }};
    // A shared copy keeps the service alive across the suspensions below.
    std::shared_ptr<CalendarService> calendar = m_n.calendar;
    auto access = calendar->requestAccess();
    const bool granted = co_await std::move(access);
    if (!self)
        co_return;
    m_n.workspace.telemetry->permission(QStringLiteral("calendar"), granted);
    if (granted) {
        // The callback may come after this object is gone, hence the guarded pointer. The events
        // already at hand are shown right after, without waiting for it.
        calendar->sync([self] {
            if (self)
                self->reloadCalendarEvents();
        });
        showCalendarEvents(until);
    }
    setLoading(false);
    noteIfNothingUpcoming();

    // The held read must be recent and also reach the end of the window: one that runs to Friday
    // does not serve a window that runs to Sunday.
    const bool fresh = m_googleEvents && m_googleEvents->at.msecsTo(now()) <= qint64(googleReadFresh * 1000) &&
                       !(m_googleEvents->until < until);
    if (!force && !googleReadDoubtful(std::nullopt) && fresh) {
        setLoadedAt(now());
        learnMyEmails();
        co_return;
    }

    setChecking(true);
    auto lookup = googleCalendarLookup(until);
    const std::optional<Lookup> result = co_await std::move(lookup);
    if (!self)
        co_return;
    // Checking and merging need an account and access to the local events. A read that lacks
    // either can only fill an empty list, in the branch below.
    if (result && result->account && granted) {
        std::vector<std::vector<UpcomingMeeting>> known{calendar->upcoming(until)};
        if (m_googleEvents)
            known.push_back(m_googleEvents->events);
        const int count = int(result->events.size());
        // A read that looks cut short is refused once and its size remembered. If 4 events look
        // too few, the earlier ones stay; a next read of 4 again is taken as real and stored,
        // while a doubtful one of 3 is refused in its turn.
        if (UpcomingMeeting::looksIncomplete(result->events, known, *result->account, until, now()) &&
            m_doubtedGoogleRead != count) {
            m_doubtedGoogleRead = count;
            write(QStringLiteral("google calendar: kept the earlier events, %1 looks cut short").arg(count));
        } else {
            m_doubtedGoogleRead.reset();
            m_googleEvents = GoogleRead{*result->account, result->events, now(), until};
            Q_EMIT googleEventsChanged();
            saveGoogleEvents();
            showCalendarEvents(until);
        }
    } else if (result && m_upcoming.empty() && !result->events.empty()) {
        // Never saved or merged: it only fills an empty list.
        publish(UpcomingMeeting::upNext(result->events, now(), m_n.zone), result->events, sourceGoogle);
    }
    setChecking(false);
    noteIfNothingUpcoming();
    // Set even when the lookup gave nothing, so a failed lookup also waits out the interval unless
    // the next refresh is forced.
    setLoadedAt(now());
    learnMyEmails();
}

// No value means that the lookup could not be made or failed; a reply without events gives a value
// with an empty list.
QCoro::Task<std::optional<AppModelCalendar::Lookup>> AppModelCalendar::googleCalendarLookup(QDateTime until) {
    const bool configured = m_n.workspace.providers->isConfigured();
    const QList<MCPSource> &sources = m_n.workspace.servers->sources();
    // Either a connected source with "calendar" in its name or the connector bridge will do, but a
    // configured provider is needed in both cases.
    const bool tool = std::any_of(sources.begin(), sources.end(), [](const MCPSource &source) {
        return source.enabled && source.status == MCPSource::Status::Connected &&
               source.name.toLower().contains(QStringLiteral("calendar"));
    });
    if (!configured || (!tool && !m_n.workspace.runners->connectorBridge()))
        co_return std::nullopt;
    LLMRunnerPtr runner = m_n.workspace.runners->backgroundRunner();
    const QDateTime from = now();
    QPointer<AppModelCalendar> self(this);
    QString reply;
    try {
        auto run = runner->run(Prompts::upcomingEvents(from, until), LLMMode::Workspace);
        reply = co_await std::move(run);
    } catch (const std::exception &) {
        // A failed model call counts as no answer, which leaves the earlier events as they are.
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    Lookup out;
    // The time is read again because the call takes a while: a meeting that ended at 10:00 is
    // dropped if the reply arrives at 10:01.
    const QDateTime t = now();
    for (UpcomingMeeting &m : UpcomingMeeting::parse(reply))
        if (m.end > t)
            out.events.push_back(std::move(m));
    out.account = UpcomingMeeting::parseAccount(reply);
    write(QStringLiteral("google calendar: %1 events for %2")
                       .arg(out.events.size())
                       .arg(out.account.value_or(QStringLiteral("unknown account"))));
    co_return out;
}

// ---- publishing -------------------------------------------------------------

void AppModelCalendar::addUpcoming(const UpcomingMeeting &event) {
    // Appended without sorting, and kept only until the next publish replaces the list.
    m_upcoming.push_back(event);
    Q_EMIT upcomingChanged();
}

// An empty result still replaces a list published from the local calendar, so meetings that have
// ended or were removed disappear.
void AppModelCalendar::showCalendarEvents(const QDateTime &until) {
    std::vector<UpcomingMeeting> events = calendarEvents(until);
    std::vector<UpcomingMeeting> next = UpcomingMeeting::upNext(events, now(), m_n.zone);
    // Keeps a list that came from the hosted calendar alone, and the initial empty state.
    if (next.empty() && !m_upcomingSource.startsWith(sourceCalendar))
        return;
    publish(std::move(next), std::move(events), m_googleEvents ? sourceBoth : sourceCalendar);
}

// Falls back to the local events alone when there is no hosted read, when it is in doubt, or when
// its account belongs to another workspace.
std::vector<UpcomingMeeting> AppModelCalendar::calendarEvents(const QDateTime &until) const {
    std::vector<UpcomingMeeting> mac = m_n.calendar->upcoming(until);
    if (!m_googleEvents || googleReadDoubtful(mac) ||
        m_n.calendar->otherWorkspaceAccounts().contains(m_googleEvents->account.toLower()))
        return mac;
    // The merge stops where the hosted read ends: with a read to the 12th and a window to the
    // 14th, it covers only the time to the 12th.
    return UpcomingMeeting::merge(mac, m_googleEvents->events, m_googleEvents->account,
                                  std::min(m_googleEvents->until, until), now());
}

// Without a held read there is nothing to doubt, so callers test for its presence themselves. An
// empty read is always in doubt, which makes the next refresh ask again.
bool AppModelCalendar::googleReadDoubtful(const std::optional<std::vector<UpcomingMeeting>> &mac) const {
    if (!m_googleEvents)
        return false;
    if (m_googleEvents->events.empty())
        return true;
    // Callers that already have the local events pass them in; otherwise they are fetched up to
    // the read's own end.
    const std::vector<UpcomingMeeting> known = mac ? *mac : m_n.calendar->upcoming(m_googleEvents->until);
    return UpcomingMeeting::looksIncomplete(m_googleEvents->events, {known}, m_googleEvents->account,
                                            m_googleEvents->until, now());
}

// The window is worked out afresh, since the sync callback may come well after the refresh that
// asked for it.
void AppModelCalendar::reloadCalendarEvents() { showCalendarEvents(UpcomingMeeting::lookAheadEnd(now(), m_n.zone)); }

// Tells refused access apart from an empty calendar; an authorization not yet decided gets the
// plain note.
void AppModelCalendar::noteIfNothingUpcoming() {
    if (!m_upcoming.empty())
        return;
    const CalendarStore::Authorization status = m_n.calendar->authorization();
    const bool refused =
        status == CalendarStore::Authorization::Denied || status == CalendarStore::Authorization::Restricted;
    setNote(refused ? accessNote : nothingNote);
}

// ---- the user's addresses -----------------------------------------------------

void AppModelCalendar::learnMyEmails() {
    // Candidates come from the calendar accounts, the meetings on show and the signed-in account.
    // Addresses are only ever added to those in the profile, never removed.
    QStringList candidates;
    for (const CalendarService::Account &a : m_n.calendar->accounts())
        candidates.append(a.account);
    for (const UpcomingMeeting &m : m_upcoming)
        if (m.account)
            candidates.append(*m.account);
    if (m_n.account)
        if (const std::optional<AccountClient::Account> &account = m_n.account->account())
            candidates.append(account->email);

    const UserProfile profile = m_n.workspace.data->profile();
    QSet<QString> emails = profile.emails.value_or(QSet<QString>());
    for (const QString &candidate : candidates) {
        // Lower case and trimming make variants of one address equal in the set. Account names
        // that are not addresses, such as "Home", fail the test for an @ sign.
        const QString c = candidate.toLower().trimmed();
        if (c.contains(QLatin1Char('@')) && !c.contains(QLatin1Char(' ')) && !c.endsWith(generatedCalendarHost))
            emails.insert(c);
    }
    m_n.calendar->setMyEmails(emails);
    // The calendar service is told each time, but the profile is saved only when an address was
    // added.
    if (emails != profile.emails.value_or(QSet<QString>())) {
        UserProfile updated = profile;
        updated.emails = emails;
        m_n.workspace.data->setProfile(updated); // saves it
    }
}

// ---- the saved connector read -------------------------------------------------

void AppModelCalendar::loadSavedGoogleEvents() {
    // A read already in memory is never replaced by the saved one.
    if (m_googleEvents)
        return;
    const std::optional<GoogleEventsCache::Saved> saved = GoogleEventsCache{m_n.cachePath}.load(now());
    // A saved read without an end is ignored, because the freshness test and the merge both depend
    // on it.
    if (!saved || !saved->until)
        return;
    m_googleEvents = GoogleRead{saved->account, saved->events, saved->at, *saved->until};
    Q_EMIT googleEventsChanged();
}

void AppModelCalendar::saveGoogleEvents() const {
    if (!m_googleEvents)
        return;
    GoogleEventsCache{m_n.cachePath}.save(
        {m_googleEvents->account, m_googleEvents->events, m_googleEvents->at, m_googleEvents->until});
}

// ---- services on the upcoming list ---------------------------------------------

QHash<QString, bool> AppModelCalendar::accountKinds() const {
    return DerivedValues::accountKinds(m_n.calendar->accounts(), m_n.workspace.settings->calendarKinds());
}

std::vector<UpcomingMeeting> AppModelCalendar::upcoming(const std::optional<QString> &space) const {
    if (!space)
        return m_upcoming;
    // Filtering by space starts from the long pool: the short list may hold only meetings of other
    // spaces, though this one has some further ahead. upNext() then shortens what is left.
    const std::vector<UpcomingMeeting> &pool = m_upcomingAhead.empty() ? m_upcoming : m_upcomingAhead;
    const std::vector<MeetingRecord> &meetings = m_n.workspace.meetings->meetings();
    const QHash<QString, bool> overrides = accountKinds();
    const QHash<QString, bool> calendars = m_n.workspace.settings->calendarKinds();
    const auto isPersonal = [&](const UpcomingMeeting &m) {
        return MeetingKind::classify(m, false, overrides, calendars).personal;
    };
    return UpcomingMeeting::upNext(UpcomingMeeting::inSpace(pool, *space, meetings, isPersonal), now(), m_n.zone);
}

AppModelCalendar::Related AppModelCalendar::related(const UpcomingMeeting &event) const {
    Related out;
    const QSet<QString> keywords = ToldContext::keywords(event.title, event.attendees);
    if (keywords.isEmpty())
        return out;
    // A set has no fixed order, so sorting gives the same search text for the same meeting each
    // time.
    QStringList words(keywords.begin(), keywords.end());
    std::sort(words.begin(), words.end());
    out.meetings = MeetingSearch::relevant(words.join(QLatin1Char(' ')), m_n.workspace.meetings->meetings(), 3);
    // Only open tasks that came from one of the meetings just found are taken; a task tied to no
    // meeting is left out.
    for (const WorkItem &task : m_n.workspace.data->workItems())
        if (!task.done && task.meetingID &&
            std::any_of(out.meetings.begin(), out.meetings.end(),
                        [&](const MeetingRecord &m) { return m.id == *task.meetingID; }))
            out.tasks.push_back(task);
    return out;
}

QString AppModelCalendar::prepQuestion(const UpcomingMeeting &event) const {
    QString question = QStringLiteral("Help me prepare for \u201C") + event.title + QStringLiteral("\u201D at ") +
                       DateStyle::shortTime(event.start);
    // Names the first six attendees at most, so a meeting of eight leaves out the last two.
    if (!event.attendees.isEmpty())
        question += QStringLiteral(" with ") + event.attendees.mid(0, 6).join(QStringLiteral(", "));
    question += QStringLiteral(": what happened in related past meetings, my open tasks for it, terms I should "
                               "know, and questions I might be asked.");
    return question;
}

void AppModelCalendar::prep(const UpcomingMeeting &event) { Q_EMIT askWanted(prepQuestion(event), event); }

} // namespace doduvadiv
