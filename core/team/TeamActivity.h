#pragma once

#include "calendar/UpcomingMeeting.h"
#include "team/Discussion.h"
#include "team/Shares.h"
#include "team/Teams.h"
#include "team/TeamTools.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

// Small pure functions over team data already fetched: which notices and
// guides to announce, the team's weekly pulse and the meetings that include
// teammates. No state, no failures; any thread.
namespace TeamActivity {

// Which team events become desktop notifications; all on by default.
struct NotifyPrefs {
    bool mentions = true;
    bool comments = true;
    bool assignments = true;
    bool done = true;
    bool guides = true;

    bool allows(Discussion::Notice::Kind kind) const;
    bool allOff() const { return !mentions && !comments && !assignments && !done && !guides; }
    QJsonObject toJson() const;
    // Absent unless the data is a JSON object with the five flags.
    static std::optional<NotifyPrefs> fromData(const QByteArray &data);
    bool operator==(const NotifyPrefs &) const = default;
};

struct Announce {
    std::vector<Discussion::Notice> post; // to announce now
    QStringList remember;                 // the next run's `shown`
};
// At most this many notice identifiers are remembered between runs.
inline constexpr qsizetype rememberedNotices = 200;
// `shown` none is the first run: it announces nothing, only remembers. Only
// notices that are also remembered are posted, so none is announced twice.
Announce toAnnounce(const std::vector<Discussion::Notice> &unread, const std::optional<QStringList> &shown,
                    const NotifyPrefs &prefs);

// Guides new to the user: not known and not added by `me` (letter case aside).
// Nothing on the first run (`known` none).
std::vector<TeamTools::Guide> newGuides(const std::vector<TeamTools::Guide> &guides,
                                        const std::optional<QStringList> &known, const std::optional<QString> &me);

struct Pulse {
    qint64 notesThisWeek = 0;
    std::optional<QString> topSharer;
    bool operator==(const Pulse &) const = default;
};
// Recaps that started within the last 7 days, and who shared most within 30.
Pulse pulse(const std::vector<Shares::Listed> &shares, const QDateTime &now);

struct MeetingTeammates {
    UpcomingMeeting meeting;
    std::vector<Teams::Member> teammates;
};
// The meetings whose attendees include teammates (not the user), in order.
std::vector<MeetingTeammates> meetingsWithTeammates(const std::vector<UpcomingMeeting> &meetings,
                                                    const std::vector<Teams::Member> &members,
                                                    const QSet<QString> &myEmails);

} // namespace TeamActivity

} // namespace doduvadiv
