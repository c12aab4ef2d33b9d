#include "records/SpaceSuggester.h"

#include "base/Keywords.h"
#include "base/Text.h"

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

std::optional<SpaceSuggester::Suggestion> SpaceSuggester::suggest(const MeetingRecord &meeting,
                                                                  const std::vector<Space> &spaces,
                                                                  const std::vector<MeetingRecord> &meetings) {
    if (meeting.spaceID || spaces.empty())
        return std::nullopt;
    const QSet<QString> meetingWords = words(meeting);
    const QSet<QString> meetingPeople = lowerAttendees(meeting);
    const QSet<QString> meetingTerms = hintTerms(meeting);
    const QSet<QString> titleWords = Keywords::words(meeting.displayTitle());

    std::vector<Candidate> candidates;
    for (const Space &space : spaces) {
        double score = 0;
        QStringList reasons;

        const QSet<QString> spaceWords = Keywords::words(space.name + QLatin1Char(' ') + space.about);
        QStringList sharedWords = QSet<QString>(spaceWords).intersect(meetingWords).values();
        if (!sharedWords.isEmpty()) {
            std::sort(sharedWords.begin(), sharedWords.end());
            score += pointsPerWord * double(sharedWords.size());
            reasons << QStringLiteral("mentions ") + sharedWords.mid(0, 2).join(QStringLiteral(", "));
        }

        std::vector<const MeetingRecord *> members;
        for (const MeetingRecord &m : meetings)
            if (m.spaceID && *m.spaceID == space.id && m.id != meeting.id)
                members.push_back(&m);

        if (!members.empty()) {
            QSet<QString> memberPeople, memberTerms;
            for (const MeetingRecord *m : members) {
                memberPeople.unite(lowerAttendees(*m));
                memberTerms.unite(hintTerms(*m));
            }
            const qsizetype people = memberPeople.intersect(meetingPeople).size();
            if (people > 0) {
                score += pointsPerPerson * double(std::min<qsizetype>(people, maxPeople));
                reasons << (people == 1 ? QStringLiteral("a person") : QString::number(people) + QStringLiteral(" people")) +
                               QStringLiteral(" from its meetings");
            }
            const qsizetype terms = memberTerms.intersect(meetingTerms).size();
            if (terms > 0) {
                score += double(std::min<qsizetype>(terms, maxTerms));
                reasons << QString::number(terms) + QStringLiteral(" shared ") +
                               (terms == 1 ? QStringLiteral("term") : QStringLiteral("terms"));
            }
            for (const MeetingRecord *m : members) {
                if (Keywords::words(m->displayTitle()).intersects(titleWords)) {
                    score += similarTitlePoints;
                    reasons << QStringLiteral("a similar title");
                    break;
                }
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
    if (best.score < threshold)
        return std::nullopt;
    if (candidates.size() > 1 && best.score < leadFactor * candidates[1].score)
        return std::nullopt;
    QString reason = best.reasons.join(QStringLiteral(", "));
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    return Suggestion{*best.space, reason};
}

} // namespace doduvadiv
