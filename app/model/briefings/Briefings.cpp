/*
 * Writes briefings for upcoming meetings, announces them and keeps them in a list saved as JSON.
 * checkBriefings runs on a tick: it announces what is due, then itself starts at most one piece of
 * writing, a new briefing, a refresh or missing talking points. A finished briefing leads on to
 * talking points when the meeting is worth deep preparation, and those to slides when the user is
 * presenting. The writers are coroutines, so after a model run they check that this object still
 * lives and read the list anew before changing it. Sets of ids in progress keep a meeting from
 * being written twice at once.
 */
#include "model/briefings/Briefings.h"

#include "model/kit/Observable.h"

#include "model/settings/AppSettings.h"
#include "model/briefings/AppNotifications.h"
#include "model/people/PeopleNotes.h"
#include "model/agent/AgentSetup.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/workspace/ToldNotes.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/DateStyle.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "briefing/Briefer.h"
#include "briefing/ContextIndex.h"
#include "briefing/TalkingPoints.h"
#include "briefing/ToldContext.h"
#include "memory/PeopleIndex.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUuid>
#include <cmath>

namespace doduvadiv {

namespace {
qsizetype nonEmptyLines(const QString &text) {
    qsizetype lines = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            ++lines;
    return lines;
}

// Keeps the order of first appearance, which a set would lose: a, b, a gives a, b.
QStringList distinct(const QStringList &items) {
    QStringList out;
    for (const QString &item : items)
        if (!out.contains(item))
            out.append(item);
    return out;
}

// "briefings.json" keeps whole seconds: a time that went through the file
// must still count as the same creation time.
bool notEarlier(const QDateTime &a, const QDateTime &b) { return a.toSecsSinceEpoch() >= b.toSecsSinceEpoch(); }
} // namespace

// The path is read from m_n because the parameter has been moved from by then. This needs m_n to
// be declared before m_store, as members are initialised in declaration order.
Briefings::Briefings(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)), m_store(JSONListStore<MeetingBriefing>::onFile(m_n.path)) {}

// The one place that writes the file. The signal goes out before the save, so slots see the new
// list while the file still holds the old one.
void Briefings::publish(std::vector<MeetingBriefing> briefings) {
    m_briefings = std::move(briefings);
    Q_EMIT briefingsChanged();
    m_store.save(m_briefings);
}

void Briefings::setBriefings(std::vector<MeetingBriefing> briefings) { publish(std::move(briefings)); }

// Replaces the list and signals like publish, but leaves the file as it was.
void Briefings::showBriefings(std::vector<MeetingBriefing> briefings) {
    m_briefings = std::move(briefings);
    Q_EMIT briefingsChanged();
}

void Briefings::load() {
    std::vector<MeetingBriefing> loaded = m_store.load();
    // Meetings that started more than keepDays ago are dropped from memory here; the file loses
    // them at the next publish.
    const QDateTime since = now().addDays(-keepDays);
    std::erase_if(loaded, [&](const MeetingBriefing &b) { return b.start < since; });
    m_briefings = std::move(loaded);
    Q_EMIT briefingsChanged();
}

// Signals just on a real change, so marking an id twice doesn't wake observers again. Briefings,
// talking points and slides in progress have a set of their own, hence the reference.
void Briefings::setWork(QSet<QString> &set, const QString &id, bool on) {
    const bool changed = on ? !set.contains(id) : set.contains(id);
    if (on)
        set.insert(id);
    else
        set.remove(id);
    if (changed)
        Q_EMIT workChanged();
}

std::optional<UpcomingMeeting> Briefings::upcomingByID(const QString &id) const {
    for (const UpcomingMeeting &m : m_n.calendar->upcoming())
        if (m.id == id)
            return m;
    return std::nullopt;
}

// ---- the minute tick -----------------------------------------------------------

