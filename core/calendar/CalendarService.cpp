/*
 * Reads calendars and events from a calendar store and turns them into the upcoming meetings the
 * rest of the program works with. What was read stays in one shared snapshot, which upcoming fills
 * and the store's change notice empties, wholly or for some calendars, before the caller's
 * callback runs. Calendars of other workspaces and hidden ones are filtered on each call, outside
 * the kept calendar list. Code that reaches the store through storeCalendars or keepWatching must
 * have checked access first, since neither tests for a missing store.
 */
#include "calendar/CalendarService.h"

#include "base/Settings.h"
#include "base/Text.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <map>

namespace doduvadiv {

namespace {

const QString kHiddenKey = QStringLiteral("hiddenCalendars");
const QString kMailto = QStringLiteral("mailto:");

// The meeting hosts of the call services we recognise; sub-domains count too.
const QStringList &callHosts() {
    static const QStringList hosts{QStringLiteral("zoom.us"),          QStringLiteral("meet.google.com"),
                                   QStringLiteral("webex.com"),        QStringLiteral("whereby.com"),
                                   QStringLiteral("around.co"),        QStringLiteral("teams.microsoft.com"),
                                   QStringLiteral("teams.live.com")};
    return hosts;
}

// Links written out in free text, as a link detector would find them.
QStringList linksIn(const QString &text) {
    // A link ends at white space, angle brackets, quotes or a backtick, which covers links inside
    // HTML attributes and tags.
    static const QRegularExpression re(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"'`]+)"));
    static const QString trailing = QStringLiteral(".,;:!?)]}");
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        QString link = it.next().captured(0);
        // Repeats until a character fits, so a link written in brackets at the end of a sentence
        // loses both the full stop and the bracket.
        while (!link.isEmpty() && trailing.contains(link.back()))
            link.chop(1);
        if (!link.isEmpty())
            out.append(link);
    }
    return out;
}

// An address as compared: "mailto:" dropped (any case), decoded, lower-cased, trimmed.
QString plainAddress(const QString &address) {
    QString a = address;
    a.remove(kMailto, Qt::CaseInsensitive);
    // Decoding comes before any test for "@", which may be written as "%40".
    return QUrl::fromPercentEncoding(a.toUtf8()).toLower().trimmed();
}

} // namespace

// Held through a pointer, so const methods can fill it and the store's callback can refer to it
// weakly.
struct CalendarService::Kept {
    bool watching = false;
    std::function<void()> onChange; // the caller's, from sync
    // No value means not read yet; an empty list is a valid result and is not read again.
    std::optional<std::vector<Calendar>> calendars;
    // The meetings (all-day and declined ones left out) of the shown
    // calendars overlapping [from, to), read with `myEmails`: each calendar's
    // in the store's order, and all of them earliest first. A calendar
    // missing from `byCalendar` is read again on its own.
    struct Window {
        QStringList shown;
        QDateTime from;
        QDateTime to;
        QSet<QString> myEmails;
        std::map<QString, std::vector<UpcomingMeeting>> byCalendar;
        std::vector<UpcomingMeeting> meetings;
    };
    std::optional<Window> window;

    void drop() {
        calendars.reset();
        window.reset();
    }
    // A notice about some calendars' events: only those are read again.
    void drop(const QSet<QString> &changed) {
        // The merged meetings list is left as it was. It is not served in that state, because
        // upcoming finds the erased calendar missing and rebuilds the list first.
        if (!window)
            return;
        for (const QString &id : changed)
            window->byCalendar.erase(id);
    }
};

CalendarService::CalendarService(Services services)
    : m_services(std::move(services)), m_kept(std::make_shared<Kept>()) {}

CalendarStore::Authorization CalendarService::authorization() const {
    return m_services.store ? m_services.store->authorization() : CalendarStore::Authorization::Denied;
}

