// Member rules against a real MCP server (tests/peers/worktools-mcp-server.mjs
// over stdio, a child process) and, for the main road, the real
// chat-completions client against a loopback model.
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/OpenAIChat.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedChatBackend.h"
#include "support/TestEnv.h"
#include "team/MemberRules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_memberrules_integration {

// The channel option is set whatever the action is, so a test for another service changes one
// argument.
TeamTools::Rule rule(TeamTools::Action action = TeamTools::Action::SlackPost) {
    TeamTools::Rule r;
    r.id = "r1";
    r.action = action;
    r.options = {{"channel", "sales"}};
    r.via = TeamTools::Rule::Via::Member;
    return r;
}

const MemberRules::Event recapEvent{"Pricing review", "Ann", "We agreed on tiers.", {"Send the deck"}};

// The call ID is fixed, which is enough because each scripted step here makes a single call. The
// default arguments form a complete Slack post.
ChatToolCall call(const QString &name, const QString &arguments = "{\"channel\":\"#sales\",\"text\":\"Hi\"}") {
    return {"call_1", name, arguments};
}

// Waits for the task and folds success and failure into one string, so a single comparison covers
// both: "ok Posted to #sales" or "error channel not found". The prefix keeps an error from passing
// as a reply with the same text.
QString outcome(QCoro::Task<QString> task) {
    try {
        return "ok " + doduvadiv::waitFor(std::move(task));
    } catch (const std::exception &e) {
        return "error " + describe(e);
    }
}

class TestMemberRulesIntegration : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A path of its own for each test and row. It is handed to the server as an argument, so it
    // identifies the child process, and with ".calls" added it names the log of tool calls.
    QString m_marker;
    QString m_calls;

    // The marker has to stay among the arguments: cleanup() finds the server's process by it.
    MCPServer worktools() const {
        MCPServer s;
        s.id = "AAAAAAAA-0000-4000-8000-00000000000A";
        s.name = "Slack";
        s.transport = MCPServer::Transport::ofStdio("node", {peersDirectory() + "/worktools-mcp-server.mjs", m_marker});
        s.status = MCPServer::Status::Connected;
        return s;
    }
    // The tools the server saw called, in order.
    QStringList calledTools() const {
        QStringList tools;
        // The log holds one JSON object per line. If the file doesn't exist the list stays empty,
        // so a test that expects no calls needs no special case.
        QFile f(m_calls);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    tools << QJsonDocument::fromJson(line).object().value("tool").toString();
        return tools;
    }
    // Runs the rule with a scripted model in place of a real one. The environment is a local
    // object that lends its keychain to the run, so outcome() has to finish waiting before this
    // returns.
    QString run(std::shared_ptr<ScriptedChatBackend> model, TeamTools::Rule r = rule(), int maxSteps = 6, double timeout = 60) {
        TestEnv env;
        return outcome(MemberRules::run(r, recapEvent, worktools(), env.keychain(), model, "m", maxSteps, timeout));
    }
    // A request carries the conversation so far, so the result of the first tool call is found at
    // the end of request 1, not request 0. If the last turn isn't a set of tool results, std::get
    // throws and the test fails.
    static QString lastToolResult(const ScriptedChatBackend &model, int request) {
        return std::get<ChatTurn::ToolResults>(model.requests[request].turns.last().value).first().content;
    }

