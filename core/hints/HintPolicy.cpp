/*
 * Ranks spotted terms from 0 to 100 and picks the few worth a hint. select runs each candidate
 * through score, sorts, filters by threshold and term key, then applies either the gap rule or the
 * cap per spot. Nothing is kept between calls: the caller supplies the keys already hinted, the
 * last hint time and the clock.
 */
#include "hints/HintPolicy.h"

#include "base/Text.h"

#include <algorithm>

namespace doduvadiv {

HintPolicy::GlossaryIndex::GlossaryIndex(const ContextPack &pack) {
    for (const GlossaryEntry &entry : pack.glossary) {
        const QString key = UserProfile::termKey(entry.term);
        if (!m_known.contains(key)) // only the first entry with the key counts
            m_known.insert(key, entry.userKnows);
    }
}

std::optional<bool> HintPolicy::GlossaryIndex::userKnows(const QString &key) const {
    const auto it = m_known.constFind(key);
    if (it == m_known.constEnd())
        return std::nullopt;
    return it.value();
}

int HintPolicy::score(const TermCandidate &candidate, const UserProfile &profile, const ContextPack &pack,
                      const GlossaryIndex *index) const {
    if (profile.knows(candidate.term))
        return 0;
    // Wider than int, so taking off penalties cannot overflow before the clamp. A lower-case "ok"
    // with unfamiliarity 60 ends at 60 - 40 = 20.
    qint64 value = candidate.unfamiliarity;
    const QString key = UserProfile::termKey(candidate.term);
    const std::optional<bool> known = index ? index->userKnows(key) : GlossaryIndex(pack).userKnows(key);
    if (known.value_or(false))
        value -= knownInWorkspacePenalty;
    if (Text::characterCount(candidate.term) <= shortTermLength && candidate.term.toLower() == candidate.term)
        value -= shortTermPenalty;
    return int(std::clamp<qint64>(value, 0, 100));
}

std::vector<HintPolicy::Scored> HintPolicy::select(const std::vector<TermCandidate> &candidates,
                                                   const UserProfile &profile, const ContextPack &pack,
                                                   QSet<QString> alreadyHinted, std::optional<double> lastHintTime,
                                                   double now, const GlossaryIndex *index) const {
    // Declared outside the if because index points at it for the rest of the call.
    const GlossaryIndex built = index ? GlossaryIndex() : GlossaryIndex(pack);
    if (!index)
        index = &built;
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (const TermCandidate &c : candidates)
        scored.push_back({c, score(c, profile, pack, index)});
    // Later steps rely on best-first order: the front is the strongest, and cutting the tail drops
    // the weakest. Equal scores keep the candidates' order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    std::vector<Scored> kept;
    for (Scored &s : scored) {
        const QString key = UserProfile::termKey(s.candidate.term);
        if (key.isEmpty() || s.score < threshold || alreadyHinted.contains(key))
            continue;
        // The set is this call's own copy, so this only stops a second candidate with the same
        // key; the higher-scored one came first.
        alreadyHinted.insert(key);
        kept.push_back(std::move(s));
    }

    if (lastHintTime && now - *lastHintTime < minGap) {
        if (kept.empty() || kept.front().score < strongScore)
            return {};
        kept.resize(1);
        return kept;
    }
    if (kept.size() > size_t(maxPerSpot))
        kept.resize(maxPerSpot);
    return kept;
}

} // namespace doduvadiv
