/*
 * Gathers context for a meeting that is about to start. A caller passes in the current time; the
 * synchronous half picks one meeting and checks the gates, then starts a coroutine that builds the
 * pack, asks an agent for the user's current work, merges both with the earlier notes and
 * publishes the result. m_preparing ties the halves together: it is set before the coroutine
 * starts, blocks further starts while it holds an id, and is cleared just before preparationEnded
 * is emitted.
 */
#include "model/aftercall/MeetingPrep.h"

#include "model/agent/AgentRun.h"

#include "base/DateStyle.h"
#include "base/Error.h"
#include "base/Text.h"
#include "calendar/MeetingKind.h"
#include "llm/Prompts.h"
#include "records/ProfileStore.h"

#include <QElapsedTimer>
#include <QPointer>

namespace doduvadiv {

MeetingPrep::MeetingPrep(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {
    // Later code calls the clock without a null check, so it has to be filled in here.
    if (!m_s.clock)
        m_s.clock = Clock::shared();
}

ContextPack MeetingPrep::extended(ContextPack pack, const UpcomingMeeting &meeting,
                                  const std::optional<QString> &notes, const std::optional<QString> &work) {
    // A title or attendee list already in the pack wins; the calendar's values only fill gaps.
    if (pack.meetingTitle.isEmpty())
        pack.meetingTitle = meeting.title;
    if (pack.attendees.isEmpty())
        pack.attendees = meeting.attendees;
    // The limit applies to the text alone, not the heading. A blank line separates sections, and
    // is left out when the summary is still empty.
    const auto append = [&](const QString &heading, const QString &text, qsizetype limit) {
        if (!pack.summary.isEmpty())
            pack.summary += QStringLiteral("\n\n");
        pack.summary += heading + Text::prefix(text, limit);
    };
    if (notes && !notes->isEmpty())
        append(QStringLiteral("Briefing written before the meeting:\n"), *notes, notesCharacters);
    if (work)
        append(QStringLiteral("The user's own current work, from their tools:\n"), *work, workCharacters);
    return pack;
}

void MeetingPrep::prepareUpcomingMeeting(const QDateTime &now) {
    // An unset callback reads as false: a missing required gate stops the preparation, while a
    // missing isActive does not.
    const auto holds = [](const std::function<bool()> &f) { return f && f(); };
    if (!holds(m_s.briefMeBefore) || !holds(m_s.setupComplete) || !holds(m_s.isConfigured) || holds(m_s.isActive) ||
        m_preparing)
        return;
    std::optional<UpcomingMeeting> chosen;
    for (const UpcomingMeeting &m : m_s.upcoming ? m_s.upcoming() : std::vector<UpcomingMeeting>()) {
        const qint64 ahead = now.secsTo(m.start);
        // With the window (30, 360], a start 30 seconds ahead is too late, 31 and 360 qualify, and
        // 361 is too early. An entry with neither a join link nor attendees is passed over. The
        // first match in the list's own order is taken, so that order matters.
        if (ahead > windowAfter && ahead <= windowUntil && (m.joinURL || !m.attendees.isEmpty())) {
            chosen = m;
            break;
        }
    }
    if (!chosen)
        return;
    // Repeated calls inside the window stop here once the pack for this event exists.
    if (const std::optional<PreparedContext> prepared = m_s.prepared ? m_s.prepared() : std::nullopt;
        prepared && prepared->eventID == chosen->id)
        return;
    const MeetingKind::Decision kind =
        MeetingKind::classify(chosen, false, m_s.accountKinds ? m_s.accountKinds() : QHash<QString, bool>(),
                              m_s.calendarKinds ? m_s.calendarKinds() : QHash<QString, bool>());
    if (kind.personal || !holds(m_s.canSearchSources))
        return;
    // Set before prepare() is called, because a coroutine of this library runs at once up to its
    // first suspension. With no runner it fails and clears the id before the call even returns;
    // setting the id afterwards would block every later preparation.
    m_preparing = chosen->id;
    QString hint = chosen->title;
    if (!chosen->attendees.isEmpty())
        hint += QStringLiteral(" with ") + chosen->attendees.mid(0, hintAttendees).join(QStringLiteral(", "));
    ContextPackBuilder builder{m_s.hintsRunner ? m_s.hintsRunner() : nullptr, m_s.contextPackFile, packMaxAge};
    const std::optional<QString> notes = m_s.notesFor ? m_s.notesFor(chosen->id) : std::nullopt;
    if (m_s.log)
        m_s.log->write(QStringLiteral("prep: gathering context for ") + chosen->title + QStringLiteral(", starting ") +
                       DateStyle::shortTime(chosen->start));
    auto task = prepare(std::move(builder), hint, *chosen, notes, m_s.clock->now());
    Q_UNUSED(task);
}

QCoro::Task<void> MeetingPrep::prepare(ContextPackBuilder builder, QString hint, UpcomingMeeting meeting,
                                       std::optional<QString> notes, QDateTime started) {
    // Members may be touched after an await only once this pointer has been checked, as the object
    // can be deleted meanwhile. The log is held separately so that a failure is still written.
    QPointer<MeetingPrep> self(this);
    const std::shared_ptr<EventLog> log = m_s.log;
    const UserProfile profile = ProfileStore(m_s.profileFile).load();
    ContextPack pack;
    try {
        // Thrown inside the try so that a missing runner takes the same path as a failed build:
        // logged, id cleared, signal sent with false.
        if (!builder.llm)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto building = builder.build(hint, profile);
        pack = co_await std::move(building);
    } catch (const std::exception &e) {
        if (log)
            log->write(QStringLiteral("prep: context for ") + meeting.title + QStringLiteral(" failed: ") + describe(e));
        if (self) {
            // Nothing is stored on failure, so a later call within the window can try the same
            // meeting again. The id is cleared first, so a slot reacting to the signal already
            // finds the preparation free.
            self->m_preparing.reset();
            Q_EMIT self->preparationEnded(meeting.id, false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // The current work is an extra: an agent run that fails yields none, and the pack is still
    // published with the notes.
    auto working = myCurrentWork(meeting);
    const std::optional<QString> work = co_await std::move(working);
    if (!self)
        co_return;
    pack = extended(std::move(pack), meeting, notes, work);
    const QDateTime now = m_s.clock->now();
    // Stored before the id is cleared, so there is no gap in which the event is neither being
    // prepared nor prepared.
    if (m_s.setPrepared)
        m_s.setPrepared(PreparedContext{meeting.id, meeting.title, pack, now});
    if (log)
        log->write(QStringLiteral("prep: context for ") + meeting.title + QStringLiteral(" ready in ") +
                   QString::number(started.secsTo(now)) + QStringLiteral(" s (") +
                   QString::number(pack.glossary.size()) + QStringLiteral(" terms)"));
    m_preparing.reset();
    Q_EMIT preparationEnded(meeting.id, true);
}

QCoro::Task<std::optional<QString>> MeetingPrep::myCurrentWork(UpcomingMeeting meeting) {
    const std::optional<PeopleNotes::AgentBackend> agent = m_s.agentBackend ? m_s.agentBackend() : std::nullopt;
    if (!agent || !m_s.hasWorkSources || !m_s.hasWorkSources())
        co_return std::nullopt;
    QPointer<MeetingPrep> self(this);
    const std::shared_ptr<EventLog> log = m_s.log;
    std::vector<AgentTool> tools;
    if (m_s.agentTools) {
        auto building = m_s.agentTools();
        tools = co_await std::move(building);
    }
    // The prompt and the run below read the services again, so a deleted object ends the work
    // here.
    if (!self)
        co_return std::nullopt;
    QElapsedTimer started;
    started.start();
    const QString prompt =
        Prompts::myWork(meeting.title, meeting.attendees, m_s.profile ? m_s.profile() : UserProfile(), std::nullopt);
    AgentOutcome outcome;
    try {
        auto running = AgentRun::run(*agent, std::move(tools), prompt, workBudget,
                                     m_s.replyLanguage ? m_s.replyLanguage() : std::nullopt, log);
        outcome = co_await std::move(running);
    } catch (const std::exception &) {
        co_return std::nullopt; // logged by the run
    }
    const QString text = Text::trimmed(outcome.text);
    // Counted for the log alone, without blank lines: "a", an empty line and "b" give 2.
    qsizetype lines = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            ++lines;
    if (log)
        log->write(QStringLiteral("prep: your work for ") + meeting.title + QStringLiteral(": ") +
                   QString::number(lines) + QStringLiteral(" lines in ") +
                   QString::number(started.elapsed() / 1000) + QStringLiteral(" s"));
    // The whole trimmed reply is compared, in any letter case: "None" means no work, while a
    // longer reply that merely contains the word is kept.
    if (text.isEmpty() || text.toLower() == QLatin1String("none"))
        co_return std::nullopt;
    co_return text;
}

} // namespace doduvadiv
