/*
 * Sorts a meeting into work or personal by asking the most specific evidence first: the user's
 * choice for the calendar, then the account, then whether the user only listens. The account step
 * has its own order, with the user's override ahead of the built-in names and mail domains.
 * Whatever nothing marks as personal ends up as work.
 */
#include "calendar/MeetingKind.h"

#include <QStringList>

namespace doduvadiv::MeetingKind {

namespace {
const QString kPersonalCalendar = QStringLiteral("on a personal calendar");
const QString kWorkCalendar = QStringLiteral("on your work calendar");
} // namespace

const QSet<QString> &personalAccountNames() {
    static const QSet<QString> names{QStringLiteral("icloud"), QStringLiteral("other"), QStringLiteral("google"),
                                     QStringLiteral("on my mac"), QStringLiteral("subscribed calendars"),
                                     // The desktop calendar service's local calendars and its birthdays.
                                     QStringLiteral("on this computer"), QStringLiteral("contacts")};
    return names;
}

const QSet<QString> &personalDomains() {
    // Compared with the whole lower-cased domain, so entries must be lower case and subdomains
    // don't match. UpcomingMeeting keeps a separate, shorter set for matching workspaces.
    static const QSet<QString> domains{
        QStringLiteral("gmail.com"),     QStringLiteral("googlemail.com"), QStringLiteral("outlook.com"),
        QStringLiteral("hotmail.com"),   QStringLiteral("live.com"),       QStringLiteral("msn.com"),
        QStringLiteral("icloud.com"),    QStringLiteral("me.com"),         QStringLiteral("mac.com"),
        QStringLiteral("yahoo.com"),     QStringLiteral("aol.com"),        QStringLiteral("proton.me"),
        QStringLiteral("protonmail.com"), QStringLiteral("fastmail.com"),  QStringLiteral("hey.com"),
        QStringLiteral("gmx.de"),        QStringLiteral("web.de"),         QStringLiteral("yandex.ru"),
        QStringLiteral("mail.ru"),       QStringLiteral("qq.com"),         QStringLiteral("163.com")};
    return domains;
}

bool isWorkAccount(const QString &account, const QHash<QString, bool> &overrides) {
    const QString a = account.toLower();
    if (auto it = overrides.constFind(a); it != overrides.constEnd())
        return *it;
    if (personalAccountNames().contains(a))
        return false;
    const QStringList pieces = a.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    // An empty name or a bare "@" leaves no pieces, and last() below needs one.
    if (pieces.isEmpty())
        return true;
    if (a.contains(QLatin1Char('@')))
        return !personalDomains().contains(pieces.last());
    return true;
}

Decision classify(const std::optional<UpcomingMeeting> &event, bool listenOnly, const QHash<QString, bool> &overrides,
                  const QHash<QString, bool> &calendars) {
    if (event && event->calendarID) {
        if (auto it = calendars.constFind(*event->calendarID); it != calendars.constEnd())
            return *it ? Decision{false, kWorkCalendar} : Decision{true, kPersonalCalendar};
    }
    if (event && event->account && !event->account->isEmpty())
        return isWorkAccount(*event->account, overrides) ? Decision{false, kWorkCalendar} : Decision{true, kPersonalCalendar};
    // Listening counts only without an event; an event lacking both a calendar choice and an
    // account falls through to work with an empty reason.
    if (!event && listenOnly)
        return {true, QStringLiteral("you're only listening")};
    return {false, QString()};
}

} // namespace doduvadiv::MeetingKind
