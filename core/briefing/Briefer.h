#pragma once

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "memory/PersonNote.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv::Briefer {

// Which meeting to brief next, which briefings to announce, the briefing
// prompt and the clean-up of its reply. Pure functions, any thread.

inline constexpr qint64 writeAhead = 1'800; // seconds before the start a meeting is due
inline constexpr qint64 notifyAhead = 300;  // seconds before the start a briefing is announced

// The earliest meeting starting within `writeAhead` that has no briefing yet.
std::optional<UpcomingMeeting> due(const std::vector<UpcomingMeeting> &events,
                                   const std::vector<MeetingBriefing> &briefings, const QDateTime &now);
// Unannounced briefings of meetings starting within `notifyAhead`, or that
// began less than a minute ago.
std::vector<MeetingBriefing> toNotify(const std::vector<MeetingBriefing> &briefings, const QDateTime &now);

QString prompt(const UpcomingMeeting &event, const std::vector<MeetingRecord> &related,
               const std::vector<WorkItem> &tasks, const QStringList &terms, const QString &prepared,
               const std::vector<PersonNote> &people, const UserProfile &profile, bool search, const QString &told);

// The reply without its heading line, empty bullets and placeholder lines.
QString clean(const QString &text);
// A line that only says there is nothing ("n/a", "(none)"…).
bool isNothing(const QString &text);

} // namespace doduvadiv::Briefer
