/*
 * Runs AnthropicAPI against a loopback HTTP server that plays back scripted replies, then checks
 * both the returned text and the requests that arrived. The service address is redirected before
 * each test and restored after it, so replies have to be queued before the call that consumes
 * them. The cases cover the choice of model, effort and connectors by mode, the continuation of
 * paused replies, the wording of failures and the check of an API key.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "llm/AnthropicAPI.h"
#include "mcp/RemoteMCPServer.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "records/Keychain.h"
#include "SecretServiceStore.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Builds a reply body with an optional text block and a tool block that is always present. With
// empty text the content therefore has one block and no text, which differs from an empty content
// list; the tests below count on these sizes of 2 and 1.
QByteArray message(const QString &text, const QString &stop) {
    QJsonArray content;
    if (!text.isEmpty())
        content.append(QJsonObject{{"type", "text"}, {"text", text}});
    content.append(QJsonObject{{"type", "mcp_tool_use"}, {"id", "x"}});
    return QJsonDocument(QJsonObject{{"type", "message"}, {"content", content}, {"stop_reason", stop}}).toJson();
}

const QString id1 = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString id2 = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
} // namespace

class TestAnthropicAPI : public QObject {
    Q_OBJECT
    LoopbackServer *m_server = nullptr;

private Q_SLOTS:
    // Qt Test calls this once, before the first init(), so the store is installed before a test
    // uses env.keychain().
    void initTestCase() { platform::SecretServiceStore::install(); }
    // Runs before every test and every data row, so each starts with a fresh server, an empty
    // request list and no leftover replies.
    void init() {
        m_server = new LoopbackServer(this);
        ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, m_server->url("").toString());
    }
    // Runs after a failed test too. The override goes first, so the address never points at a
    // server that has been deleted.
    void cleanup() {
        ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, {});
        delete m_server;
    }

    // Of the two servers only the enabled one may reach the request, along with its token from the
    // keychain. In Workspace mode the second model name is used, with medium effort.
    void workspaceModeSendsConnectors() {
        TestEnv env;
        // "search" is listed twice on purpose: the request has to hold it once.
        const RemoteMCPServer wiki{id1, "Team Wiki (Prod)", "https://wiki.example/mcp", true, {"search", "read", "search"}};
        const RemoteMCPServer off{id2, "Off", "https://off.example/mcp", false, {"x"}};
        // The token is not part of the server's own fields; it is stored in the keychain under
        // this server and must come back as authorization_token.
        QVERIFY(wiki.setToken(env.keychain(), QStringLiteral("tok-123")));
        m_server->enqueue(ScriptedResponse::json(message("Answer", "end_turn")));
        const AnthropicAPI api("sk", "claude-haiku-5-5", "claude-sonnet-5-5", {wiki, off}, env.keychain(), 30, 240);
        QCOMPARE(doduvadiv::waitFor(api.run("Question", LLMMode::Workspace)), QStringLiteral("Answer"));

        const ReceivedRequest &r = m_server->requests().first();
        QCOMPARE(r.path, QByteArray("/v1/messages"));
        QCOMPARE(r.header("anthropic-beta"), QByteArray("mcp-client-2025-11-20"));
        QCOMPARE(r.header("x-api-key"), QByteArray("sk"));
        QCOMPARE(r.header("anthropic-version"), QByteArray("2026-10-21"));
        const QJsonObject body = bodyOf(r);
        QCOMPARE(body.value("model").toString(), QStringLiteral("claude-sonnet-5-5"));
        QCOMPARE(body.value("output_config").toObject().value("effort").toString(), QStringLiteral("medium"));
        const QJsonArray connectors = body.value("mcp_servers").toArray();
        QCOMPARE(connectors.size(), 1);
        // The name is turned into lower case with hyphens for blanks, and the parentheses vanish:
        // "Team Wiki (Prod)" becomes "team-wiki-prod". The toolset below must use the very same
        // name, because that is how it refers to its connector.
        QCOMPARE(connectors[0].toObject(), (QJsonObject{{"type", "url"}, {"url", "https://wiki.example/mcp"},
                                                        {"name", "team-wiki-prod"}, {"authorization_token", "tok-123"}}));
        const QJsonObject toolset = body.value("tools").toArray()[0].toObject();
        QCOMPARE(toolset.value("mcp_server_name").toString(), QStringLiteral("team-wiki-prod"));
        // Tools are off by default and only those in configs are switched on, so a tool that the
        // server adds later is not enabled by itself.
        QCOMPARE(toolset.value("default_config").toObject(), (QJsonObject{{"enabled", false}}));
        // QJsonObject returns its keys sorted, hence "read" before "search" although the list
        // began with "search".
        QCOMPARE(toolset.value("configs").toObject().keys(), (QStringList{"read", "search"}));
        QCOMPARE(body.value("messages").toArray()[0].toObject().value("content").toString(), QStringLiteral("Question"));
        // Setting nullopt removes the token, after which reading it gives nothing.
        QVERIFY(wiki.setToken(env.keychain(), std::nullopt));
        QVERIFY(!wiki.token(env.keychain()));
    }

    // Two ways to end up without connectors: Workspace mode with a server that is enabled but
    // lists no tools, and Fast mode, which leaves out even a usable server.
    void noActiveServers_data() {
        QTest::addColumn<bool>("workspace");
        QTest::newRow("workspace without usable servers") << true;
        QTest::newRow("fast mode") << false;
    }
    void noActiveServers() {
        QFETCH(bool, workspace);
        TestEnv env;
        const RemoteMCPServer empty{id1, "Empty", "https://e.example", true, {}};
        const RemoteMCPServer usable{id2, "Wiki", "https://w.example", true, {"a"}};
        m_server->enqueue(ScriptedResponse::json(message("ok", "end_turn")));
        const AnthropicAPI api("sk", "claude-haiku-5-5", "claude-sonnet-5-5",
                               workspace ? QList<RemoteMCPServer>{empty} : QList<RemoteMCPServer>{empty, usable}, env.keychain(), 30, 240);
        doduvadiv::waitFor(api.run("Q", workspace ? LLMMode::Workspace : LLMMode::Fast));
        const ReceivedRequest &r = m_server->requests().first();
        const QJsonObject body = bodyOf(r);
        // The beta header goes with the connectors, so it has to be absent along with mcp_servers
        // and tools.
        QVERIFY(!r.headers.contains("anthropic-beta"));
        QVERIFY(!body.contains("mcp_servers") && !body.contains("tools"));
        const QString prompt = body.value("messages").toArray()[0].toObject().value("content").toString();
        // Only Workspace mode puts the note in front of the question; in Fast mode the prompt goes
        // out unchanged.
        QCOMPARE(prompt, workspace ? AnthropicAPI::noToolsNote + "Q" : QStringLiteral("Q"));
        QCOMPARE(body.value("model").toString(), workspace ? QStringLiteral("claude-sonnet-5-5") : QStringLiteral("claude-haiku-5-5"));
        QCOMPARE(body.value("output_config").toObject().value("effort").toString(), workspace ? "medium" : "low");
    }

    // A stop reason of pause_turn makes the client send the conversation again with the reply so
    // far added as an assistant message. The texts of all replies are joined as they are: "One " +
    // "" + "Three".
    void pausedRepliesContinue() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(message("One ", "pause_turn")));
        m_server->enqueue(ScriptedResponse::json(message("", "pause_turn")));
        m_server->enqueue(ScriptedResponse::json(message("Three", "end_turn")));
        const AnthropicAPI api("sk", "f", "w", {{id1, "S", "https://s.example", true, {"t"}}}, env.keychain(), 30, 240);
        QCOMPARE(doduvadiv::waitFor(api.run("Q", LLMMode::Workspace)), QStringLiteral("One Three"));
        QCOMPARE(m_server->requests().size(), 3);
        const QJsonArray third = bodyOf(m_server->requests()[2]).value("messages").toArray();
        // The list grows by one message per pause: the question, then the first and the second
        // paused reply.
        QCOMPARE(third.size(), 3);
        QCOMPARE(third[1].toObject().value("role").toString(), QStringLiteral("assistant"));
        // The whole content is sent back, tool block included, and not just the text. The second
        // reply had no text, so its message holds one block.
        QCOMPARE(third[1].toObject().value("content").toArray().size(), 2);
        QCOMPARE(third[2].toObject().value("content").toArray().size(), 1);
        QCOMPARE(m_server->requests()[2].header("anthropic-beta"), QByteArray("mcp-client-2025-11-20"));
    }

    // The handler answers every request with another pause, so only the client's own limit ends
    // the loop. At the limit it returns the five texts collected so far and does not fail.
    void atMostFiveRequests() {
        TestEnv env;
        m_server->setHandler([](const ReceivedRequest &) { return ScriptedResponse::json(message("x", "pause_turn")); });
        const AnthropicAPI api("sk", "f", "w", {}, env.keychain(), 30, 240);
        QCOMPARE(doduvadiv::waitFor(api.run("Q", LLMMode::Fast)), QStringLiteral("xxxxx"));
        QCOMPARE(m_server->requests().size(), 5);
    }

    // A refusal fails even when it carries text, and valid JSON that is not an object counts as a
    // reply without text. Status 201 is an error even with a good body, so only 200 passes here.
    // For 429 the message is taken out of the error object.
    void failures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("description");
        QTest::newRow("refusal") << message("partial", "refusal") << 200 << "Claude declined this request (refusal)";
        QTest::newRow("no text") << message("", "end_turn") << 200 << "The model returned no text";
        QTest::newRow("list body") << QByteArray("[1]") << 200 << "The model returned no text";
        QTest::newRow("201") << message("x", "end_turn") << 201 << "API error 201: ";
        QTest::newRow("429") << QByteArray(R"({"type":"error","error":{"type":"rate_limit_error","message":"Slow down"}})") << 429
                             << "API error 429: Slow down";
        QTest::newRow("not json") << QByteArray("<html>") << 200 << "The data couldn't be read because it isn't in the correct format.";
    }
    void failures() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, description);
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(body, status));
        const AnthropicAPI api("sk", "f", "w", {}, env.keychain(), 30, 240);
        try {
            doduvadiv::waitFor(api.run("Q", LLMMode::Fast));
            // QFAIL returns from the function, so it can't end up in the catch below.
            QFAIL("expected a failure");
        } catch (const Error &e) {
            // Only the start is compared, since the 201 row's description goes on with text from
            // the body.
            QVERIFY2(e.description().startsWith(description), qPrintable(e.description()));
        }
    }

    // The result is nullopt for a working key and otherwise the text to show; failures are
    // returned and not thrown.
    void verify() {
        TestEnv env;
        QCOMPARE(doduvadiv::waitFor(AnthropicAPI::verify("")), std::optional<QString>("No Anthropic API key. Add one in Settings › AI."));
        // An empty key is answered without any request, which is also why first() below is the
        // request for "good".
        QCOMPARE(m_server->requests().size(), 0);
        m_server->enqueue(ScriptedResponse::json(message("ok", "end_turn")));
        QCOMPARE(doduvadiv::waitFor(AnthropicAPI::verify("good")), std::nullopt);
        const QJsonObject body = bodyOf(m_server->requests().first());
        QCOMPARE(body.value("model").toString(), QStringLiteral("claude-haiku-5-5"));
        QCOMPARE(body.value("messages").toArray()[0].toObject().value("content").toString(), QStringLiteral("Reply with just: ok"));
        m_server->enqueue(ScriptedResponse::json(R"({"error":{"message":"invalid x-api-key"}})", 401));
        QCOMPARE(doduvadiv::waitFor(AnthropicAPI::verify("bad")), std::optional<QString>("API error 401: invalid x-api-key"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAnthropicAPI)
#include "tst_anthropicapi.moc"