private Q_SLOTS:
    void init() {
        QVERIFY2(QFile::exists(peersDirectory() + "/worktools-mcp-server.mjs"), "the MCP peers are not installed");
        // For the row "long result cut" of toolCalls the file name is "toolCalls-long_result_cut".
        // A test without rows has no data tag, so its name ends with the hyphen.
        m_marker = m_dir.path() + "/" + QString::fromUtf8(QTest::currentTestFunction()) + "-" +
                   QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_');
        m_calls = m_marker + ".calls";
        // The environment is set before a run starts the server. The two switches are cleared
        // because qputenv lasts for the whole process, and a value set by one test would otherwise
        // reach the next.
        qputenv("WORKTOOLS_CALLS", m_calls.toUtf8());
        qunsetenv("WORKTOOLS_LONG");
        qunsetenv("WORKTOOLS_MANY");
    }
    // Runs after each row, also after a failed one. The check polls for up to ten seconds, as a
    // process may need a moment to end.
    void cleanup() {
        // Whatever happened, the server's process is gone once the run is over.
        QTRY_COMPARE_WITH_TIMEOUT(test::processesWith(m_marker), 0, 10000);
    }

    void postsThroughTheRealClient() {
        LoopbackServer model;
        // The replies are used in order: the first asks for a tool, the second ends the run with
        // text, of which just the first line is reported.
        model.enqueue(chatCompletionsToolCall("t_post_message", "{\"channel\":\"#sales\",\"text\":\"Pricing review: tiers agreed\"}"));
        model.enqueue(chatCompletionsReply("Posted to #sales\nThat went well."));
        TestEnv env;
        const auto backend = std::make_shared<OpenAIChat>(model.url("/v1").toString(), QString());
        QCOMPARE(outcome(MemberRules::run(rule(), recapEvent, worktools(), env.keychain(), backend, "m", 6, 60)),
                 "ok Posted to #sales");

        // One request leads to the tool call and the second brings its result back to the model.
        QCOMPARE(model.requests().size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(model.requests()[0].body).object();
        // Two of the server's tools share the name "t_post_message_", which must appear once in
        // the offered list.
        QStringList offered;
        for (const QJsonValue &t : first.value("tools").toArray())
            offered << t.toObject().value("function").toObject().value("name").toString();
        // Deleting, reading history, administration and direct messages are never offered.
        QCOMPARE(offered, QStringList({"t_post_message", "t_list_channels", "t_send_message_slowly", "t_post_message_"}));
        QVERIFY(first.value("messages").toArray().first().toObject().value("content").toString().startsWith(
            "You act for the user in their own Slack account."));
        // The server's answer is passed to the model word for word, as the last message and in the
        // role of a tool.
        const QJsonObject answer =
            QJsonDocument::fromJson(model.requests()[1].body).object().value("messages").toArray().last().toObject();
        QCOMPARE(answer.value("role").toString(), "tool");
        QCOMPARE(answer.value("content").toString(), "ok ts=1 channel=#sales");
        QCOMPARE(calledTools(), QStringList{"post_message"});
    }

    // A reply that begins with "FAILED:" turns into an error made of the rest of its first line;
    // "sorry" on the second line is dropped.
    void refusalFromTheRealClient() {
        LoopbackServer model;
        model.enqueue(chatCompletionsReply("FAILED: channel not found\nsorry"));
        TestEnv env;
        const auto backend = std::make_shared<OpenAIChat>(model.url("/v1").toString(), QString());
        QCOMPARE(outcome(MemberRules::run(rule(), recapEvent, worktools(), env.keychain(), backend, "m", 6, 60)),
                 "error channel not found");
        QVERIFY(calledTools().isEmpty());
    }

    // How the model's last reply is read.
    void results_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first line only") << "  Created PLT-12\nand more" << "ok Created PLT-12";
        QTest::newRow("cut to 200") << QString(300, u'x') << "ok " + QString(200, u'x');
        // The prefix is recognised in any case, and the space and tab after the reason are
        // trimmed.
        QTest::newRow("failed in lower case") << "failed: nope \t" << "error nope";
        // A bare prefix is still a failure, with an empty reason, and not a successful reply.
        QTest::newRow("only FAILED:") << "FAILED:" << "error ";
        // A reply of nothing but white space counts as no answer.
        QTest::newRow("empty") << " \n " << "error No answer from the AI";
    }
    void results() {
        QFETCH(QString, reply);
        auto model = std::make_shared<ScriptedChatBackend>();
        // A reply without tool calls ends the run at once, hence the single request.
        model->script = {{.text = reply}};
        QTEST(run(model), "expected");
        QCOMPARE(model->requests.size(), 1);
    }

    // What the model sees for each tool call.
    void toolCalls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("called");
        // An unknown name doesn't end the run. The model reads the error as the tool's result and
        // may go on, and the server isn't asked.
        QTest::newRow("not offered") << "t_delete_message" << "" << "Error: no such tool" << QStringList();
        // The tool "post message?" is offered as "t_post_message_", a name another tool also gets.
        // The later one takes the call.
        QTest::newRow("names collide: the later tool") << "t_post_message_" << "" << "second" << QStringList{"post message?"};
        // The server is told 5000 and the model receives 4000 characters.
        QTest::newRow("long result cut") << "t_list_channels" << "5000" << QString(4000, u'x') << QStringList{"list_channels"};
    }
    void toolCalls() {
        QFETCH(QString, name);
        QFETCH(QString, lines);
        if (!lines.isEmpty())
            qputenv("WORKTOOLS_LONG", lines.toUtf8());
        auto model = std::make_shared<ScriptedChatBackend>();
        model->script = {{.calls = {call(name)}}, {.text = "Done"}};
        QCOMPARE(run(model), "ok Done");
        QTEST(lastToolResult(*model, 1), "content");
        QTEST(calledTools(), "called");
    }

    // With no steps allowed, the one request made is the closing one: it offers no tools, has its
    // own time limit and ends with the turn that tells the model to stop.
    void noStepsGoesStraightToTheFinalCall() {
        auto model = std::make_shared<ScriptedChatBackend>();
        model->script = {{.text = "Nothing to do"}};
        QCOMPARE(run(model, rule(), 0), "ok Nothing to do");
        QCOMPARE(model->requests.size(), 1);
        QVERIFY(model->requests[0].tools.isEmpty());
        QCOMPARE(model->requests[0].timeout, MemberRules::finalCallSeconds);
        QCOMPARE(std::get<ChatTurn::User>(model->requests[0].turns.last().value).text, MemberRules::stopTurn);
    }

    void aModelThatLoopsOnToolsIsStopped() {
        auto model = std::make_shared<ScriptedChatBackend>();
        // The scripted model answers each request with a call, the closing one included. Three
        // steps and the closing request make four requests, but the last call isn't carried out,
        // so the server sees three.
        model->repeat = ScriptedChatBackend::Step{.calls = {call("t_list_channels", "{}")}};
        QCOMPARE(run(model, rule(), 3), "error No answer from the AI");
        QCOMPARE(model->requests.size(), 4);
        QVERIFY(model->requests.last().tools.isEmpty());
        QCOMPARE(calledTools().size(), 3);
    }

    // A tool that never answers ends with the budget; the model is then asked to stop.
    void aToolThatNeverAnswers() {
        auto model = std::make_shared<ScriptedChatBackend>();
        model->script = {{.calls = {call("t_send_message_slowly")}}, {.text = "FAILED: Slack did not answer"}};
        // Six steps are allowed, but the budget of 4 is used up by the first call. The second
        // request is therefore already the closing one.
        QCOMPARE(run(model, rule(), 6, 4), "error Slack did not answer");
        QCOMPARE(model->requests.size(), 2);
        const auto &turns = model->requests[1].turns;
        QCOMPARE(std::get<ChatTurn::User>(turns.last().value).text, MemberRules::stopTurn);
        // The unfinished call still gets a result, an error, placed before the stop turn.
        QVERIFY(std::get<ChatTurn::ToolResults>(turns[turns.size() - 2].value).first().content.startsWith("Error: "));
    }

    void atMostTwentyTools() {
        qputenv("WORKTOOLS_MANY", "30");
        auto model = std::make_shared<ScriptedChatBackend>();
        model->script = {{.text = "Posted"}};
        QCOMPARE(run(model), "ok Posted");
        const QList<ChatTool> &tools = model->requests[0].tools;
        // The limit is applied before equal names are merged. The four names seen in
        // postsThroughTheRealClient and 15 more make 19.
        QCOMPARE(tools.size(), 19); // 20 tools, two of them under one name
        QCOMPARE(tools.last().name, "t_find_channel_15");
        const auto collided = std::find_if(tools.begin(), tools.end(), [](const ChatTool &t) { return t.name == "t_post_message_"; });
        // The entry that remains describes the later tool, the same one that receives a call under
        // this name.
        QCOMPARE(collided->description, "The second of two");
    }

    // The message names HubSpot although the server is called Slack, so the name comes from the
    // rule's action. The run fails before the model is asked.
    void noToolForTheAction() {
        auto model = std::make_shared<ScriptedChatBackend>();
        QCOMPARE(run(model, rule(TeamTools::Action::HubspotNote)), "error HubSpot on this computer has no tool for this rule");
        QVERIFY(model->requests.isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMemberRulesIntegration)
} // namespace tst_memberrules_integration

#include "tst_memberrules_integration.moc"
