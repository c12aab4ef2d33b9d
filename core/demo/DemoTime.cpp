#include "demo/DemoTime.h"

namespace doduvadiv {

QDateTime DemoTime::at(const QDate &date, const QTime &wall) { return QDateTime(date, wall, Qt::LocalTime); }

QDateTime DemoTime::onDay(const QDateTime &now, int days, const QTime &wall) {
    return at(now.toLocalTime().date().addDays(days), wall);
}

QDateTime DemoTime::nextHalfHour(const QDateTime &now) { return now; }

} // namespace doduvadiv
