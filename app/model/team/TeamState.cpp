/*
 * Keeps the account's list of teams and the one team open in full in step with the server, and
 * names the local workspace after them. A load fetches the list, renames the local workspace,
 * closes an open team the list no longer holds and opens one if none is open. Full teams, whether
 * read or returned by a change, reach the members and their row models through one place, where
 * tickets settle which reply may still show. The object can be destroyed while a request is out,
 * so the coroutines test a QPointer after a wait before touching members.
 */
#include "model/team/TeamState.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/workspace/AccountSession.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/Settings.h"
#include "base/Text.h"
#include "calendar/UpcomingMeeting.h"

#include <QPointer>

namespace doduvadiv {

namespace {
// The last piece of the address after every "@" (empty pieces dropped).
std::optional<QString> domainOf(const QString &email) {
    // Text without an "@" comes back whole: "x@y@z" gives "z", "x" gives "x", and "" or "@" gives
    // nothing.
    const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.last();
}
} // namespace

TeamState::TeamState(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_memberRows(new KeyedRows<Teams::Member>([](const Teams::Member &m) { return m.email; },
                                                [](const Teams::Member &m) { return m.displayName(); }, this)),
      m_inviteRows(new KeyedRows<Teams::PendingInvite>([](const Teams::PendingInvite &i) { return i.email; },
                                                       [](const Teams::PendingInvite &i) { return i.email; }, this)),
      m_requestRows(new KeyedRows<Teams::Request>([](const Teams::Request &r) { return r.email; },
                                                  [](const Teams::Request &r) { return r.displayName(); }, this)) {}

void TeamState::setTeams(std::optional<Teams::Overview> teams) {
    assignObservable(this, m_teams, std::move(teams), &TeamState::teamsChanged);
}

void TeamState::setOpenTeam(std::optional<Teams::Workspace> workspace) {
    // The fresh ticket is higher than those of the requests already out, so their replies fail the
    // test in showOpenTeam.
    showOpenTeam(openTicket(), std::move(workspace));
}

void TeamState::showOpenTeam(quint64 ticket, std::optional<Teams::Workspace> workspace) {
    // With tickets 4 and 5 out, 5 arriving first sets m_openShown to 5 and 4 is then dropped; had
    // 4 come first, both would show in turn.
    if (ticket < m_openShown)
        return;
    // Noted before the values are compared, so a reply equal to the team already held still
    // outdates the older ones.
    m_openShown = ticket;
    if (!assignObservable(this, m_openTeam, std::move(workspace), &TeamState::openTeamChanged))
        return;
    m_memberRows->update(m_openTeam ? m_openTeam->members : std::vector<Teams::Member>());
    // Invites and requests are optional inside a workspace; a missing list empties its rows just
    // as an empty one does.
    m_inviteRows->update(m_openTeam ? m_openTeam->invites.value_or(std::vector<Teams::PendingInvite>())
                                    : std::vector<Teams::PendingInvite>());
    m_requestRows->update(m_openTeam ? m_openTeam->requests.value_or(std::vector<Teams::Request>())
                                     : std::vector<Teams::Request>());
}

void TeamState::setTeamProblem(std::optional<QString> problem) {
    assignObservable(this, m_problem, std::move(problem), &TeamState::teamProblemChanged);
}

void TeamState::countChange(int step) {
    // The signal goes out only when the count leaves or reaches zero: 0 to 1 and 1 to 0 emit, 1 to
    // 2 and 2 to 1 do not.
    const bool was = teamWorking();
    m_changes += step;
    if (teamWorking() != was)
        Q_EMIT teamWorkingChanged();
}

std::optional<QString> TeamState::activeTeamID() const {
    // Past this test the list has at least one team, which the front() at the end relies on.
    if (!m_n.account->signedIn() || !m_teams || m_teams->workspaces.empty())
        return std::nullopt;
    // The stored ID counts only while the list holds it. With "b" stored and teams "a" and "c"
    // listed the answer is "a", and the setting stays as it is.
    const QVariant stored = Settings::value(activeTeamKey);
    if (stored.typeId() == QMetaType::QString)
        for (const Teams::Summary &w : m_teams->workspaces)
            if (w.id == stored.toString())
                return w.id;
    return m_teams->workspaces.front().id;
}

QString TeamState::activeTeamName() const {
    const std::optional<QString> id = activeTeamID();
    if (!id)
        return {};
    // An ID from activeTeamID means m_teams is set, so it can be read here without a test of its
    // own.
    for (const Teams::Summary &w : m_teams->workspaces)
        if (w.id == *id)
            return w.name;
    return {};
}

std::optional<QString> TeamState::accountDomain() const {
    const std::optional<AccountClient::Account> &account = m_n.account->account();
    return account ? domainOf(account->email) : std::nullopt;
}

// ---- loading ---------------------------------------------------------------------

QCoro::Task<void> TeamState::loadTeams() {
    if (m_n.workspace.demo)
        co_return;
    if (!m_n.account->signedIn()) {
        // Raising the count makes an overview still on its way stale, and setOpenTeam below does
        // the same for team replies; otherwise a late one could fill the cleared state again.
        ++m_loads;
        setTeams(std::nullopt);
        setOpenTeam(std::nullopt);
        co_return;
    }
    QPointer<TeamState> self(this);
    // Both numbers are taken before the wait and compared after it; a difference tells that the
    // account or the newest load has changed.
    const quint64 generation = m_n.account->generation();
    const quint64 load = ++m_loads;
    Teams::Overview overview;
    try {
        overview = co_await Teams::overview(m_n.account->token());
    } catch (const std::exception &error) {
        if (self && m_n.account->generation() == generation)
            setTeamProblem(AccountClient::message(error));
        co_return;
    }
    // A sign-out or a newer load meanwhile: this reply is stale.
    if (!self || m_n.account->generation() != generation || m_loads != load)
        co_return;
    setTeams(std::move(overview));
    // Must follow setTeams, because the name comes from the active team in the new list.
    nameWorkspaceAfterAccount();
    if (m_openTeam && std::none_of(m_teams->workspaces.begin(), m_teams->workspaces.end(),
                                   [&](const Teams::Summary &w) { return w.id == m_openTeam->id; }))
        setOpenTeam(std::nullopt);
    // Also reached when the step above has just closed a team that is gone, so another takes its
    // place. A team that stays open is not fetched again here.
    if (!m_openTeam && !m_teams->workspaces.empty())
        co_await openWorkspace(activeTeamID().value_or(m_teams->workspaces.front().id));
}

QCoro::Task<void> TeamState::openWorkspace(QString id) {
    if (m_n.workspace.demo)
        co_return;
    // Stored before the request, so activeTeamID answers with a listed team at once and the choice
    // stays even if the fetch fails.
    Settings::setValue(activeTeamKey, id);
    QPointer<TeamState> self(this);
    const quint64 generation = m_n.account->generation();
    // Taken before the request goes out, so tickets follow the order of asking and not that of the
    // replies.
    const quint64 ticket = openTicket();
    try {
        Teams::Workspace workspace = co_await Teams::workspace(id, m_n.account->token());
        if (self && m_n.account->generation() == generation)
            showOpenTeam(ticket, std::move(workspace));
    } catch (const std::exception &error) {
        if (self && m_n.account->generation() == generation)
            setTeamProblem(AccountClient::message(error));
    }
}

QCoro::Task<void> TeamState::teamChange(Change change) {
    // Paired with a countChange(-1) on both the failing and the finishing path; a new path out of
    // here needs one too, or teamWorking() stays true.
    countChange(1);
    setTeamProblem(std::nullopt);
    QPointer<TeamState> self(this);
    const quint64 ticket = openTicket();
    std::optional<Teams::Workspace> result;
    try {
        result = co_await change(m_n.account->token());
    } catch (const std::exception &error) {
        if (self) {
            setTeamProblem(AccountClient::message(error));
            countChange(-1);
        }
        co_return;
    }
    if (!self)
        co_return;
    // A change may bring back no workspace; the open team then stays until loadTeams finds it
    // missing from the list.
    if (result)
        showOpenTeam(ticket, std::move(result));
    // Awaited before the count goes down, so teamWorking() covers the reload of the list as well.
    co_await loadTeams();
    if (self)
        countChange(-1);
}

// ---- the local workspace ---------------------------------------------------------

void TeamState::nameWorkspaceAfterAccount() {
    const std::optional<AccountClient::Account> account = m_n.account->account();
    if (!account)
        return;
    // The name is the active team's; without a team it is "Personal" for an address at a personal
    // domain, else the address itself.
    const QString domain = domainOf(account->email).value_or(QString());
    const bool personal = UpcomingMeeting::personalDomains().contains(domain);
    QString name = activeTeamName();
    if (name.isEmpty())
        name = personal ? tr("Personal") : account->email;
    const LocalWorkspace active = LocalWorkspaces::active();
    // This runs after each successful load, so it stops early when the address is already noted
    // and the name is either the user's own or already right.
    if (active.email == account->email && (!active.autoName || active.name == name))
        return;
    QList<LocalWorkspace> all = LocalWorkspaces::all();
    for (LocalWorkspace &entry : all) {
        if (entry.id != active.id)
            continue;
        entry.email = account->email;
        // A name the user chose stays; the address above is noted either way.
        if (entry.autoName)
            entry.name = name;
        LocalWorkspaces::setAll(all);
        break;
    }
    m_n.workspace.settings->bumpWorkspaceRevision();
}

void TeamState::renameWorkspace(const QString &name) {
    const QString trimmed = Text::trimmedBlanks(name);
    if (trimmed.isEmpty())
        return;
    const LocalWorkspace active = LocalWorkspaces::active();
    QList<LocalWorkspace> all = LocalWorkspaces::all();
    for (LocalWorkspace &entry : all) {
        if (entry.id != active.id)
            continue;
        entry.name = trimmed;
        // Clearing the flag keeps nameWorkspaceAfterAccount from putting the automatic name back
        // on the next load.
        entry.autoName = false;
        LocalWorkspaces::setAll(all);
        break;
    }
    m_n.workspace.settings->bumpWorkspaceRevision();
}

} // namespace doduvadiv
