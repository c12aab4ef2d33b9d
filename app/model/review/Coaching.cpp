/*
 * Runs the review of a meeting's answers in the background and stores its outcome in the meeting's
 * record. A request passes the checks in review, its id goes into m_coaching, and the coroutine
 * takes a copy of the record to the model; when it ends, a scope guard takes the id out again. The
 * record is looked up once more before storing, since it may have changed or gone while the model
 * worked.
 */
#include "model/review/Coaching.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/Error.h"
#include "learning/AnswerCoach.h"

#include <QPointer>
#include <QScopeGuard>

namespace doduvadiv {

Coaching::Coaching(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// Signals only when the id really enters or leaves the set, so a repeated call causes no extra
// notification.
void Coaching::setCoaching(const QString &id, bool on) {
    if (m_coaching.contains(id) == on)
        return;
    if (on)
        m_coaching.insert(id);
    else
        m_coaching.remove(id);
    Q_EMIT coachingChanged();
}

void Coaching::review(const QString &meetingID) {
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    if (!found || !AnswerCoach::canReview(*found))
        return;
    if (m_coaching.contains(meetingID) || !m_n.workspace.providers->isConfigured())
        return;
    setCoaching(meetingID, true);
    // The record is copied into the coroutine's parameter here, so the pointer from find is not
    // needed once the run waits. The run goes on after the task object is dropped.
    auto task = run(*found, m_n.workspace.memory->answerBackground(QString()));
    Q_UNUSED(task);
}

// Three cases: no list starts a review, an empty list does not, and a filled list starts one only
// while the score is missing.
void Coaching::reviewAfterRecap(const MeetingRecord &meeting) {
    // An empty list means the answers were reviewed and nothing was found.
    if (!meeting.reviews || (!meeting.reviews->empty() && !meeting.answerScore))
        review(meeting.id);
}

QCoro::Task<void> Coaching::run(MeetingRecord meeting, QString background) {
    QPointer<Coaching> self(this);
    const QString id = meeting.id;
    // Runs on every way out, the failure and the early returns included; without it the id would
    // stay in the set and block later reviews of that meeting.
    const auto done = qScopeGuard([self, id] {
        if (self)
            self->setCoaching(id, false);
    });
    // Held by the coroutine itself, so a failure can be logged even when this object is gone by
    // then.
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    const AnswerCoach coach(m_n.workspace.runners->runner(Purpose::Summary));
    std::optional<AnswerCoach::Result> result;
    try {
        auto reviewing = coach.review(std::move(meeting), m_n.workspace.data->profile(), std::move(background));
        result = co_await std::move(reviewing);
    } catch (const std::exception &e) {
        log->write(QStringLiteral("error: coaching failed: ") + describe(e));
        co_return;
    }
    if (!self)
        co_return;
    // The record as it is now: only the review's two fields change.
    const MeetingRecord *stored = m_n.workspace.meetings->find(id);
    // A meeting deleted during the review must not come back through upsert.
    if (!stored)
        co_return;
    MeetingRecord record = *stored;
    record.reviews = result->reviews;
    record.answerScore = result->score;
    m_n.workspace.meetings->upsert(record);
    log->write(QStringLiteral("coaching: ") + QString::number(result->reviews.size()) +
               QStringLiteral(" answers reviewed for ") + record.displayTitle());
}

// Goes through the meetings in the snapshot's order and stops in the middle of one when the limit
// is reached: with a limit of 3 and meetings holding 2 and 4 reviews, the result is both of the
// first and one of the second. With a space given, meetings without one are left out.
std::vector<std::pair<MeetingRecord, AnswerReview>> Coaching::recentReviews(const std::optional<QString> &space,
                                                                            int limit) const {
    std::vector<std::pair<MeetingRecord, AnswerReview>> out;
    if (limit <= 0)
        return out;
    const MeetingSnapshotPtr meetings = m_n.items->visibleMeetings();
    for (const MeetingRecord &m : meetings->meetings) {
        if ((space && m.spaceID != space) || !m.reviews)
            continue;
        for (const AnswerReview &r : *m.reviews) {
            out.emplace_back(m, r);
            if (int(out.size()) == limit)
                return out;
        }
    }
    return out;
}

} // namespace doduvadiv
