// The connection pool, its tool cache on a manual clock, the check and the
// read-only rule, against a loopback MCP server and real child processes.
#include "support/TestMain.h"
#include "base/Clock.h"
#include "mcp/MCPError.h"
#include "mcp/MCPPool.h"
#include "mcp/MCPProbe.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Answers initialize, the notification and tools/list with `tools`; or 401 for everything.
struct ToolServer {
    LoopbackServer server;
    QJsonArray tools;
    bool unauthorised = false;
    // Counts the tools/list requests that got a real answer. A 401 returns before this is raised,
    // so the cache tests can read it as the number of fetches that reached the server.
    int listings = 0;
    ToolServer() {
        // The handler captures `this` and reads `tools` and `unauthorised` afresh on each request.
        // A test can therefore change them mid-run without a new server, but the object must stay
        // at one address while the server lives.
        server.setHandler([this](const ReceivedRequest &r) {
            if (unauthorised)
                return ScriptedResponse::text("no", 401);
            const QJsonObject body = bodyOf(r);
            const QString method = body.value("method").toString();
            // A JSON-RPC message without an id is a notification, which must not get a result, so
            // an empty 202 is the whole answer.
            if (!body.contains("id"))
                return ScriptedResponse::text({}, 202);
            // For initialize and any other method the result stays an empty object. The request's
            // id is echoed so the client can pair the reply with its call.
            QJsonObject result;
            if (method == u"tools/list") {
                ++listings;
                result.insert("tools", tools);
            }
            return ScriptedResponse::json(
                QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", body.value("id")}, {"result", result}}).toJson(QJsonDocument::Compact));
        });
    }
    MCPServer record(const QString &path = QStringLiteral("/mcp")) const {
        MCPServer s;
        // The id is the same for each record, so two records that differ only in path look to the
        // pool like one server whose address was edited.
        s.id = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
        s.name = QStringLiteral("Tools");
        s.transport = MCPServer::Transport::ofURL(server.url(path).toString());
        return s;
    }
};

QJsonObject tool(const QString &name, std::optional<bool> hint = std::nullopt) {
    QJsonObject t{{"name", name}};
    // No hint leaves out "annotations" altogether, which is a different case from an explicit
    // false: without a hint the tool's name decides, with false the tool is refused.
    if (hint)
        t.insert("annotations", QJsonObject{{"readOnlyHint", *hint}});
    return t;
}

MCPConnection::Tool probeTool(const QString &name, std::optional<bool> hint) { return {name, {}, hint, "{}"}; }

} // namespace

