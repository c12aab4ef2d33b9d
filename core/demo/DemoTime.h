#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace doduvadiv {

// The clock rules of the demo records: wall times on calendar days of the
// local zone, and the half-hour grid of the demo calendar. Pure; any thread.
struct DemoTime {
    // `wall` on `date` in the local zone. A wall time inside a daylight-saving
    // gap becomes the first instant after the gap; a repeated one its first
    // occurrence; a day with no such time at all gives the start of that day.
    static QDateTime at(const QDate &date, const QTime &wall);
    // The same, but none for a day that has no such time at all.
    static std::optional<QDateTime> find(const QDate &date, const QTime &wall);
    // `wall` on the local calendar day `days` from now's day (negative: back);
    // days are counted on the calendar, so a 23- or 25-hour day moves nothing.
    static QDateTime onDay(const QDateTime &now, int days, const QTime &wall);
    // The next multiple of 1,800 s counted from 2001-01-01 00:00:00 UTC; a time
    // exactly on such a boundary stays.
    static QDateTime nextHalfHour(const QDateTime &now);
};

} // namespace doduvadiv
