// The tool loop end to end: a loopback model (chat-completions wire) asks for
// "everything__echo", the default pool starts the real "everything" server
// over stdio and calls it, and the model's next request carries the answer.
#include "support/TestMain.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "mcp/MCPPool.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

// Runs one question through ToolLoopRunner with only the model scripted: the tool call goes to a
// real node process. The loopback model hands out its two queued replies in order, first a call to
// "everything__echo" and then the closing text. Afterwards the test reads the two recorded
// requests, the first for the tools offered and the second for the tool's answer. The server
// package must be installed beforehand, and the shared pool is cleared at the start and closed at
// the end.
class TestToolLoopIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modelCallsARealServerThroughTheDefaultPool() {
        TestEnv env;
        const QString everything =
            peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
        QVERIFY2(QFile::exists(everything), "the MCP peers are not installed (ctest fixture peers_install)");
        // Clears a pool set earlier in the process, so that the run does not go through it.
        MCPPool::setShared(nullptr);

        LoopbackServer model;
        // The arguments travel as a string holding JSON, not as a nested object. The finish reason
        // "tool_calls" comes in a delta of its own, followed by the [DONE] line that ends the
        // stream.
        model.enqueue(ScriptedResponse::events(
            {chatCompletionsDelta({{"role", "assistant"},
                    {"tool_calls", QJsonArray{QJsonObject{{"index", 0},
                                                          {"id", "call_1"},
                                                          {"type", "function"},
                                                          {"function", QJsonObject{{"name", "everything__echo"},
                                                                                   {"arguments", R"({"message":"ping"})"}}}}}}}),
             chatCompletionsDelta(QJsonObject(), "tool_calls") + "data: [DONE]\n\n"}));
        model.enqueue(ScriptedResponse::events({chatCompletionsDelta({{"content", "The server said pong back."}}),
                                                chatCompletionsDelta(QJsonObject(), "stop") + "data: [DONE]\n\n"}));

        MCPServer server;
        server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
        server.name = QStringLiteral("everything");
        server.transport = MCPServer::Transport::ofStdio(QStringLiteral("node"), {everything, QStringLiteral("stdio")});
        // Only this tool is listed, which is why exactly one is expected in the first request. Its
        // offered name joins the server's name and the tool's: "everything" and "echo" give
        // "everything__echo".
        server.tools = {QStringLiteral("echo")};
        server.status = MCPServer::Status::Connected;

        const ToolLoopRunner runner(std::make_shared<OpenAIChat>(model.url("/v1").toString(), QString()), "fast", "smart", {server},
                                    env.keychain());
        QCOMPARE(doduvadiv::waitFor(runner.run(QStringLiteral("Say ping to the server"), LLMMode::Workspace)),
                 QStringLiteral("The server said pong back."));

        // One request asks the question and one carries the tool result. A third would mean that
        // the loop went on after the final text.
        QCOMPARE(model.requests().size(), 2);
        const QJsonArray offered = QJsonDocument::fromJson(model.requests()[0].body).object().value("tools").toArray();
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0].toObject().value("function").toObject().value("name").toString(), QStringLiteral("everything__echo"));
        const QJsonArray messages = QJsonDocument::fromJson(model.requests()[1].body).object().value("messages").toArray();
        // The tool's answer has to be the newest message, and its tool_call_id must repeat
        // "call_1" so that the model can pair it with its own call.
        const QJsonObject toolMessage = messages.last().toObject();
        QCOMPARE(toolMessage.value("role").toString(), QStringLiteral("tool"));
        QCOMPARE(toolMessage.value("tool_call_id").toString(), QStringLiteral("call_1"));
        QCOMPARE(toolMessage.value("content").toString(), QStringLiteral("Echo: ping"));
        // Waits for the pool to close its connections before the test returns.
        doduvadiv::waitFor(MCPPool::shared()->closeAll());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestToolLoopIntegration)
#include "tst_toolloop_integration.moc"
