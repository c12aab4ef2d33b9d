#pragma once

#include "agent/SavedChat.h"
#include "demo/DemoScript.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/WorkItem.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The made-up working week the demo seed puts into a workspace without
// meetings: four past meetings, two spaces, four saved Ask chats and five
// tasks; and the profile it writes into every workspace. Pure, any thread;
// `now` is the clock reading of the seed's fresh-workspace branch. Meeting
// times are wall times on calendar days of the local zone (DemoTime).
namespace doduvadiv::Demo {

// The profile's name (the demo user's full name) and role.
QString profileName();
QString profileRole();

// A past meeting and the name of the space it is filed in (none for the 1:1).
struct WeekMeeting {
    MeetingRecord record;
    std::optional<QString> space;
};

// M1 "Platform standup" (its transcript and hints from `script`'s say and hint
// steps, then the user's two lines), M2 "Q4 planning", M3 "Design review:
// checkout", M4 the 1:1; in the order the seed stores them.
std::vector<WeekMeeting> weekMeetings(const QDateTime &now, const std::vector<Step> &script);

// "Platform team" then "Planning", in the order the seed creates (and
// prepends) them; each with a new id.
std::vector<Space> weekSpaces();

// The four saved chats, newest first, each a question and a "…" reply.
std::vector<SavedChat> weekChats(const QDateTime &now);

// T1 to T5, taking meeting ids and titles from `meetings` as weekMeetings
// built them (M1, M1, M2, M3, M4); only T5 is done (yesterday 10:00).
std::vector<WorkItem> weekTasks(const QDateTime &now, const std::vector<WeekMeeting> &meetings);

} // namespace doduvadiv::Demo
