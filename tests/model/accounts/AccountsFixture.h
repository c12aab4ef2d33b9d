#pragma once

// Meetings with outside attendees for the accounts tests: four companies
// whose status, meeting counts and names set them apart.
#include "model/AppModel.h"

#include "base/JSON.h"
#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace doduvadiv::test::accounts {

inline MeetingRecord meetingAt(const QDateTime &start, const QStringList &attendees, const QString &title = {},
                               const std::optional<QString> &summary = std::nullopt) {
    std::optional<MeetingSummary> recap;
    if (summary)
        recap = MeetingSummary{*summary, {}, {}, {}, std::nullopt};
    return MeetingRecord(JSON::newUUID(), title.isEmpty() ? QStringLiteral("Call") : title, QStringLiteral("zoom"),
                         start, start.addSecs(1800), attendees, {}, {}, recap, std::nullopt);
}

// Newest first: acme.com (2 meetings, 1 day ago: active), acme.co.uk (2, 5
// days: active, the same display name), globex.com (3, 30 days: cooling),
// initech.io (1, 90 days: quiet, its one person without a space in the name).
inline std::vector<MeetingRecord> fourCompanies(const QDateTime &now) {
    auto at = [&](double daysAgo, const QString &who, const QString &title) {
        return meetingAt(now.addSecs(qint64(-daysAgo * 86400)), {who}, title);
    };
    return {
        at(1, "Dana Reyes (dana@acme.com)", "Acme weekly"),    at(5, "Kim Wu (kim@acme.co.uk)", "UK kickoff"),
        at(8, "Dana Reyes (dana@acme.com)", "Acme pricing"),   at(30, "Sam Lee (sam.lee@globex.com)", "Globex review"),
        at(35, "Sam Lee (sam.lee@globex.com)", "Globex sync"), at(40, "Sam Lee (sam.lee@globex.com)", "Globex intro"),
        at(50, "Kim Wu (kim@acme.co.uk)", "UK intro"),         at(90, "Jo (jo@initech.io)", "Initech"),
    };
}

inline QStringList domains(const std::vector<CustomerCalls::Company> &companies) {
    QStringList out;
    for (const auto &c : companies)
        out << c.domain;
    return out;
}

} // namespace doduvadiv::test::accounts
