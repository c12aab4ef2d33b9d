#pragma once

#include "base/Clock.h"
#include "calendar/CalendarStore.h"
#include "calendar/UpcomingMeeting.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// The application's one reader of the desktop's calendar: which meetings lie
// ahead, which accounts and calendars exist, call links, who organizes an
// event, and access. One per process (the app host owns it). Main thread.
//
// Reading the desktop's calendar service costs hundreds of milliseconds, and
// `upcoming` runs each minute and on every change, so from the first read
// with access the service watches the store and keeps what it read: the
// calendar list and the meetings of the last window, calendar by calendar.
// A notice about some calendars' events drops only their part; any other
// notice drops everything; a wider window, another set of shown calendars or
// other own addresses read again.
class CalendarService {
public:
    using Calendar = CalendarStore::Calendar;
    using Event = CalendarStore::Event;
    struct Account {
        QString account;
        std::vector<Calendar> calendars;
    };
    struct Services {
        std::shared_ptr<CalendarStore> store; // empty: no calendar at all
        std::shared_ptr<Clock> clock;         // empty: the process clock
        // Every local workspace with its account address (empty when it has none).
        std::function<std::vector<UpcomingMeeting::WorkspaceAddress>()> workspaces;
        // The active workspace's identifier ("" for the default one).
        std::function<QString()> activeWorkspace;
    };

    explicit CalendarService(Services services = {});

    CalendarStore::Authorization authorization() const;
    bool hasAccess() const { return authorization() == CalendarStore::Authorization::FullAccess; }

    // Events not ended and starting before `until`, earliest first.
    std::vector<UpcomingMeeting> upcoming(const QDateTime &until) const;
    // Calendars grouped by account name, both sorted.
    std::vector<Account> accounts() const;
    // Every calendar minus those of other workspaces' accounts.
    std::vector<Calendar> calendars() const;

    // "hiddenCalendars": calendar ids not to read; written sorted.
    static QSet<QString> hidden();
    static void setHidden(const QSet<QString> &ids);
    // Lower-cased account addresses of the other local workspaces.
    QSet<QString> otherWorkspaceAccounts() const;

    // The user's own addresses, lower-cased; replaced by the app model's learning.
    const QSet<QString> &myEmails() const { return m_myEmails; }
    void setMyEmails(QSet<QString> emails) { m_myEmails = std::move(emails); }

    static bool isCallLink(const QString &link);
    static std::optional<QString> joinLink(const Event &event);
    // Absent when the event has no organizer.
    std::optional<bool> organizedByMe(const Event &event, const Calendar *calendar) const;

    QCoro::Task<bool> requestAccess();
    // Registers onChange once per process life of this service; later calls
    // only ask the accounts to refresh. onChange runs after the kept reads
    // were dropped, so it reads the new state.
    void sync(std::function<void()> onChange);

    // Whether the meetings of a window are held in memory (for tests and the bench).
    bool holdsSnapshot() const;

    static inline const QString untitled = QStringLiteral("Untitled event");

private:
    struct Kept;
    // The store's calendars, kept while watching.
    std::vector<Calendar> storeCalendars() const;
    void keepWatching() const;
    UpcomingMeeting meeting(const Event &event, const Calendar *calendar) const;
    bool isCurrentUser(const QString &address, const Calendar *calendar) const;
    QDateTime now() const { return m_services.clock ? m_services.clock->now() : Clock::shared()->now(); }

    Services m_services;
    QSet<QString> m_myEmails;
    bool m_observing = false;
    std::shared_ptr<Kept> m_kept;
};

} // namespace doduvadiv
