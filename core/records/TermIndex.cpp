#include "records/TermIndex.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace doduvadiv {

std::vector<TermEntry> TermIndex::build(const std::vector<MeetingRecord> &meetings, const UserProfile &profile) {
    std::vector<const MeetingRecord *> ordered;
    ordered.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt < b->startedAt; });

    QHash<QString, TermEntry> byKey;
    // The meetings of each entry as a set beside its list: a term heard in
    // most meetings would otherwise search its whole list once per meeting.
    QHash<QString, QSet<QString>> meetingsOf;
    for (const MeetingRecord *m : ordered) {
        for (const Hint &hint : m->hints) {
            const QString key = UserProfile::termKey(hint.term);
            if (key.isEmpty())
                continue;
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                TermEntry e;
                e.key = key;
                e.term = hint.term;
                e.explanation = hint.explanation;
                e.research = hint.research;
                e.unfamiliarity = hint.unfamiliarity;
                e.rating = Hint::ratingFor(hint.unfamiliarity);
                e.source = hint.source;
                e.heardAs = hint.heardAs;
                e.meetingIDs = {m->id};
                e.lastSeen = m->startedAt;
                e.timesSeen = 1;
                e.latestHint = hint;
                e.latestMeetingID = m->id;
                byKey.insert(key, std::move(e));
                meetingsOf[key].insert(m->id);
                continue;
            }
            TermEntry &e = *it;
            if (!hint.explanation.isEmpty())
                e.explanation = hint.explanation;
            if (hint.research)
                e.research = hint.research;
            e.unfamiliarity = std::max(e.unfamiliarity, hint.unfamiliarity);
            if (hint.source)
                e.source = hint.source;
            if (hint.heardAs)
                e.heardAs = hint.heardAs;
            e.term = hint.term;
            QSet<QString> &seen = meetingsOf[key];
            if (!seen.contains(m->id)) {
                seen.insert(m->id);
                e.meetingIDs.append(m->id);
                e.timesSeen += 1;
            }
            e.lastSeen = m->startedAt;
            e.latestHint = hint;
            e.latestMeetingID = m->id;
            e.rating = Hint::ratingFor(e.unfamiliarity);
        }
    }

    // UserProfile::knows, with the keys of the known terms worked out once
    // rather than once per entry.
    QSet<QString> knownKeys;
    for (const QString &k : profile.knownTerms)
        knownKeys.insert(UserProfile::termKey(k));
    std::vector<TermEntry> out;
    out.reserve(byKey.size());
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        // Every written form of an entry has the entry's key.
        it->known = profile.knownTerms.contains(UserProfile::normalize(it->term)) || knownKeys.contains(it->key);
        out.push_back(std::move(*it));
    }
    std::stable_sort(out.begin(), out.end(), [](const TermEntry &a, const TermEntry &b) {
        if (a.lastSeen != b.lastSeen)
            return a.lastSeen > b.lastSeen;
        return a.term < b.term;
    });
    return out;
}

std::vector<TermEntry> TermIndex::toLearn(const std::vector<TermEntry> &entries, const QDateTime &now, int limit) {
    struct Scored {
        const TermEntry *entry;
        double score;
    };
    std::vector<Scored> kept;
    for (const TermEntry &e : entries) {
        if (e.known || e.rating == Hint::Rating::ProbablyKnown)
            continue;
        const double days = std::max(0.0, double(e.lastSeen.msecsTo(now)) / 86400000.0);
        const double score = std::min(e.timesSeen, maxMeetingsCounted) * pointsPerMeeting + double(e.unfamiliarity) -
                             std::min(days, maxDaysCounted) * pointsLostPerDay;
        kept.push_back({&e, score});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    std::vector<TermEntry> out;
    for (const Scored &s : kept) {
        if (int(out.size()) >= std::max(0, limit))
            break;
        out.push_back(*s.entry);
    }
    return out;
}

} // namespace doduvadiv
