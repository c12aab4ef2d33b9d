#include "base/NotificationSchedule.h"

#include <algorithm>

namespace doduvadiv {

QDateTime NotificationSchedule::minuteOf(const QDateTime &at) const {
    const QDateTime local = at.toTimeZone(m_zone);
    const QTime time = local.time();
    return QDateTime(local.date(), QTime(time.hour(), time.minute()), m_zone);
}

void NotificationSchedule::add(QString id, QString title, QString body, QVariantMap info, const QDateTime &at) {
    withdraw({id});
    m_requests.push_back(Request{std::move(id), std::move(title), std::move(body), std::move(info), minuteOf(at)});
}

QStringList NotificationSchedule::identifiers() const {
    QStringList ids;
    for (const Request &request : m_requests)
        ids.append(request.id);
    return ids;
}

void NotificationSchedule::withdraw(const QStringList &ids) {
    std::erase_if(m_requests, [&](const Request &request) { return ids.contains(request.id); });
}

std::vector<NotificationSchedule::Request> NotificationSchedule::takeDue(const QDateTime &now) {
    const auto firstDue = std::stable_partition(m_requests.begin(), m_requests.end(),
                                                [&](const Request &request) { return request.minute > now; });
    std::vector<Request> due(std::make_move_iterator(firstDue), std::make_move_iterator(m_requests.end()));
    m_requests.erase(firstDue, m_requests.end());
    std::stable_sort(due.begin(), due.end(), [](const Request &a, const Request &b) { return a.minute < b.minute; });
    return due;
}

std::optional<std::chrono::milliseconds> NotificationSchedule::wait(const QDateTime &now) const {
    if (m_requests.empty())
        return std::nullopt;
    qint64 soonest = maxWait.count();
    for (const Request &request : m_requests)
        soonest = std::min(soonest, std::max<qint64>(0, now.msecsTo(request.minute)));
    return std::chrono::milliseconds(soonest);
}

} // namespace doduvadiv
