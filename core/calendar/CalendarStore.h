#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// The desktop's calendar database as raw values: access, calendars, the
// occurrences of their events in a range, and a change notice. Every rule
// about what to show lives in CalendarService. Main thread.
class CalendarStore {
public:
    enum class Authorization { NotDetermined, Restricted, Denied, FullAccess };

    struct Calendar {
        QString id;
        QString title;
        QString account; // display name of the calendar's account; may be empty
        QString colour;  // "#rrggbb", or empty
        QString email;   // the address the calendar knows its owner by, or empty
        bool operator==(const Calendar &) const = default;
    };
    struct Attendee {
        QString name;    // display name, or empty
        QString address; // as the calendar holds it, usually "mailto:…"
        bool declined = false;
    };
    struct Organizer {
        QString name;
        QString address;
    };
    // One occurrence: a repeating event gives one per instance.
    struct Event {
        QString itemIdentifier; // stable across occurrences of one event
        QString calendarID;
        std::optional<QString> title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        std::vector<Attendee> attendees;
        std::optional<Organizer> organizer;
        std::optional<QString> url;
        std::optional<QString> location;
        std::optional<QString> notes;
    };

    // One read of occurrences. Not complete when a calendar could not be
    // reached: such a read is not kept as the calendar's state.
    struct Occurrences {
        std::vector<Event> events;
        bool complete = true;
    };

    virtual ~CalendarStore() = default;

    virtual Authorization authorization() const = 0;
    // True when access is (or already was) granted.
    virtual QCoro::Task<bool> requestAccess() = 0;
    // Every event calendar, in the store's order; empty without access.
    virtual std::vector<Calendar> calendars() const = 0;
    // Occurrences of the given calendars overlapping [from, to), calendar by
    // calendar in the order given; empty without access.
    virtual Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIDs) const = 0;
    // Calls onChange (main thread) after the database changed, the calendar
    // list included; a later call replaces it.
    virtual void watch(std::function<void()> onChange) = 0;
    // Read from inside onChange: the calendars whose events that notice is
    // about, or absent when anything may have changed (the calendar list, a
    // restarted service).
    virtual std::optional<QSet<QString>> lastChange() const { return std::nullopt; }
    // Asks the accounts to fetch what changed remotely.
    virtual void refreshSources() = 0;
};

} // namespace doduvadiv
