/*
 * Turns the successive tentative texts of an utterance into keys that become certain, judging each
 * text against the one before it.
 */
#include "hints/PartialTerms.h"

namespace doduvadiv {

QList<QString> PartialTerms::partial(const QList<Found> &found) {
    QList<QString> now;
    QSet<QString> held;
    for (const Found &f : found) {
        held.insert(f.key);
        if (m_certain.contains(f.key))
            continue;
        const bool before = m_previous.contains(f.key);
        bool certain = false;
        switch (m_rule) {
        case Rule::FirstPartial: certain = true; break;
        case Rule::TwoPartials: certain = before; break;
        case Rule::WordAfter: certain = f.wordAfter; break;
        case Rule::Both: certain = before && f.wordAfter; break;
        }
        if (certain) {
            m_certain.insert(f.key);
            now.append(f.key);
        }
    }
    // Replaced, not merged, so a key must be held twice running: under TwoPartials, texts holding
    // a, nothing, a, a make it certain at the fourth.
    m_previous = std::move(held);
    return now;
}

void PartialTerms::utteranceEnded() {
    m_previous.clear();
    m_certain.clear();
}

} // namespace doduvadiv
