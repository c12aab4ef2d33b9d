#pragma once

#include "records/FollowUpDraft.h"

#include <QString>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;
struct UserProfile;
struct WorkItem;

// The prompt that drafts the follow-up message the user sends the attendees.
// It reads attendee entries through the people index, so it lives with the
// briefings rather than beside the draft record. Pure; any thread.
QString followUpPrompt(const MeetingRecord &meeting, const std::vector<WorkItem> &tasks, FollowUpDraft::Style style,
                       const UserProfile &profile);

} // namespace doduvadiv
