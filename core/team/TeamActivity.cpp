/*
 * Picks out what is worth showing from team data the caller has already fetched: notices and
 * guides to announce, a weekly pulse, and meetings that teammates attend. Nothing is stored here.
 * The caller keeps the returned identifiers and passes them back on the next run, and an absent
 * list marks a first run, which announces nothing. Notification preferences travel as JSON and
 * decide which kinds of notice toAnnounce may post. Addresses are lowercased on both sides before
 * they are compared.
 */
#include "team/TeamActivity.h"

#include "memory/PeopleIndex.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>

namespace doduvadiv::TeamActivity {

namespace {
// 7 × 86,400 seconds; the unit must stay seconds because pulse passes it to addSecs. The month
// below is 30 × 86,400.
constexpr qint64 weekSeconds = 604'800;
constexpr qint64 monthSeconds = 2'592'000;
} // namespace

// Done leaves the switch and shares the final return, so a path out exists for every value. The
// guides flag plays no part here, as guides are not notices.
bool NotifyPrefs::allows(Discussion::Notice::Kind kind) const {
    using Kind = Discussion::Notice::Kind;
    switch (kind) {
    case Kind::Mention:
        return mentions;
    case Kind::Comment:
        return comments;
    case Kind::Assign:
        return assignments;
    case Kind::Done:
        break;
    }
    return done;
}

QJsonObject NotifyPrefs::toJson() const {
    return QJsonObject{{QStringLiteral("mentions"), mentions},
                       {QStringLiteral("comments"), comments},
                       {QStringLiteral("assignments"), assignments},
                       {QStringLiteral("done"), done},
                       {QStringLiteral("guides"), guides}};
}

// Strict on purpose of the contract: a missing key reads as an undefined value, which is not a
// boolean, so four flags or a 1 in place of true give none. Extra keys are ignored.
std::optional<NotifyPrefs> NotifyPrefs::fromData(const QByteArray &data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    NotifyPrefs prefs;
    // The two arrays are paired by position. A new flag needs an entry in both, in the same place,
    // and a higher loop bound.
    bool *const flags[] = {&prefs.mentions, &prefs.comments, &prefs.assignments, &prefs.done, &prefs.guides};
    const char *const keys[] = {"mentions", "comments", "assignments", "done", "guides"};
    for (int i = 0; i < 5; ++i) {
        const QJsonValue v = o.value(QLatin1String(keys[i]));
        if (!v.isBool())
            return std::nullopt;
        *flags[i] = v.toBool();
    }
    return prefs;
}

Announce toAnnounce(const std::vector<Discussion::Notice> &unread, const std::optional<QStringList> &shown,
                    const NotifyPrefs &prefs) {
    Announce out;
    // Only the front of the list is used: of 250 unread notices the first 200 are remembered and
    // may be posted, the other 50 are neither.
    const size_t kept = std::min(unread.size(), size_t(rememberedNotices));
    out.remember.reserve(qsizetype(kept));
    for (size_t i = 0; i < kept; ++i)
        out.remember.append(unread[i].id);
    // An absent list differs from an empty one: with an empty list each kept notice that the
    // preferences allow is posted.
    if (!shown)
        return out;
    const QSet<QString> seen(shown->cbegin(), shown->cend());
    // A notice the preferences refuse is still in remember, so switching its kind on later does
    // not bring it up again.
    for (size_t i = 0; i < kept; ++i)
        if (!seen.contains(unread[i].id) && prefs.allows(unread[i].kind))
            out.post.push_back(unread[i]);
    return out;
}

std::vector<TeamTools::Guide> newGuides(const std::vector<TeamTools::Guide> &guides,
                                        const std::optional<QStringList> &known, const std::optional<QString> &me) {
    if (!known)
        return {};
    const QSet<QString> seen(known->cbegin(), known->cend());
    // Lowercased once for the whole loop. Without `me` no guide counts as the user's own, and only
    // `known` filters.
    const std::optional<QString> mine = me ? std::optional<QString>(me->toLower()) : std::nullopt;
    std::vector<TeamTools::Guide> out;
    for (const TeamTools::Guide &g : guides)
        if (!seen.contains(g.id) && !(mine && g.addedBy.email.toLower() == *mine))
            out.push_back(g);
    return out;
}

Pulse pulse(const std::vector<Shares::Listed> &shares, const QDateTime &now) {
    const QDateTime weekAgo = now.addSecs(-weekSeconds);
    const QDateTime monthAgo = now.addSecs(-monthSeconds);
    Pulse out;
    QHash<QString, qint64> counts;
    for (const Shares::Listed &s : shares) {
        const std::optional<QDateTime> start = s.startDate(); // none counts as the distant past
        if (!start)
            continue;
        // Both limits are strict: a recap that started exactly 604,800 seconds before `now` is no
        // longer counted for the week.
        if (*start > weekAgo)
            ++out.notesThisWeek;
        if (*start > monthAgo)
            ++counts[s.owner.displayName()];
    }
    // Equal counts: the name first in code-point order of its composed form
    // (UTF-16 order differs above U+FFFF).
    const auto key = [](const QString &name) { return name.normalized(QString::NormalizationForm_C).toUcs4(); };
    // Each stored count is at least 1, so the first entry beats 0, and an empty table leaves
    // topSharer absent. QHash has no fixed order; the key comparison makes a tie of 3 against 3
    // give the same name on each run.
    qint64 best = 0;
    QList<uint> bestKey;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QList<uint> k = key(it.key());
        if (it.value() > best || (it.value() == best && k < bestKey)) {
            best = it.value();
            bestKey = k;
            out.topSharer = it.key();
        }
    }
    return out;
}

std::vector<MeetingTeammates> meetingsWithTeammates(const std::vector<UpcomingMeeting> &meetings,
                                                    const std::vector<Teams::Member> &members,
                                                    const QSet<QString> &myEmails) {
    QSet<QString> mine;
    for (const QString &e : myEmails)
        mine.insert(e.toLower());
    // The pointers refer to elements of `members`, which stays unchanged during the call; the
    // results hold copies.
    QHash<QString, const Teams::Member *> teammates;
    for (const Teams::Member &m : members) {
        const QString email = m.email.toLower();
        // The first member with a given address wins, and the user is left out by flag or by
        // address.
        if (m.you || mine.contains(email) || teammates.contains(email))
            continue;
        teammates.insert(email, &m);
    }
    std::vector<MeetingTeammates> out;
    for (const UpcomingMeeting &meeting : meetings) {
        std::vector<Teams::Member> found;
        // An attendee listed twice under one address adds the teammate once, at the first
        // position.
        QSet<const Teams::Member *> seen;
        for (const QString &attendee : meeting.attendees) {
            const std::optional<QString> email = PeopleIndex::parse(attendee).email;
            if (!email)
                continue;
            const Teams::Member *member = teammates.value(email->toLower());
            if (member && !seen.contains(member)) {
                seen.insert(member);
                found.push_back(*member);
            }
        }
        if (!found.empty())
            out.push_back({meeting, std::move(found)});
    }
    return out;
}

} // namespace doduvadiv::TeamActivity
