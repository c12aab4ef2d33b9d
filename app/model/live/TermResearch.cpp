/*
 * Looks up one hint of a meeting with a language model and stores the answer, or the failure text,
 * on that hint. research and the queue filled by researchAhead both end in researchNow, which
 * picks the meeting and the runner, awaits the call and hands the outcome to apply. m_researching
 * holds the ids in flight and stops a second run for the same hint; m_researchingAhead keeps a
 * single queue worker alive. Each resumption after a model call checks a QPointer before members
 * are touched.
 */
#include "model/live/TermResearch.h"

#include "model/settings/AppSettings.h"
#include "model/agent/AgentSetup.h"
#include "model/kit/Observable.h"
#include "model/live/LiveMeeting.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Error.h"
#include "base/TaskHandle.h"
#include "llm/HintResearcher.h"

#include <QElapsedTimer>
#include <QPointer>

namespace doduvadiv {

namespace {
// Changes the first hint with that id and returns true; false means the meeting has no such hint
// and is unchanged.
bool setResearch(MeetingRecord &meeting, const QString &hintID, const HintResearch &research) {
    for (Hint &h : meeting.hints)
        if (h.id == hintID) {
            h.research = research;
            return true;
        }
    return false;
}
} // namespace

TermResearch::TermResearch(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

void TermResearch::setResearching(QSet<QString> ids) {
    assignObservable(this, m_researching, std::move(ids), &TermResearch::researchingChanged);
}

void TermResearch::research(const Hint &hint, const std::optional<QString> &meetingID, bool again) {
    QPointer<TermResearch> self(this);
    const QString hintID = hint.id;
    // The task holds its own copies of the ids, because `hint` and `meetingID` are references that
    // may not outlive this call.
    TaskHandle::start([self, hintID, meetingID, again](CancelToken) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->researchNow(hintID, meetingID, again);
        co_await std::move(work);
    });
}

QCoro::Task<void> TermResearch::researchNow(QString hintID, std::optional<QString> meetingID, bool again) {
    LiveMeeting *live = m_n.live;
    // The meeting: by id (live first, then stored), else the one the panel shows.
    std::optional<MeetingRecord> meeting;
    bool stored = false;
    if (meetingID) {
        // The live meeting is tried first, so when it is also in the stored list its current state
        // is the one read.
        if (live->current() && live->current()->id == *meetingID) {
            meeting = live->current();
        } else if (const MeetingRecord *m = m_n.workspace.meetings->find(*meetingID)) {
            meeting = *m;
            stored = true;
        }
    }
    if (!meeting)
        meeting = live->current() ? live->current() : live->lastEnded();
    // An id found nowhere falls back to the meeting on the panel; the hint must still be in that
    // one, or the check below ends the work.
    if (!meeting)
        co_return;
    if (!stored)
        stored = m_n.workspace.meetings->find(meeting->id) != nullptr;
    const auto found = std::find_if(meeting->hints.begin(), meeting->hints.end(),
                                    [&](const Hint &h) { return h.id == hintID; });
    // Ends early when the hint is missing, already has research and `again` is false, or is being
    // researched now. `again` does not lift the last condition.
    if (found == meeting->hints.end() || (found->research && !again) || m_researching.contains(hintID))
        co_return;
    const Hint hint = *found;
    // The set is changed through a copy and setResearching, which is what notifies observers.
    QSet<QString> ids = m_researching;
    ids.insert(hintID);
    setResearching(std::move(ids));
    // Personal meetings, and the sample while it plays, get general knowledge only.
    const bool generalOnly = (live->playingSample() && !stored) || meeting->personal.value_or(false);
    // Otherwise the agent over the user's sources, when it has any to search.
    LLMRunnerPtr runner = generalOnly ? nullptr : m_n.agent->agentLLM();
    // Reached with no runner in two cases: general knowledge only, which takes the Hints runner,
    // or an agent that returned none, which takes the Research runner.
    if (!runner)
        runner = m_n.workspace.runners->runner(generalOnly ? Purpose::Hints : Purpose::Research);
    const HintResearcher researcher(runner, m_n.workspace.data->profile(), generalOnly);
    const QString context = meeting->context(hint, contextSeconds);
    const QString title = meeting->title.isEmpty() ? live->pack().meetingTitle : meeting->title;
    // Only the key is used after the wait: apply finds the meeting again by id, so edits made
    // meanwhile are not overwritten by this older copy.
    const QString meetingKey = meeting->id;
    QPointer<TermResearch> self(this);
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<HintResearch> result;
    QString failure;
    try {
        auto call = researcher.research(hint, context, title);
        result = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;
    if (result) {
        apply(*result, hintID, meetingKey);
        // The time is logged in seconds with one decimal: 1500 ms gives "1.5".
        m_n.workspace.log->write(QStringLiteral("researched %1 in %2 s")
                                 .arg(hint.term, QString::asprintf("%.1f", double(elapsed.elapsed()) / 1000.0)));
    } else {
        m_n.workspace.log->write(QStringLiteral("error: research ") + hint.term + QStringLiteral(": ") + failure);
        // The failure goes onto the hint as a normal result, so the next plain request sees
        // research there and stops; a retry needs `again`.
        HintResearch failed;
        failed.summary = failurePrefix + failure;
        failed.researchedAt = m_n.workspace.clock->now();
        apply(failed, hintID, meetingKey);
    }
    // Starts from the present set, not the one built before the wait, since other hints may have
    // begun or ended in between.
    QSet<QString> left = m_researching;
    left.remove(hintID);
    setResearching(std::move(left));
}

void TermResearch::apply(const HintResearch &research, const QString &hintID, const QString &meetingID) {
    m_n.live->editHint(meetingID, hintID, [&](Hint &h) { h.research = research; });
    // The stored meeting is looked up separately because a live meeting may not be in the list.
    // find gives a const record, so a copy is changed and put back.
    if (const MeetingRecord *stored = m_n.workspace.meetings->find(meetingID)) {
        MeetingRecord copy = *stored;
        setResearch(copy, hintID, research);
        m_n.workspace.meetings->upsert(copy);
    }
}

void TermResearch::researchAhead(const QString &hintID, const QString &meetingID) {
    if (!m_n.workspace.settings->researchTermsAhead() || !m_n.workspace.providers->isConfigured())
        return;
    // The pair is queued before the flag is checked, so a running worker picks it up in its loop.
    m_queue.emplace_back(hintID, meetingID);
    if (m_researchingAhead)
        return;
    m_researchingAhead = true;
    QPointer<TermResearch> self(this);
    TaskHandle::start([self](CancelToken) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto work = self->workQueue();
        co_await std::move(work);
    });
}

// Works through the queue from the front, one hint at a time, including hints added while it
// waits. researchNow skips those already researched.
QCoro::Task<void> TermResearch::workQueue() {
    QPointer<TermResearch> self(this);
    while (self && !m_queue.empty()) {
        // The binding copies the pair, so both ids stay valid after pop_front destroys the
        // element.
        const auto [hintID, meetingID] = m_queue.front();
        m_queue.pop_front();
        auto one = researchNow(hintID, meetingID);
        co_await std::move(one);
    }
    if (self)
        m_researchingAhead = false;
}

} // namespace doduvadiv
