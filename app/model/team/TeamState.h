#pragma once

#include "model/workspace/Workspace.h"
#include "model/kit/KeyedRows.h"
#include "model/workspace/ActiveTeam.h"

#include "base/EventLog.h"
#include "team/Teams.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AccountSession;
class AppSettings;

// The signed-in user's team workspaces: the overview, the one workspace open
// in full, the active team, the last team error and whether a team change is
// running; plus naming the local workspace after the account. Every team
// change goes through `teamChange`. Main thread.
class TeamState : public QObject, public ActiveTeam {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account; // the local-workspace revision
    };
    using Change = std::function<QCoro::Task<std::optional<Teams::Workspace>>(QString token)>;

    static inline const QString activeTeamKey = QStringLiteral("activeTeam");

    explicit TeamState(Neighbours neighbours, QObject *parent = nullptr);

    const std::optional<Teams::Overview> &teams() const { return m_teams; }
    const std::optional<Teams::Workspace> &openTeam() const { return m_openTeam; }
    // Shown at once: any reply to a request sent before it is stale.
    void setOpenTeam(std::optional<Teams::Workspace> workspace);
    const std::optional<QString> &teamProblem() const { return m_problem; }
    void setTeamProblem(std::optional<QString> problem);
    bool teamWorking() const { return m_changes > 0; }

    std::optional<QString> activeTeamID() const override;
    QString activeTeamName() const override;
    std::optional<QString> accountDomain() const;

    QCoro::Task<void> loadTeams();
    QCoro::Task<void> openWorkspace(QString id);
    QCoro::Task<void> teamChange(Change change);

    void nameWorkspaceAfterAccount();
    void renameWorkspace(const QString &name);

    // The open workspace's people as list models.
    KeyedRows<Teams::Member> *memberRows() const { return m_memberRows; }
    KeyedRows<Teams::PendingInvite> *inviteRows() const { return m_inviteRows; }
    KeyedRows<Teams::Request> *requestRows() const { return m_requestRows; }

Q_SIGNALS:
    void teamsChanged();
    void openTeamChanged();
    void teamProblemChanged();
    void teamWorkingChanged();

public:
    // What the loads set; the demo sets it straight.
    void setTeams(std::optional<Teams::Overview> teams);

private:
    // Changes overlap: the screen's buttons wait until the last one ends.
    void countChange(int step);
    // Every source of the open team's state (a read, a change) takes a
    // ticket when its request goes out. A reply is shown unless one with a
    // newer ticket was shown already: replies in order all show, an older
    // one arriving late would bring back what the server no longer holds.
    quint64 openTicket() { return ++m_openTickets; }
    void showOpenTeam(quint64 ticket, std::optional<Teams::Workspace> workspace);

    Neighbours m_n;
    std::optional<Teams::Overview> m_teams;
    std::optional<Teams::Workspace> m_openTeam;
    std::optional<QString> m_problem;
    int m_changes = 0; // running
    quint64 m_loads = 0;
    quint64 m_openTickets = 0;
    quint64 m_openShown = 0; // the ticket of what openTeam() holds
    KeyedRows<Teams::Member> *m_memberRows;
    KeyedRows<Teams::PendingInvite> *m_inviteRows;
    KeyedRows<Teams::Request> *m_requestRows;
};

} // namespace doduvadiv
