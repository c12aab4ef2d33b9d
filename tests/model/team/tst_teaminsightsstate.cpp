/*
 * Checks how the weekly meeting counts are sent to the team's server or withdrawn from it, and how
 * the team's report is loaded and kept. The Rig sets up the state object on its own, with a fixed
 * team and a fake account server, without the whole app model. For the counts, one stored value
 * per team links the calls: the time of the last send, which is there only while the team holds
 * counts. The report tests mix good, refused and late replies and look at which report and which
 * problem remain.
 */
#include "support/TestMain.h"
#include "model/meetings/MeetingList.h"
#include "model/team/TeamInsightsState.h"

#include "base/Settings.h"
#include "model/team/TeamRig.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_teaminsightsstate {

// The order of the members matters: insights points to team and meetings, so it is declared last
// and destroyed first. The base class is ready before them, which meetings needs for its folder.
struct Rig : test::TeamRig {
    test::FixedTeam team;
    MeetingList meetings{env.root() + "/meetings"};
    std::unique_ptr<TeamInsightsState> insights;

    explicit Rig(bool signedIn = true) : TeamRig(signedIn) {
        team.id = "ws-1";
        team.name = "Platform";
        // Gives the server an empty report for this team, so that asking for one succeeds unless a
        // test scripts a refusal.
        server.reports.insert("ws-1", TeamInsights::Report{}.toJson());
        insights = std::make_unique<TeamInsightsState>(TeamInsightsState::Neighbours{.workspace = {.log = log, .clock = clock, .settings = &settings, .meetings = &meetings, .demo = false}, .account = account.get(), .team = &team});
    }
    // Until the time of the send is stored too.
    void sync() {
        doduvadiv::waitFor(insights->syncMeetingCounts());
        insights->waitForWrites();
    }
    // Sends and withdrawals go to the same address, so both are counted here.
    qsizetype sends() const { return requestsTo("workspaces/ws-1/activity"); }
    QString key() const { return TeamInsightsState::sentKey("ws-1"); }
};