QSet<QString> CalendarService::hidden() {
    const QStringList ids = Settings::stringList(kHiddenKey);
    return QSet<QString>(ids.begin(), ids.end());
}

void CalendarService::setHidden(const QSet<QString> &ids) {
    // A set has no fixed order; sorting makes equal sets save as equal lists.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    Settings::setValue(kHiddenKey, sorted);
}

QSet<QString> CalendarService::otherWorkspaceAccounts() const {
    QSet<QString> out;
    if (!m_services.workspaces)
        return out;
    // Without a way to ask for the active workspace the id is empty, and each workspace that has
    // both an id and an address counts as another one.
    const QString active = m_services.activeWorkspace ? m_services.activeWorkspace() : QString();
    for (const UpcomingMeeting::WorkspaceAddress &w : m_services.workspaces())
        if (w.id != active && !w.email.isEmpty())
            out.insert(w.email.toLower());
    return out;
}

// Registers with the store once, however many callers come through here.
void CalendarService::keepWatching() const {
    if (m_kept->watching)
        return;
    m_kept->watching = true;
    // The callback lives in the store, so the store is there whenever it runs.
    m_services.store->watch([kept = std::weak_ptr<Kept>(m_kept), store = m_services.store.get()] {
        // The weak pointer keeps the store from holding the snapshot alive; once that is gone, the
        // notice does nothing.
        const std::shared_ptr<Kept> k = kept.lock();
        if (!k)
            return;
        // Dropping comes before the callback, so a caller that asks for meetings from within it
        // gets newly read ones. Without a set of changed calendars everything goes, the calendar
        // list included.
        if (const std::optional<QSet<QString>> changed = store->lastChange())
            k->drop(*changed);
        else
            k->drop();
        if (k->onChange) {
            // The copy keeps the function alive while it runs, even if the kept one is replaced
            // meanwhile.
            const std::function<void()> onChange = k->onChange;
            onChange();
        }
    });
}

std::vector<CalendarService::Calendar> CalendarService::storeCalendars() const {
    // Watching starts before the read, so a change right after it still clears the kept list.
    keepWatching();
    if (!m_kept->calendars)
        m_kept->calendars = m_services.store->calendars();
    return *m_kept->calendars;
}

// Stays true after a notice that dropped only some calendars.
bool CalendarService::holdsSnapshot() const { return m_kept->window.has_value(); }

std::vector<CalendarService::Calendar> CalendarService::calendars() const {
    if (!hasAccess()) {
        // Nothing read earlier may outlast lost access; when it returns, the store is read anew.
        m_kept->drop();
        return {};
    }
    const QSet<QString> others = otherWorkspaceAccounts();
    // Filters a copy: the kept list stays complete, so a switch of workspace shows without another
    // read.
    std::vector<Calendar> out = storeCalendars();
    std::erase_if(out, [&](const Calendar &c) { return others.contains(c.account.toLower()); });
    return out;
}

// The map puts the accounts in order of name; within each, calendars are ordered by title.
std::vector<CalendarService::Account> CalendarService::accounts() const {
    std::map<QString, std::vector<Calendar>> byAccount;
    for (Calendar &c : calendars())
        byAccount[c.account].push_back(std::move(c));
    std::vector<Account> out;
    for (auto &[name, calendars] : byAccount) {
        std::stable_sort(calendars.begin(), calendars.end(),
                         [](const Calendar &a, const Calendar &b) { return a.title < b.title; });
        out.push_back({name, std::move(calendars)});
    }
    return out;
}

bool CalendarService::isCallLink(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    return std::any_of(callHosts().begin(), callHosts().end(), [&](const QString &h) {
        // The added dot lets sub-domains of zoom.us through but not a host like notzoom.us.
        return host == h || host.endsWith(QLatin1Char('.') + h);
    });
}

