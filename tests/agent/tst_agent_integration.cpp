// The agent end to end: tools built over the real MCP pool with the
// "everything" server (stdio), the fake command-line assistant as connector
// bridge and web search on a loopback server; a loopback model on the
// chat-completions wire calls the server's echo and the memory in one step.
#include "support/TestMain.h"
#include "agent/AgentRunner.h"
#include "agent/AgentToolbox.h"
#include "llm/OpenAIChat.h"
#include "mcp/MCPPool.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// One entry of a streamed tool_calls delta. The index tells the reader which call a fragment
// belongs to, and the arguments travel as a string of JSON text, not as a nested object.
QJsonObject toolCall(int index, const QString &id, const QString &name, const QString &arguments) {
    return QJsonObject{{"index", index},
                       {"id", id},
                       {"type", "function"},
                       {"function", QJsonObject{{"name", name}, {"arguments", arguments}}}};
}
} // namespace

// The model is scripted with two replies: the first asks for two tools, the second answers. What
// the tools really returned is then read out of the second request, where the runner sends it back
// to the model.
class TestAgentIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modelSearchesARealServerAndTheMemoryInOneStep() {
        TestEnv env;
        const QString everything =
            peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
        // A missing peer fails the test instead of skipping it.
        QVERIFY2(QFile::exists(everything), "the MCP peers are not installed (ctest fixture peers_install)");
        // Clears the shared pool first, so connections left in an earlier one play no part in this
        // test.
        MCPPool::setShared(nullptr);

        MCPServer server;
        server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
        server.name = QStringLiteral("everything");
        server.transport = MCPServer::Transport::ofStdio(QStringLiteral("node"), {everything, QStringLiteral("stdio")});
        server.tools = {QStringLiteral("echo")}; // the allowed list: nothing else is offered
        server.status = MCPServer::Status::Connected;

        LoopbackServer web; // answers nothing: the model does not search the web here
        // The build is asynchronous, so waitFor blocks here until the tools are ready.
        std::vector<AgentTool> tools = doduvadiv::waitFor(AgentToolbox::build({
            .servers = {server},
            .keychain = env.keychain(),
            .bridge = ConnectorBridge(ClaudeCLI(env.runner(), fakeProgram("claude"), "h", "s", 10, 10), {"Linear"}),
            .memory = [](const QString &query) { return "Ana owns " + query + " since May."; },
            .names = {"Memory", "Meetings", "Connectors"},
            .web = WebSearch(WebSearch::Gemini{"key", "gemini-x", web.url("").toString(), std::nullopt}),
            .webName = "The web",
        }));
        QStringList names;
        for (const AgentTool &t : tools)
            names << t.name;
        // The order is fixed: memory, server tools, connector bridge, web. A server's tool is
        // offered under the server name and its own name joined by two underscores, and the model
        // has to call it by that full name.
        QCOMPARE(names, QStringList({"search_memory", "everything__echo", ConnectorBridge::toolName, "search_web"}));
        // Four tools are well under the limit of 12, so pruning has to leave them all; the count
        // of offered tools below confirms it.
        tools = AgentToolbox::prune(tools, "Who owns billing?", 12);

        LoopbackServer model;
        // Replies are served in the order they are queued. Both calls arrive in one delta, and the
        // finish reason "tool_calls" then closes the reply, so the runner gets them as one step.
        model.enqueue(ScriptedResponse::events(
            {chatCompletionsDelta({{"role", "assistant"},
                    {"tool_calls", QJsonArray{toolCall(0, "call_1", "everything__echo", R"({"message":"ping"})"),
                                              toolCall(1, "call_2", "search_memory", R"({"query":"billing"})")}}}),
             chatCompletionsDelta(QJsonObject(), "tool_calls") + "data: [DONE]\n\n"}));
        model.enqueue(ScriptedResponse::events({chatCompletionsDelta({{"content", "Ana owns billing."}}),
                                                chatCompletionsDelta(QJsonObject(), "stop") + "data: [DONE]\n\n"}));

        AgentRunner runner(std::make_shared<OpenAIChat>(model.url("/v1").toString(), QString()), "gpt-x", tools);
        runner.totalTimeout = 25;
        QList<AgentProgress> progress;
        const AgentOutcome outcome = doduvadiv::waitFor(runner.run(
            "Who owns billing?", [&](const AgentProgress &p) { progress << p; }, [](const QString &) {}));

        QCOMPARE(outcome.text, QStringLiteral("Ana owns billing."));
        QCOMPARE(outcome.steps, 2);
        QVERIFY(!outcome.summarized);
        // An entry is the tool's source and the value of its argument: {"message":"ping"} sent to
        // the server gives "everything · ping".
        QCOMPARE(outcome.trail, QStringList({"everything · ping", "Memory · billing"}));
        // Progress is reported when a step starts, again with the sources once its calls are
        // known, and then for the next step. The answering step has no calls and so no second
        // report.
        QCOMPARE(progress, QList<AgentProgress>({{1, 4, {}}, {1, 4, {"everything", "Memory"}}, {2, 4, {}}}));

        QCOMPARE(model.requests().size(), 2);
        const QJsonArray offered = QJsonDocument::fromJson(model.requests()[0].body).object().value("tools").toArray();
        QCOMPARE(offered.size(), 4);
        const QJsonArray messages = QJsonDocument::fromJson(model.requests()[1].body).object().value("messages").toArray();
        QCOMPARE(messages.size(), 4); // the task, the calls, two results
        // Results follow the order of the calls, and the ids tie each to its call. "Echo: ping"
        // can only come from the server process, while the other text is the memory lambda's
        // sentence with "billing" put in.
        QCOMPARE(messages[2].toObject().value("tool_call_id").toString(), QStringLiteral("call_1"));
        QCOMPARE(messages[2].toObject().value("content").toString(), QStringLiteral("Echo: ping"));
        QCOMPARE(messages[3].toObject().value("tool_call_id").toString(), QStringLiteral("call_2"));
        QCOMPARE(messages[3].toObject().value("content").toString(), QStringLiteral("Ana owns billing since May."));
        QVERIFY(web.requests().isEmpty());
        // Closes the pool's connections while the event loop can still be run for it, before the
        // environment and loopback servers are destroyed.
        doduvadiv::waitFor(MCPPool::shared()->closeAll());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAgentIntegration)
#include "tst_agent_integration.moc"
