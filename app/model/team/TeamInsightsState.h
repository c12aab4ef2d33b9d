#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/ActiveTeam.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/LatestWrite.h"
#include "team/TeamInsights.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace doduvadiv {

class AccountSession;
class AppSettings;
class MeetingList;

// The active team's analytics report for the analytics sheet, and the user's
// weekly meeting counts sent to that team while "shareMeetingCounts" is on
// (at most every 12 hours per team) or withdrawn once it is turned off.
// Only numbers leave the computer. When the counts went is stored off the
// main thread. Main thread.
class TeamInsightsState : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        const ActiveTeam *team;
    };

    // Seconds between two sends of the counts to one team.
    static constexpr double countsInterval = 43'200;
    static constexpr int countWeeks = 8;
    static inline const QString anySentKey = QStringLiteral("meetingCountsSent");
    // "meetingCountsSent-" + the team: when its counts were last sent (seconds since 1970).
    static QString sentKey(const QString &team);

    explicit TeamInsightsState(Neighbours neighbours, QObject *parent = nullptr);

    const std::optional<TeamInsights::Report> &teamReport() const { return m_report; }
    const std::optional<QString> &teamReportProblem() const { return m_problem; }

    QCoro::Task<void> loadTeamReport(int weeks);
    // Sends the counts when due, or withdraws them once sharing is off.
    QCoro::Task<void> syncMeetingCounts();
    // Every assignment of "shareMeetingCounts" (the settings already wrote it
    // and dropped "meetingCountsSent"): syncs at once.
    void shareMeetingCountsAssigned();
    // Returns once the stored time of the last send is on disk (quitting, tests).
    void waitForWrites() { m_stamps.wait(); }

Q_SIGNALS:
    void teamReportChanged();
    void teamReportProblemChanged();

private:
    Neighbours m_n;
    std::optional<TeamInsights::Report> m_report;
    std::optional<QString> m_problem;
    quint64 m_loads = 0;
    LatestWrite m_stamps;
};

} // namespace doduvadiv
