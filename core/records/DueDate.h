#pragma once

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace doduvadiv {

// Reads a task's due words ("friday", "end of month", "March 5") as a day,
// and picks when to remind about a due day.
namespace DueDate {

// The user's calendar: time zone and locale (month names and numeric date
// order for the date detector; its working days, so the weekend is the rest).
struct Calendar {
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QLocale locale = QLocale::system();

    static Calendar current() { return {}; }

    QDateTime startOfDay(const QDateTime &moment) const;
    // 1 = Sunday … 7 = Saturday.
    int weekday(const QDateTime &moment) const;
    bool isWeekend(const QDateTime &moment) const;
    // Start of the day n days after the day of `dayStart`.
    QDateTime addDays(const QDateTime &dayStart, int n) const;
};

// The start of the due day, or absent when the text is absent, empty or not a date.
std::optional<QDateTime> parse(const std::optional<QString> &text, const QDateTime &reference,
                               const Calendar &calendar = Calendar::current());

// 09:00 on the last working day before the due day, else 09:00 on the due day;
// absent when both have passed.
std::optional<QDateTime> reminder(const QDateTime &due, const QDateTime &now, const Calendar &calendar = Calendar::current());

// The first date-like phrase in `text` as a date and time, relative to
// `reference`; absent when there is none.
std::optional<QDateTime> detectDate(const QString &text, const QDateTime &reference, const Calendar &calendar);

} // namespace DueDate
} // namespace doduvadiv
