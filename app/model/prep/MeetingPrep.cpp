/*
 * Gathers context for a meeting about to start and leaves it with the meeting context.
 * prepareUpcomingMeeting() picks the meeting and starts prepare(), which builds the pack, waits
 * for myCurrentWork(), merges both with the briefing's notes in extended() and stores the result.
 * m_preparing is set from the pick to the end and keeps a second preparation from starting. The
 * object may be gone after each wait, so the coroutines hold a guarded pointer to it and copies of
 * what they need afterwards.
 */
#include "model/prep/MeetingPrep.h"
#include "model/workspace/AccountSession.h"

#include "model/settings/AppSettings.h"
#include "model/briefings/Briefings.h"
#include "model/agent/AgentSetup.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/live/LiveMeeting.h"
#include "model/live/MeetingContext.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/DateStyle.h"
#include "base/Error.h"
#include "base/Text.h"
#include "calendar/MeetingKind.h"
#include "llm/Prompts.h"
#include "records/ProfileStore.h"

#include <QElapsedTimer>
#include <QPointer>

namespace doduvadiv {

MeetingPrep::MeetingPrep(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// A request still under way would otherwise hold its coroutine for ever
// (the model goes away at exit while the provider is still answering).
MeetingPrep::~MeetingPrep() { m_stop.cancel(); }

// Talking points that are present but empty still win over the text; extended() then adds no
// notes.
std::optional<QString> MeetingPrep::notesFor(const QString &eventID) const {
    const std::optional<MeetingBriefing> briefing = m_n.briefings->briefing(eventID);
    if (!briefing)
        return std::nullopt;
    return briefing->talkingPoints ? *briefing->talkingPoints : briefing->text;
}

// The pack's own title and attendees win, and the meeting's fill in only what is empty. Notes and
// work are appended to the summary, so what the builder wrote stays first.
ContextPack MeetingPrep::extended(ContextPack pack, const UpcomingMeeting &meeting,
                                  const std::optional<QString> &notes, const std::optional<QString> &work) {
    if (pack.meetingTitle.isEmpty())
        pack.meetingTitle = meeting.title;
    if (pack.attendees.isEmpty())
        pack.attendees = meeting.attendees;
    // The limit cuts the text alone, not the heading. A blank line goes in only when something
    // stands before it.
    const auto append = [&](const QString &heading, const QString &text, qsizetype limit) {
        if (!pack.summary.isEmpty())
            pack.summary += QStringLiteral("\n\n");
        pack.summary += heading + Text::prefix(text, limit);
    };
    if (notes && !notes->isEmpty())
        append(QStringLiteral("Briefing written before the meeting:\n"), *notes, notesCharacters);
    // Not tested for emptiness, as myCurrentWork() gives none rather than an empty text.
    if (work)
        append(QStringLiteral("The user's own current work, from their tools:\n"), *work, workCharacters);
    return pack;
}

void MeetingPrep::prepareUpcomingMeeting(const QDateTime &now) {
    if (!m_n.workspace.settings->briefMeBefore() || !m_n.workspace.settings->setupComplete() || !m_n.workspace.providers->isConfigured() ||
        m_n.live->isActive() || m_preparing)
        return;
    std::optional<UpcomingMeeting> chosen;
    for (const UpcomingMeeting &m : m_n.calendar->upcoming()) {
        const qint64 ahead = now.msecsTo(m.start); // exact, not cut to whole seconds
        // With the bounds at 30 and 360 seconds, a start exactly 30 s ahead is out, 30.001 s is
        // in, and exactly 360 s is still in. An entry with neither a join link nor attendees is
        // passed over.
        if (ahead > windowAfter * 1000 && ahead <= windowUntil * 1000 && (m.joinURL || !m.attendees.isEmpty())) {
            chosen = m;
            break;
        }
    }
    if (!chosen)
        return;
    // The meeting stays in the window for minutes, so without this test each further call would
    // prepare it again.
    if (const std::optional<PreparedContext> &prepared = m_n.context->preparedContext();
        prepared && prepared->eventID == chosen->id)
        return;
    const MeetingKind::Decision kind =
        MeetingKind::classify(chosen, false, m_n.calendar->accountKinds(), m_n.workspace.settings->calendarKinds());
    // A command-line assistant, a usable MCP server or the connector bridge (a provider is set up).
    if (kind.personal || !m_n.context->workspaceLookupsPossible())
        return;
    // Must be set before prepare() is called: a coroutine runs at once up to its first wait, and
    // without a provider it fails and clears m_preparing before returning. Set afterwards, the id
    // would stay and block later preparations.
    m_preparing = chosen->id;
    // "Budget" with Ann and Bob gives "Budget with Ann, Bob"; attendees past the first eight are
    // left out.
    QString hint = chosen->title;
    if (!chosen->attendees.isEmpty())
        hint += QStringLiteral(" with ") + chosen->attendees.mid(0, hintAttendees).join(QStringLiteral(", "));
    ContextPackBuilder builder{m_n.workspace.runners->runner(Purpose::Hints), m_n.contextPackFile, packMaxAge};
    const std::optional<QString> notes = notesFor(chosen->id);
    m_n.workspace.log->write(QStringLiteral("prep: gathering context for ") + chosen->title + QStringLiteral(", starting ") +
                   DateStyle::shortTime(chosen->start));
    // Dropping the task does not stop the coroutine, which runs on by itself and reports through
    // preparationEnded().
    auto task = prepare(std::move(builder), hint, *chosen, notes, m_n.workspace.clock->now());
    Q_UNUSED(task);
}

// The arguments are taken by value because the caller has returned by the time the waits end.
QCoro::Task<void> MeetingPrep::prepare(ContextPackBuilder builder, QString hint, UpcomingMeeting meeting,
                                       std::optional<QString> notes, QDateTime started) {
    QPointer<MeetingPrep> self(this);
    // The log and the stop token are copied so that the failure path can use them even when the
    // object is gone.
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    const UserProfile profile = ProfileStore(m_n.profileFile).load();
    const CancelToken stop = m_stop;
    ContextPack pack;
    try {
        // Thrown inside the try so that a missing provider ends like a failed build: logged,
        // m_preparing cleared and the signal sent with false.
        if (!builder.llm)
            throw Error(QStringLiteral("No AI provider is set up."));
        auto building = builder.build(hint, profile, stop);
        pack = co_await std::move(building);
    } catch (const std::exception &e) {
        if (stop.isCancelled()) // the prep is being destroyed
            co_return;
        log->write(QStringLiteral("prep: context for ") + meeting.title + QStringLiteral(" failed: ") + describe(e));
        if (self) {
            self->m_preparing.reset();
            Q_EMIT self->preparationEnded(meeting.id, false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // A retired model's context would go to a call it no longer runs.
    const auto retiredMeanwhile = [this, &meeting] {
        if (!retired())
            return false;
        m_preparing.reset();
        Q_EMIT preparationEnded(meeting.id, false);
        return true;
    };
    if (retiredMeanwhile())
        co_return;
    auto working = myCurrentWork(meeting);
    const std::optional<QString> work = co_await std::move(working);
    // The second wait needs both tests again, and self has to come first because the lambda
    // touches members.
    if (!self || retiredMeanwhile())
        co_return;
    pack = extended(std::move(pack), meeting, notes, work);
    const QDateTime now = m_n.workspace.clock->now();
    m_n.context->setPreparedContext(PreparedContext{meeting.id, meeting.title, pack, now});
    log->write(QStringLiteral("prep: context for ") + meeting.title + QStringLiteral(" ready in ") +
               QString::number(started.secsTo(now)) + QStringLiteral(" s (") + QString::number(pack.glossary.size()) +
               QStringLiteral(" terms)"));
    // Cleared before the signal, so that a slot can already start the next preparation.
    m_preparing.reset();
    Q_EMIT preparationEnded(meeting.id, true);
}

// Each way of getting nothing (no agent, no work sources, a failed run, an empty reply) ends in an
// absent value, and the pack is then stored without this part.
QCoro::Task<std::optional<QString>> MeetingPrep::myCurrentWork(UpcomingMeeting meeting) {
    const std::optional<AgentRun::Backend> agent = m_n.agent->agentBackend();
    if (!agent || !m_n.agent->hasWorkSources())
        co_return std::nullopt;
    QPointer<MeetingPrep> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    auto building = m_n.agent->ensureAgentTools();
    std::vector<AgentTool> tools = co_await std::move(building);
    // The members read below need the object alive. After the run only locals are used, so no
    // second test follows it.
    if (!self)
        co_return std::nullopt;
    // Started once the tools are ready, so the logged seconds cover the agent's run and not the
    // set-up.
    QElapsedTimer started;
    started.start();
    const std::optional<AccountClient::Account> account = m_n.account ? m_n.account->account() : std::nullopt;
    const QString prompt = Prompts::myWork(meeting.title, meeting.attendees, m_n.workspace.data->profile(),
                                           account ? std::optional<QString>(account->email) : std::nullopt);
    AgentOutcome outcome;
    try {
        auto running = AgentRun::run(*agent, std::move(tools), prompt, workBudget, m_n.workspace.runners->replyLanguage(), log);
        outcome = co_await std::move(running);
    } catch (const std::exception &) {
        co_return std::nullopt; // logged by the run
    }
    const QString text = Text::trimmed(outcome.text);
    qsizetype lines = 0;
    // Blank lines are not counted; the number serves the log only.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            ++lines;
    log->write(QStringLiteral("prep: your work for ") + meeting.title + QStringLiteral(": ") + QString::number(lines) +
               QStringLiteral(" lines in ") + QString::number(started.elapsed() / 1000) + QStringLiteral(" s"));
    // The whole reply must be the word, in any case: "None" counts as no work, while "None of
    // these" is kept as text.
    if (text.isEmpty() || text.toLower() == QLatin1String("none"))
        co_return std::nullopt;
    co_return text;
}

} // namespace doduvadiv
