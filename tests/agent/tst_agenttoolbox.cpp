// Building the agent's tool list from what the app has, the cache of slow
// results, and cutting the list down to a task.
#include "support/TestMain.h"
#include "agent/AgentToolbox.h"
#include "base/Async.h"
#include "mcp/MCPError.h"
#include "mcp/MCPPool.h"
#include "llm/WebSearchReplies.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedMCPPool.h"
#include "support/TestEnv.h"

#include <QTest>
#include <QThread>
#include <atomic>

using namespace doduvadiv;

namespace {
// The tools argument is the server's own choice of tool names, which may be shorter than what the
// pool lists for the same id. Both have to name a tool for it to be built.
MCPServer server(const QString &id, const QString &name, QStringList tools, std::optional<QString> catalogID = {},
                 bool enabled = true) {
    MCPServer s;
    s.id = id;
    s.name = name;
    s.catalogID = catalogID;
    s.enabled = enabled;
    s.tools = tools;
    // Set on all test servers, so the status is not what leaves one of them out.
    s.status = MCPServer::Status::Connected;
    return s;
}

MCPConnection::Tool mcpTool(const QString &name, const QString &description) {
    return {name, description, true, R"({"type":"object","properties":{"q":{"type":"string"}}})"};
}

// The run function is left empty, so these tools serve for choosing and sorting but not for
// calling.
AgentTool plain(const QString &name, const QString &source, ToolCategory category, const QString &description = "d") {
    return AgentTool{name, source, category, description, "{}", 1.0, {}};
}

// Comparing the names as one list checks the choice and the order together.
QStringList names(const std::vector<AgentTool> &tools) {
    QStringList out;
    for (const AgentTool &t : tools)
        out << t.name;
    return out;
}
} // namespace

class TestAgentToolbox : public QObject {
    Q_OBJECT
    std::shared_ptr<ScriptedMCPPool> m_pool;

private Q_SLOTS:
    // QTest calls this before each test function and each data row. The pool is a process-wide
    // setting that build is not handed as an argument; the tests script it through the member.
    void init() {
        m_pool = std::make_shared<ScriptedMCPPool>();
        MCPPool::setShared(m_pool);
    }
    // Runs after a failed test too, so what one test scripted does not reach the next.
    void cleanup() { MCPPool::setShared(nullptr); }

    // Nothing to build from is no error: the list is just empty.
    void nothingGivenNoTools() { QVERIFY(doduvadiv::waitFor(AgentToolbox::build({.keychain = Keychain(std::nullopt)})).empty()); }

