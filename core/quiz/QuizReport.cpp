/*
 * Computes the practice report from finished rounds, per-term progress and the glossary. Rounds
 * tied to an event are left out first; the remaining ones are put in date order for the trend,
 * then their answers are tallied by kind. The weak terms come from the progress map instead,
 * joined to the glossary by key. The working lists hold pointers into the caller's containers, so
 * those must stay unchanged during the call.
 */
#include "quiz/Quiz.h"

#include "records/TermEntry.h"

#include <QHash>

#include <algorithm>

namespace doduvadiv::Quiz {

namespace {
qint64 percentOf(qint64 right, qint64 total) { return total == 0 ? 0 : right * 100 / total; }

// The share of right answers over every answer of the rounds.
qint64 groupPercent(std::vector<const Round *>::const_iterator from, std::vector<const Round *>::const_iterator to) {
    qint64 right = 0, total = 0;
    for (auto it = from; it != to; ++it) {
        right += (*it)->right();
        total += qint64((*it)->answers.size());
    }
    return percentOf(right, total);
}

// Rounds compared for the trend at each end: none below 4 rounds.
qsizetype trendWindow(qsizetype rounds) {
    // Twice the result never exceeds the number of rounds, which keeps both trend ranges inside
    // the list. Five rounds give 2, nine give 4, and ten or more give 5.
    if (rounds >= 10)
        return 5;
    return rounds >= 4 ? rounds / 2 : 0;
}
} // namespace

std::optional<Report> report(const std::vector<Round> &rounds, const ProgressMap &progress,
                             const std::vector<TermEntry> &entries, qsizetype limit) {
    std::vector<const Round *> practice;
    qint64 answers = 0;
    for (const Round &r : rounds)
        if (!r.isPrep()) {
            practice.push_back(&r);
            answers += qint64(r.answers.size());
        }
    // Rounds without answers do not count as practice here; past this point the total is above
    // zero.
    if (answers == 0)
        return std::nullopt;
    std::stable_sort(practice.begin(), practice.end(), [](const Round *a, const Round *b) { return a->date < b->date; });

    Report out;
    out.rounds = qint64(practice.size());
    out.answers = answers;
    if (const qsizetype k = trendWindow(qsizetype(practice.size()))) {
        const auto end = practice.cend();
        // The latest k rounds against the k just before them, in percentage points, negative when
        // results fell. With 12 rounds the oldest two are ignored. This relies on the date sort
        // above.
        out.trend = groupPercent(end - k, end) - groupPercent(end - 2 * k, end - k);
    }

    qint64 right = 0, choice = 0, choiceRight = 0, explain = 0, explainRight = 0, scored = 0, scoreSum = 0;
    for (const Round *r : practice)
        for (const Answer &a : r->answers) {
            right += a.right;
            if (a.kind == Kind::Choice) {
                ++choice;
                choiceRight += a.right;
            } else {
                ++explain;
                explainRight += a.right;
                if (a.score) {
                    ++scored;
                    scoreSum += *a.score;
                }
            }
        }
    out.overall = percentOf(right, answers);
    if (choice)
        out.choice = percentOf(choiceRight, choice);
    if (explain)
        out.explain = percentOf(explainRight, explain);
    // A whole-number mean over the explain answers that have a score: 80 and 75 give 77. Those
    // without one still count in `explain`.
    if (scored)
        out.explainMatch = scoreSum / scored;

    // The first entry of a key wins.
    QHash<QString, const TermEntry *> byKey;
    byKey.reserve(qsizetype(entries.size()));
    for (const TermEntry &e : entries)
        if (!byKey.contains(e.key))
            byKey.insert(e.key, &e);

    struct Weak {
        WeakTerm term;
        const Progress *progress;
    };
    std::vector<Weak> weak;
    for (const auto &[key, p] : progress) {
        // A key with no glossary entry yields a null pointer, which the next test must check
        // before it reads `known`.
        const TermEntry *entry = byKey.value(key);
        // Readiness outweighs the total: a term with 5 right of 8 is left out once its last three
        // answers were right.
        if (!entry || entry->known || p.attempts < 1 || p.correct >= p.attempts || p.ready())
            continue;
        weak.push_back({WeakTerm{key, entry->term, p.attempts, p.correct, p.missing}, &p});
    }
    // Weakest first, then the lower streak, then the more recently answered;
    // a term never dated comes last among equals. Ties keep key order.
    std::stable_sort(weak.begin(), weak.end(), [](const Weak &a, const Weak &b) {
        if (a.term.percent() != b.term.percent())
            return a.term.percent() < b.term.percent();
        if (a.progress->streak != b.progress->streak)
            return a.progress->streak < b.progress->streak;
        if (a.progress->last.has_value() != b.progress->last.has_value())
            return a.progress->last.has_value();
        return a.progress->last && *a.progress->last > *b.progress->last;
    });
    // A negative limit counts as 0, and a limit beyond the list takes all of it. Sorting has to be
    // finished by now, as each term is moved out.
    for (qsizetype i = 0; i < std::min<qsizetype>(std::max<qsizetype>(limit, 0), qsizetype(weak.size())); ++i)
        out.weak.push_back(std::move(weak[size_t(i)].term));
    return out;
}

} // namespace doduvadiv::Quiz
