#pragma once

#include "briefing/ContextBrief.h"
#include "records/MeetingRecord.h"
#include "records/WorkItem.h"

#include <QSet>
#include <vector>

namespace doduvadiv {

// Which stored meetings the start-up works on again: recaps that never
// happened, tasks never extracted, answer reviews never scored, recaps of
// interrupted calls. Pure; the lists are newest first.
namespace CatchUp {

inline constexpr int recapWindow = 5;        // newest meetings looked at for a missing recap
inline constexpr int backfillWindow = 8;     // newest meetings looked at for missing tasks
inline constexpr int reviewWindow = 8;
inline constexpr qint64 minimumWords = 200;  // more than this many words
inline constexpr qint64 recentSeconds = 1'209'600; // 14 days
inline constexpr qint64 briefingKeepSeconds = 604'800; // 7 days
inline constexpr qint64 interruptedAfterSeconds = 600;

// Meetings among the newest five without a recap and with more than 200 words.
std::vector<MeetingRecord> recaps(const std::vector<MeetingRecord> &meetings);
// Meetings among the newest eight of the last 14 days that have a recap and
// more than 200 words, no task pointing at them and are not in `backfilled`.
std::vector<MeetingRecord> backfills(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                                     const QSet<QString> &backfilled, const QDateTime &now);
// More than two lines spoken by the user.
bool canReview(const MeetingRecord &meeting);
// Meetings among the newest eight of the last 14 days with answer reviews but no score.
std::vector<MeetingRecord> reviews(const std::vector<MeetingRecord> &meetings, const QDateTime &now);
// Interrupted meetings without a recap that ended more than 600 s before
// now, leaving out the live meeting (which may have been stored already).
std::vector<MeetingRecord> interrupted(const std::vector<MeetingRecord> &meetings, const QDateTime &now,
                                       const std::optional<QString> &liveID = std::nullopt);
// Briefs without a date take the start of their meeting (a task's: the one it came from).
std::vector<ContextBrief> datedBriefs(std::vector<ContextBrief> briefs, const std::vector<WorkItem> &tasks,
                                      const std::vector<MeetingRecord> &meetings);

} // namespace CatchUp
} // namespace doduvadiv