    void buildsEveryKindInOrder() {
        // The pool offers three tools, but the server's own list below names two, so delete_doc
        // must not appear.
        m_pool->setTools("s1", {mcpTool("search_docs", "Finds docs"), mcpTool("delete_doc", "Deletes"), mcpTool("list", "")});
        // The pool has a tool for s3, but that server's own list is empty, so it adds nothing.
        m_pool->setTools("s3", {mcpTool("find", "x")});
        // A server whose listing fails loses its own tools; the others are still built.
        m_pool->failListing("s4", "boom");
        const QList<MCPServer> servers{server("s1", "Team Wiki", {"search_docs", "list"}, "notion"),
                                       server("s2", "Off", {"find"}, {}, false),
                                       server("s3", "Empty List", {}),
                                       server("s4", "Broken", {"x"})};
        const auto mainThread = QThread::currentThread();
        // Atomic, since the memory callback writes it from another thread. It must also outlive
        // the callback, which holds a copy of the pointer.
        auto scannedOff = std::make_shared<std::atomic<bool>>(false);
        // Designated initialisers have to follow the order in which the struct declares its
        // fields, so new ones cannot be put in just anywhere.
        const std::vector<AgentTool> tools = doduvadiv::waitFor(AgentToolbox::build({
            .servers = servers,
            .keychain = Keychain(std::nullopt),
            .bridge = ConnectorBridge(ClaudeCLI(ProcessRunner(QDir::tempPath()), test::fakeProgram("claude"), "h", "s", 10, 10),
                                      {"Linear"}),
            .memory = [=](const QString &q) {
                *scannedOff = QThread::currentThread() != mainThread;
                return "memory: " + q;
            },
            .meetings = [](const QString &q) { return "meetings: " + q; },
            .names = {"Memory", "Meetings", "Connectors"},
            .web = WebSearch(WebSearch::Gemini{"k", "m", "http://127.0.0.1:9", {}}),
            .webName = "The web",
        }));
        // Fixed order: memory, meetings, server tools, bridge, web. A server tool's name is the
        // server's name in lower case with a hyphen for the blank, two underscores, then the
        // tool's own name.
        QCOMPARE(names(tools), QStringList({"search_memory", "search_meetings", "team-wiki__search_docs", "team-wiki__list",
                                            ConnectorBridge::toolName, "search_web"}));
        QCOMPARE(tools[0].displayName, QStringLiteral("Memory"));
        QCOMPARE(tools[0].schema, AgentToolbox::querySchema);
        QCOMPARE(tools[2].displayName, QStringLiteral("Team Wiki"));
        QCOMPARE(tools[2].category.rawValue(), QStringLiteral("documents")); // catalog id, not the name
        QCOMPARE(tools[2].description, QStringLiteral("Finds docs"));
        // Seconds that execute waits before it gives the tool up; web search gets more, 15.
        QCOMPARE(tools[2].timeout, 4.5);
        QCOMPARE(tools[4].displayName, QStringLiteral("Linear")); // the bridge's one connector
        // ToolCategory::guess would give tasks for this name, but the bridge's tool stays custom.
        QCOMPARE(tools[4].category.rawValue(), QStringLiteral("custom"));
        QCOMPARE(tools[5].category.rawValue(), QStringLiteral("web"));
        QCOMPARE(tools[5].timeout, 15.0);

        // The tool gets the raw JSON arguments and hands the callback just the query text.
        QCOMPARE(doduvadiv::waitFor(tools[0].run(R"({"query":"Ana"})", {})), QStringLiteral("memory: Ana"));
        // The scan must not hold up the main thread. waitFor has returned by now, so the flag is
        // final.
        QVERIFY(*scannedOff);
        // A query that is not a string reaches the callback as empty text; the number is not
        // turned into "7" and the call does not fail.
        QCOMPARE(doduvadiv::waitFor(tools[1].run(R"({"query":7})", {})), QStringLiteral("meetings: "));
    }

    // Compared byte for byte, so a changed space or key order fails here as well as a changed
    // meaning.
    void querySchemaBytes() {
        QCOMPARE(AgentToolbox::querySchema,
                 QByteArray(R"({"type":"object","properties":{"query":{"type":"string","description":"Names, numbers, dates and keywords to look for"}},"required":["query"],"additionalProperties":false})"));
    }

    void bridgeNameFallsBackWithSeveralConnectors() {
        const auto tools = doduvadiv::waitFor(AgentToolbox::build(
            {.keychain = Keychain(std::nullopt),
             .bridge = ConnectorBridge(ClaudeCLI(ProcessRunner(QDir::tempPath()), test::fakeProgram("claude"), "h", "s", 10, 10),
                                       {"A", "B"}),
             .names = {"M", "T", "Connectors"}}));
        // With two connectors no single name fits, so the third of the given names is used. It is
        // the one tool in the list: the names for memory and meetings do not create tools by
        // themselves.
        QCOMPARE(tools.at(0).displayName, QStringLiteral("Connectors"));
    }

