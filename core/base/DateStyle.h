#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace doduvadiv::DateStyle {

// Dates written for people (prompts, tool answers): the default QLocale and
// the local time zone, so a test pins both with QLocale::setDefault and TZ.

// A fixed ICU-style pattern ("EEE MMM d, h:mm a") as Qt writes it
// ("ddd MMM d, h:mm AP"): E runs become day names, "a" the AM/PM marker.
QString qtPattern(const QString &icuPattern);
// The date in that fixed pattern.
QString formatted(const QDateTime &date, const QString &icuPattern);

// The locale's abbreviated date without the weekday ("Mar 4, 2026").
QString abbreviated(const QDateTime &date);
// The locale's long date without the weekday ("March 4, 2026").
QString longDate(const QDateTime &date);
// The locale's short time ("9:30 AM").
QString shortTime(const QDateTime &date);
// The same for a wall time already in the zone it is shown in.
QString shortTime(const QTime &time);
// Abbreviated date and short time ("Mar 4, 2026, 9:30 AM").
QString abbreviatedWithTime(const QDateTime &date);

} // namespace doduvadiv::DateStyle

namespace doduvadiv::DateStyle {

// The largest calendar unit in which `date` and `now` differ, and by how
// many of it (negative when `date` lies before `now`). Pure: the zone is given.
struct RelativeUnit {
    enum class Unit { Now, Second, Minute, Hour, Day, Week, Month, Year };
    Unit unit = Unit::Now;
    qint64 value = 0;
    bool operator==(const RelativeUnit &) const = default;
};
RelativeUnit relativeUnit(const QDateTime &date, const QDateTime &now, const QTimeZone &zone);

// `date` relative to `now` in the default locale's words, long style, named
// where the language has a word for ±1 day, week, month or year ("yesterday",
// "last week", "3 days ago", "in 2 hours"); the system's zone without one.
QString relativeNamed(const QDateTime &date, const QDateTime &now, const QTimeZone &zone);
QString relativeNamed(const QDateTime &date, const QDateTime &now);

} // namespace doduvadiv::DateStyle
