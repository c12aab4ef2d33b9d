#include "calendar/UpcomingMeeting.h"

#include "base/JSON.h"

namespace doduvadiv {

namespace {
// The domain of an address: exactly two non-empty pieces around "@".
std::optional<QString> domain(const QString &address) {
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

    auto fits = [&](const QString &address) {
        const QString lower = address.toLower();
        if (mine && lower == *mine)
            return true;
        auto d = domain(lower);
        return d && !personalDomains().contains(*d) && domains.contains(*d);
    };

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
    if (mine)
        for (const WorkspaceAddress *w : candidates)
            if (w->email.toLower() == *mine)
                return w->id;
    if (candidates.size() == 1)
        return candidates.front()->id;
    return std::nullopt;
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
