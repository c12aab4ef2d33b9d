#pragma once

#include "records/MeetingRecord.h"
#include "records/Space.h"

#include <QSet>
#include <optional>
#include <vector>

namespace doduvadiv {

// Proposes a space for an unfiled meeting, only when the evidence is clear:
// shared words with the space's name and description, and shared people,
// hinted terms and similar titles with the meetings already in it.
struct SpaceSuggester {
    struct Suggestion {
        Space space;
        QString reason; // "Mentions invoices, a person from its meetings, …"
        bool operator==(const Suggestion &) const = default;
    };

    static constexpr double pointsPerWord = 3;
    static constexpr double pointsPerPerson = 2;
    static constexpr int maxPeople = 4;
    static constexpr int maxTerms = 5;
    static constexpr double similarTitlePoints = 2;
    static constexpr double threshold = 4;
    static constexpr double leadFactor = 1.5;

    // `meetings` may hold the meeting itself; it never counts as a member.
    static std::optional<Suggestion> suggest(const MeetingRecord &meeting, const std::vector<Space> &spaces,
                                             const std::vector<MeetingRecord> &meetings);
    // The words of the title, recap and hinted terms.
    static QSet<QString> words(const MeetingRecord &meeting);
};

} // namespace doduvadiv
