#pragma once

#include "records/MeetingRecord.h"
#include "records/TermEntry.h"
#include "records/UserProfile.h"

#include <QDateTime>
#include <vector>

namespace doduvadiv {

// The glossary the user sees, derived from the hints of every meeting and the
// profile's known terms; nothing here touches a file.
struct TermIndex {
    static constexpr int maxMeetingsCounted = 5;
    static constexpr double pointsPerMeeting = 6;
    static constexpr double maxDaysCounted = 30;
    static constexpr double pointsLostPerDay = 1.5;

    // One entry per term key, latest seen first, then by term.
    static std::vector<TermEntry> build(const std::vector<MeetingRecord> &meetings, const UserProfile &profile);
    // The same of records held elsewhere, none copied.
    static std::vector<TermEntry> buildFrom(std::vector<const MeetingRecord *> meetings, const UserProfile &profile);
    // The unknown, not probably-known terms most worth studying; at most `limit` of them.
    static std::vector<TermEntry> toLearn(const std::vector<TermEntry> &entries, const QDateTime &now, int limit);
};

} // namespace doduvadiv
