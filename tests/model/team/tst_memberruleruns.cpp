/*
 * Checks when a team rule may run on this computer. Rules go in through runMemberRules; one not
 * yet decided waits in pendingMemberRules and posts a question, and allowing or declining it
 * settles the matter. Outcomes are read from the runs recorded by the fake server, which arrive
 * asynchronously and so are polled for. No Slack server is connected here, so even an allowed run
 * ends as a reported failure.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include <QSignalSpy>

using namespace doduvadiv;

namespace tst_memberruleruns {

using Rig = test::TeamModelRig;

// Gives an enabled rule that the member's own computer carries out, so a test changes just the
// field it is about. The options count as part of what the user allows: the same id with other
// options is asked about again.
TeamTools::Rule rule(const QString &id, QMap<QString, QString> options = {}) {
    return TeamTools::Rule{.id = id,
                           .trigger = TeamTools::Trigger::RecapShared,
                           .action = TeamTools::Action::SlackPost,
                           .options = std::move(options),
                           .enabled = true,
                           .via = TeamTools::Rule::Via::Member};
}
MemberRules::Event shareEvent() { return MemberRules::Event("Standup", "Me", "We met.", {"Ship it"}); }

struct Setup {
    Rig rig;
    std::unique_ptr<AppModel> model;
    test::FakeAccountServer::Team *team = nullptr;
    Setup() {
        model = rig.build();
        team = rig.server.team(rig.alpha);
        for (const QString id : {"r1", "r2"})
            team->rules.append(rule(id).toJson());
    }
    // Looks the team up on each call, so a polling check sees reports that came in since the last
    // one.
    QJsonArray runs() { return rig.server.team(rig.alpha)->runs; }
};

class TestMemberRuleRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRuleRunsOnlyOnceAllowedHere() {
        Setup s;
        MemberRuleRuns *runs = s.model->memberRules();
        QSignalSpy pending(runs, &MemberRuleRuns::pendingMemberRulesChanged);
        TeamTools::Rule off = rule("r0");
        off.enabled = false;
        TeamTools::Rule server = rule("r9");
        server.via = TeamTools::Rule::Via::Workspace;
        // Three rules go in and one question comes out: r0 is switched off and r9 belongs to the
        // workspace, which leaves r1 as the single pending rule, signal and notification.
        runs->runMemberRules({off, server, rule("r1")}, s.rig.alpha, shareEvent());
        QCOMPARE(runs->pendingMemberRules().size(), size_t(1));
        QCOMPARE(pending.count(), 1);
        QCOMPARE(s.rig.notes->posts.size(), 1);
        QCOMPARE(s.rig.notes->posts[0].id, QString("member-rule-r1"));
        QCOMPARE(s.rig.notes->posts[0].title, QString("Allow a team automation?"));
        QCOMPARE(s.rig.notes->posts[0].body, QString("Post to Slack, using your own Slack connection on this computer."));
        QCOMPARE(s.rig.notes->posts[0].info, (QVariantMap{{"memberRule", "r1"}}));
        // That nothing happens can't be polled for, so the event loop gets 50 ms in which a
        // wrongly started run could report itself.
        QTest::qWait(50);
        QVERIFY(s.runs().isEmpty()); // nothing ran, nothing reported

        // Allowed: it runs; here no Slack server is connected, which is its outcome.
        runs->allowMemberRule("r1");
        // The question is gone as soon as allowMemberRule returns, while the report needs a round
        // trip to the server and is waited for.
        QVERIFY(runs->pendingMemberRules().empty());
        QTRY_COMPARE(s.runs().size(), 1);
        const QString notConnected = "Slack isn't connected in Doduvadiv on this computer (" + AccountSession::deviceName() + ")";
        QCOMPARE(s.runs()[0].toObject().value("detail").toString(), notConnected);
        QVERIFY(!s.runs()[0].toObject().value("ok").toBool());
        QVERIFY(s.rig.log(*s.model).contains("member rule slack_post: failed: " + notConnected));

        // The same rule again runs at once; changed, it asks again.
        runs->runMemberRules({rule("r1")}, s.rig.alpha, shareEvent());
        // The count goes from 1 to 2 without another question, so the permission outlasts the run
        // it was given for.
        QTRY_COMPARE(s.runs().size(), 2);
        runs->runMemberRules({rule("r1", {{"channel", "general"}})}, s.rig.alpha, shareEvent());
        QCOMPARE(runs->pendingMemberRules().size(), size_t(1));
        // Revoked: the old form asks again too.
        runs->revokeMemberRule("r1");
        QVERIFY(!runs->isAllowed(rule("r1")));
    }

    // The declined row has a valid option, so its failure comes from the user's answer alone. The
    // other two rows fail on the option itself, a line break in one and 201 characters in the
    // other, before anyone is asked.
    void declinedAndInvalidRulesAreReportedFailed_data() {
        QTest::addColumn<bool>("decline");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("detail");
        QTest::newRow("declined") << true << "general" << "Not allowed on this computer";
        QTest::newRow("two lines") << false << "general\n#all" << "The rule's settings aren't valid";
        QTest::newRow("too long") << false << QString(201, 'c') << "The rule's settings aren't valid";
    }
    void declinedAndInvalidRulesAreReportedFailed() {
        QFETCH(bool, decline);
        QFETCH(QString, option);
        QFETCH(QString, detail);
        Setup s;
        MemberRuleRuns *runs = s.model->memberRules();
        runs->runMemberRules({rule("r2", {{"channel", option}})}, s.rig.alpha, shareEvent());
        if (decline) {
            QCOMPARE(runs->pendingMemberRules().size(), size_t(1));
            runs->declineMemberRule("r2");
        }
        // Holds on both paths: an invalid rule never becomes pending, and a declined one has just
        // stopped being so.
        QVERIFY(runs->pendingMemberRules().empty());
        QTRY_COMPARE(s.runs().size(), 1);
        QCOMPARE(s.runs()[0].toObject().value("detail").toString(), detail);
        if (decline) {
            // Declined stays declined: no second question.
            runs->runMemberRules({rule("r2", {{"channel", option}})}, s.rig.alpha, shareEvent());
            QVERIFY(runs->pendingMemberRules().empty());
            // Each refused run is still reported, so there are two reports but still the one
            // notification from the first question.
            QTRY_COMPARE(s.runs().size(), 2);
            QCOMPARE(s.rig.notes->posts.size(), 1);
        }
    }
};

} // namespace tst_memberruleruns

using tst_memberruleruns::TestMemberRuleRuns;
DODUVADIV_TEST_GUILESS_MAIN(TestMemberRuleRuns)
#include "tst_memberruleruns.moc"
