#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <vector>

namespace doduvadiv {

// Notification requests waiting for their minute: identifier → local minute.
// A request is due once its minute has started. Pure: the owner reads the
// clock and arms its own timer.
class NotificationSchedule {
public:
    struct Request {
        QString id;
        QString title;
        QString body;
        QVariantMap info;
        QDateTime minute; // start of the delivery minute
        bool operator==(const Request &) const = default;
    };

    // The longest single wait: timers that measure elapsed time stop while
    // the machine sleeps, so the wall clock is read again at least this often.
    static constexpr std::chrono::milliseconds maxWait{60'000};

    explicit NotificationSchedule(QTimeZone zone = QTimeZone::systemTimeZone()) : m_zone(std::move(zone)) {}

    // The start of the minute of `at` in the schedule's time zone.
    QDateTime minuteOf(const QDateTime &at) const;

    // Adds a request for the minute of `at`; a request with the same
    // identifier is replaced.
    void add(QString id, QString title, QString body, QVariantMap info, const QDateTime &at);
    QStringList identifiers() const;
    const std::vector<Request> &requests() const { return m_requests; }
    void withdraw(const QStringList &ids);
    // Removes and returns, in minute order, the requests whose minute has started.
    std::vector<Request> takeDue(const QDateTime &now);
    // How long to sleep before looking again: until the next minute is due,
    // at most maxWait; absent when nothing waits.
    std::optional<std::chrono::milliseconds> wait(const QDateTime &now) const;

private:
    void forget(const std::vector<Request>::iterator &from);

    QTimeZone m_zone;
    std::vector<Request> m_requests;
    // Thousands of requests are added one by one: a new identifier is
    // known at once, and the soonest minute is kept rather than searched.
    QSet<QString> m_ids;
    QDateTime m_soonest;
};

} // namespace doduvadiv
