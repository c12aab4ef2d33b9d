/*
 * Picks out stored meetings that still need follow-up work and fills in dates missing from briefs.
 * The functions share no state and change nothing they are given: each filter walks the list in
 * order and returns copies of the matches in that same order. Those with a window rely on the
 * newest-first order, since they stop by position and not by date.
 */
#include "model/meetings/CatchUp.h"

#include <QHash>

namespace doduvadiv::CatchUp {

std::vector<MeetingRecord> recaps(const std::vector<MeetingRecord> &meetings) {
    std::vector<MeetingRecord> out;
    // The window counts meetings looked at, not meetings found: if the newest five all have
    // recaps, a sixth without one is not picked.
    for (std::size_t i = 0; i < meetings.size() && i < std::size_t(recapWindow); ++i)
        if (!meetings[i].summary && meetings[i].wordCount() > minimumWords)
            out.push_back(meetings[i]);
    return out;
}

std::vector<MeetingRecord> backfills(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                                     const QSet<QString> &backfilled, const QDateTime &now) {
    const QDateTime cutoff = now.addSecs(-recentSeconds);
    std::vector<MeetingRecord> out;
    for (std::size_t i = 0; i < meetings.size() && i < std::size_t(backfillWindow); ++i) {
        const MeetingRecord &m = meetings[i];
        // Both limits are strict: a meeting of exactly 200 words, or one that started exactly 14
        // days before `now`, is left out.
        if (!m.summary || m.wordCount() <= minimumWords || !(m.startedAt > cutoff) || backfilled.contains(m.id))
            continue;
        const bool hasTask = std::any_of(tasks.begin(), tasks.end(),
                                         [&](const WorkItem &t) { return t.meetingID && *t.meetingID == m.id; });
        if (!hasTask)
            out.push_back(m);
    }
    return out;
}

bool canReview(const MeetingRecord &meeting) {
    // If forEachParts returns false, this count is dropped and the lines are counted afresh below.
    // Two lines are not enough, as 2 > 2 fails.
    qsizetype yours = 0;
    // Read in place: the lines of every recent meeting are not built for a count.
    if (meeting.transcript.forEachParts([&yours](const MeetingRecord::Transcript::Parts &p) { yours += p.isYou(); }))
        return yours > 2;
    return std::count_if(meeting.transcript.begin(), meeting.transcript.end(),
                         [](const MeetingRecord::Line &l) { return l.isYou(); }) > 2;
}

std::vector<MeetingRecord> reviews(const std::vector<MeetingRecord> &meetings, const QDateTime &now) {
    const QDateTime cutoff = now.addSecs(-recentSeconds);
    std::vector<MeetingRecord> out;
    for (std::size_t i = 0; i < meetings.size() && i < std::size_t(reviewWindow); ++i) {
        const MeetingRecord &m = meetings[i];
        // canReview comes last because it walks the transcript; the cheaper tests rule out
        // meetings first.
        if (m.startedAt > cutoff && !m.answerScore && m.reviews && !m.reviews->empty() && canReview(m))
            out.push_back(m);
    }
    return out;
}

std::vector<MeetingRecord> interrupted(const std::vector<MeetingRecord> &meetings, const QDateTime &now,
                                       const std::optional<QString> &liveID) {
    std::vector<MeetingRecord> out;
    // No window here, so old interrupted meetings count too. An empty `liveID` differs from every
    // id and excludes nothing. A meeting that ended exactly 600,000 ms ago still waits; one at
    // 600,001 ms is taken.
    for (const MeetingRecord &m : meetings)
        if (m.interrupted.value_or(false) && !m.summary && m.id != liveID && m.endedAt &&
            m.endedAt->msecsTo(now) > interruptedAfterSeconds * 1000) // exact, not cut to whole seconds
            out.push_back(m);
    return out;
}

std::vector<ContextBrief> datedBriefs(std::vector<ContextBrief> briefs, const std::vector<WorkItem> &tasks,
                                      const std::vector<MeetingRecord> &meetings) {
    if (std::all_of(briefs.begin(), briefs.end(), [](const ContextBrief &b) { return b.about.has_value(); }))
        return briefs;
    // One pass over each list, not one per brief: the first meeting and task of an identifier count.
    QHash<QString, QDateTime> startOf;
    // Points into `tasks`, which outlives this table, so no task is copied.
    QHash<QString, const WorkItem *> taskOf;
    for (const MeetingRecord &m : meetings)
        if (!startOf.contains(m.id))
            startOf.insert(m.id, m.startedAt);
    for (const WorkItem &t : tasks)
        if (!taskOf.contains(t.id))
            taskOf.insert(t.id, &t);
    for (ContextBrief &b : briefs) {
        if (b.about)
            continue;
        // Stays empty for briefs of other kinds, for unknown tasks and for tasks without a
        // meeting; those briefs keep no date.
        std::optional<QString> meetingID;
        if (b.kind == ContextBrief::Kind::Meeting) {
            meetingID = b.id;
        } else if (b.kind == ContextBrief::Kind::Task) {
            if (const WorkItem *t = taskOf.value(b.id))
                meetingID = t->meetingID;
        }
        if (meetingID)
            if (const auto found = startOf.constFind(*meetingID); found != startOf.cend())
                b.about = *found;
    }
    return briefs;
}

} // namespace doduvadiv::CatchUp
