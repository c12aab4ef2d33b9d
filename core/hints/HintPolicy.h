#pragma once

#include "records/ContextPack.h"
#include "records/TermCandidate.h"
#include "records/UserProfile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace doduvadiv {

// Scores spotted terms against what the user and the meeting's pack already
// know, and picks the few worth showing.
struct HintPolicy {
    int threshold = 0;               // 0-100: a candidate needs at least this score
    double minGap = 0;               // seconds after a hint during which only one strong candidate may show
    int knownInWorkspacePenalty = 0; // taken off terms the pack's glossary marks as known

    struct Scored {
        TermCandidate candidate;
        int score = 0;
        friend bool operator==(const Scored &, const Scored &) = default;
    };

    // A candidate this strong may show even right after another hint.
    static constexpr int strongScore = 85;
    // Most hints chosen from one spot.
    static constexpr int maxPerSpot = 2;
    // Terms this short and all lower case are usually filler, not names.
    static constexpr int shortTermLength = 2;
    static constexpr int shortTermPenalty = 40;

    // Whether the first glossary entry with a term key marks the term known,
    // built once per pack so scoring does not recompute the keys.
    class GlossaryIndex {
    public:
        GlossaryIndex() = default;
        explicit GlossaryIndex(const ContextPack &pack);
        // Absent when no entry has the key.
        std::optional<bool> userKnows(const QString &key) const;

    private:
        QHash<QString, bool> m_known;
    };

    // `index` may be given for `pack` to save work; it must have been built from it.
    int score(const TermCandidate &candidate, const UserProfile &profile, const ContextPack &pack,
              const GlossaryIndex *index = nullptr) const;

    std::vector<Scored> select(const std::vector<TermCandidate> &candidates, const UserProfile &profile,
                               const ContextPack &pack, QSet<QString> alreadyHinted,
                               std::optional<double> lastHintTime, double now,
                               const GlossaryIndex *index = nullptr) const;

    friend bool operator==(const HintPolicy &, const HintPolicy &) = default;
};

} // namespace doduvadiv
