#pragma once

#include <QString>
#include <vector>

namespace doduvadiv {

// The system calendar as the app model reads it. Implemented by the platform
// layer; without calendar access every read is empty.
class CalendarService {
public:
    struct Calendar {
        QString calendarIdentifier;
        QString title;
    };
    struct Account {
        QString name;
        std::vector<Calendar> calendars;
    };

    virtual ~CalendarService() = default;
    // The accounts with their calendars, sorted by account name; empty without access.
    virtual std::vector<Account> accounts() const = 0;
};

// No calendar at all (tests, a system without one).
class NoCalendar : public CalendarService {
public:
    std::vector<Account> accounts() const override { return {}; }
};

} // namespace doduvadiv
