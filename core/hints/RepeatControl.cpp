/*
 * Compares questions and answer lines as sets of keywords, so that a rewording still counts as a
 * repeat. An investigation takes a slot in startInvestigation, which investigationEnded gives
 * back. The lists of answered questions and shown lines grow as the meeting goes on and feed the
 * later checks. The configuration is held by reference, so changed limits apply from the next
 * call.
 */
#include "hints/RepeatControl.h"

#include "base/Keywords.h"
#include "base/TermMatch.h"
#include "base/Text.h"

#include <algorithm>
#include <vector>

namespace doduvadiv {

namespace {
qsizetype common(const QSet<QString> &a, const QSet<QString> &b) {
    const QSet<QString> &small = a.size() <= b.size() ? a : b;
    const QSet<QString> &large = a.size() <= b.size() ? b : a;
    qsizetype n = 0;
    for (const QString &w : small)
        n += large.contains(w) ? 1 : 0;
    return n;
}

// Share of the smaller set that the other also holds: 3 common words between sets of 4 and 10 give
// 0.75. The divisor is at least 1, so an empty set gives 0 instead of a division by zero.
double overlap(const QSet<QString> &a, const QSet<QString> &b) {
    return double(common(a, b)) / double(std::max<qsizetype>(1, std::min(a.size(), b.size())));
}

const QStringList &meaningPhrases() {
    static const QStringList phrases{QStringLiteral("what is"),   QStringLiteral("what's"),
                                     QStringLiteral("what are"),  QStringLiteral("what does"),
                                     QStringLiteral("what do"),   QStringLiteral("meaning of"),
                                     QStringLiteral("stand for")};
    return phrases;
}

} // namespace

QSet<QString> RepeatControl::keywords(const QString &text) {
    return Keywords::words(text, {.minCharacters = 4, .stopWords = false});
}

QSet<QString> RepeatControl::letterWords(const QString &text) {
    return Keywords::words(text, {.minCharacters = 4, .numbers = false, .stopWords = false});
}

bool RepeatControl::startInvestigation(const QString &question, double now) {
    if (m_runningInvestigations >= m_config.maxInvestigations)
        return false;
    const QSet<QString> words = keywords(question);
    const double dedupe = m_config.investigationDedupe;
    // Old entries go before the comparison, so the same question can be investigated again once
    // the dedupe time has passed.
    m_investigated.removeIf([now, dedupe](const Investigated &e) { return now - e.time > dedupe; });
    for (const Investigated &e : std::as_const(m_investigated)) {
        if (overlap(words, e.words) >= investigatedOverlap)
            return false;
    }
    // Slot and keywords are taken together after both checks, so a refused question uses no slot
    // and does not prolong the earlier entry.
    m_investigated.append(Investigated{words, now});
    ++m_runningInvestigations;
    return true;
}

SuggestedAnswer RepeatControl::dropRepeats(SuggestedAnswer card, const QStringList &shown) {
    if (shown.isEmpty())
        return card;
    std::vector<QSet<QString>> shownWords;
    shownWords.reserve(size_t(shown.size()));
    for (const QString &line : shown)
        shownWords.push_back(keywords(line));
    auto isRepeat = [&](const QString &line) {
        const QSet<QString> words = keywords(line);
        if (words.size() < repeatMinWords)
            return false;
        for (const QSet<QString> &s : shownWords) {
            // Measured against the line's own keywords: 3 of 5 found in one shown line make a
            // repeat. Matches spread over several shown lines do not add up.
            if (double(common(words, s)) / double(words.size()) >= investigatedOverlap)
                return true;
        }
        return false;
    };
    QStringList kept;
    for (const QString &point : std::as_const(card.points)) {
        if (!isRepeat(point))
            kept.append(point);
    }
    card.points = kept;
    // A repeated opener gives way to the first surviving point. With no point left it stays, so
    // the card keeps a line.
    if (!card.points.isEmpty() && isRepeat(card.opener))
        card.opener = card.points.takeFirst();
    return card;
}

void RepeatControl::noteShown(const SuggestedAnswer &card) {
    if (!card.opener.isEmpty())
        m_shownNotes.append(card.opener);
    for (const QString &point : card.points) {
        if (!point.isEmpty())
            m_shownNotes.append(point);
    }
    if (m_shownNotes.size() > shownKept)
        m_shownNotes.remove(0, m_shownNotes.size() - shownKept);
}

bool RepeatControl::alreadyAnswered(const QString &question) const {
    const QSet<QString> q = letterWords(question);
    // With 8 answered questions the comparison starts at index 3 and covers the last 5.
    const qsizetype from = std::max<qsizetype>(0, m_answeredQuestions.size() - answeredCompared);
    for (qsizetype i = from; i < m_answeredQuestions.size(); ++i) {
        if (overlap(q, letterWords(m_answeredQuestions.at(i))) >= answeredOverlap)
            return true;
    }
    return false;
}

bool RepeatControl::asksForATermShown(const QString &question, const QStringList &hints) {
    const QString lowered = question.toLower();
    const bool aboutMeaning = std::any_of(meaningPhrases().cbegin(), meaningPhrases().cend(),
                                          [&](const QString &p) { return lowered.contains(p); });
    if (!aboutMeaning)
        return false;
    for (const QString &term : hints) {
        const QString t = term.toLower();
        if (Text::characterCount(t) < 2)
            continue;
        if (TermMatch::pattern(t).match(lowered).hasMatch())
            return true;
    }
    return false;
}

// Stops at zero, since a negative count would let extra investigations start.
void RepeatControl::investigationEnded() { m_runningInvestigations = std::max(0, m_runningInvestigations - 1); }

} // namespace doduvadiv
