#include "demo/DemoTime.h"

#include <algorithm>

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
    if (!date.isValid() || !wall.isValid())
        return std::nullopt;
    // The wall time read as UTC; the instant it names is that minus the
    // zone's offset, which may differ on the two sides of a jump.
    const qint64 asUTC = QDateTime(date, wall, Qt::UTC).toMSecsSinceEpoch();
    const auto offsetAt = [](qint64 msecs) {
        return qint64(QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc()) * 1000;
    };
    const qint64 before = asUTC - offsetAt(asUTC - searchSpan);
    const qint64 after = asUTC - offsetAt(asUTC + searchSpan);
    // A repeated hour: the earlier of the instants that show the wall time.
    for (qint64 x : {std::min(before, after), std::max(before, after)})
        if (showsWall(x, date, wall))
            return QDateTime::fromMSecsSinceEpoch(x, Qt::LocalTime);
    // Inside a gap (Qt 6.4 gives no valid time there; later versions shift by
    // the gap): the first instant whose wall time is at or after the one asked
    // for, which is where the gap ends.
    qint64 lo = std::min(before, after) - 3600 * 1000LL, hi = std::max(before, after) + 3600 * 1000LL;
    if (wallAtOrAfter(lo, date, wall) || !wallAtOrAfter(hi, date, wall))
        return std::nullopt;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (wallAtOrAfter(mid, date, wall) ? hi : lo) = mid;
    }
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(hi, Qt::LocalTime);
    // A day the zone skipped altogether has no such time.
    if (end.date() != date)
        return std::nullopt;
    return end;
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
