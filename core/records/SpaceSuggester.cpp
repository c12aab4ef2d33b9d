/*
 * Scores each space against one unfiled meeting and names the best one only when it is strong
 * enough and clearly ahead. The members step gathers, per space, the attendees, terms and title
 * words of the meetings filed there, and suggestFrom intersects those sets with the meeting's own.
 * The two lists are paired by index, so the members must be worked out from the same spaces in the
 * same order. One members result can serve many calls of suggestFrom, while suggest does both
 * steps for a single meeting.
 */
#include "records/SpaceSuggester.h"

#include "base/Keywords.h"
#include "base/Text.h"

#include <QHash>
#include <algorithm>

namespace doduvadiv {

namespace {

QSet<QString> lowerAttendees(const MeetingRecord &m) {
    QSet<QString> out;
    for (const QString &a : m.attendees)
        out.insert(a.toLower());
    return out;
}

// Terms trimmed of white space and punctuation, lower-cased. A term of
// punctuation only leaves nothing to share and is left out.
QSet<QString> hintTerms(const MeetingRecord &m) {
    QSet<QString> out;
    for (const Hint &h : m.hints) {
        QString key = Text::normalizedKey(h.term);
        if (!key.isEmpty())
            out.insert(std::move(key));
    }
    return out;
}

// Points into the caller's list of spaces, so it must not outlive the call that built it; the
// suggestion returned at the end holds a copy.
struct Candidate {
    const Space *space;
    double score;
    QStringList reasons;
};

} // namespace

QSet<QString> SpaceSuggester::words(const MeetingRecord &meeting) {
    QStringList parts{meeting.displayTitle()};
    if (meeting.summary) {
        parts << meeting.summary->summary << meeting.summary->keyPoints.join(QLatin1Char(' '))
              << meeting.summary->topics.join(QLatin1Char(' '));
    } else {
        parts << QString() << QString() << QString();
    }
    QStringList terms;
    for (const Hint &h : meeting.hints)
        terms << h.term;
    parts << terms.join(QLatin1Char(' '));
    return Keywords::words(parts.join(QLatin1Char(' ')));
}

std::vector<SpaceSuggester::Members> SpaceSuggester::members(const std::vector<Space> &spaces,
                                                            const std::vector<MeetingRecord> &meetings,
                                                            const QString &except) {
    std::vector<Members> out(spaces.size());
    QHash<QString, std::vector<std::size_t>> slots; // a space id may stand twice in the list
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        slots[spaces[i].id].push_back(i);
        // Filled for every space, with or without meetings, so a new space can still be proposed
        // by its name and description alone.
        out[i].spaceWords = Keywords::words(spaces[i].name + QLatin1Char(' ') + spaces[i].about);
    }
    for (const MeetingRecord &m : meetings) {
        // Leaving out the meeting asked about keeps it from matching its own people and title. An
        // empty `except` leaves out nothing.
        if (!m.spaceID || (!except.isEmpty() && m.id == except))
            continue;
        const auto found = slots.constFind(*m.spaceID);
        // A meeting may hold the id of a space that is not in the list; it then counts for none.
        if (found == slots.constEnd())
            continue;
        const QSet<QString> people = lowerAttendees(m);
        const QSet<QString> terms = hintTerms(m);
        const QSet<QString> title = Keywords::words(m.displayTitle());
        for (std::size_t i : *found) {
            out[i].people.unite(people);
            out[i].terms.unite(terms);
            out[i].titleWords.unite(title);
            out[i].any = true;
        }
    }
    return out;
}

std::optional<SpaceSuggester::Suggestion> SpaceSuggester::suggest(const MeetingRecord &meeting,
                                                                  const std::vector<Space> &spaces,
                                                                  const std::vector<MeetingRecord> &meetings) {
    if (meeting.spaceID || spaces.empty())
        return std::nullopt;
    return suggestFrom(meeting, spaces, members(spaces, meetings, meeting.id));
}

std::optional<SpaceSuggester::Suggestion> SpaceSuggester::suggestFrom(const MeetingRecord &meeting,
                                                                      const std::vector<Space> &spaces,
                                                                      const std::vector<Members> &members) {
    // A different size would make members[i] run past the end or pair a space with another's
    // evidence. Only the size is checked here, not the order.
    if (meeting.spaceID || spaces.empty() || members.size() != spaces.size())
        return std::nullopt;
    const QSet<QString> meetingWords = words(meeting);
    const QSet<QString> meetingPeople = lowerAttendees(meeting);
    const QSet<QString> meetingTerms = hintTerms(meeting);
    const QSet<QString> titleWords = Keywords::words(meeting.displayTitle());

    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        const Space &space = spaces[i];
        const Members &member = members[i];
        double score = 0;
        QStringList reasons;

        // intersect changes the set it is called on, so it works on a copy and the member's words
        // stay whole for the next meeting.
        QStringList sharedWords = QSet<QString>(member.spaceWords).intersect(meetingWords).values();
        if (!sharedWords.isEmpty()) {
            // A QSet has no fixed order; sorting makes the two words quoted in the reason the same
            // on every run.
            std::sort(sharedWords.begin(), sharedWords.end());
            score += pointsPerWord * double(sharedWords.size());
            reasons << QStringLiteral("mentions ") + sharedWords.mid(0, 2).join(QStringLiteral(", "));
        }

        if (member.any) {
            const qsizetype people = QSet<QString>(meetingPeople).intersect(member.people).size();
            if (people > 0) {
                // The cap limits the score but not the text: six shared people give 2 * 4 = 8
                // points and still read as "6 people".
                score += pointsPerPerson * double(std::min<qsizetype>(people, maxPeople));
                reasons << (people == 1 ? QStringLiteral("a person") : QString::number(people) + QStringLiteral(" people")) +
                               QStringLiteral(" from its meetings");
            }
            const qsizetype terms = QSet<QString>(meetingTerms).intersect(member.terms).size();
            if (terms > 0) {
                score += double(std::min<qsizetype>(terms, maxTerms));
                reasons << QString::number(terms) + QStringLiteral(" shared ") +
                               (terms == 1 ? QStringLiteral("term") : QStringLiteral("terms"));
            }
            if (member.titleWords.intersects(titleWords)) {
                score += similarTitlePoints;
                reasons << QStringLiteral("a similar title");
            }
        }
        if (score > 0)
            candidates.push_back({&space, score, reasons});
    }

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    if (candidates.empty())
        return std::nullopt;
    const Candidate &best = candidates.front();
    // One shared word gives 3 points and is not enough; a word and one shared term give 4 and
    // pass.
    if (best.score < threshold)
        return std::nullopt;
    // The lead is measured against the runner-up only: 6 against 4 passes, since 1.5 * 4 is 6, but
    // 6 against 5 would need 7.5. Two equal top scores therefore give no suggestion.
    if (candidates.size() > 1 && best.score < leadFactor * candidates[1].score)
        return std::nullopt;
    QString reason = best.reasons.join(QStringLiteral(", "));
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return Suggestion{*best.space, reason};
}

} // namespace doduvadiv
