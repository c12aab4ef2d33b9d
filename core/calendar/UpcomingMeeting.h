#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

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

    // ---- windows and merging: pure, the caller passes its clock and zone ----

    // Start of today in `zone` plus 8 calendar days (DST-safe); now + 8 × 86,400 s
    // when that date cannot be formed.
    static QDateTime lookAheadEnd(const QDateTime &now, const QTimeZone &zone);
    // The system calendar's events, minus its copies of the connector account's
    // events inside the window, followed by the connector's events; by start.
    static std::vector<UpcomingMeeting> merge(const std::vector<UpcomingMeeting> &mac,
                                              const std::vector<UpcomingMeeting> &google, const QString &account,
                                              const QDateTime &until, const QDateTime &now);
    // Whether a connector read holds fewer than half the events the fullest
    // known list has in the window (only when that list has at least 3).
    static bool looksIncomplete(const std::vector<UpcomingMeeting> &read,
                                const std::vector<std::vector<UpcomingMeeting>> &known, const QString &account,
                                const QDateTime &until, const QDateTime &now);
    // The meetings to show next: today's and tomorrow's, or else the first day
    // that has any.
    static std::vector<UpcomingMeeting> upNext(const std::vector<UpcomingMeeting> &events, const QDateTime &now,
                                               const QTimeZone &zone);
    // The upcoming meetings that belong to a space, judged by the titles of
    // the meetings filed in spaces and by the space's work-or-personal kinds.
    static std::vector<UpcomingMeeting> inSpace(const std::vector<UpcomingMeeting> &events, const QString &space,
                                                const std::vector<MeetingRecord> &meetings,
                                                const std::function<bool(const UpcomingMeeting &)> &isPersonal);

    // ---- the connector's calendar reply ----

    // The events of a reply holding one JSON object {"account", "events"},
    // sorted by start; empty when nothing can be read.
    static std::vector<UpcomingMeeting> parse(const QString &reply);
    // The reply's account address (blanks trimmed), absent without an "@".
    static std::optional<QString> parseAccount(const QString &reply);

    // Dates are seconds since 2001 (the calendar cache's encoding). Strict:
    // throws DecodeError on a missing required key or a wrong type.
    static UpcomingMeeting fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const UpcomingMeeting &) const = default;
};

} // namespace doduvadiv