// The event's own link wins, then the location, then the notes. The space between the two texts
// keeps a link at the end of the location from running into the notes.
std::optional<QString> CalendarService::joinLink(const Event &event) {
    if (event.url && isCallLink(*event.url))
        return event.url;
    const QString text = event.location.value_or(QString()) + QLatin1Char(' ') + event.notes.value_or(QString());
    for (const QString &link : linksIn(text)) {
        const QUrl url(link, QUrl::StrictMode);
        if (url.isValid() && isCallLink(url.toString()))
            return url.toString();
    }
    return std::nullopt;
}

// An address without "@" never matches. The user's own addresses must already be stored
// lower-cased and trimmed, because only the other side is normalised here. Without a calendar they
// are the only thing compared.
bool CalendarService::isCurrentUser(const QString &address, const Calendar *calendar) const {
    const QString a = plainAddress(address);
    if (!a.contains(QLatin1Char('@')))
        return false;
    if (calendar) {
        if (!calendar->email.isEmpty() && a == plainAddress(calendar->email))
            return true;
        if (calendar->account.contains(QLatin1Char('@')) && a == calendar->account.toLower().trimmed())
            return true;
    }
    return m_myEmails.contains(a);
}

// No value means the event names no organizer, which differs from one organised by somebody else.
std::optional<bool> CalendarService::organizedByMe(const Event &event, const Calendar *calendar) const {
    if (!event.organizer)
        return std::nullopt;
    if (isCurrentUser(event.organizer->address, calendar))
        return true;
    const QString address = plainAddress(event.organizer->address);
    if (!address.contains(QLatin1Char('@')))
        return false;
    if (calendar && address == calendar->account.toLower())
        return true;
    return m_myEmails.contains(address);
}

UpcomingMeeting CalendarService::meeting(const Event &event, const Calendar *calendar) const {
    UpcomingMeeting m;
    // Occurrences of a repeating event can share an item identifier, so the start tells them
    // apart: item "abc" starting 3'600 seconds after the epoch becomes "abc@3600". Moving an event
    // therefore changes its id.
    m.id = event.itemIdentifier + QLatin1Char('@') + QString::number(event.start.toSecsSinceEpoch());
    m.title = event.title.value_or(QString());
    // Only a missing title is replaced; an empty one stays empty.
    if (!event.title)
        m.title = untitled;
    m.start = event.start;
    m.end = event.end;
    for (const CalendarStore::Attendee &a : event.attendees) {
        // Leaves the user out, so the list names only the others.
        if (isCurrentUser(a.address, calendar))
            continue;
        m.attendees.append(a.name.isEmpty() ? QString(a.address).remove(kMailto) : a.name);
    }
    m.calendar = calendar ? calendar->title : QString();
    m.joinURL = joinLink(event);
    if (calendar) {
        if (!calendar->account.isEmpty())
            m.account = calendar->account;
        m.calendarID = calendar->id;
    }
    m.organizedByMe = organizedByMe(event, calendar);
    if (event.notes && !event.notes->isEmpty())
        m.notes = Text::prefix(*event.notes, 2000);
    return m;
}

