#pragma once

#include "calendar/UpcomingMeeting.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// The last accepted connector calendar read, kept in "google-calendar.json"
// (dates as seconds since 2001, compact). Main thread (the app model).
struct GoogleEventsCache {
    struct Saved {
        QString account;
        std::vector<UpcomingMeeting> events;
        QDateTime at;
        std::optional<QDateTime> until;

        static Saved fromJson(const QJsonObject &object); // strict: throws DecodeError
        QJsonObject toJson() const;
        bool operator==(const Saved &) const = default;
    };

    QString path;

    // The saved read without the events that ended by `now`; absent when the
    // file is missing, unreadable or does not decode.
    std::optional<Saved> load(const QDateTime &now) const;
    // Replaces the file atomically. An unreadable file is kept aside first; a
    // failure is logged and leaves the old file as it was.
    void save(const Saved &saved) const;
};

} // namespace doduvadiv