    // The same call within 900 s is answered from the cache; other spacing is another key; failures are not kept.
    void mcpResultsAreCached() {
        // Lets 900 seconds pass without waiting.
        auto clock = std::make_shared<ManualClock>();
        m_pool->setTools("s1", {mcpTool("search", "")});
        // The handler holds a reference to this local, so it may be called only while this test
        // runs.
        int calls = 0;
        // The count is part of the answer, so the text itself shows whether the server was asked
        // or the cache replied.
        m_pool->setHandler("s1", [&](const QString &, const QString &arguments) {
            ++calls;
            if (arguments.contains("fail"))
                throw MCPError::startFailed("nope");
            if (arguments.contains("refused"))
                return QStringLiteral("Error: quota used up %1").arg(calls);
            return QStringLiteral("answer %1").arg(calls);
        });
        const auto tools = doduvadiv::waitFor(AgentToolbox::build(
            {.servers = {server("s1", "Wiki", {"search"})}, .keychain = Keychain(std::nullopt), .clock = clock}));
        const AgentTool &t = tools.at(0);
        QCOMPARE(doduvadiv::waitFor(t.run(R"({"q":"a"})", {})), QStringLiteral("answer 1"));
        clock->advance(899);
        QCOMPARE(doduvadiv::waitFor(t.run(R"({"q":"a"})", {})), QStringLiteral("answer 1"));
        // The key is the argument text as written, not the parsed JSON, so the added blanks make
        // this call 2.
        QCOMPARE(doduvadiv::waitFor(t.run(R"({ "q": "a" })", {})), QStringLiteral("answer 2"));
        // Now 900 s after the first answer, so it has expired and call 3 follows. The hit at 899 s
        // did not renew it, or it would still be valid.
        clock->advance(1);
        QCOMPARE(doduvadiv::waitFor(t.run(R"({"q":"a"})", {})), QStringLiteral("answer 3"));
        // Calling run directly lets the exception through; execute would turn it into a text. Two
        // failures in a row make calls 4 and 5, so the first was not kept.
        QVERIFY_THROWS_EXCEPTION(MCPError, doduvadiv::waitFor(t.run(R"({"q":"fail"})", {})));
        QVERIFY_THROWS_EXCEPTION(MCPError, doduvadiv::waitFor(t.run(R"({"q":"fail"})", {})));
        QCOMPARE(calls, 5);
        // An error result reaches the model each time and is asked again.
        QCOMPARE(doduvadiv::waitFor(t.run(R"({"q":"refused"})", {})), QStringLiteral("Error: quota used up 6"));
        QCOMPARE(doduvadiv::waitFor(t.run(R"({"q":"refused"})", {})), QStringLiteral("Error: quota used up 7"));
    }

    // The web tool searches through the provider (Gemini's wire here) and keeps the answer.
    void webResultsAreCached() {
        test::LoopbackServer server;
        // Two replies are queued, one for each different query; the repeated query must not use up
        // the second.
        server.enqueue(test::ScriptedResponse::json(websearch_replies::gemini));
        server.enqueue(test::ScriptedResponse::json(websearch_replies::gemini));
        const auto tools = doduvadiv::waitFor(AgentToolbox::build(
            {.keychain = Keychain(std::nullopt),
             .web = WebSearch(WebSearch::Gemini{"k", "m", server.url("/v1beta").toString(), std::nullopt}),
             .webName = "The web"}));
        const AgentTool &web = tools.at(0);
        const QString answer = QStringLiteral("Acme raised $5M.\n\nWeb sources:\n- News: https://news.example/a");
        QCOMPARE(doduvadiv::waitFor(web.run(R"({"query":"Acme funding"})", {})), answer);
        QCOMPARE(doduvadiv::waitFor(web.run(R"({"query":"Acme funding"})", {})), answer);
        // Two runs, one request: the second answer came from the cache.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().at(0).path, QByteArray("/v1beta/models/m:generateContent"));
        QVERIFY(server.requests().at(0).body.contains("Acme funding"));
        // The scripted reply is the same for both queries, so the request count is what proves
        // that this one went out.
        QCOMPARE(doduvadiv::waitFor(web.run(R"({"query":"Globex"})", {})), answer);
        QCOMPARE(server.requests().size(), 2);
    }

