#pragma once

#include "base/JSON.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// A dated commitment said in a meeting, stored inside a recap.
struct Deadline {
    // A deadline placed in time (below).
    struct Item;

    QString what;
    QString date; // "yyyy-MM-dd"
    std::optional<QString> kind;
    std::optional<QString> who;

    // The due day at local midnight; absent when `date` does not parse.
    std::optional<QDateTime> due() const;
    bool isCustomer() const;

    // The deadline date format: "yyyy-MM-dd", a day at local midnight.
    static std::optional<QDateTime> dateFrom(const QString &text);
    static QString day(const QDateTime &date);

    // Drops unusable and repeated entries, tidies the rest; order kept.
    static std::vector<Deadline> clean(const std::vector<Deadline> &deadlines);

    // Each deadline of the meetings' recaps once, at its latest mention, due
    // from `overdueDays` before today to `days` after (both included, days of
    // `zone`), minus the hidden ids; soonest first. The sample meeting never counts.
    static std::vector<Item> upcoming(const std::vector<MeetingRecord> &meetings, const QDateTime &now, int days,
                                      int overdueDays, const QSet<QString> &hidden,
                                      const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Lenient: only a non-object fails (callers pass objects; never throws here).
    static Deadline fromJson(const QJsonObject &object);
    static Deadline fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const Deadline &) const = default;
};

// A deadline placed in time, from the recap that mentioned it last.
struct Deadline::Item {
    Deadline deadline;
    QDateTime due;
    QString meetingID;
    QString meetingTitle; // the meeting's display title

    // The normalised `what`, "|" and the date: the key the hide action stores.
    QString id() const;
    bool operator==(const Item &) const = default;
};

} // namespace doduvadiv
