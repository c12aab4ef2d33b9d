#include "support/TestMain.h"
#include "model/team/TeamState.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/Settings.h"
#include "model/team/TeamRig.h"
#include "team/Teams.h"

#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teamstate {

struct Rig : test::TeamRig {
    std::unique_ptr<TeamState> teams;
    QString alpha, beta;

    explicit Rig(bool signedIn = true, int listed = 2) : TeamRig(signedIn) {
        if (listed > 0)
            alpha = server.addTeam("Alpha", "me@team.test").id;
        if (listed > 1)
            beta = server.addTeam("Beta", "me@team.test").id;
        teams = std::make_unique<TeamState>(
            TeamState::Neighbours{.account = account.get(), .settings = &settings, .log = log, .demo = false});
    }
    void load() { doduvadiv::waitFor(teams->loadTeams()); }
    std::optional<QString> openID() const { return teams->openTeam() ? std::optional(teams->openTeam()->id) : std::nullopt; }
};

class TestTeamState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activeTeamFollowsTheStoredChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        QTest::newRow("listed") << "beta" << "beta";
        QTest::newRow("no longer listed") << "gone" << "alpha";
        QTest::newRow("never chosen") << "" << "alpha";
    }
    void activeTeamFollowsTheStoredChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        Rig rig;
        const QString expected = active == "beta" ? rig.beta : rig.alpha;
        if (!stored.isEmpty())
            Settings::setValue(TeamState::activeTeamKey, stored == "beta" ? rig.beta : stored);
        rig.load();
        QCOMPARE(rig.teams->activeTeamID(), std::optional<QString>(expected));
        QCOMPARE(rig.teams->activeTeamName(), active == "beta" ? QString("Beta") : QString("Alpha"));
        // The open workspace is the active one, and the choice is stored.
        QCOMPARE(rig.openID(), std::optional<QString>(expected));
        QCOMPARE(Settings::value(TeamState::activeTeamKey).toString(), expected);
        QCOMPARE(rig.teams->memberRows()->rowCount(), 1);
    }

    void noWorkspacesNoActiveTeam() {
        Rig rig(true, 0);
        rig.load();
        QVERIFY(rig.teams->teams());
        QCOMPARE(rig.teams->activeTeamID(), std::optional<QString>());
        QCOMPARE(rig.teams->activeTeamName(), QString());
        QVERIFY(!rig.teams->openTeam());
    }

    void teamChangesReloadOrReport_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("openAfter");
        QTest::addColumn<int>("overviews");
        QTest::addColumn<QString>("problem");
        QTest::newRow("leave the open team") << "leave" << "beta" << 2 << "";
        QTest::newRow("decline an invite") << "decline" << "alpha" << 2 << "";
        QTest::newRow("create") << "create" << "new" << 3 << ""; // the create itself posts to "workspaces"
        QTest::newRow("refused") << "refused" << "alpha" << 1 << "Not allowed";
    }
    void teamChangesReloadOrReport() {
        QFETCH(QString, change);
        QFETCH(QString, openAfter);
        QFETCH(int, overviews);
        QFETCH(QString, problem);
        Rig rig;
        Settings::setValue(TeamState::activeTeamKey, rig.alpha);
        rig.load();
        QCOMPARE(rig.openID(), std::optional<QString>(rig.alpha));
        if (change == "decline") {
            test::FakeAccountServer::Team &other = rig.server.addTeam("Gamma", "boss@else.test");
            other.invites.append(qMakePair(QString("me@team.test"), QString("member")));
            other.invitedBy.insert("me@team.test", "boss@else.test");
        }
        if (change == "refused")
            rig.server.script("POST", "workspaces/" + rig.alpha, test::FakeAccountServer::refusal(403, "Not allowed"));
        const QString gamma = change == "decline" ? rig.server.teams.last().id : QString();
        QSignalSpy working(rig.teams.get(), &TeamState::teamWorkingChanged);
        const QString alpha = rig.alpha;
        doduvadiv::waitFor(rig.teams->teamChange([&, alpha](QString token) -> QCoro::Task<std::optional<Teams::Workspace>> {
            if (change == "leave") {
                co_await Teams::leave(alpha, token);
                co_return std::nullopt;
            }
            if (change == "decline") {
                co_await Teams::decline(gamma, token);
                co_return std::nullopt;
            }
            if (change == "create")
                co_return co_await Teams::create("New", token);
            co_return co_await Teams::rename(alpha, "Renamed", token);
        }));
        QVERIFY(!rig.teams->teamWorking());
        QCOMPARE(working.count(), 2);
        QCOMPARE(rig.requestsTo("workspaces"), qsizetype(overviews));
        QCOMPARE(rig.teams->teamProblem().value_or(QString()), problem);
        const QString expected = openAfter == "beta" ? rig.beta : openAfter == "new" ? rig.server.teams.last().id : rig.alpha;
        QCOMPARE(rig.openID(), std::optional<QString>(expected));
    }

    void signedOutLoadsEmptyAndNothingArrivesLate() {
        Rig rig;
        rig.load();
        QVERIFY(rig.teams->teams());
        // A load started before the sign-out stores nothing when its reply comes.
        QCoro::Task<void> late = rig.teams->loadTeams();
        rig.account->signOut(false);
        const qsizetype before = rig.server.requests().size();
        rig.load();
        QCOMPARE(rig.server.requests().size(), before);
        QVERIFY(!rig.teams->teams());
        QVERIFY(!rig.teams->openTeam());
        doduvadiv::waitFor(std::move(late));
        QVERIFY(!rig.teams->teams());
        QVERIFY(!rig.teams->openTeam());
        QCOMPARE(rig.teams->memberRows()->rowCount(), 0);
    }

    void aReloadThatChangesNothingRepaintsNothing() {
        Rig rig;
        rig.load();
        QSignalSpy teamsChanged(rig.teams.get(), &TeamState::teamsChanged);
        QSignalSpy inserted(rig.teams->memberRows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(rig.teams->memberRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rig.teams->memberRows(), &QAbstractItemModel::modelReset);
        rig.load();
        doduvadiv::waitFor(rig.teams->openWorkspace(rig.alpha));
        QCOMPARE(teamsChanged.count() + inserted.count() + changed.count() + reset.count(), 0);
        // One new member: one inserted row, nothing else.
        rig.server.team(rig.alpha)->members.append(qMakePair(QString("ann@team.test"), QString("member")));
        doduvadiv::waitFor(rig.teams->openWorkspace(rig.alpha));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(rig.teams->memberRows()->rowCount(), 2);
    }

    void localWorkspaceFollowsTheAccount_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("withTeam");
        QTest::addColumn<QString>("name");
        QTest::newRow("team") << "me@team.test" << true << "Alpha";
        QTest::newRow("consumer address") << "me@gmail.com" << false << "Personal";
        QTest::newRow("company address") << "me@corp.test" << false << "me@corp.test";
        QTest::newRow("consumer domain in capitals") << "me@GMAIL.COM" << false << "me@GMAIL.COM";
    }
    void localWorkspaceFollowsTheAccount() {
        QFETCH(QString, email);
        QFETCH(bool, withTeam);
        QFETCH(QString, name);
        Rig rig(true, withTeam ? 1 : 0);
        rig.account->writeAccount(AccountClient::Account{.email = email, .name = std::nullopt});
        rig.load();
        rig.teams->nameWorkspaceAfterAccount();
        QCOMPARE(LocalWorkspaces::active().name, name);
        QCOMPARE(LocalWorkspaces::active().email, std::optional<QString>(email));
        // Nothing more to do: the revision stays.
        const qint64 revision = rig.settings.workspaceRevision();
        rig.teams->nameWorkspaceAfterAccount();
        QCOMPARE(rig.settings.workspaceRevision(), revision);
    }

    void aRenamedWorkspaceKeepsItsName() {
        Rig rig;
        const qint64 revision = rig.settings.workspaceRevision();
        rig.teams->renameWorkspace(" \t ");
        QCOMPARE(rig.settings.workspaceRevision(), revision);
        rig.teams->renameWorkspace("  Work\n ");
        QCOMPARE(LocalWorkspaces::active().name, QString("Work\n"));
        QVERIFY(!LocalWorkspaces::active().autoName);
        rig.load();
        rig.account->writeAccount(AccountClient::Account{.email = "new@corp.test", .name = std::nullopt});
        rig.teams->nameWorkspaceAfterAccount();
        QCOMPARE(LocalWorkspaces::active().name, QString("Work\n"));
        QCOMPARE(LocalWorkspaces::active().email, std::optional<QString>("new@corp.test"));
        QCOMPARE(rig.teams->accountDomain(), std::optional<QString>("corp.test"));
    }
};

} // namespace tst_teamstate

using tst_teamstate::TestTeamState;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamState)
#include "tst_teamstate.moc"
