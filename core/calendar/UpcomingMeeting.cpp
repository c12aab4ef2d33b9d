/*
 * Works on lists of meetings: joins the system calendar with the connector's read, judges whether
 * a read lost too much, and picks what to show next or in one space. It also finds the workspace a
 * meeting belongs to and converts meetings to and from JSON. The list functions take the current
 * time or the records they need as arguments and return new lists, leaving their inputs untouched.
 * Account names, addresses and titles are normalized before they are compared, so letter case
 * doesn't matter.
 */
#include "calendar/UpcomingMeeting.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "records/MeetingRecord.h"

#include <algorithm>

namespace doduvadiv {

namespace {
// The domain of an address: exactly two non-empty pieces around "@".
std::optional<QString> domain(const QString &address) {
    // Skipping empty parts makes "@example.org" one piece, so it has no domain, just like an
    // address with two "@" between names.
    const QStringList pieces = address.toLower().split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces.at(1);
}
} // namespace

const QSet<QString> &UpcomingMeeting::personalDomains() {
    static const QSet<QString> domains{
        QStringLiteral("gmail.com"),   QStringLiteral("googlemail.com"), QStringLiteral("outlook.com"),
        QStringLiteral("hotmail.com"), QStringLiteral("live.com"),       QStringLiteral("msn.com"),
        QStringLiteral("icloud.com"),  QStringLiteral("me.com"),         QStringLiteral("mac.com"),
        QStringLiteral("yahoo.com"),   QStringLiteral("aol.com"),        QStringLiteral("proton.me"),
        QStringLiteral("protonmail.com")};
    return domains;
}

// Gives the id of another workspace the meeting belongs to. Absent means it stays where it is: the
// current workspace fits, none does, or several fit equally well.
std::optional<QString> UpcomingMeeting::owner(const std::vector<WorkspaceAddress> &among, const QString &current) const {
    std::optional<QString> mine;
    if (account)
        mine = account->toLower();
    QSet<QString> domains;
    for (const QString &a : attendees)
        if (auto d = domain(a))
            domains.insert(*d);
    if (mine)
        if (auto d = domain(*mine))
            domains.insert(*d);

    // The calendar account's exact address fits even on a personal domain. Otherwise a shared
    // domain must not be personal: two strangers at gmail.com have nothing in common, while two
    // addresses at example.org probably do.
    auto fits = [&](const QString &address) {
        const QString lower = address.toLower();
        if (mine && lower == *mine)
            return true;
        auto d = domain(lower);
        return d && !personalDomains().contains(*d) && domains.contains(*d);
    };

    // The current workspace is tested first and wins even when another one matches the account
    // exactly.
    for (const WorkspaceAddress &w : among) {
        if (w.id == current) {
            if (fits(w.email))
                return std::nullopt;
            break;
        }
    }
    std::vector<const WorkspaceAddress *> candidates;
    for (const WorkspaceAddress &w : among)
        if (w.id != current && fits(w.email))
            candidates.push_back(&w);
    // An exact account match settles a tie between workspaces that share a domain; without one,
    // two candidates are ambiguous and give no owner.
    if (mine)
        for (const WorkspaceAddress *w : candidates)
            if (w->email.toLower() == *mine)
                return w->id;
    if (candidates.size() == 1)
        return candidates.front()->id;
    return std::nullopt;
}

// The start of the eighth day after today in `zone`, so today and seven full days are covered:
// from 3 March 15:00 it is 11 March 00:00. The fallback is the same eight days in seconds, 8 ×
// 86,400.
QDateTime UpcomingMeeting::lookAheadEnd(const QDateTime &now, const QTimeZone &zone) {
    const QDateTime end = now.toTimeZone(zone).date().addDays(8).startOfDay(zone);
    return end.isValid() ? end : now.addSecs(691'200);
}

// Within the window the connector's read replaces the system's entries for the same account.
// System entries of other accounts, without an account, or starting at or after `until` stay,
// because the connector's events are cut off there.
std::vector<UpcomingMeeting> UpcomingMeeting::merge(const std::vector<UpcomingMeeting> &mac,
                                                    const std::vector<UpcomingMeeting> &google, const QString &account,
                                                    const QDateTime &until, const QDateTime &now) {
    const QString lower = account.toLower();
    std::vector<UpcomingMeeting> out;
    for (const UpcomingMeeting &m : mac)
        if (!m.account || m.account->toLower() != lower || m.start >= until)
            out.push_back(m);
    for (const UpcomingMeeting &g : google) {
        if (!(g.end > now && g.start < until))
            continue;
        UpcomingMeeting kept = g;
        const QString title = g.title.toLower();
        // The first system twin (same title, under a minute apart) knows who organizes it.
        for (const UpcomingMeeting &m : mac) {
            // Searches the full system list, including entries just left out above, since those
            // are the likely twins. Starts 59 seconds apart match, 60 don't. A twin that doesn't
            // know the organizer leaves the connector's own value in place.
            if (std::abs(m.start.msecsTo(g.start)) < 60'000 && m.title.toLower() == title) {
                if (m.organizedByMe)
                    kept.organizedByMe = m.organizedByMe;
                break;
            }
        }
        out.push_back(std::move(kept));
    }
    std::stable_sort(out.begin(), out.end(), [](const UpcomingMeeting &a, const UpcomingMeeting &b) {
        return a.start < b.start;
    });
    return out;
}

// Compares how many meetings lie ahead in the new read with the fullest known list. Under half is
// suspicious: against 6 known, 2 gives 4 < 6 and true, while 3 gives 6 < 6 and false. Meetings
// without an account count on both sides.
bool UpcomingMeeting::looksIncomplete(const std::vector<UpcomingMeeting> &read,
                                      const std::vector<std::vector<UpcomingMeeting>> &known, const QString &account,
                                      const QDateTime &until, const QDateTime &now) {
    const QString lower = account.toLower();
    auto ahead = [&](const std::vector<UpcomingMeeting> &events) {
        return std::count_if(events.begin(), events.end(), [&](const UpcomingMeeting &m) {
            return m.end > now && m.start < until && (!m.account || m.account->toLower() == lower);
        });
    };
    qsizetype fullest = 0;
    for (const auto &list : known)
        fullest = std::max<qsizetype>(fullest, ahead(list));
    // Below three known meetings a drop proves little, so even an empty read passes.
    if (known.empty() || fullest < 3)
        return false;
    return 2 * ahead(read) < fullest;
}

std::vector<UpcomingMeeting> UpcomingMeeting::upNext(const std::vector<UpcomingMeeting> &events, const QDateTime &now,
                                                     const QTimeZone &zone) {
    std::vector<UpcomingMeeting> kept;
    for (const UpcomingMeeting &m : events)
        if (m.end > now)
            kept.push_back(m);
    // Sorting must come before the fallback below, which takes the first entry as the earliest.
    std::stable_sort(kept.begin(), kept.end(), [](const UpcomingMeeting &a, const UpcomingMeeting &b) {
        return a.start < b.start;
    });
    // Midnight after tomorrow: on a Monday the limit is Wednesday 00:00, so meetings still
    // running, today's and tomorrow's qualify.
    QDateTime limit = now.toTimeZone(zone).date().addDays(2).startOfDay(zone);
    if (!limit.isValid())
        limit = now;
    std::vector<UpcomingMeeting> soon;
    for (const UpcomingMeeting &m : kept)
        if (m.start < limit)
            soon.push_back(m);
    if (!soon.empty() || kept.empty())
        return soon;
    // With nothing that soon, the whole first day that has a meeting is shown. If the next ones
    // are Thursday 9:00, Thursday 14:00 and Friday, both Thursday meetings come back. Days are
    // compared in `zone`, as the limit was.
    const QDate firstDay = kept.front().start.toTimeZone(zone).date();
    std::vector<UpcomingMeeting> day;
    for (const UpcomingMeeting &m : kept)
        if (m.start.toTimeZone(zone).date() == firstDay)
            day.push_back(m);
    return day;
}

namespace {
} // namespace

// Past records decide where an event goes. A title already filed follows its records; other events
// go by whether this space has held personal or work meetings, and a space with no tagged records
// takes them all.
std::vector<UpcomingMeeting> UpcomingMeeting::inSpace(const std::vector<UpcomingMeeting> &events, const QString &space,
                                                      const std::vector<MeetingRecord> &meetings,
                                                      const std::function<bool(const UpcomingMeeting &)> &isPersonal) {
    // Holds pointers into `meetings`, which must stay unchanged during the call.
    std::vector<const MeetingRecord *> tagged;
    for (const MeetingRecord &m : meetings)
        if (m.spaceID && m.app != QLatin1String("sample"))
            tagged.push_back(&m);
    bool hasPersonal = false, hasWork = false;
    QHash<QString, std::vector<const MeetingRecord *>> byTitle;
    for (const MeetingRecord *m : tagged) {
        // A record without a personal flag counts as work.
        if (*m->spaceID == space)
            (m->personal.value_or(false) ? hasPersonal : hasWork) = true;
        // Indexes records of other spaces too, so a title filed solely elsewhere is kept out of
        // this one.
        byTitle[Text::normalizedKey(m->title)].push_back(m);
    }
    std::vector<UpcomingMeeting> out;
    for (const UpcomingMeeting &event : events) {
        const auto it = byTitle.constFind(Text::normalizedKey(event.title));
        bool keep;
        if (it != byTitle.constEnd())
            keep = std::any_of(it->begin(), it->end(), [&](const MeetingRecord *m) { return *m->spaceID == space; });
        else if (!hasPersonal && !hasWork)
            keep = true;
        else
            keep = isPersonal(event) ? hasPersonal : hasWork;
        if (keep)
            out.push_back(event);
    }
    return out;
}

UpcomingMeeting UpcomingMeeting::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("UpcomingMeeting"), JSON::DateEncoding::ReferenceSeconds);
    UpcomingMeeting m;
    m.id = r.string(QStringLiteral("id"));
    m.title = r.string(QStringLiteral("title"));
    m.start = r.date(QStringLiteral("start"));
    m.end = r.date(QStringLiteral("end"));
    m.attendees = r.stringList(QStringLiteral("attendees"));
    m.calendar = r.string(QStringLiteral("calendar"));
    m.joinURL = r.optionalString(QStringLiteral("joinURL"));
    m.account = r.optionalString(QStringLiteral("account"));
    m.calendarID = r.optionalString(QStringLiteral("calendarID"));
    m.organizedByMe = r.optionalBoolean(QStringLiteral("organizedByMe"));
    m.notes = r.optionalString(QStringLiteral("notes"));
    return m;
}

// Keys and date encoding must stay in step with fromJson; GoogleEventsCache stores its events in
// this form.
QJsonObject UpcomingMeeting::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("start"), JSON::referenceSeconds(start)},
                  {QStringLiteral("end"), JSON::referenceSeconds(end)},
                  {QStringLiteral("attendees"), QJsonArray::fromStringList(attendees)},
                  {QStringLiteral("calendar"), calendar}};
    JSON::insertOptional(o, QStringLiteral("joinURL"), joinURL);
    JSON::insertOptional(o, QStringLiteral("account"), account);
    JSON::insertOptional(o, QStringLiteral("calendarID"), calendarID);
    JSON::insertOptional(o, QStringLiteral("organizedByMe"), organizedByMe);
    JSON::insertOptional(o, QStringLiteral("notes"), notes);
    return o;
}

} // namespace doduvadiv
