/*
 * Runs TeamState against a fake account server and checks the team list, the open team, the member
 * rows and the stored choice that come out. A test builds a Rig, shapes the server's teams or the
 * stored choice, and then loads. Changes go through teamChange(), which hands a token to a
 * coroutine that talks to the server. Tests about reply order hold a path on the server before
 * sending and release it later, so they decide which reply arrives first.
 */
#include "support/TestMain.h"
#include "model/team/TeamState.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/Settings.h"
#include "model/team/TeamRig.h"
#include "team/Teams.h"

#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teamstate {

// The state is given raw pointers to the base's settings and account. Members of a derived struct
// are destroyed before its base, so both outlive teams.
struct Rig : test::TeamRig {
    std::unique_ptr<TeamState> teams;
    QString alpha, beta;

    // With listed at 0 the server has no team, at 1 only Alpha, at 2 Alpha and then Beta; the id
    // of a team not added stays empty. Nothing is loaded here, so a test can still store a choice
    // or add members first.
    explicit Rig(bool signedIn = true, int listed = 2) : TeamRig(signedIn) {
        if (listed > 0)
            alpha = server.addTeam("Alpha", "me@team.test").id;
        if (listed > 1)
            beta = server.addTeam("Beta", "me@team.test").id;
        teams = std::make_unique<TeamState>(
            TeamState::Neighbours{.workspace = {.log = log, .settings = &settings, .demo = false}, .account = account.get()});
    }
    void load() { doduvadiv::waitFor(teams->loadTeams()); }
    // Gives nullopt when no team is open, so a comparison can tell that from a team with an empty
    // id.
    std::optional<QString> openID() const { return teams->openTeam() ? std::optional(teams->openTeam()->id) : std::nullopt; }
};

