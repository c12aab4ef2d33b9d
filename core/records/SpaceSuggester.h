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

    // What the meetings filed in each space share, one entry per space in
    // the order given, leaving out the meetings with id `except`. Worked out
    // once for many meetings scored against the same list, as long as the
    // list holds no filed copy of the meeting asked about.
    struct Members {
        QSet<QString> people;     // lower-cased attendees
        QSet<QString> terms;      // hinted terms, as keys
        QSet<QString> titleWords; // the keywords of their titles
        QSet<QString> spaceWords; // the keywords of the space's name and description
        bool any = false;
    };
    static std::vector<Members> members(const std::vector<Space> &spaces, const std::vector<MeetingRecord> &meetings,
                                        const QString &except = {});

    // `meetings` may hold the meeting itself; it never counts as a member.
    static std::optional<Suggestion> suggest(const MeetingRecord &meeting, const std::vector<Space> &spaces,
                                             const std::vector<MeetingRecord> &meetings);
    // The same with the members already worked out (`members(spaces, meetings)`).
    static std::optional<Suggestion> suggestFrom(const MeetingRecord &meeting, const std::vector<Space> &spaces,
                                                 const std::vector<Members> &members);
    // The words of the title, recap and hinted terms.
    static QSet<QString> words(const MeetingRecord &meeting);
};

} // namespace doduvadiv
