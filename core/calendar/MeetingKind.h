#pragma once

#include "calendar/UpcomingMeeting.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace doduvadiv {

// Whether a meeting is work or personal, from its calendar evidence and the
// user's choices per calendar and per calendar account.
namespace MeetingKind {

struct Decision {
    bool personal = false;
    QString reason; // "on a personal calendar", "on your work calendar", "you're only listening" or empty
    bool operator==(const Decision &) const = default;
};

const QSet<QString> &personalAccountNames();
const QSet<QString> &personalDomains();

// overrides: lower-cased account name → work; calendars: calendar id → work.
Decision classify(const std::optional<UpcomingMeeting> &event, bool listenOnly, const QHash<QString, bool> &overrides,
                  const QHash<QString, bool> &calendars);
bool isWorkAccount(const QString &account, const QHash<QString, bool> &overrides);

} // namespace MeetingKind
} // namespace doduvadiv