class TestTeamInsightsState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsGoAtMostEveryTwelveHours() {
        Rig rig;
        QVERIFY(rig.settings.shareMeetingCounts()); // on for whoever never touched it
        rig.sync();
        QCOMPARE(rig.sends(), 1);
        const QJsonArray weeks = rig.server.activity.value("ws-1").value("weeks").toArray();
        QCOMPARE(weeks.size(), TeamInsightsState::countWeeks);
        // The time is stored in seconds, with the milliseconds as a fraction.
        QCOMPARE(Settings::value(rig.key()).toDouble(), rig.clock->now().toMSecsSinceEpoch() / 1000.0);
        rig.clock->advance(TeamInsightsState::countsInterval); // exactly 12 hours: not yet
        rig.sync();
        QCOMPARE(rig.sends(), 1);
        // One second past the interval, and the next sync sends again.
        rig.clock->advance(1);
        rig.sync();
        QCOMPARE(rig.sends(), 2);
    }

    void turningSharingOffWithdrawsAndOnSendsAtOnce() {
        Rig rig;
        // Turned off at once: the time of the send may still be on its way to disk.
        doduvadiv::waitFor(rig.insights->syncMeetingCounts());
        rig.settings.setShareMeetingCounts(false);
        rig.insights->shareMeetingCountsAssigned();
        // The second request is the withdrawal. It doesn't wait for the 12 hours.
        QTRY_COMPARE(rig.sends(), 2);
        QCOMPARE(rig.server.activity.value("ws-1"), (QJsonObject{{"off", true}}));
        // Polled for, because the key is removed by a write that may end after the request.
        // Without the key the team counts as holding nothing.
        QTRY_VERIFY(!Settings::contains(rig.key()));
        // Off again: the team holds no counts, nothing is asked.
        rig.settings.setShareMeetingCounts(false);
        rig.insights->shareMeetingCountsAssigned();
        QTest::qWait(50);
        QCOMPARE(rig.sends(), 2);
        // On within the 12 hours: sent at once.
        rig.settings.setShareMeetingCounts(true);
        rig.insights->shareMeetingCountsAssigned();
        // The clock hasn't moved since the first send. It goes out because the withdrawal took the
        // stored time away, and with it the reason to wait.
        QTRY_COMPARE(rig.sends(), 3);
        QVERIFY(rig.server.activity.value("ws-1").contains("weeks"));
    }

    void failuresAreLoggedAndRetried_data() {
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("line");
        QTest::newRow("send") << true << "analytics: counts not sent: ";
        QTest::newRow("withdrawal") << false << "analytics: counts not withdrawn: ";
    }
    void failuresAreLoggedAndRetried() {
        QFETCH(bool, sharing);
        QFETCH(QString, line);
        Rig rig;
        // There must be something to withdraw: without a send first, sharing turned off would ask
        // the server nothing.
        if (!sharing) {
            rig.sync();
            rig.settings.setShareMeetingCounts(false);
        }
        // For the send row there is no key yet, so this is an invalid value; for the withdrawal
        // row it is the time of the send.
        const QVariant before = Settings::value(rig.key());
        // Refuses one request only; the second sync below gets the server's normal answer.
        rig.server.script("POST", "workspaces/ws-1/activity", test::FakeAccountServer::refusal(503, "Down for a moment"));
        rig.sync();
        QVERIFY(rig.events().contains(line + "Down for a moment"));
        // The key says what the team holds: unchanged, so the next sync tries again.
        QCOMPARE(Settings::value(rig.key()), before);
        rig.sync();
        // After the retry the key is there if the counts were sent and gone if they were
        // withdrawn.
        QCOMPARE(Settings::contains(rig.key()), sharing);
        QCOMPARE(rig.server.activity.value("ws-1").contains("off"), !sharing);
    }

    void nothingIsSentWithoutTeamOrSignIn() {
        Rig signedOut(false);
        signedOut.sync();
        Rig teamless;
        // Taken away after the state was built: the team is looked up at each sync, not remembered
        // from the start.
        teamless.team.id.reset();
        teamless.sync();
        QCOMPARE(signedOut.sends() + teamless.sends(), 0);
    }

    void reportKeepsTheLastGoodOne() {
        Rig rig;
        QSignalSpy changed(rig.insights.get(), &TeamInsightsState::teamReportChanged);
        doduvadiv::waitFor(rig.insights->loadTeamReport(8));
        QVERIFY(rig.insights->teamReport());
        QCOMPARE(rig.insights->teamReport()->weeks, 8);
        rig.server.script("GET", "workspaces/ws-1/analytics", test::FakeAccountServer::refusal(500, "Try later"));
        doduvadiv::waitFor(rig.insights->loadTeamReport(4));
        // The refused load for 4 weeks leaves the report for 8 in place and only sets the problem
        // beside it.
        QCOMPARE(rig.insights->teamReport()->weeks, 8);
        QCOMPARE(rig.insights->teamReportProblem(), std::optional<QString>("Try later"));
        doduvadiv::waitFor(rig.insights->loadTeamReport(12));
        QCOMPARE(rig.insights->teamReportProblem(), std::optional<QString>());
        // Three loads but two signals: the refused one didn't change the report.
        QCOMPARE(changed.count(), 2);
        rig.account->signOut(false);
        // A load while signed out clears the report, unlike a refused one.
        doduvadiv::waitFor(rig.insights->loadTeamReport(12));
        QVERIFY(!rig.insights->teamReport());
    }

    // The sheet asks for 8 weeks, then the user picks 4 before the first reply
    // is back: the late answer for 8 weeks, good or bad, changes nothing.
    void aLateReplyForAnOldPeriodIsDropped_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("report") << false;
        QTest::newRow("refusal") << true;
    }
    void aLateReplyForAnOldPeriodIsDropped() {
        QFETCH(bool, refused);
        Rig rig;
        TeamInsights::Report old;
        old.weeks = 8;
        const QByteArray body = QJsonDocument(old.toJson()).toJson(QJsonDocument::Compact);
        test::ScriptedResponse late =
            refused ? test::FakeAccountServer::refusal(500, "Try later") : test::ScriptedResponse::json(body);
        // Moves the body into a delayed chunk, so this reply ends well after the one for 4 weeks.
        // The chunk has to take its copy before the body is cleared.
        late.chunks = {{1500, late.body}};
        late.body.clear();
        // Only the request for 8 weeks gets the late reply; for others the empty result leaves the
        // answer to the server's usual handling.
        rig.server.addRoute([late](const test::AccountRequest &r) -> std::optional<test::ScriptedResponse> {
            if (r.segments.value(2) == "analytics" && r.query.queryItemValue("weeks") == "8")
                return late;
            return std::nullopt;
        });

        bool firstDone = false;
        // Started but not waited for, so that the load for 4 weeks overtakes it.
        QCoro::connect(rig.insights->loadTeamReport(8), rig.insights.get(), [&] { firstDone = true; });
        doduvadiv::waitFor(rig.insights->loadTeamReport(4));
        QCOMPARE(rig.insights->teamReport()->weeks, 4);
        // The checks below mean something only once the late reply has been dealt with; before
        // that they would pass in any case.
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 30000);
        QCOMPARE(rig.insights->teamReport()->weeks, 4);
        QCOMPARE(rig.insights->teamReportProblem(), std::optional<QString>());
        // Both requests did go out, so the first reply was dropped on arrival and not merely never
        // asked for.
        QCOMPARE(rig.requestsTo("workspaces/ws-1/analytics"), 2);
    }
};

} // namespace tst_teaminsightsstate

using tst_teaminsightsstate::TestTeamInsightsState;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamInsightsState)
#include "tst_teaminsightsstate.moc"
