#include "records/TermIndex.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace doduvadiv {

std::vector<TermEntry> TermIndex::build(const std::vector<MeetingRecord> &meetings, const UserProfile &profile) {
    std::vector<const MeetingRecord *> records;
    records.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        records.push_back(&m);
    return buildFrom(std::move(records), profile);
}

std::vector<TermEntry> TermIndex::buildFrom(std::vector<const MeetingRecord *> ordered, const UserProfile &profile) {
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt < b->startedAt; });

    // Each key's hints are followed by pointer and the entry is made once at
    // the end: copying the latest hint (with its research) at every sighting
    // cost most of a start's home page.
    struct Seen {
        const Hint *first = nullptr;
        const Hint *latest = nullptr;
        const Hint *explained = nullptr; // the latest with an explanation
        const Hint *researched = nullptr;
        const Hint *sourced = nullptr;
        const Hint *heard = nullptr;
        const MeetingRecord *latestMeeting = nullptr;
        decltype(Hint::unfamiliarity) unfamiliarity = 0;
        QStringList meetingIDs;
    };
    // A meeting's id is new to a key's list unless the key's latest meeting
    // is this one or another record has the same id (a copied file): only
    // then is the list searched, so a term heard in most meetings does not
    // search its whole list once per meeting.
    QSet<QString> ids, sharedIDs;
    for (const MeetingRecord *m : ordered) {
        if (m->hints.empty())
            continue;
        if (ids.contains(m->id))
            sharedIDs.insert(m->id);
        else
            ids.insert(m->id);
    }
    QHash<QString, Seen> byKey;
    for (const MeetingRecord *m : ordered) {
        const bool shared = sharedIDs.contains(m->id);
        for (const Hint &hint : m->hints) {
            const QString key = UserProfile::termKey(hint.term);
            if (key.isEmpty())
                continue;
            Seen &e = byKey[key];
            if (!e.first) {
                e.first = &hint;
                e.unfamiliarity = hint.unfamiliarity;
            }
            if (e.latestMeeting != m && !(shared && e.meetingIDs.contains(m->id)))
                e.meetingIDs.append(m->id);
            e.latest = &hint;
            e.latestMeeting = m;
            if (!hint.explanation.isEmpty())
                e.explained = &hint;
            if (hint.research)
                e.researched = &hint;
            if (hint.source)
                e.sourced = &hint;
            if (hint.heardAs)
                e.heard = &hint;
            e.unfamiliarity = std::max(e.unfamiliarity, hint.unfamiliarity);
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
        const Seen &seen = *it;
        TermEntry e;
        e.key = it.key();
        e.term = seen.latest->term;
        e.explanation = (seen.explained ? seen.explained : seen.first)->explanation;
        e.research = (seen.researched ? seen.researched : seen.first)->research;
        e.unfamiliarity = seen.unfamiliarity;
        e.rating = Hint::ratingFor(seen.unfamiliarity);
        e.source = (seen.sourced ? seen.sourced : seen.first)->source;
        e.heardAs = (seen.heard ? seen.heard : seen.first)->heardAs;
        e.meetingIDs = seen.meetingIDs;
        e.lastSeen = seen.latestMeeting->startedAt;
        e.timesSeen = int(seen.meetingIDs.size());
        e.latestHint = *seen.latest;
        e.latestMeetingID = seen.latestMeeting->id;
        // Every written form of an entry has the entry's key.
        e.known = profile.knownTerms.contains(UserProfile::normalize(e.term)) || knownKeys.contains(e.key);
        out.push_back(std::move(e));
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
