#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// A calendar event that lies ahead.
struct UpcomingMeeting {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    QStringList attendees;
    QString calendar;
    std::optional<QString> joinURL;
    std::optional<QString> account; // calendar account, compared lower-cased
    std::optional<QString> calendarID;
    std::optional<bool> organizedByMe;
    std::optional<QString> notes;

    // A local workspace with an account e-mail address.
    struct WorkspaceAddress {
        QString id;
        QString email;
    };

    // Free consumer mail domains: an address there says nothing about an employer.
    static const QSet<QString> &personalDomains();

    // The other workspace that owns this meeting, or absent when it stays.
    std::optional<QString> owner(const std::vector<WorkspaceAddress> &among, const QString &current) const;

    // Dates are seconds since 2001 (the calendar cache's encoding). Strict:
    // throws DecodeError on a missing required key or a wrong type.
    static UpcomingMeeting fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const UpcomingMeeting &) const = default;
};

} // namespace doduvadiv
