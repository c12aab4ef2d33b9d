/*
 * Holds notification requests until their minute comes, then hands them over in time order. The id
 * set and the earliest minute are kept in step with the request list, so id checks and the wait
 * need no scan. The wait is capped, so a caller can wake with nothing due and has to ask again.
 */
#include "base/NotificationSchedule.h"

#include <algorithm>

namespace doduvadiv {

// Drops the seconds in the schedule's zone: 09:15:42 becomes 09:15:00, so the request is already
// due at 09:15:10.
QDateTime NotificationSchedule::minuteOf(const QDateTime &at) const {
    const QDateTime local = at.toTimeZone(m_zone);
    const QTime time = local.time();
    return QDateTime(local.date(), QTime(time.hour(), time.minute()), m_zone);
}

void NotificationSchedule::add(QString id, QString title, QString body, QVariantMap info, const QDateTime &at) {
    // An id stands for at most one request, so adding it again replaces the earlier one.
    withdraw({id});
    const QDateTime minute = minuteOf(at);
    if (!m_soonest.isValid() || minute < m_soonest)
        m_soonest = minute;
    m_ids.insert(id);
    m_requests.push_back(Request{std::move(id), std::move(title), std::move(body), std::move(info), minute});
}

QStringList NotificationSchedule::identifiers() const {
    QStringList ids;
    for (const Request &request : m_requests)
        ids.append(request.id);
    return ids;
}

// Callers first gather the unwanted requests at the tail. The ids and earliest minute are rebuilt
// from the survivors, because tail entries may be moved-from and their ids unusable.
void NotificationSchedule::forget(const std::vector<Request>::iterator &from) {
    m_requests.erase(from, m_requests.end());
    m_ids.clear();
    m_soonest = QDateTime();
    for (const Request &request : m_requests) {
        m_ids.insert(request.id);
        if (!m_soonest.isValid() || request.minute < m_soonest)
            m_soonest = request.minute;
    }
}

void NotificationSchedule::withdraw(const QStringList &ids) {
    QSet<QString> gone;
    for (const QString &id : ids)
        if (m_ids.contains(id))
            gone.insert(id);
    if (gone.isEmpty())
        return;
    forget(std::remove_if(m_requests.begin(), m_requests.end(),
                          [&](const Request &request) { return gone.contains(request.id); }));
}

std::vector<NotificationSchedule::Request> NotificationSchedule::takeDue(const QDateTime &now) {
    // A minute equal to now counts as due. Both this partition and the sort below are stable, so
    // requests of the same minute come out in the order they were added.
    const auto firstDue = std::stable_partition(m_requests.begin(), m_requests.end(),
                                                [&](const Request &request) { return request.minute > now; });
    std::vector<Request> due(std::make_move_iterator(firstDue), std::make_move_iterator(m_requests.end()));
    forget(firstDue);
    std::stable_sort(due.begin(), due.end(), [](const Request &a, const Request &b) { return a.minute < b.minute; });
    return due;
}

std::optional<std::chrono::milliseconds> NotificationSchedule::wait(const QDateTime &now) const {
    if (m_requests.empty())
        return std::nullopt;
    // An overdue request gives 0, not a negative wait.
    return std::chrono::milliseconds(std::clamp<qint64>(now.msecsTo(m_soonest), 0, maxWait.count()));
}

} // namespace doduvadiv
