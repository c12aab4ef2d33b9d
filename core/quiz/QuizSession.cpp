/*
 * Builds one round of quiz questions from term entries and their stored progress. Entries without
 * a meaning drop out, a pool is chosen from the rest, and the pool is ranked by least practice,
 * cut to the requested count and only then shuffled. Each remaining entry gets its question kind
 * from its place in the shuffled order. Wrong options are drawn from all usable entries, not just
 * the pool. Every random step uses the caller's Random, so the order of the shuffles is part of
 * what a seed reproduces.
 */
#include "quiz/Quiz.h"

#include "base/Text.h"
#include "records/TermEntry.h"

#include <algorithm>

namespace doduvadiv::Quiz {

namespace {
// Below this many usable terms a choice question has no three wrong options.
constexpr qsizetype enoughForChoice = 4;

// Mixed alternates by position: with grading and enough terms, indexes 0, 1, 2, 3 give Choice,
// Explain, Choice, Explain. Without grading Mixed and Explain both give Choice even when terms are
// too few, and session then skips the question.
Kind kindFor(Mode mode, bool canGrade, bool enough, qsizetype index) {
    switch (mode) {
    case Mode::Mixed:
        if (!canGrade)
            return Kind::Choice;
        return index % 2 == 1 || !enough ? Kind::Explain : Kind::Choice;
    case Mode::Choice:
        return enough ? Kind::Choice : Kind::Explain;
    case Mode::Explain:
        break;
    }
    return canGrade ? Kind::Explain : Kind::Choice;
}
} // namespace

std::vector<Question> session(const std::vector<TermEntry> &entries, const ProgressMap &progress, Mode mode,
                              qsizetype count, const std::optional<QSet<QString>> &only, bool canGrade,
                              const QDateTime &, Random &random) {
    // Entries with a meaning to check against, in the caller's order.
    std::vector<const TermEntry *> usable;
    usable.reserve(entries.size());
    for (const TermEntry &e : entries)
        if (!Text::trimmedBlanks(e.explanation).isEmpty())
            usable.push_back(&e);
    if (usable.empty())
        return {};
    const bool enough = qsizetype(usable.size()) >= enoughForChoice;

    // The first rule that yields anything: the named terms, those not known, all.
    std::vector<const TermEntry *> pool;
    // A set that is empty or names no usable term leaves the pool empty, so the next rule applies
    // instead of the round being empty.
    if (only) {
        for (const TermEntry *e : usable)
            if (only->contains(e->key))
                pool.push_back(e);
    }
    if (pool.empty()) {
        for (const TermEntry *e : usable)
            if (!e->known)
                pool.push_back(e);
    }
    if (pool.empty())
        pool = usable;

    // Least practised first: lower streak, then answered longest ago (never
    // answered before any date); ties keep the input order.
    struct Ranked {
        const TermEntry *entry;
        qint64 streak;
        std::optional<QDateTime> last;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(pool.size());
    for (const TermEntry *e : pool) {
        const auto p = progress.find(e->key);
        ranked.push_back(p == progress.end() ? Ranked{e, 0, std::nullopt} : Ranked{e, p->second.streak, p->second.last});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.streak != b.streak)
            return a.streak < b.streak;
        if (a.last.has_value() != b.last.has_value())
            return !a.last.has_value();
        // Here both dates are set or both are absent, so testing a.last guards both dereferences.
        // Two absent dates compare as equal, which keeps the input order.
        return a.last && *a.last < *b.last;
    });
    // Cutting before the shuffle keeps the least practised terms; shuffling first would pick them
    // at random. A negative count is taken as 0.
    if (qsizetype(ranked.size()) > std::max<qsizetype>(count, 0))
        ranked.resize(size_t(std::max<qsizetype>(count, 0)));
    random.shuffle(ranked);

    std::vector<Question> out;
    out.reserve(ranked.size());
    for (qsizetype index = 0; index < qsizetype(ranked.size()); ++index) {
        const TermEntry &entry = *ranked[size_t(index)].entry;
        Question q(kindFor(mode, canGrade, enough, index), entry.key, entry.term, entry.explanation, {}, 0,
                   std::nullopt);
        if (q.kind == Kind::Choice) {
            if (!enough)
                continue; // a choice question without options is never asked
            std::vector<const TermEntry *> others;
            others.reserve(usable.size());
            // Compared by key, not by address, so a second entry with the same key is not offered
            // as a wrong option.
            for (const TermEntry *e : usable)
                if (e->key != entry.key)
                    others.push_back(e);
            random.shuffle(others);
            for (size_t i = 0; i < std::min<size_t>(3, others.size()); ++i)
                q.options.append(others[i]->explanation);
            q.options.append(entry.explanation);
            random.shuffle(q.options);
            q.correct = std::max<qsizetype>(q.options.indexOf(entry.explanation), 0);
        }
        out.push_back(std::move(q));
    }
    return out;
}

} // namespace doduvadiv::Quiz
