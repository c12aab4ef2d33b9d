/*
 * Turns an account's figures into what the screens show: status wording, meeting rhythm, badge
 * values, bar heights and ages. The functions work from their arguments alone, with the current
 * time passed in, so equal input gives equal output.
 */
#include "model/accounts/AccountLook.h"

#include "model/kit/Counted.h"
#include "base/Text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

QString AccountLook::title(Status status) {
    switch (status) {
    case Status::Active:
        return QStringLiteral("Active");
    case Status::Cooling:
        return QStringLiteral("Cooling off");
    case Status::Dormant:
        // Leaves the switch for the return below, which also covers a value outside the enum; with
        // no default, compilers can warn when a new status isn't handled.
        break;
    }
    return QStringLiteral("Quiet");
}

QString AccountLook::detail(Status status) {
    switch (status) {
    case Status::Active:
        return QStringLiteral("Met in the last 3 weeks");
    case Status::Cooling:
        return QStringLiteral("Last met 3 weeks to 2 months ago");
    case Status::Dormant:
        break;
    }
    return QStringLiteral("No meeting in over 2 months");
}

std::optional<QString> AccountLook::rhythm(std::optional<int> cadenceDays) {
    if (!cadenceDays)
        return std::nullopt;
    const int c = *cadenceDays;
    // std::round rounds halves away from zero.
    // "About every 1 days" reads wrong: one day is "daily", as seven are "weekly".
    if (c == 1)
        return QStringLiteral("About daily");
    if (c <= 9)
        return QStringLiteral("About every %1 days").arg(c);
    if (c <= 44) {
        // Reached from 10 days on: 10 / 7 rounds to 1 and reads "About weekly", 11 / 7 rounds to
        // 2, and 44 / 7 to 6.
        const int weeks = int(std::round(double(c) / 7.0));
        return weeks == 1 ? QStringLiteral("About weekly") : QStringLiteral("About every %1 weeks").arg(weeks);
    }
    // Starts at 45 days, where 1.5 rounds up to 2, so "1 months" can't appear.
    return QStringLiteral("About every %1 months").arg(int(std::round(double(c) / 30.0)));
}

QString AccountLook::badgeLetter(const QString &domain) {
    return Text::prefix(CustomerCalls::name(domain), 1).toUpper();
}

// Gives a domain the same number in each run, which Qt's seeded qHash doesn't promise. For "ab" it
// is 31 * 97 + 98 = 3105. Masking at each step keeps the sum well within 32 bits.
quint16 AccountLook::badgeHash(const QString &domain) {
    quint32 h = 0;
    for (char32_t scalar : domain.toUcs4())
        h = (31 * h + quint32(scalar)) & 0xFFFF;
    return quint16(h);
}

QList<double> AccountLook::barHeights(const QList<int> &counts, double height) {
    const int largest = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // A largest count of 0 or 1 is scaled by 1, which avoids dividing by zero. Counts 0, 2 and 4
    // at height 20 give the empty height, 10 and 20, with the minimum applied to the last two.
    const double scale = largest < 2 ? 1.0 : double(largest);
    QList<double> out;
    out.reserve(counts.size());
    for (int n : counts)
        out.append(n == 0 ? emptyBarHeight : std::max(height * double(n) / scale, minimumBarHeight));
    return out;
}

QString AccountLook::meetingCount(qsizetype count) {
    return counted(count, u"meeting", u"meetings");
}

// Units are cut, not rounded: 90 seconds is "1m" and 20 days is "2w". Days run up to 13, then
// weeks begin at "2w". A date in the future gives negative seconds and reads "now".
QString AccountLook::age(const QDateTime &date, const QDateTime &now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QStringLiteral("%1m").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1h").arg(seconds / 3600);
    if (seconds < 14 * 86400)
        return QStringLiteral("%1d").arg(seconds / 86400);
    return QStringLiteral("%1w").arg(seconds / (7 * 86400));
}

} // namespace doduvadiv
