// A team's member rule carried out by the app model on this computer: the
// user's Slack connection is the worktools MCP server (a real child process
// the model's own check connects), the AI a chat-completions service on
// loopback. Allowed, the post happens and the account server gets the report;
// undecided or declined, no tool is called and the AI is never asked.
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"

#include "mcp/MCPPool.h"
#include "mcp/MCPServerStore.h"
#include "model/sources/SourcesAndServers.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_memberruleruns_integration {

// Marks the requests that belong to a rule. The model may ask the same loopback service other
// things, and both answer() and ruleRequests() tell them apart by this text, so it has to match
// what the app sends.
const QString systemLine = QStringLiteral("You act for the user in their own Slack account.");

TeamTools::Rule slackRule() {
    return TeamTools::Rule{.id = "r1",
                           .trigger = TeamTools::Trigger::RecapShared,
                           .action = TeamTools::Action::SlackPost,
                           .options = {{"channel", "sales"}},
                           .enabled = true,
                           .via = TeamTools::Rule::Via::Member};
}

// The rule's conversation: one post, then the outcome line. Anything else
// the model asks at start-up gets a plain note.
ScriptedResponse answer(const ReceivedRequest &request) {
    const QString body = QString::fromUtf8(request.body);
    if (!body.contains(systemLine))
        return chatCompletionsReply(QStringLiteral("ok"));
    // The whole conversation is sent each time, so the second request still has the system line
    // and now a tool result too. This test must therefore come before the tool call below, or the
    // AI would ask to post again without end. It matches compact JSON, with no space after the
    // colon.
    if (body.contains(QStringLiteral("\"role\":\"tool\"")))
        return chatCompletionsReply(QStringLiteral("Posted to #sales\nThat went well."));
    // The AI calls the tool as t_post_message, while the MCP server records it as post_message,
    // which is the name calledTools() returns.
    return chatCompletionsToolCall(QStringLiteral("t_post_message"),
                                   QStringLiteral(R"({"channel":"#sales","text":"Pricing review: tiers agreed"})"));
}

// Members are destroyed in reverse order, so the model, declared last, goes before the servers and
// settings it uses.
struct Setup {
    test::TeamModelRig rig;
    LoopbackServer llm;
    QString marker;
    QString calls;
    std::unique_ptr<AppModel> model;

    explicit Setup(const QString &name) {
        // The marker path is also an argument of the child process, which lets a test find that
        // process by its command line. The file of recorded calls is named after it.
        marker = rig.env.path(name);
        calls = marker + ".calls";
        // Has to be set before the model starts the child, since a process gets its environment
        // when it is launched.
        qputenv("WORKTOOLS_CALLS", calls.toUtf8());
        MCPPool::setShared(nullptr);
        rig.configureProvider();
        Settings::setValue(QStringLiteral("setupComplete"), true); // the start-up checks servers only then
        Settings::setValue(QStringLiteral("compatibleBaseURL"), llm.url("/v1").toString());
        llm.setHandler(&answer);
        MCPServer slack;
        slack.id = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
        slack.name = QStringLiteral("Slack");
        slack.transport = MCPServer::Transport::ofStdio(
            QStringLiteral("node"), {test::peersDirectory() + QStringLiteral("/worktools-mcp-server.mjs"), marker});
        (void)MCPServerStore{rig.env.path(QStringLiteral("mcp-servers.json")), rig.env.keychain()}.save({slack});
        rig.server.team(rig.alpha)->rules.append(slackRule().toJson()); // the server records runs of its own rules
        // Built last, because start-up reads the settings and the saved server list and begins
        // connecting; anything written later could be missed.
        model = rig.build();
    }
    ~Setup() {
        // The model is null here when a test has already taken it down. Otherwise it is retired
        // and destroyed first, queued events then run, and only after that is the shared pool
        // dropped, so the next test begins without this one's connections.
        if (model)
            model->retire();
        model.reset();
        QCoreApplication::processEvents();
        MCPPool::setShared(nullptr);
        qunsetenv("WORKTOOLS_CALLS");
    }
    // Reads one JSON object per line, so {"tool":"post_message"} gives "post_message", and the
    // empty piece after the last line break is skipped. A file that can't be opened gives an empty
    // list, which is also the result when no tool was called.
    QStringList calledTools() const {
        QStringList tools;
        QFile f(calls);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    tools << QJsonDocument::fromJson(line).object().value("tool").toString();
        return tools;
    }
    // Counts requests, not runs: a run with one tool call makes two, the first answered with the
    // call and the second with the outcome.
    int ruleRequests() const {
        int n = 0;
        for (const ReceivedRequest &r : llm.requests())
            n += QString::fromUtf8(r.body).contains(systemLine) ? 1 : 0;
        return n;
    }
    QJsonArray runs() { return rig.server.team(rig.alpha)->runs; }
};

class TestMemberRuleRunsIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. A failure here keeps the test body from running, so
    // missing peers are named at once instead of showing up as a 30-second timeout.
    void init() {
        QVERIFY2(QFile::exists(test::peersDirectory() + "/worktools-mcp-server.mjs"), "the MCP peers are not installed");
    }

    void anAllowedRulePostsAndReports() {
        Setup s("allowed");
        // The start-up check launches the child and connects to it in the background. A rule run
        // before that would find no Slack connection and report a failure.
        QTRY_COMPARE_WITH_TIMEOUT(s.model->servers()->usableServers().size(), 1, 30000);
        MemberRuleRuns *runs = s.model->memberRules();
        const MemberRules::Event event("Pricing review", "Ann", "We agreed on tiers.", {"Send the deck"});
        runs->runMemberRules({slackRule()}, s.rig.alpha, event);
        QCOMPARE(runs->pendingMemberRules().size(), size_t(1));
        runs->allowMemberRule("r1");

        QTRY_COMPARE_WITH_TIMEOUT(s.runs().size(), 1, 60000);
        const QJsonObject report = s.runs()[0].toObject();
        QVERIFY(report.value("ok").toBool());
        // The AI's answer has two lines, "Posted to #sales" and "That went well."; only the first
        // becomes the report's detail.
        QCOMPARE(report.value("detail").toString(), QStringLiteral("Posted to #sales"));
        QCOMPARE(s.calledTools(), QStringList{"post_message"});
        QCOMPARE(s.ruleRequests(), 2);
        QVERIFY(s.rig.log(*s.model).contains("member rule slack_post: ok: Posted to #sales"));
        const QString marker = s.marker;
        // Taken down here and not left to the destructor, so that the test can see the child
        // process end. The wait allows for the time a process needs to exit.
        s.model->retire();
        s.model.reset();
        MCPPool::setShared(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(test::processesWith(marker), 0, 10000); // no server left running
    }

    void undecidedOrDeclinedCallsNothing_data() {
        QTest::addColumn<bool>("decline");
        QTest::newRow("undecided") << false;
        QTest::newRow("declined") << true;
    }
    void undecidedOrDeclinedCallsNothing() {
        QFETCH(bool, decline);
        Setup s(decline ? "declined" : "undecided");
        QTRY_COMPARE_WITH_TIMEOUT(s.model->servers()->usableServers().size(), 1, 30000);
        MemberRuleRuns *runs = s.model->memberRules();
        const MemberRules::Event event("Pricing review", "Ann", "We agreed on tiers.", {});
        runs->runMemberRules({slackRule()}, s.rig.alpha, event);
        if (decline) {
            runs->declineMemberRule("r1");
            // Declining does send a report, so it can be waited for. The undecided row sends none
            // and has to let a fixed time pass before checking that the question is still open.
            QTRY_COMPARE_WITH_TIMEOUT(s.runs().size(), 1, 10000);
            QCOMPARE(s.runs()[0].toObject().value("detail").toString(), QStringLiteral("Not allowed on this computer"));
        } else {
            QTest::qWait(500);
            QCOMPARE(runs->pendingMemberRules().size(), size_t(1));
            QVERIFY(s.runs().isEmpty());
        }
        // A failed report alone would not prove that nothing was attempted, so both rows also
        // check that no tool was called and no rule request reached the AI.
        QVERIFY(s.calledTools().isEmpty());
        QCOMPARE(s.ruleRequests(), 0);
    }
};

} // namespace tst_memberruleruns_integration

using tst_memberruleruns_integration::TestMemberRuleRunsIntegration;
DODUVADIV_TEST_GUILESS_MAIN(TestMemberRuleRunsIntegration)
#include "tst_memberruleruns_integration.moc"