// Each pool test builds its own server and pool and blocks on waitFor for the asynchronous
// results, so no connection or cached list passes between tests. What the pool did is judged from
// outside: by comparing connection pointers, by connectionCount, and by the server's count of
// listings.
class TestMCPPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameServerSameConnection() {
        TestEnv env;
        ToolServer w;
        MCPConnectionPool pool;
        MCPServer s = w.record();
        const auto first = doduvadiv::waitFor(pool.connection(s, env.keychain()));
        QCOMPARE(doduvadiv::waitFor(pool.connection(s, env.keychain())), first);
        // Case and a trailing "/" do not change the fingerprint.
        s.transport.url = s.transport.url.toUpper() + "/";
        QCOMPARE(doduvadiv::waitFor(pool.connection(s, env.keychain())), first);
        // Another workspace's keychain: its own connection, with its own credentials.
        QVERIFY(doduvadiv::waitFor(pool.connection(s, Keychain(QStringLiteral("0123456789abcdef")))) != first);
        // The id is unchanged but the path is now /other, so the fingerprint differs and the pool
        // has to build a new connection rather than hand back the old one.
        s.transport = MCPServer::Transport::ofURL(w.server.url("/other").toString());
        const auto second = doduvadiv::waitFor(pool.connection(s, env.keychain()));
        QVERIFY(second != first);
        // The replaced connection still works for whoever holds it.
        QCOMPARE(doduvadiv::waitFor(first->listTools()).size(), 0);
    }

    void toolListsAreCachedForTenMinutes() {
        TestEnv env;
        auto clock = std::make_shared<ManualClock>();
        Clock::setShared(clock);
        ToolServer w;
        w.tools = {tool("search")};
        MCPConnectionPool pool;
        QCOMPARE(doduvadiv::waitFor(pool.tools(w.record(), env.keychain())).size(), 1);
        // At 599 seconds the list is still served from the cache: the size stays 1 although the
        // server already offers two tools. One more second makes 600, and at exactly that age the
        // list is fetched again.
        clock->advance(599);
        w.tools = {tool("search"), tool("read")};
        QCOMPARE(doduvadiv::waitFor(pool.tools(w.record(), env.keychain())).size(), 1);
        QCOMPARE(w.listings, 1);
        clock->advance(1);
        QCOMPARE(doduvadiv::waitFor(pool.tools(w.record(), env.keychain())).size(), 2);
        QCOMPARE(w.listings, 2);
        // A check always lists afresh.
        doduvadiv::waitFor(pool.check(w.record(), env.keychain()));
        QCOMPARE(w.listings, 3);
    }

    void checkResults_data() {
        QTest::addColumn<QJsonArray>("tools");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("detail");
        // "zeta" and "alpha" pass by their hint and "get_issue" by its name. "search_docs" has a
        // reading name, but its false hint wins. "getAndUpdate" shows that starting with "get" is
        // not enough. The three survivors are expected in sorted order.
        QJsonArray twelve{tool("zeta", true), tool("get_issue"), tool("alpha", true), tool("create_issue"),
                          tool("search_docs", false), tool("update"), tool("summary"), tool("getAndUpdate"),
                          tool("run"), tool("delete_all"), tool("write_file"), tool("send")};
        QTest::newRow("3 of 12") << twelve << QStringList{"alpha", "get_issue", "zeta"} << "3 read-only of 12 tools";
        // Both names would pass without a hint, so this row shows that false overrides the name.
        // Having no usable tools is still Connected, only with a different detail.
        QTest::newRow("all hinted false") << QJsonArray{tool("get_a", false), tool("list_b", false)} << QStringList{}
                                          << "Connected, but none of its tools are read-only";
        // The detail has no singular form: one tool still reads "1 tools".
        QTest::newRow("one of one") << QJsonArray{tool("list_x")} << QStringList{"list_x"} << "1 read-only of 1 tools";
    }
    void checkResults() {
        QFETCH(QJsonArray, tools);
        QFETCH(QStringList, names);
        QFETCH(QString, detail);
        TestEnv env;
        ToolServer w;
        w.tools = tools;
        MCPConnectionPool pool;
        QCOMPARE(doduvadiv::waitFor(pool.check(w.record(), env.keychain())), (MCPPool::CheckResult{MCPServer::Status::Connected, names, detail}));
    }

    void checkOfAnUnauthorisedServerNeedsSignInAndDropsTheConnection() {
        TestEnv env;
        ToolServer w;
        MCPConnectionPool pool;
        // Keeping `before` until the end means its address can't be reused, so the last comparison
        // really tells two connections apart.
        const auto before = doduvadiv::waitFor(pool.connection(w.record(), env.keychain()));
        // The connection made above stays in the pool; from here on its requests are answered with
        // 401.
        w.unauthorised = true;
        QCOMPARE(doduvadiv::waitFor(pool.check(w.record(), env.keychain())), (MCPPool::CheckResult{MCPServer::Status::NeedsSignIn, {}, std::nullopt}));
        QCOMPARE(pool.connectionCount(), 0);
        QVERIFY(doduvadiv::waitFor(pool.connection(w.record(), env.keychain())) != before);
    }

    void checkOfAMissingCommandFails() {
        TestEnv env;
        MCPServer s;
        s.id = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
        s.transport = MCPServer::Transport::ofStdio(QStringLiteral("/no/such/mcp-server"), {});
        MCPConnectionPool pool;
        const MCPPool::CheckResult r = doduvadiv::waitFor(pool.check(s, env.keychain()));
        QCOMPARE(r.status, MCPServer::Status::Failed);
        QVERIFY(r.tools.isEmpty());
        // Only the start of the detail is compared, because what follows the command path is the
        // reason for the failure. `detail` is optional, so it is tested before use and given a
        // default for the message.
        QVERIFY2(r.detail && r.detail->startsWith("Couldn't start: /no/such/mcp-server: "), qPrintable(r.detail.value_or("")));
    }

    void resetAndCloseAll() {
        TestEnv env;
        ToolServer w;
        w.tools = {tool("search")};
        MCPConnectionPool pool;
        doduvadiv::waitFor(pool.tools(w.record(), env.keychain()));
        doduvadiv::waitFor(pool.closeAll());
        QCOMPARE(pool.connectionCount(), 0);
        // Cached lists stay after closeAll; reset forgets them.
        doduvadiv::waitFor(pool.tools(w.record(), env.keychain()));
        QCOMPARE(w.listings, 1);
        // Reset goes by the record's id, not its URL. It drops the cached list, so the next
        // tools() call has to ask the server and the count goes from 1 to 2.
        doduvadiv::waitFor(pool.reset(w.record().id));
        doduvadiv::waitFor(pool.tools(w.record(), env.keychain()));
        QCOMPARE(w.listings, 2);
        doduvadiv::waitFor(pool.reset(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003"))); // unknown: nothing happens
    }

    void readOnlyNames() {
        // Sorting is by character code, so "Zed" comes before "a_search". Duplicates are kept,
        // "list_all" falls to its false hint, and "create" has neither a hint nor a reading name.
        const QStringList names = MCPProbe::readOnlyNames({probeTool("b_get", std::nullopt), probeTool("Zed", true),
                                                           probeTool("list_all", false), probeTool("a_search", std::nullopt),
                                                           probeTool("create", std::nullopt), probeTool("Zed", true)});
        QCOMPARE(names, QStringList({"Zed", "Zed", "a_search", "b_get"}));
    }

    void probeListsABareURL() {
        ToolServer w;
        w.tools = {tool("one"), tool("two")};
        QCOMPARE(doduvadiv::waitFor(MCPProbe::listTools(w.server.url("/mcp").toString(), QStringLiteral("tok"))).size(), 2);
        // The first request received already carries the token, so it is sent from the opening
        // handshake and not just with tools/list.
        QCOMPARE(w.server.requests().first().header("authorization"), QByteArray("Bearer tok"));
    }

    void sharedIsTheRealPoolByDefault() {
        // Clearing the shared pool makes the next shared() call supply the default one, whatever
        // was set before.
        MCPPool::setShared(nullptr);
        QVERIFY(dynamic_cast<MCPConnectionPool *>(MCPPool::shared().get()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMCPPool)
#include "tst_mcppool.moc"