void Briefings::checkBriefings(const QDateTime &t) {
    // The calendar window: today's start plus 8 days.
    if (m_n.calendar->calendarService().hasAccess() &&
        m_n.calendar->upcomingSource() != QLatin1String("Google Calendar")) {
        // Needs calendar access, and is passed over when the upcoming meetings come from Google
        // Calendar.
        m_n.calendar->showCalendarEvents(UpcomingMeeting::lookAheadEnd(t, m_n.calendar->zone()));
    }
    if (m_n.workspace.settings->setupComplete() && m_n.workspace.providers->isConfigured())
        m_n.calendar->refreshUpcoming(false);
    // Both signals go out before the settings are checked, so preparation and the daily review
    // don't depend on briefings being switched on.
    Q_EMIT prepareWanted(t);
    Q_EMIT dailyReviewWanted(t);
    if (!m_n.workspace.settings->briefMeBefore() || !m_n.workspace.settings->setupComplete() || !m_n.workspace.providers->isConfigured())
        return;
    // Announcing comes before the check for a live meeting, so a reminder is still posted during a
    // call or while another text is being written.
    for (const MeetingBriefing &b : Briefer::toNotify(m_briefings, t))
        announce(b);
    // One id in either set, whichever meeting it belongs to, holds back new writing until a later
    // tick. Slides in progress don't count.
    if (m_n.meetingIsLive() || !m_writingBriefing.isEmpty() || !m_refiningBriefing.isEmpty())
        return;
    const std::vector<UpcomingMeeting> upcoming = m_n.calendar->upcoming();
    // The choices run in order of need: a meeting that has to get its briefing first, then one
    // whose briefing went stale, then one without talking points. Returning after a start leaves
    // the rest to later ticks.
    if (const std::optional<UpcomingMeeting> due = Briefer::due(upcoming, m_briefings, t)) {
        writeBriefing(*due, false);
        return;
    }
    // One signature per meeting and tick: both choices below ask for it.
    QHash<QString, QString> signatures;
    const std::function<QString(const UpcomingMeeting &)> signatureOf = [&](const UpcomingMeeting &m) {
        auto it = signatures.constFind(m.id);
        if (it == signatures.constEnd())
            it = signatures.insert(m.id, briefingSignature(m));
        return *it;
    };
    if (const std::optional<UpcomingMeeting> stale = TalkingPoints::dueRefresh(upcoming, m_briefings, signatureOf, t)) {
        m_n.workspace.log->write(QStringLiteral("talking points for ") + stale->title +
                       QStringLiteral(": the meeting or what Doduvadiv knows about it changed, rewriting"));
        writeBriefing(*stale, true);
        return;
    }
    if (const auto missing = missingTalkingPoints(t, signatureOf)) {
        // A QCoro task starts running when it is called and goes on after its Task object is
        // dropped, so nothing has to hold or await it here.
        auto task = missingTask(missing->first, missing->second.createdAt);
        Q_UNUSED(task);
    }
}

QCoro::Task<void> Briefings::missingTask(UpcomingMeeting event, QDateTime createdAt) {
    // Gathers the context afresh, since no briefing was written just before. The creation time
    // lets writeTalkingPoints find this briefing, or a newer one for the meeting, when the text is
    // ready.
    const Context context = briefingContext(event);
    auto writing = writeTalkingPoints(event, createdAt, context.context);
    co_await std::move(writing);
}

std::optional<std::pair<UpcomingMeeting, MeetingBriefing>> Briefings::missingTalkingPoints(const QDateTime &t) const {
    return missingTalkingPoints(t, [this](const UpcomingMeeting &m) { return briefingSignature(m); });
}

