// An Ask question that the fast tier hands to the agent, on a real app model:
// the real OpenAI-compatible client on a loopback server and the "everything"
// MCP server as the user's connected tool.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "mcp/MCPPool.h"
#include "mcp/MCPServerStore.h"
#include "support/LoopbackServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// The everything server's echo, called with "Q3 budget".
ScriptedResponse callEcho() {
    return chatCompletionsToolCall(QStringLiteral("everything__echo"), QStringLiteral(R"({"message":"Q3 budget"})"));
}

// The fast tier always asks for a search; the agent calls the server's echo
// once, then answers from what came back.
ScriptedResponse answer(const ReceivedRequest &request) {
    const QString body = QString::fromUtf8(request.body);
    if (body.contains(QStringLiteral("\"fast-model\"")))
        return chatCompletionsReply(QStringLiteral("[[SEARCH]]"));
    if (body.contains(QStringLiteral(R"("role":"tool")")))
        return chatCompletionsReply(body.contains(QStringLiteral("Echo: Q3 budget"))
                                        ? QStringLiteral("The echo says the Q3 budget.")
                                        : QStringLiteral("The tool said nothing."));
    return body.contains(QStringLiteral("everything__echo"))
               ? callEcho()
               : chatCompletionsReply(QStringLiteral("No tools offered."));
}
} // namespace

class TestAskIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agentSearchesTheConnectedServer() {
        const QString everything =
            peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
        QVERIFY2(QFile::exists(everything), "the MCP peers are not installed (ctest fixture peers_install)");
        MCPPool::setShared(nullptr);
        LoopbackServer llm;
        llm.setHandler(&answer);
        AnswersRig rig;
        rig.withCompatibleProvider(llm.url(QStringLiteral("/v1")).toString());
        Settings::setValue(QStringLiteral("setupComplete"), true);
        MCPServer server;
        server.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
        server.name = QStringLiteral("Everything");
        server.transport = MCPServer::Transport::ofStdio(QStringLiteral("node"), {everything, QStringLiteral("stdio")});
        server.tools = {QStringLiteral("echo")};
        QVERIFY((MCPServerStore{rig.env().path(QStringLiteral("mcp-servers.json")), rig.env().keychain()}.save({server})));
        AppModel &model = rig.build(false);
        QTRY_COMPARE_WITH_TIMEOUT(model.servers()->usableServers().size(), 1, 30000);

        QStringList statuses;
        QStringList updates;
        auto answering = model.askPipeline()->answerFastFirst(
            [](bool contextOnly) {
                return contextOnly ? QStringLiteral("Answer from memory or say [[SEARCH]].")
                                   : QStringLiteral("What does the echo say about the budget?");
            },
            {}, [&](std::optional<QString> s) { statuses << s.value_or(QStringLiteral("-")); },
            [&](QString t) { updates << t; });
        const AnswerRecord reply = AnswersRig::wait(std::move(answering));
        QVERIFY(reply.searched);
        QCOMPARE(reply.text, QStringLiteral("The echo says the Q3 budget."));
        QCOMPARE(updates.last(), reply.text);
        // The search decision, then the searched server, then cleared by the first words.
        QCOMPARE(statuses, QStringList({AskPipeline::searchingTools, QStringLiteral("Searching Everything…"),
                                        QStringLiteral("-")}));
        model.retire();
        doduvadiv::waitFor(MCPPool::shared()->closeAll());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAskIntegration)
#include "tst_ask_integration.moc"