class TestTeamState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activeTeamFollowsTheStoredChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        // "beta" and "alpha" are labels that the test swaps for the ids the server gave out.
        // "gone" is stored as it stands and so matches no listed team.
        QTest::newRow("listed") << "beta" << "beta";
        QTest::newRow("no longer listed") << "gone" << "alpha";
        QTest::newRow("never chosen") << "" << "alpha";
    }
    void activeTeamFollowsTheStoredChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        Rig rig;
        const QString expected = active == "beta" ? rig.beta : rig.alpha;
        // The never chosen row writes nothing, so the load meets a missing key and not an empty
        // one.
        if (!stored.isEmpty())
            Settings::setValue(TeamState::activeTeamKey, stored == "beta" ? rig.beta : stored);
        rig.load();
        QCOMPARE(rig.teams->activeTeamID(), std::optional<QString>(expected));
        QCOMPARE(rig.teams->activeTeamName(), active == "beta" ? QString("Beta") : QString("Alpha"));
        // The open workspace is the active one, and the choice is stored.
        QCOMPARE(rig.openID(), std::optional<QString>(expected));
        // The fallback is written back too: with "gone" stored before the load, the key holds
        // Alpha's id after it.
        QCOMPARE(Settings::value(TeamState::activeTeamKey).toString(), expected);
        QCOMPARE(rig.teams->memberRows()->rowCount(), 1);
    }

    void noWorkspacesNoActiveTeam() {
        Rig rig(true, 0);
        rig.load();
        // An empty list still counts as loaded: teams() tests true here, while the signed-out test
        // expects it to be false.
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
        // The overviews column counts requests to "workspaces" over the whole test. A change that
        // succeeds gives 2, the first load and the reload after it; a refused one gives 1, as no
        // reload follows.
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
            // Gamma is added after the load, so the state has not seen it yet. The reference is
            // used only inside this block, before the server's list of teams can grow again.
            test::FakeAccountServer::Team &other = rig.server.addTeam("Gamma", "boss@else.test");
            other.invites.append(qMakePair(QString("me@team.test"), QString("member")));
            other.invitedBy.insert("me@team.test", "boss@else.test");
        }
        // Only the POST to Alpha's own path is refused, which is the rename that the coroutine
        // below falls through to. The refusal's text has to come back as teamProblem().
        if (change == "refused")
            rig.server.script("POST", "workspaces/" + rig.alpha, test::FakeAccountServer::refusal(403, "Not allowed"));
        const QString gamma = change == "decline" ? rig.server.teams.last().id : QString();
        QSignalSpy working(rig.teams.get(), &TeamState::teamWorkingChanged);
        const QString alpha = rig.alpha;
        // The coroutine reads change and gamma through references. That holds because waitFor()
        // returns only when the change has ended, while the lambda and these locals still exist.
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
        // One signal when the work starts and one when it ends, for the refused change as well.
        QCOMPARE(working.count(), 2);
        QCOMPARE(rig.requestsTo("workspaces"), qsizetype(overviews));
        QCOMPARE(rig.teams->teamProblem().value_or(QString()), problem);
        // The id of a created team exists only after the change, so "new" is looked up here as the
        // last team on the server.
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
        // Counted after the sign-out, so the comparison below covers the load made while signed
        // out: it must send nothing.
        const qsizetype before = rig.server.requests().size();
        rig.load();
        QCOMPARE(rig.server.requests().size(), before);
        QVERIFY(!rig.teams->teams());
        QVERIFY(!rig.teams->openTeam());
        // Letting the earlier load finish gives its reply the chance to store something; the same
        // checks are then made again.
        doduvadiv::waitFor(std::move(late));
        QVERIFY(!rig.teams->teams());
        QVERIFY(!rig.teams->openTeam());
        QCOMPARE(rig.teams->memberRows()->rowCount(), 0);
    }

    // Two requests about the open team go out in turn, the server answers
    // each as it arrives, and the replies come back in the row's order. A
    // reply older than one already shown must not bring back what the
    // server no longer holds; replies in order all show.
    void aLateReplyNeverBringsBackOlderState_data() {
        QTest::addColumn<QString>("first"); // a team's name to open, or "admin": Ann made admin of Alpha
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QString>("between"); // "open team|Ann's role there" once one reply is back
        QTest::addColumn<QString>("after");
        // Ann belongs to Alpha only, so Beta shows as "Beta|" with an empty role.
        QTest::newRow("opens in order") << "Beta" << "Alpha" << false << "Beta|" << "Alpha|member";
        QTest::newRow("opens out of order") << "Beta" << "Alpha" << true << "Alpha|member" << "Alpha|member";
        QTest::newRow("read, then a change, in order") << "Alpha" << "admin" << false << "Alpha|member" << "Alpha|admin";
        // The read is answered while Ann is still a member, the change when she is admin. The
        // change comes back first and shows "Alpha|admin"; the read then arrives with the older
        // "member" and must be dropped.
        QTest::newRow("read sent before a change, back after it")
            << "Alpha" << "admin" << true << "Alpha|admin" << "Alpha|admin";
        // The change's reply is about Alpha, but Beta was opened after it was sent, so the late
        // reply must not put Alpha back on screen.
        QTest::newRow("change back after a newer open") << "admin" << "Beta" << true << "Beta|" << "Beta|";
    }
    void aLateReplyNeverBringsBackOlderState() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, reversed);
        QFETCH(QString, between);
        QFETCH(QString, after);
        Rig rig;
        rig.server.team(rig.alpha)->members.append(qMakePair(QString("ann@team.test"), QString("member")));
        rig.load();
        const QString alpha = rig.alpha;
        auto path = [&](const QString &source) {
            return source == "admin" ? "workspaces/" + alpha + "/members/role"
                                     : "workspaces/" + (source == "Alpha" ? alpha : rig.beta);
        };
        // Sends one request and returns its task still pending. The path is held first, so the
        // reply cannot slip through, and the wait for one more request fixes the order in which
        // the server answers. A failure is fatal because QVERIFY returns no value and cannot be
        // used in a lambda that returns a task.
        auto send = [&](const QString &source) {
            rig.server.hold(source == "admin" ? "POST" : "GET", path(source));
            const qsizetype before = rig.server.requests().size();
            QCoro::Task<void> sent =
                source == "admin"
                    ? rig.teams->teamChange([alpha](QString token) -> QCoro::Task<std::optional<Teams::Workspace>> {
                          co_return co_await Teams::setRole(alpha, "ann@team.test", Teams::Role::Admin, token);
                      })
                    : rig.teams->openWorkspace(source == "Alpha" ? alpha : rig.beta);
            // The server answers in the order the requests were sent.
            if (!QTest::qWaitFor([&] { return rig.server.requests().size() == before + 1; }, 10000))
                qFatal("the request did not arrive");
            return sent;
        };
        // Puts the open team and Ann's role in one string to compare with the table, or "none"
        // when no team is open.
        auto shown = [&] {
            if (!rig.teams->openTeam())
                return QString("none");
            QString role;
            for (const Teams::Member &m : rig.teams->openTeam()->members)
                if (m.email == "ann@team.test")
                    role = Teams::rawValue(m.role);
            return rig.teams->openTeam()->name + "|" + role;
        };
        QCoro::Task<void> older = send(first);
        QCoro::Task<void> newer = send(second);
        // Only one of the two replies is let go, and only its task is awaited, so the other is
        // still held when the state in between is checked.
        QVERIFY(rig.server.release(path(reversed ? second : first)));
        doduvadiv::waitFor(reversed ? std::move(newer) : std::move(older));
        QCOMPARE(shown(), between);
        QVERIFY(rig.server.release(path(reversed ? first : second)));
        doduvadiv::waitFor(reversed ? std::move(older) : std::move(newer));
        QCOMPARE(shown(), after);
        QCOMPARE(rig.teams->memberRows()->rowCount(), int(rig.teams->openTeam()->members.size()));
    }

    // Two changes overlap here. The working flag must not drop when the first one ends, so the two
    // of them together give two signals, not four.
    void teamWorkingLastsUntilTheLastChangeEnds() {
        Rig rig;
        rig.server.team(rig.alpha)->members.append(qMakePair(QString("ann@team.test"), QString("member")));
        rig.load();
        const QString alpha = rig.alpha;
        const QString role = "workspaces/" + alpha + "/members/role";
        rig.server.hold("POST", role);
        rig.server.hold("POST", "workspaces/" + alpha);
        QSignalSpy working(rig.teams.get(), &TeamState::teamWorkingChanged);
        QCoro::Task<void> promote =
            rig.teams->teamChange([alpha](QString token) -> QCoro::Task<std::optional<Teams::Workspace>> {
                co_return co_await Teams::setRole(alpha, "ann@team.test", Teams::Role::Admin, token);
            });
        QCoro::Task<void> rename =
            rig.teams->teamChange([alpha](QString token) -> QCoro::Task<std::optional<Teams::Workspace>> {
                co_return co_await Teams::rename(alpha, "Renamed", token);
            });
        // The three are the load's read of Alpha, the role change and the rename, as the last
        // shares its path with the read. Waiting for them makes sure both held requests have
        // arrived before one is released.
        QTRY_COMPARE(rig.requestsTo(role) + rig.requestsTo("workspaces/" + alpha), qsizetype(3)); // the load read it once
        QVERIFY(rig.server.release(role));
        doduvadiv::waitFor(std::move(promote));
        QVERIFY(rig.teams->teamWorking()); // the rename still runs
        QVERIFY(rig.server.release("workspaces/" + alpha));
        doduvadiv::waitFor(std::move(rename));
        QVERIFY(!rig.teams->teamWorking());
        QCOMPARE(working.count(), 2);
        QCOMPARE(rig.teams->openTeam()->name, QString("Renamed"));
    }

    void aReloadThatChangesNothingRepaintsNothing() {
        Rig rig;
        rig.load();
        // The spies are made after the first load, so they count only what the repeated load and
        // open cause.
        QSignalSpy teamsChanged(rig.teams.get(), &TeamState::teamsChanged);
        QSignalSpy inserted(rig.teams->memberRows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(rig.teams->memberRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rig.teams->memberRows(), &QAbstractItemModel::modelReset);
        rig.load();
        doduvadiv::waitFor(rig.teams->openWorkspace(rig.alpha));
        // Counts are never negative, so a sum of 0 means that none of the four signals was sent.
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
        // A second call finds name and email already in place and must not write, or the revision
        // would move.
        rig.teams->nameWorkspaceAfterAccount();
        QCOMPARE(rig.settings.workspaceRevision(), revision);
    }

    void aRenamedWorkspaceKeepsItsName() {
        Rig rig;
        const qint64 revision = rig.settings.workspaceRevision();
        // A name of only spaces and tabs is ignored, and the unchanged revision shows that nothing
        // was stored.
        rig.teams->renameWorkspace(" \t ");
        QCOMPARE(rig.settings.workspaceRevision(), revision);
        // The spaces at both ends go but the line break stays, so this becomes "Work\n".
        rig.teams->renameWorkspace("  Work\n ");
        QCOMPARE(LocalWorkspaces::active().name, QString("Work\n"));
        QVERIFY(!LocalWorkspaces::active().autoName);
        rig.load();
        rig.account->writeAccount(AccountClient::Account{.email = "new@corp.test", .name = std::nullopt});
        // Since the rename turned autoName off, the new account changes the stored email but
        // leaves the name alone.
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