std::optional<std::pair<UpcomingMeeting, MeetingBriefing>>
Briefings::missingTalkingPoints(const QDateTime &t,
                                const std::function<QString(const UpcomingMeeting &)> &signatureOf) const {
    std::vector<UpcomingMeeting> upcoming = m_n.calendar->upcoming();
    // The meeting closest to its start is served first; equal starts keep the calendar's order.
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const UpcomingMeeting &a, const UpcomingMeeting &b) { return a.start < b.start; });
    for (const UpcomingMeeting &m : upcoming) {
        const qint64 ahead = t.msecsTo(m.start); // exact, not cut to whole seconds
        // Both limits are in seconds and scaled to the milliseconds of `ahead`. A meeting exactly
        // missingAfter away is left out, one exactly writeAhead away is taken.
        if (!(ahead > missingAfter * 1000 && ahead <= Briefer::writeAhead * 1000) || !TalkingPoints::worthDeepPrep(m))
            continue;
        const MeetingBriefing *found = nullptr;
        // Read from the back, because new briefings are appended and the latest match is wanted.
        for (auto it = m_briefings.rbegin(); it != m_briefings.rend(); ++it)
            if (it->isFor(m)) {
                found = &*it;
                break;
            }
        if (!found || found->talkingPoints)
            continue;
        // The signature is part of the key, so an attempt that gave nothing isn't repeated on
        // every tick, but a meeting whose signature has changed gets another one.
        if (m_talkingPointsTried.contains(m.id + signatureOf(m)))
            continue;
        return std::make_pair(m, *found);
    }
    return std::nullopt;
}

