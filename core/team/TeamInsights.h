#pragma once

#include "records/MeetingRecord.h"
#include "team/Teams.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// A team workspace's analytics from the account server, and the user's own
// contribution to them: meetings and minutes per UTC week, counted on this
// computer. Stateless; any thread.
namespace TeamInsights {

// "yyyy-MM-dd" of the moment's UTC date; `fromDay` reads it back (UTC midnight).
QString day(const QDateTime &moment);
std::optional<QDateTime> fromDay(const QString &text);
// The key of the week holding the moment: its Monday, in UTC.
QString weekStart(const QDateTime &moment);

struct WeekCount {
    QString week;
    qint64 meetings = 0;
    qint64 minutes = 0;
    QJsonObject toJson() const;
    bool operator==(const WeekCount &) const = default;
};

struct Report {
    struct Totals {
        qint64 members = 0;
        qint64 activeMembers = 0;
        qint64 reportingMembers = 0;
        qint64 meetings = 0;
        qint64 minutes = 0;
        double meetingsPerMember = 0;
        qint64 shared = 0;
        qint64 comments = 0;
        qint64 guides = 0;
        qint64 terms = 0;
        qint64 actionItems = 0;
        qint64 actionItemsDone = 0;
        QJsonObject toJson() const;
        template <typename Object> static Totals fromJson(const Object &object);
        bool operator==(const Totals &) const = default;
    };
    struct Week {
        QString week;
        qint64 meetings = 0;
        qint64 minutes = 0;
        qint64 shared = 0;
        qint64 comments = 0;
        qint64 activeMembers = 0;
        std::optional<QDateTime> date() const { return fromDay(week); }
        QJsonObject toJson() const;
        template <typename Object> static Week fromJson(const Object &object);
        bool operator==(const Week &) const = default;
    };
    struct Member {
        QString email;
        QString name;
        Teams::Role role = Teams::Role::Member;
        std::optional<QString> lastActive;
        bool sharesMeetingCounts = false;
        qint64 meetings = 0;
        qint64 minutes = 0;
        qint64 shared = 0;
        qint64 comments = 0;
        qint64 guides = 0;
        qint64 actionItems = 0;
        qint64 actionItemsDone = 0;
        QString displayName() const { return name.isEmpty() ? email : name; }
        std::optional<QDateTime> lastActiveDate() const;
        QJsonObject toJson() const;
        template <typename Object> static Member fromJson(const Object &object);
        bool operator==(const Member &) const = default;
    };

    qint64 weeks = 0;
    QString since;
    Totals totals;
    std::vector<Week> weekly; // oldest first
    std::vector<Member> members;

    // The latest week's meetings against the mean of the weeks before it:
    // 0.25 is a quarter more. Absent with fewer than two weeks or a mean of 0.
    std::optional<double> meetingTrend() const;
    QJsonObject toJson() const;
    template <typename Object> static Report fromJson(const Object &object);
    static Report fromReply(const QByteArray &bytes);
    bool operator==(const Report &) const = default;
};

// At most one week's worth of minutes is reported for a week.
inline constexpr qint64 maxWeekMinutes = 10'080;
// n weeks up to the one holding `now`, oldest first. Counts finished meetings
// with a transcript that are neither personal nor the sample.
std::vector<WeekCount> weeklyCounts(const std::vector<MeetingRecord> &records, int weeks, const QDateTime &now);

QCoro::Task<Report> report(QString workspace, int weeks, QString token);
QCoro::Task<void> reportCounts(std::vector<WeekCount> counts, QString workspace, QString token);
QCoro::Task<void> stopCounts(QString workspace, QString token);

} // namespace TeamInsights

} // namespace doduvadiv