    // The size is checked before storing: the 201st entry finds 200 and is added. The next set
    // finds 201, which is over 200, so the whole cache is emptied first and one entry remains.
    // This happens even though key 0 was already there.
    void cacheClearsWholePast200() {
        AgentToolbox::ResultCache cache(std::make_shared<ManualClock>());
        for (int i = 0; i < 201; ++i)
            cache.set(QString::number(i), "v");
        QCOMPARE(cache.size(), 201);
        cache.set("0", "again");
        QCOMPARE(cache.size(), 1);
        QCOMPARE(cache.get("0"), std::optional<QString>("again"));
        // The control character keeps name and arguments apart; valid JSON cannot contain it
        // unescaped.
        QCOMPARE(AgentToolbox::ResultCache::key("wiki__search", "{}"), QStringLiteral("wiki__search\u0001{}"));
    }

    void prune_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QStringList>("expected");
        // When nothing has to go, the list keeps its original order and is not sorted by score.
        QTest::newRow("limit covers all") << 20 << false << QStringList{"mem", "a1", "meet", "a2", "b1", "c1", "web"};
        // Memory, meetings and web are kept and come first, which leaves 3 of 6 places: b1 with 7,
        // then a1 and a2 with 3 each in their original order. c1 with 0 drops out.
        QTest::newRow("best by words, ties by name bonus then order")
            << 6 << false << QStringList{"mem", "meet", "web", "b1", "a1", "a2"};
        // The three kept tools stay even when the limit is smaller, so a result can be longer than
        // the limit.
        QTest::newRow("always-kept exceed the limit") << 2 << false << QStringList{"mem", "meet", "web"};
        // The three free places go round the sources, best first: Beta, Alpha, Gamma. So c1 gets
        // in with 0 while Alpha's second tool, with 3, does not.
        QTest::newRow("spread deals per source") << 6 << true << QStringList{"mem", "meet", "web", "b1", "a1", "c1"};
    }
    void prune() {
        QFETCH(int, limit);
        QFETCH(bool, spread);
        // A task word found in the description is worth 3. Beta's tool matches two and gets 1 more
        // for its name.
        const std::vector<AgentTool> tools{
            plain("mem", "Memory", ToolCategory::Memory),
            plain("a1", "Alpha", ToolCategory::Custom, "budget"),        // 3
            plain("meet", "Meetings", ToolCategory::Meetings),
            plain("a2", "Alpha", ToolCategory::Custom, "budget numbers"), // 3
            plain("b1_search", "Beta", ToolCategory::Tasks, "budget invoices"), // 6 + 1
            plain("c1", "Gamma", ToolCategory::Custom, "nothing"),         // 0
            plain("web", "Web", ToolCategory::Web)};
        // The comma and question mark in the task must not stick to the words, or invoices would
        // not match.
        QStringList got = names(AgentToolbox::prune(tools, "The Q3 budget and invoices, ok?", limit, spread));
        got.replaceInStrings("b1_search", "b1");
        QTEST(got, "expected");
    }

    // The 60 tools score the same, so their order within a source is the order given.
    void spreadGivesEverySourceItsBestFirst() {
        std::vector<AgentTool> tools{plain("mem", "Memory", ToolCategory::Memory)};
        for (const QString source : {"A", "B", "C"})
            for (int i = 0; i < 20; ++i)
                tools.push_back(plain(source + QString::number(i), source, ToolCategory::Custom, "pricing"));
        // One place goes to memory and 27 are left for three sources: nine rounds, numbered 0 to
        // 8, which is why the last tool is C8.
        const auto got = AgentToolbox::prune(tools, "pricing", 28, true);
        QCOMPARE(got.size(), size_t(28));
        QCOMPARE(names(got).mid(0, 7), QStringList({"mem", "A0", "B0", "C0", "A1", "B1", "C1"}));
        QCOMPARE(got.back().name, QStringLiteral("C8"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAgentToolbox)
#include "tst_agenttoolbox.moc"
