#pragma once

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "memory/PersonNote.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv::TalkingPoints {

// The longer prep document of a meeting: when to (re)write it, its prompt,
// the slides prompt, the clean-up of the reply and the sources it cites.
// Pure functions, any thread.

inline constexpr qint64 writeAhead = 1'800;   // seconds: only meetings this close are refreshed
inline constexpr qint64 refreshCutoff = 300;  // seconds: no refresh this close to the start
inline constexpr qint64 maxRefreshes = 2;
inline constexpr qint64 minRefreshGap = 240;  // seconds since the points were last written

// FNV-1a of the meeting's title, start and end minute, attendee set, notes
// and the related meeting and task identifiers; order and case aside.
QString signature(const UpcomingMeeting &event, const QStringList &related);
// 64-bit FNV-1a of the UTF-8 text in lower-case hexadecimal, no leading zeros.
QString stableHash(const QString &text);
bool isStale(const MeetingBriefing &briefing, const QString &signature, const QDateTime &now);
// The meeting whose talking points to rewrite now; `signatureOf` is asked
// only for meetings that have a briefing.
std::optional<UpcomingMeeting> dueRefresh(const std::vector<UpcomingMeeting> &events,
                                          const std::vector<MeetingBriefing> &briefings,
                                          const std::function<QString(const UpcomingMeeting &)> &signatureOf,
                                          const QDateTime &now);

bool worthDeepPrep(const UpcomingMeeting &event);
bool isPresenting(const UpcomingMeeting &event, std::optional<bool> override);
// Planned length in whole minutes; 30 when the calendar gives 4 or less.
qint64 minutes(const UpcomingMeeting &event);

// What the prompt's knowledge block says; empty when there is nothing.
QString context(const std::vector<MeetingRecord> &related, const std::vector<WorkItem> &tasks,
                const QStringList &terms, const QString &prepared, const std::vector<PersonNote> &people,
                const UserProfile &profile, const QString &told);
QString prompt(const UpcomingMeeting &event, const QString &context, const QStringList &sources,
               const UserProfile &profile, bool presenting, bool canSearch);
QString slidesPrompt(const QString &title, const QString &talkingPoints, const UserProfile &profile);

// The reply without preamble and title lines, then as Briefer::clean leaves it.
QString clean(const QString &text, const QString &title);
// At least 200 characters over more than one line.
bool isUsable(const QString &text);
// Distinct source names cited in brackets, in order of first citation.
QStringList citedSources(const QString &text);

} // namespace doduvadiv::TalkingPoints
