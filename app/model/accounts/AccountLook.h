#pragma once

#include "memory/CustomerCalls.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace doduvadiv {

// The texts and figures every accounts screen shows for a company: status
// titles and help, the meeting rhythm, the badge's letter and hue, the bar
// heights of the rhythm strip and the short ages. Pure functions; any thread.
struct AccountLook {
    using Company = CustomerCalls::Company;
    using Status = Company::Status;

    static QString title(Status status);
    static QString detail(Status status);
    // "About every 3 days", "About weekly", "About every 2 months"; none without a cadence.
    static std::optional<QString> rhythm(std::optional<int> cadenceDays);
    static std::optional<QString> rhythm(const Company &company) { return rhythm(company.cadenceDays()); }

    // The first user-perceived character of the display name, upper-cased.
    static QString badgeLetter(const QString &domain);
    // (31h + scalar) mod 65,536 over the domain's scalars, as stored.
    static quint16 badgeHash(const QString &domain);
    // The badge's hue in [0, 1).
    static double badgeHue(const QString &domain) { return double(badgeHash(domain) % 360) / 360.0; }

    static constexpr double emptyBarHeight = 3;
    static constexpr double minimumBarHeight = 6;
    // One height per count for a strip `height` high: the busiest week fills
    // it, a week with meetings is never below 6, an empty week is 3.
    static QList<double> barHeights(const QList<int> &counts, double height);

    // "1 meeting", "2 meetings".
    static QString meetingCount(qsizetype count);
    // The short age of a date: "now", then "5m", "3h", "2d" (under 14 days), "4w".
    static QString age(const QDateTime &date, const QDateTime &now);
};

} // namespace doduvadiv