std::vector<UpcomingMeeting> CalendarService::upcoming(const QDateTime &until) const {
    if (!hasAccess()) {
        m_kept->drop();
        return {};
    }
    const QDateTime now = this->now();
    const QSet<QString> hiddenIDs = hidden();
    std::vector<Calendar> shown = calendars();
    std::erase_if(shown, [&](const Calendar &c) { return hiddenIDs.contains(c.id); });
    if (shown.empty())
        return {};
    QStringList ids;
    for (const Calendar &c : shown)
        ids.append(c.id);
    // The 15 minutes of margin set where the read window starts; the filters at the end still drop
    // what is already over.
    const QDateTime from = now.addSecs(-900);
    std::optional<Kept::Window> &window = m_kept->window;
    // A window stays usable as time passes: read at 10:00 it starts at 9:45, and at 10:20 only
    // 10:05 is needed. A clock set back to 9:50 needs 9:35 and forces a new read. Changed own
    // addresses do too, since they decide attendees and declined meetings.
    if (!window || window->shown != ids || window->from > from || window->to < until || window->myEmails != m_myEmails) {
        // A wider window keeps its end, so alternating callers do not read twice.
        const QDateTime to = window && window->shown == ids && window->to > until ? window->to : until;
        window = Kept::Window{ids, from, to, m_myEmails, {}, {}};
    }
    QStringList missing;
    // A new window has no calendars yet, so all are read; after a partial notice only the erased
    // ones are.
    for (const QString &id : ids)
        if (!window->byCalendar.count(id))
            missing.append(id);
    if (!missing.isEmpty()) {
        const CalendarStore::Occurrences read = m_services.store->events(window->from, window->to, missing);
        std::map<QString, std::vector<UpcomingMeeting>> fresh;
        // Gives calendars without meetings an entry too; otherwise they would look missing and be
        // read again on every call.
        for (const QString &id : missing)
            fresh[id];
        for (const Event &e : read.events) {
            if (e.allDay || !fresh.count(e.calendarID))
                continue;
            const auto calendar = std::find_if(shown.begin(), shown.end(), [&](const Calendar &c) { return c.id == e.calendarID; });
            const Calendar *cal = calendar == shown.end() ? nullptr : &*calendar;
            // The user's own reply decides; other people declining does not remove the meeting.
            const auto me = std::find_if(e.attendees.begin(), e.attendees.end(),
                                         [&](const CalendarStore::Attendee &a) { return isCurrentUser(a.address, cal); });
            if (me != e.attendees.end() && me->declined)
                continue;
            fresh[e.calendarID].push_back(meeting(e, cal));
        }
        // Moves over the calendars that were not read again, which empties them out of the window.
        // From here the window must be either filled again or dropped, as both paths below do.
        fresh.merge(window->byCalendar);
        // The calendars in their shown order, then by start: equal starts keep the store's order.
        std::vector<UpcomingMeeting> all;
        // Copies, because the lists per calendar are kept as well for the next partial read.
        for (const QString &id : ids)
            all.insert(all.end(), fresh[id].begin(), fresh[id].end());
        std::stable_sort(all.begin(), all.end(),
                         [](const UpcomingMeeting &a, const UpcomingMeeting &b) { return a.start < b.start; });
        if (!read.complete) {
            // Nothing will announce the calendar's return: read again next time.
            window.reset();
            std::vector<UpcomingMeeting> out;
            for (UpcomingMeeting &m : all)
                if (m.end > now && m.start < until)
                    out.push_back(std::move(m));
            return out;
        }
        window->byCalendar = std::move(fresh);
        window->meetings = std::move(all);
    }
    std::vector<UpcomingMeeting> out;
    // The window may reach further than this caller asked. A meeting that ends exactly now or
    // starts exactly at the limit is left out.
    for (const UpcomingMeeting &m : window->meetings)
        if (m.end > now && m.start < until)
            out.push_back(m);
    return out;
}

// Access already granted returns at once without a new request, and a missing store counts as
// refused.
QCoro::Task<bool> CalendarService::requestAccess() {
    if (hasAccess())
        co_return true;
    if (!m_services.store)
        co_return false;
    auto request = m_services.store->requestAccess();
    const bool granted = co_await std::move(request);
    co_return granted;
}

// Without access nothing is remembered, callback included, so it must be called again once access
// is granted. After the first successful call later callbacks are ignored, and only the sources
// are refreshed.
void CalendarService::sync(std::function<void()> onChange) {
    if (!hasAccess())
        return;
    if (!m_observing) {
        // Set before watching starts, so the first notice finds it. If a read has already started
        // the watch, that works too, because the notice looks the callback up each time it runs.
        m_kept->onChange = std::move(onChange);
        keepWatching();
        m_observing = true;
    }
    m_services.store->refreshSources();
}

} // namespace doduvadiv
