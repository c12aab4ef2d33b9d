#include "demo/DemoTime.h"

#include <QTimeZone>

namespace doduvadiv {

namespace {

// Local wall-clock order of an instant: its local date, then its local time.
bool wallAtOrAfter(qint64 msecs, const QDate &date, const QTime &wall) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    return local.date() > date || (local.date() == date && local.time() >= wall);
}

bool showsWall(qint64 msecs, const QDate &date, const QTime &wall) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    return local.date() == date && local.time() == wall;
}

constexpr qint64 searchSpan = 26 * 3600 * 1000LL; // covers any zone's jump, even a skipped day

} // namespace

QDateTime DemoTime::at(const QDate &date, const QTime &wall) {
    return find(date, wall).value_or(date.startOfDay(Qt::LocalTime));
}

std::optional<QDateTime> DemoTime::find(const QDate &date, const QTime &wall) {
    // Qt moves a wall time inside a gap forward by the gap's length and picks
    // either occurrence of a repeated one; the demo wants the gap's end and the
    // first occurrence.
    const QDateTime qt(date, wall, Qt::LocalTime);
    if (!qt.isValid())
        return std::nullopt;
    const qint64 x = qt.toMSecsSinceEpoch();
    if (qt.date() == date && qt.time() == wall) {
        // A repeated hour: the earlier instant that shows the same wall time.
        const int shift = QDateTime::fromMSecsSinceEpoch(x - searchSpan, Qt::LocalTime).offsetFromUtc() - qt.offsetFromUtc();
        if (shift > 0 && showsWall(x - shift * 1000LL, date, wall))
            return QDateTime::fromMSecsSinceEpoch(x - shift * 1000LL, Qt::LocalTime);
        return qt;
    }
    // Inside a gap: the first instant whose wall time is at or after the one
    // asked for, searched back from Qt's answer.
    qint64 lo = x - searchSpan, hi = x;
    if (wallAtOrAfter(lo, date, wall) || !wallAtOrAfter(hi, date, wall))
        return std::nullopt;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (wallAtOrAfter(mid, date, wall) ? hi : lo) = mid;
    }
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(hi, Qt::LocalTime);
    // A day the zone skipped altogether has no such time.
    if (after.date() != date)
        return std::nullopt;
    return after;
}

QDateTime DemoTime::onDay(const QDateTime &now, int days, const QTime &wall) {
    return at(now.toLocalTime().date().addDays(days), wall);
}

QDateTime DemoTime::nextHalfHour(const QDateTime &now) {
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 step = 1800 * 1000LL;
    const qint64 since = now.toMSecsSinceEpoch() - reference;
    // Ceiling division that also holds before the reference date.
    qint64 steps = since / step;
    if (since % step > 0)
        ++steps;
    return QDateTime::fromMSecsSinceEpoch(reference + steps * step, Qt::UTC);
}

} // namespace doduvadiv