void Briefings::announce(const MeetingBriefing &briefing) {
    std::vector<MeetingBriefing> list = m_briefings;
    auto it = std::find_if(list.begin(), list.end(), [&](const MeetingBriefing &b) { return b.id == briefing.id; });
    // The caller may hold a briefing that has left the list since; then nothing is posted.
    if (it == list.end())
        return;
    it->notified = true;
    // Copied out before the list is moved into publish, after which `it` must not be used. The
    // mark is thus in the list and saved before the notification goes out.
    const MeetingBriefing announced = *it;
    publish(std::move(list));
    const double minutes = std::round(double(now().msecsTo(announced.start)) / 60'000.0); // halves away from zero
    // 90 seconds ahead is 1.5 and shows as 2. 20 seconds ahead rounds to 0 and shows as 1, as does
    // a meeting that has already begun.
    const qint64 shown = std::max<qint64>(1, qint64(minutes));
    const MeetingBriefing::NotificationParts parts = announced.notificationParts();
    m_n.workspace.notifier->post(prefix + announced.id,
                       announced.title + QStringLiteral(" in ") + QString::number(shown) + QStringLiteral(" min"),
                       AppNotifications::notificationBody(parts.names, parts.owe, parts.ready, parts.lastTime),
                       QVariantMap{{QStringLiteral("briefing"), announced.id}});
}

// ---- writing a briefing ----------------------------------------------------------

QString Briefings::localBriefing(const std::vector<MeetingRecord> &past, const std::vector<WorkItem> &tasks,
                                 const QStringList &terms) {
    // Builds a briefing without a model, for when the run fails or returns nothing. Sections
    // without material are left out, and at most five tasks and six terms are listed.
    QStringList parts;
    // Looks at the first meeting alone: when that one has no summary the section is left out, even
    // if a later one in the list has.
    if (!past.empty() && past.front().summary)
        parts.append(QStringLiteral("**Last time** (") + past.front().displayTitle() + QStringLiteral(", ") +
                     DateStyle::abbreviated(past.front().startedAt) + QStringLiteral("): ") +
                     past.front().summary->summary);
    if (!tasks.empty()) {
        QStringList lines{QStringLiteral("**You owe:**")};
        for (size_t i = 0; i < tasks.size() && i < 5; ++i)
            lines.append(QStringLiteral("- ") + tasks[i].title);
        parts.append(lines.join(QLatin1Char('\n')));
    }
    if (!terms.isEmpty())
        parts.append(QStringLiteral("**Might come up:** ") + terms.mid(0, 6).join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return QStringLiteral("Nothing from earlier meetings or tasks relates to this one yet.");
    return parts.join(QStringLiteral("\n\n"));
}

Briefings::Context Briefings::briefingContext(const UpcomingMeeting &event) const {
    // Collects what the prompts draw on. writeBriefing passes the separate fields to its prompt,
    // while the talking points use the single text in c.context.
    Context c;
    AppModelCalendar::Related related = m_n.calendar->related(event);
    c.past = std::move(related.meetings);
    c.tasks = std::move(related.tasks);
    const std::vector<Person> &people = m_n.people->people();
    QSet<QString> attendeeIDs;
    // Notes are matched by person id, so attendees are first resolved to known people. An attendee
    // who isn't found brings no notes and is no error.
    for (const QString &attendee : event.attendees)
        if (const std::optional<Person> person = PeopleIndex::find(attendee, people))
            attendeeIDs.insert(person->id);
    for (const PersonNote &note : m_n.workspace.memory->personNotes())
        if (attendeeIDs.contains(note.id))
            c.notes.push_back(note);
    const UserProfile &profile = m_n.workspace.data->profile();
    // A term is taken once, when the profile doesn't know it and its score is at least termScore.
    // The set catches repeats while the list keeps the order of the meetings.
    QSet<QString> seenTerms;
    for (const MeetingRecord &m : c.past)
        for (const Hint &hint : m.hints)
            if (!profile.knows(hint.term) && hint.unfamiliarity >= termScore && !seenTerms.contains(hint.term)) {
                seenTerms.insert(hint.term);
                c.terms.append(hint.term);
            }
    QStringList ids;
    for (const MeetingRecord &m : c.past)
        ids.append(m.id);
    for (const WorkItem &w : c.tasks)
        ids.append(w.id);
    const QString briefs = ContextIndex::relevant(event.title, ids, m_n.index->briefs(), briefsLimit, now());
    QString pack;
    // The prepared pack is made for one event, so its id has to match; otherwise another meeting's
    // material would end up in this briefing.
    if (const std::optional<PreparedContext> &prepared = m_n.prepared();
        prepared && prepared->eventID == event.id)
        pack = Text::prefix(prepared->pack.summary, preparedCharacters);
    // Empty parts are left out before joining, so a missing one leaves no stray blank lines.
    QStringList prepared;
    for (const QString &text : {briefs, pack})
        if (!text.isEmpty())
            prepared.append(text);
    c.prepared = prepared.join(QStringLiteral("\n\n"));
    c.told = ToldContext::relevant(ToldContext::keywords(event.title, event.attendees), m_n.told->notes(),
                                   int(toldBudget));
    // Has to come last, as it is composed from the fields filled above.
    c.context = TalkingPoints::context(c.past, c.tasks, c.terms, c.prepared, c.notes, profile, c.told);
    return c;
}

QStringList Briefings::relatedIDs(const UpcomingMeeting &event) const {
    // The related search reads only the title and the attendees of the meeting.
    const QString key = event.title + QChar(0x1F) + event.attendees.join(QChar(0x1F));
    // The separator in the key keeps title "A" with attendee "B" apart from title "AB" with no
    // attendees. A renamed meeting or a changed guest list gets a new key and is searched again.
    if (const auto it = m_relatedIDs.constFind(key); it != m_relatedIDs.constEnd())
        return *it;
    const AppModelCalendar::Related related = m_n.calendar->related(event);
    // Ids go in as upper case, so a difference in letter case alone doesn't change the signature.
    QStringList ids;
    for (const MeetingRecord &m : related.meetings)
        ids.append(m.id.toUpper());
    for (const WorkItem &w : related.tasks)
        ids.append(w.id.toUpper());
    m_relatedIDs.insert(key, ids);
    return ids;
}

QString Briefings::briefingSignature(const UpcomingMeeting &event) const {
    return TalkingPoints::signature(event, relatedIDs(event));
}

void Briefings::writeBriefing(const UpcomingMeeting &event, bool refresh) {
    if (m_writingBriefing.contains(event.id))
        return;
    // Marked before the task starts, so a second call for this meeting returns above;
    // writeBriefingTask takes the mark away after storing the text.
    setWork(m_writingBriefing, event.id, true);
    Context context = briefingContext(event);
    const QString prompt = Briefer::prompt(event, context.past, context.tasks, context.terms, context.prepared,
                                           context.notes, m_n.workspace.data->profile(), false, context.told);
    // Taken along with the prompt and not after the run. A change that arrives while the model
    // works then leaves the stored signature different from the current one, which is how a stale
    // briefing is noticed.
    const QString signature = briefingSignature(event);
    auto task = writeBriefingTask(event, refresh, std::move(context), prompt, signature,
                                  m_n.workspace.runners->runner(Purpose::Hints));
    Q_UNUSED(task);
}

// The parameters are values because the coroutine goes on after writeBriefing and its locals are
// gone.
QCoro::Task<void> Briefings::writeBriefingTask(UpcomingMeeting event, bool refresh, Context context, QString prompt,
                                               QString signature, LLMRunnerPtr runner) {
    // This object can be destroyed while the model runs, so after the await no member may be
    // touched until `self` is checked. The log has its own shared pointer and can be written to
    // even then.
    QPointer<Briefings> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    QElapsedTimer started;
    started.start();
    QString text;
    try {
        // Thrown inside the try so that a missing runner ends like a failed run: one log line,
        // then the local text.
        if (!runner)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto running = runner->run(prompt, LLMMode::Fast);
        text = Text::trimmed(co_await std::move(running));
    } catch (const std::exception &e) {
        log->write(QStringLiteral("briefing for ") + event.title + QStringLiteral(" failed: ") + describe(e));
        text.clear();
    }
    // An error and a blank reply both arrive here. localBriefing returns a sentence even when it
    // has no material at all.
    if (text.isEmpty())
        text = localBriefing(context.past, context.tasks, context.terms);
    text = Briefer::clean(text);
    if (!self || self->retired()) {
        log->write(QStringLiteral("briefing written for ") + event.title + QStringLiteral(" in ") +
                   QString::asprintf("%.1f", double(started.elapsed()) / 1000.0) + QStringLiteral(" s"));
        co_return;
    }
    // The earlier briefing as it stands now: talking points, a quiz or a deck
    // written while the model ran are kept.
    const std::optional<MeetingBriefing> earlier = briefing(event.id);
    MeetingBriefing fresh(event.id, event.title, event.start, event.attendees, text, now(), false);
    if (earlier) {
        fresh.quiz = earlier->quiz;
        fresh.talkingPoints = earlier->talkingPoints;
        fresh.talkingPointsAt = earlier->talkingPointsAt;
        fresh.sources = earlier->sources;
        fresh.deckID = earlier->deckID;
    }
    fresh.signature = signature;
    // Counts refreshes and not writings: a first briefing has 0, its first refresh 1, the next 2.
    // Writing it again without the refresh flag keeps the number.
    fresh.refreshes = (earlier ? earlier->refreshes.value_or(0) : 0) + (refresh ? 1 : 0);
    std::vector<MeetingBriefing> list = m_briefings;
    // Tested by id and by meeting, so an earlier briefing filed under another id is replaced as
    // well and doesn't stay as a duplicate.
    std::erase_if(list, [&](const MeetingBriefing &b) { return b.id == event.id || b.isFor(event); });
    list.push_back(fresh);
    publish(std::move(list));
    // Taken away after publish, so observers woken by workChanged find the new briefing in the
    // list.
    setWork(m_writingBriefing, event.id, false);
    log->write(QStringLiteral("briefing written for ") + event.title + QStringLiteral(" in ") +
               QString::asprintf("%.1f", double(started.elapsed()) / 1000.0) + QStringLiteral(" s"));
    // The meeting may already be close by the time the text is ready, so this doesn't wait for the
    // next tick.
    for (const MeetingBriefing &b : Briefer::toNotify(m_briefings, now()))
        announce(b);
    Q_EMIT briefingWritten(event.id);
    if (TalkingPoints::worthDeepPrep(event)) {
        auto writing = writeTalkingPoints(event, fresh.createdAt, context.context);
        co_await std::move(writing);
    } else {
        // No talking points will follow, so the quiz is asked for from the briefing itself. In the
        // other branch writeTalkingPoints asks for it.
        Q_EMIT prepQuizWanted(fresh);
    }
}

// ---- talking points ------------------------------------------------------------

bool Briefings::isPresenting(const QString &eventID) const {
    const QHash<QString, bool> overrides = m_n.workspace.settings->presentingOverrides();
    if (const std::optional<UpcomingMeeting> event = upcomingByID(eventID))
        return TalkingPoints::isPresenting(*event, overrides.contains(eventID)
                                                       ? std::optional<bool>(overrides.value(eventID))
                                                       : std::nullopt);
    // When the meeting isn't in the calendar's list there is no event to judge by: the user's
    // stored choice decides, and no choice means not presenting.
    return overrides.value(eventID, false);
}

void Briefings::setPresenting(const QString &eventID, bool presenting) {
    QHash<QString, bool> overrides = m_n.workspace.settings->presentingOverrides();
    overrides.insert(eventID, presenting);
    m_n.workspace.settings->setPresentingOverrides(overrides);
    if (!presenting)
        return;
    // Talking points that already exist aren't written again for this switch, so their slides have
    // to be started here. An existing deck is left alone.
    if (const std::optional<MeetingBriefing> b = briefing(eventID); b && b->talkingPoints && !b->deckID)
        writeSlides(eventID);
}

std::optional<MeetingBriefing> Briefings::briefing(const QString &eventID) const {
    for (const MeetingBriefing &b : m_briefings)
        if (b.id == eventID)
            return b;
    // Nothing is filed under this id, so the meeting is looked up in the calendar and compared
    // with isFor, from the latest briefing back. That still finds one stored under a different id.
    if (const std::optional<UpcomingMeeting> event = upcomingByID(eventID))
        for (auto it = m_briefings.rbegin(); it != m_briefings.rend(); ++it)
            if (it->isFor(*event))
                return *it;
    return std::nullopt;
}

QCoro::Task<void> Briefings::writeTalkingPoints(UpcomingMeeting event, QDateTime createdAt, QString context) {
    // There is no await between this check and the mark below, so a second call for the same
    // meeting can't slip in between.
    if (m_refiningBriefing.contains(event.id))
        co_return;
    QPointer<Briefings> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    setWork(m_refiningBriefing, event.id, true);
    // Recorded before the run, so that a failure counts as an attempt too.
    m_talkingPointsTried.insert(event.id + briefingSignature(event));
    const bool presenting = isPresenting(event.id);
    QElapsedTimer started;
    started.start();
    // A copy, because it is needed after the await below, when the data behind it may have
    // changed.
    const UserProfile profile = m_n.workspace.data->profile();
    QString text;
    QStringList searched;
    // With an agent the model can use tools during the run. Without one, a single runner call gets
    // the same kind of prompt with an empty list of sources.
    const std::optional<AgentRun::Backend> agent = m_n.agent->agentBackend();
    if (agent) {
        auto building = m_n.agent->ensureAgentTools();
        std::vector<AgentTool> tools = co_await std::move(building);
        // m_n is read again further down, so the object must still exist once the tools are built.
        if (!self)
            co_return;
        // Memory, meeting and web tools aren't named as sources in the prompt, but the run still
        // gets them, since the whole tool list is moved into it. Tools that share a display name
        // are named once.
        QStringList sources;
        for (const AgentTool &tool : tools)
            if (tool.category != ToolCategory::Memory && tool.category != ToolCategory::Meetings &&
                tool.category != ToolCategory::Web)
                sources.append(tool.displayName);
        sources = distinct(sources);
        const QString prompt = TalkingPoints::prompt(event, context, sources, profile, presenting, true);
        try {
            auto running = AgentRun::run(*agent, std::move(tools), prompt, pointsBudget,
                                         m_n.workspace.runners->replyLanguage(), log);
            const AgentOutcome outcome = co_await std::move(running);
            text = outcome.text;
            searched = outcome.trail;
        } catch (const std::exception &) {
            // logged by the run
        }
    } else {
        const QString prompt = TalkingPoints::prompt(event, context, {}, profile, presenting, true);
        const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Research);
        try {
            // Without a runner the text stays empty and ends as "not written" below, like a failed
            // run.
            if (runner) {
                auto running = runner->run(prompt, LLMMode::Workspace);
                text = co_await std::move(running);
            }
        } catch (const std::exception &) {
            text.clear(); // no line of its own: "not written" says it
        }
    }
    const QString cleaned = TalkingPoints::clean(text, event.title);
    const qint64 seconds = started.elapsed() / 1000;
    if (!self || self->retired()) {
        log->write(QStringLiteral("talking points for ") + event.title + QStringLiteral(": not written (") +
                   QString::number(Text::characterCount(cleaned)) + QStringLiteral(" characters in ") +
                   QString::number(seconds) + QStringLiteral(" s)"));
        co_return;
    }
    // The briefing as it is now, by meeting and creation time.
    std::vector<MeetingBriefing> list = m_briefings;
    MeetingBriefing *target = nullptr;
    // The last match wins. A briefing rewritten during the run is newer and takes the points; one
    // older than the version they were written for is passed over, and with no match nothing is
    // stored.
    for (MeetingBriefing &b : list)
        if (b.isFor(event) && notEarlier(b.createdAt, createdAt))
            target = &b;
    bool stored = false;
    if (TalkingPoints::isUsable(cleaned) && target) {
        target->talkingPoints = cleaned;
        target->talkingPointsAt = now();
        const QStringList cited = TalkingPoints::citedSources(cleaned);
        // What the agent searched comes first, then what the text cites, with repeats removed.
        target->sources = distinct(searched + cited);
        // `target` points into the list that publish takes over, so the copy for the quiz signal
        // is made first.
        const MeetingBriefing updated = *target;
        publish(std::move(list));
        log->write(QStringLiteral("talking points written for ") + event.title + QStringLiteral(" in ") +
                   QString::number(seconds) + QStringLiteral(" s (") + QString::number(nonEmptyLines(cleaned)) +
                   QStringLiteral(" lines; searched ") + searched.join(QStringLiteral(", ")) +
                   QStringLiteral("; cited ") + cited.join(QStringLiteral(", ")) + QLatin1Char(')'));
        Q_EMIT prepQuizWanted(updated); // rewritten from the talking points
        if (presenting)
            writeSlides(event.id);
        stored = true;
    } else {
        log->write(QStringLiteral("talking points for ") + event.title + QStringLiteral(": not written (") +
                   QString::number(Text::characterCount(cleaned)) + QStringLiteral(" characters in ") +
                   QString::number(seconds) + QStringLiteral(" s)"));
        // Without new points, a briefing that has no quiz still gets one from its own text; an
        // existing quiz stays.
        if (const std::optional<MeetingBriefing> b = briefing(event.id); b && !b->quiz)
            Q_EMIT prepQuizWanted(*b);
    }
    // Cleared before the signal, so a slot of talkingPointsEnded could start a new run for this
    // meeting.
    setWork(m_refiningBriefing, event.id, false);
    Q_EMIT talkingPointsEnded(event.id, stored);
}

// ---- slide decks -----------------------------------------------------------------

void Briefings::writeSlides(const QString &eventID) {
    if (!m_n.workspace.providers->isConfigured() || m_writingSlides.contains(eventID))
        return;
    const std::optional<MeetingBriefing> b = briefing(eventID);
    // Slides are made from the talking points. When there are none yet, nothing starts and
    // slidesEnded isn't sent.
    if (!b || !b->talkingPoints)
        return;
    setWork(m_writingSlides, eventID, true);
    const QString prompt =
        TalkingPoints::slidesPrompt(b->title, *b->talkingPoints, m_n.workspace.data->profile());
    // The task gets its own copy of the briefing, so the title and the id of the old deck stay as
    // they were at the start, whatever happens to the list.
    auto task = slidesTask(eventID, m_n.workspace.runners->runner(Purpose::Summary), prompt, *b);
    Q_UNUSED(task);
}

QCoro::Task<void> Briefings::slidesTask(QString eventID, LLMRunnerPtr runner, QString prompt, MeetingBriefing copy) {
    QPointer<Briefings> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    QString reply;
    bool failed = false;
    try {
        if (!runner)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto running = runner->run(prompt, LLMMode::Fast);
        reply = Text::trimmed(co_await std::move(running));
    } catch (const std::exception &) {
        failed = true;
    }
    const auto notWritten = [&] {
        log->write(QStringLiteral("slides for ") + copy.title + QStringLiteral(": not written"));
    };
    if (!self || self->retired()) {
        notWritten();
        co_return;
    }
    ArchiveItem deck;
    // A reply without a top-level heading at its start gets the meeting's title as one, so the
    // text begins with a heading either way.
    deck.markdown = reply.startsWith(QStringLiteral("# "))
                        ? reply
                        : QStringLiteral("# ") + copy.title + QStringLiteral("\n\n") + reply;
    // After a failed run the markdown still holds the added heading, so an empty text can't be the
    // test; the flag and the number of slides decide.
    if (failed || deck.slides().size() < minimumSlides) {
        notWritten();
        setWork(m_writingSlides, eventID, false);
        Q_EMIT slidesEnded(eventID, false);
        co_return;
    }
    const QString request = QStringLiteral("Slides for ") + copy.title;
    const QString fallback = request.isEmpty() ? QStringLiteral("Untitled presentation") : Text::prefix(request, 60);
    deck.id = JSON::newUUID();
    deck.title = ArchiveItem::titleOf(deck.markdown, fallback);
    deck.kind = ArchiveItem::Kind::Presentation;
    deck.request = request;
    deck.createdAt = now();
    // Read after the run, so items saved in the meantime are kept. The deck the briefing had when
    // the task began is removed, and the new one takes its place.
    std::vector<ArchiveItem> archive = m_n.workspace.data->archive();
    if (copy.deckID)
        std::erase_if(archive, [&](const ArchiveItem &item) { return item.id == *copy.deckID; });
    archive.push_back(deck);
    // Saved before the briefing gets the deck's id, so the list doesn't refer to a deck that isn't
    // in the archive yet.
    m_n.items->saveArchive(std::move(archive));
    std::vector<MeetingBriefing> list = m_briefings;
    auto it = std::find_if(list.begin(), list.end(), [&](const MeetingBriefing &b) { return b.id == copy.id; });
    // The briefing may have been dropped while the model ran. The deck then stays in the archive
    // without a link from a briefing, and the run still ends as a success.
    if (it != list.end()) {
        it->deckID = deck.id;
        publish(std::move(list));
        log->write(QStringLiteral("slides written for ") + copy.title + QStringLiteral(": ") +
                   QString::number(deck.slides().size()) + QStringLiteral(" slides"));
    }
    setWork(m_writingSlides, eventID, false);
    Q_EMIT slidesEnded(eventID, true);
}

} // namespace doduvadiv

namespace doduvadiv {

void Briefings::setShowingBriefing(std::optional<QString> eventID) {
    assignObservable(this, m_showingBriefing, std::move(eventID), &Briefings::showingBriefingChanged);
}

} // namespace doduvadiv
