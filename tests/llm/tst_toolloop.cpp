/*
 * Exercises the loop that lets a chat model call tools: it sends the turns, runs the requested
 * calls, appends their results and asks again until the model answers or the steps run out. Most
 * tests script both ends, a backend that supplies replies and records requests, and an MCP pool
 * that lists tools and handles calls. The pool is installed as a global before each test and
 * removed afterwards, and the fixture's runner uses the current backend, so a test scripts both
 * before it runs the loop. Other tests call the tool selection and call handling directly, start a
 * fake command line program, or use real chat clients against a local server.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/GeminiChat.h"
#include "llm/OpenAIChat.h"
#include "llm/ToolLoopRunner.h"
#include "mcp/MCPError.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedChatBackend.h"
#include "support/ScriptedMCPPool.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

using ScriptedBackend = test::ScriptedChatBackend;

// Implements only complete: stream comes from the interface.
class CompleteOnly : public ChatBackend {
public:
    ChatReply reply;
    QCoro::Task<ChatReply> complete(QString, QList<ChatTurn>, QList<ChatTool>, double,
                                    CancelToken = CancelToken()) const override {
        // With no stream of its own, this backend shows what the interface makes of a complete
        // reply.
        co_return reply;
    }
    QCoro::Task<QStringList> listModels() const override { co_return QStringList(); }
};

// Defaults to an enabled, connected server. The tools given here are the saved names the user
// allows; what the server really offers is scripted separately in the pool, and a tool has to be
// in both to be offered.
MCPServer server(const QString &id, const QString &name, QStringList tools, bool enabled = true,
                 MCPServer::Status status = MCPServer::Status::Connected) {
    MCPServer s;
    s.id = id;
    s.name = name;
    s.enabled = enabled;
    s.tools = tools;
    s.status = status;
    return s;
}

MCPConnection::Tool mcpTool(const QString &name, const QString &description = QStringLiteral("does things")) {
    return {name, description, true, R"({"type":"object","properties":{}})"};
}

// std::get throws when the turn is not a user turn, so a wrong kind of turn fails the test instead
// of giving an empty text.
QString userText(const ChatTurn &turn) { return std::get<ChatTurn::User>(turn.value).text; }

// The ids tie a server entry to its scripted tools, handler and delay in the pool. Two are needed
// where one server must behave differently from the other.
const QString idA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString idB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");

} // namespace

class TestToolLoop : public QObject {
    Q_OBJECT
    std::shared_ptr<ScriptedMCPPool> m_pool;
    // Shared with the runners under test, which lets a test read the recorded requests after the
    // loop has ended.
    std::shared_ptr<ScriptedBackend> m_backend;

    // Leaves web search and the connector bridge unset, so the tools come from the given servers
    // alone until a test assigns r.web or r.bridge.
    ToolLoopRunner runner(QList<MCPServer> servers = {}) {
        return ToolLoopRunner(m_backend, "fast-model", "smart-model", std::move(servers), Keychain(std::nullopt));
    }
    // Blocks until the loop is done and returns the final text. Events are dropped when no list is
    // given.
    QString run(const ToolLoopRunner &r, LLMMode mode, QList<StreamEvent> *events = nullptr, QString prompt = "Question?") {
        return doduvadiv::waitFor(r.stream(prompt, mode, {}, [events](StreamEvent e) {
            if (events)
                events->append(e);
        }));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so scripts, requests and
    // recorded calls do not carry over.
    void init() {
        m_pool = std::make_shared<ScriptedMCPPool>();
        MCPPool::setShared(m_pool);
        m_backend = std::make_shared<ScriptedBackend>();
    }
    // The shared pool is global state and would otherwise outlive the test that scripted it.
    void cleanup() { MCPPool::setShared(nullptr); }

    void defaultStreamReportsTheTextOnce() {
        CompleteOnly backend;
        backend.reply = {"Whole text", {}, "{}"};
        QStringList texts;
        const auto onText = [&](const QString &t) { texts.append(t); };
        QCOMPARE(doduvadiv::waitFor(backend.stream("m", {}, {}, 5, onText)).text, QStringLiteral("Whole text"));
        QCOMPARE(texts, QStringList{"Whole text"});
        // An empty text with a tool call is not reported, so the count stays at one, but the call
        // itself still reaches the caller.
        backend.reply = {"", {{"c", "t", "{}"}}, "{}"};
        QCOMPARE(doduvadiv::waitFor(backend.stream("m", {}, {}, 5, onText)).calls.size(), 1);
        QCOMPARE(texts.size(), 1);
    }

    // ---- the loop ----------------------------------------------------------

    void emptyModelFailsBeforeAnyRequest() {
        // Only the fast model is empty, and Fast mode needs exactly that one. The error carries
        // status 0 because no request was made.
        ToolLoopRunner r(m_backend, "", "smart", {}, Keychain(std::nullopt));
        try {
            run(r, LLMMode::Fast);
            QFAIL("expected a failure");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), QStringLiteral("API error 0: No model chosen. Pick one in Settings › AI."));
        }
        QVERIFY(m_backend->requests.isEmpty());
    }

    void fastModeSendsOneRequestWithoutTools() {
        // The pieces are cumulative: each one is the whole text so far, not an increment, and the
        // events below repeat them as they are.
        m_backend->script = {{"Answer", {}, {"Ans", "Answer"}}};
        ToolLoopRunner r = runner({server(idA, "Wiki", {"search"})});
        // Web search and a server are both set up, so the empty tool list below comes from the
        // mode and not from a lack of tools.
        r.web = WebSearch(WebSearch::OpenAI{"k", "m"});
        const ImageInput image{"IMG", "image/png", {}};
        QList<StreamEvent> events;
        const QString answer = doduvadiv::waitFor(r.stream("Q", LLMMode::Fast, {image}, [&](StreamEvent e) { events.append(e); }));
        QCOMPARE(answer, QStringLiteral("Answer"));
        QCOMPARE(m_backend->requests.size(), 1);
        const auto &request = m_backend->requests.first();
        QCOMPARE(request.model, QStringLiteral("fast-model"));
        QVERIFY(request.tools.isEmpty());
        QCOMPARE(request.turns, (QList<ChatTurn>{ChatTurn::user("Q", {image})}));
        QCOMPARE(request.timeout, 120.0);
        QCOMPARE(events, (QList<StreamEvent>{StreamEvent::text("Ans"), StreamEvent::text("Answer")}));
        QVERIFY(m_pool->listedServers().isEmpty()); // no toolbox in fast mode
    }

    void workspaceWithoutToolsGetsTheNote() {
        m_backend->script = {{"Answer"}};
        QCOMPARE(run(runner(), LLMMode::Workspace), QStringLiteral("Answer"));
        const auto &request = m_backend->requests.first();
        QCOMPARE(request.model, QStringLiteral("smart-model"));
        QVERIFY(request.tools.isEmpty());
        // The note goes in front of the prompt within the same user turn. It ends in a blank line,
        // which keeps it apart from the question.
        QCOMPARE(userText(request.turns.first()), ToolLoopRunner::noToolsNote + "Question?");
        QVERIFY(ToolLoopRunner::noToolsNote.endsWith("\n\n"));
        // The length in UTF-8 bytes pins the wording, so an edit to the note must be made here as
        // well.
        QCOMPARE(ToolLoopRunner::noToolsNote.toUtf8().size(), 326);
    }

    void toolInEveryReplyEndsWithTheForcedRequest() {
        m_pool->setTools(idA, {mcpTool("search")});
        m_pool->setHandler(idA, [](const QString &, const QString &) { return QStringLiteral("found"); });
        // The model asks for a tool every time, so only the step limit can end the loop.
        m_backend->repeat = ScriptedBackend::Step{"", {{"c", "wiki__search", "{}"}}};
        QCOMPARE(run(runner({server(idA, "Wiki", {"search"})}), LLMMode::Workspace), QString());
        // Eight steps with tools, then one last request without them, make nine.
        QCOMPARE(m_backend->requests.size(), 9);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(m_backend->requests[i].tools.size(), 1);
        const auto &last = m_backend->requests.last();
        QVERIFY(last.tools.isEmpty());
        // The prompt, then an assistant turn and a results turn for each of the eight steps, then
        // the stop instruction: 1 + 16 + 1 = 18.
        QCOMPARE(last.turns.size(), 1 + 8 * 2 + 1);
        QCOMPARE(userText(last.turns.last()), ToolLoopRunner::stopInstruction);
        // The ninth reply asks for the tool again, but that call is not run.
        QCOMPARE(m_pool->calls().size(), 8);
    }

    void noStepsMeansOnlyTheForcedRequest() {
        m_backend->script = {{"Final"}};
        ToolLoopRunner r = runner();
        // With no steps the loop body is skipped, and the single request holds the prompt followed
        // by the stop instruction.
        r.maxSteps = 0;
        QCOMPARE(run(r, LLMMode::Workspace), QStringLiteral("Final"));
        QCOMPARE(m_backend->requests.size(), 1);
        QCOMPARE(m_backend->requests[0].turns.size(), 2);
        QCOMPARE(userText(m_backend->requests[0].turns[1]), ToolLoopRunner::stopInstruction);
    }

    void emptyReplies() {
        // An empty answer inside the loop is an error.
        m_backend->script = {{""}};
        QVERIFY_THROWS_EXCEPTION(APIError, run(runner(), LLMMode::Fast));
        m_backend->script = {{""}};
        ToolLoopRunner r = runner();
        // The same empty reply to the forced last request is returned as it is, because no further
        // step could improve on it.
        r.maxSteps = 0;
        QCOMPARE(run(r, LLMMode::Fast), QString());
    }

    void narrationIsWithdrawn() {
        // The first reply streams some text and then asks for a tool, which makes that text
        // narration rather than the answer.
        m_backend->script = {{"Let me check.", {{"c1", WebSearch::toolName, "{}"}}, {"Let me", "Let me check."}},
                             {"Done", {}, {"Done"}}};
        ToolLoopRunner r = runner();
        r.web = WebSearch(WebSearch::OpenAI{"k", "m"});
        QList<StreamEvent> events;
        QCOMPARE(run(r, LLMMode::Workspace, &events), QStringLiteral("Done"));
        // The empty text event replaces what was shown so far. It comes before the searching
        // event, so the narration is gone by the time the tool starts.
        QCOMPARE(events, (QList<StreamEvent>{StreamEvent::text("Let me"), StreamEvent::text("Let me check."),
                                             StreamEvent::text(""), StreamEvent::searching("the web"),
                                             StreamEvent::text("Done")}));
        // The empty query is not searched.
        const auto &results = std::get<ChatTurn::ToolResults>(m_backend->requests[1].turns[2].value);
        // The arguments "{}" hold no query. The call still gets a result, since the model expects
        // one for each call it made.
        QCOMPARE(results.first().content, ToolLoopRunner::noWebResultsText);
    }

    void embeddedCallIsRun() {
        m_pool->setTools(idA, {mcpTool("search")});
        m_pool->setHandler(idA, [](const QString &, const QString &args) { return "result for " + args; });
        // The model writes its call into the text instead of using the call mechanism, with words
        // on both sides of the JSON.
        const QString written = R"(I'll search: {"name":"wiki__search","arguments":{"q":"x"}} now)";
        m_backend->script = {{written}, {"Final"}};
        QCOMPARE(run(runner({server(idA, "Wiki", {"search"})}), LLMMode::Workspace), QStringLiteral("Final"));
        const auto &second = m_backend->requests[1].turns;
        // The assistant turn goes back as the model wrote it, a plain content message without a
        // tool_calls entry.
        QCOMPARE(std::get<ChatTurn::Assistant>(second[1].value).raw,
                 QJsonDocument(QJsonObject{{"role", "assistant"}, {"content", written}}).toJson(QJsonDocument::Compact));
        const auto &results = std::get<ChatTurn::ToolResults>(second[2].value);
        // A call found in text has no id from the service, so one is made up to link the result to
        // it.
        QVERIFY(results.first().id.startsWith("text-call-"));
        QCOMPARE(results.first().content, QStringLiteral(R"(result for {"q":"x"})"));

        // Not allowed (fast mode has no tools): the text is the answer.
        m_backend->script = {{written}};
        QCOMPARE(run(runner({server(idA, "Wiki", {"search"})}), LLMMode::Fast), written);
    }

    void resultsKeepTheOrderOfTheCalls() {
        m_pool->setTools(idA, {mcpTool("slow")});
        m_pool->setTools(idB, {mcpTool("quick")});
        // The delay makes the first call finish last, so results collected in order of completion
        // would come out swapped.
        m_pool->setCallDelay(idA, std::chrono::milliseconds(150));
        m_pool->setHandler(idA, [](const QString &, const QString &) { return QStringLiteral("slow result"); });
        m_pool->setHandler(idB, [](const QString &, const QString &) { return QStringLiteral("quick result"); });
        m_backend->script = {{"", {{"1", "a__slow", "{}"}, {"2", "b__quick", "{}"}}}, {"Final"}};
        QList<StreamEvent> events;
        QElapsedTimer clock;
        clock.start();
        run(runner({server(idA, "A", {"slow"}), server(idB, "B", {"quick"})}), LLMMode::Workspace, &events);
        const auto &results = std::get<ChatTurn::ToolResults>(m_backend->requests[1].turns[2].value);
        // Each result stands at the position of its call, together with the id and name of that
        // call.
        QCOMPARE(results, (ChatTurn::ToolResults{{"1", "a__slow", "slow result"}, {"2", "b__quick", "quick result"}}));
        // Only the presence of both events is checked, not which server is announced first.
        QVERIFY(events.contains(StreamEvent::searching("A")) && events.contains(StreamEvent::searching("B")));
    }

    void backendFailureEndsTheCall() {
        m_pool->setTools(idA, {mcpTool("search")});
        m_pool->setHandler(idA, [](const QString &, const QString &) { return QStringLiteral("x"); });
        const ScriptedBackend::Step call{"", {{"c", "a__search", "{}"}}};
        // The last field makes the third step fail after two rounds of tool calls went well.
        m_backend->script = {call, call, {"", {}, {}, true}};
        try {
            run(runner({server(idA, "A", {"search"})}), LLMMode::Workspace);
            QFAIL("expected the back end's error");
        } catch (const APIError &e) {
            QCOMPARE(e.status(), 503);
        }
        // Exactly three requests: the failed one is neither repeated nor followed by the forced
        // last request.
        QCOMPARE(m_backend->requests.size(), 3);
    }

    // ---- the tool set ------------------------------------------------------

    void toolboxTakesOnlyUsableServers() {
        const QString idC = "CCCCCCCC-0000-4000-8000-000000000003", idD = "DDDDDDDD-0000-4000-8000-000000000004";
        // The server offers two tools, but the entry below allows only "search".
        m_pool->setTools(idA, {mcpTool("search"), mcpTool("delete_all")});
        m_pool->failListing(idB, "unreachable");
        m_pool->setTools(idC, {mcpTool("x")});
        m_pool->setTools(idD, {mcpTool("y")});
        // One server for each case: usable, failing to list its tools, disabled, waiting for
        // sign-in, and with no saved tools.
        const QList<MCPServer> servers{server(idA, "Team Wiki", {"search"}), server(idB, "Broken", {"z"}),
                                       server(idC, "Off", {"x"}, false), server(idD, "Unsigned", {"y"}, true, MCPServer::Status::NeedsSignIn),
                                       server("EEEEEEEE-0000-4000-8000-000000000005", "Nothing saved", {})};
        const ToolLoopRunner r = runner(servers);
        const ToolLoopRunner::Toolbox box = doduvadiv::waitFor(r.toolbox());
        // The last three are sorted out before they are contacted. The second is asked and fails,
        // which costs only its own tools and not the whole toolbox.
        QCOMPARE(m_pool->listedServers(), (QStringList{idA, idB}));
        QCOMPARE(box.tools.size(), 1);
        // The server name is lowercased and its space becomes a hyphen before the function name is
        // built. Given the raw name, functionName would have put an underscore there.
        QCOMPARE(box.tools[0].name, QStringLiteral("team-wiki__search"));
        QCOMPARE(box.tools[0].description, QStringLiteral("[Team Wiki] does things"));
        // The route keeps the tool's own name, which the server needs, because the function name
        // cannot be turned back into it reliably.
        QCOMPARE(box.routes.value("team-wiki__search").tool, QStringLiteral("search"));

        const ToolLoopRunner::ToolSet set = doduvadiv::waitFor(r.toolSet("q"));
        // The tool exists on the server but was not allowed. The refusal comes back as text for
        // the model, and the pool sees no call.
        const QString refused = doduvadiv::waitFor(r.runCall({"c", "team-wiki__delete_all", "{}"}, set, {}));
        QCOMPARE(refused, QStringLiteral("Error: team-wiki__delete_all is not an allowed tool"));
        QVERIFY(m_pool->calls().isEmpty());
    }

    void descriptionsAreCut() {
        m_pool->setTools(idA, {mcpTool("t", QString(1500, u'd'))});
        const auto box = doduvadiv::waitFor(runner({server(idA, "Srv", {"t"})}).toolbox());
        // The limit covers the prefix as well: "[Srv] " takes 6 characters and leaves 994 of the
        // 1500.
        QCOMPARE(box.tools[0].description.size(), 1000);
        QVERIFY(box.tools[0].description.startsWith("[Srv] ddd"));
    }

    void sameFunctionNameKeepsTheLaterTool() {
        // The dot is replaced by an underscore, so both tools become s__find_it. The later one has
        // to win in the offered list and in the route alike, or the model would read one
        // description and run the other tool.
        m_pool->setTools(idA, {mcpTool("find.it"), mcpTool("find_it", "second")});
        m_pool->setHandler(idA, [](const QString &tool, const QString &) { return "ran " + tool; });
        const ToolLoopRunner r = runner({server(idA, "S", {"find.it", "find_it"})});
        const auto set = doduvadiv::waitFor(r.toolSet("q"));
        QCOMPARE(set.offered.size(), 1);
        QCOMPARE(set.offered[0].description, QStringLiteral("[S] second"));
        QCOMPARE(doduvadiv::waitFor(r.runCall({"c", "s__find_it", "{}"}, set, {})), QStringLiteral("ran find_it"));
    }

    void narrowingToRelevantTools() {
        QList<MCPConnection::Tool> tools;
        QStringList names;
        for (int i = 0; i < 20; ++i) {
            // Two of the twenty tools start with "search_", one early and one late in the list.
            const QString name = (i == 5 || i == 17) ? QStringLiteral("search_%1").arg(i) : QStringLiteral("tool_%1").arg(i);
            tools.append(mcpTool(name, "plain"));
            names.append(name);
        }
        m_pool->setTools(idA, tools);
        ToolLoopRunner r = runner({server(idA, "S", names)});
        r.web = WebSearch(WebSearch::OpenAI{"k", "m"});
        // The only word of this prompt has three letters and so matches nothing, which leaves the
        // bonus for search tools to decide.
        auto set = doduvadiv::waitFor(r.toolSet("why?"));
        // Sixteen server tools plus web search, which is added on top of the limit.
        QCOMPARE(set.offered.size(), 17);
        QStringList offered;
        for (const ChatTool &t : set.offered)
            offered.append(t.name);
        // By position this tool is the eighteenth and would miss the sixteen places. The bonus
        // brings it in, while tool_18 stays out.
        QVERIFY(offered.contains("s__search_17"));
        QVERIFY(!offered.contains("s__tool_18"));
        QCOMPARE(offered.last(), WebSearch::toolName);
        // Web search has no route, since it is not run through the pool.
        QCOMPARE(set.routes.size(), 16);

        // A limit of zero removes the server tools but leaves web search both offered and allowed.
        r.maxTools = 0;
        set = doduvadiv::waitFor(r.toolSet("why?"));
        QCOMPARE(set.offered.size(), 1);
        QCOMPARE(set.allowed, QSet<QString>{WebSearch::toolName});
    }

    void relevantToolsScoring_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("limit covers all") << "x" << 5 << QStringList{"alpha", "get_beta", "debugs", "tickets", "delta"};
        // "bugs" is found inside "debugs", and this one match outranks the bonus of get_beta.
        QTest::newRow("substring match") << "bugs please" << 1 << QStringList{"debugs"};
        // "bug" is also part of "debugs" but too short to count, so the bonus of get_beta decides.
        QTest::newRow("three letters never count") << "bug" << 1 << QStringList{"get_beta"};
        // alpha matches twice, by its name and by "tickets" in its description. The tool named
        // tickets matches once, which is still enough to push out get_beta with its bonus.
        QTest::newRow("two words beat the bonus") << "open tickets with alpha" << 2 << QStringList{"alpha", "tickets"};
        QTest::newRow("zero") << "x" << 0 << QStringList{};
    }
    void relevantToolsScoring() {
        QFETCH(QString, prompt);
        QFETCH(int, limit);
        QFETCH(QStringList, kept);
        const QList<ChatTool> tools{{"alpha", "mentions tickets", "{}"}, {"get_beta", "", "{}"}, {"debugs", "", "{}"},
                                    {"tickets", "", "{}"}, {"delta", "", "{}"}};
        QStringList names;
        for (const ChatTool &t : ToolLoopRunner::relevantTools(tools, prompt, limit))
            names.append(t.name);
        QCOMPARE(names, kept);
    }

    void functionNames_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("name");
        // The space, the dot and the slash each become one underscore, and a double underscore
        // joins server and tool.
        QTest::newRow("punctuation") << "team wiki" << "search.pages/v2" << "team_wiki__search_pages_v2";
        // Letters outside ASCII stay as they are, as do hyphens and underscores.
        QTest::newRow("kept characters") << "café-東京" << "a_b-c" << "café-東京__a_b-c";
        // The whole name is limited, not its parts: 40 characters of server and 2 of separator
        // leave 22 of the 40 for the tool.
        QTest::newRow("cut at 64") << QString(40, u's') << QString(40, u't') << QString(40, u's') + "__" + QString(22, u't');
    }
    void functionNames() {
        QFETCH(QString, server);
        QFETCH(QString, tool);
        QFETCH(QString, name);
        QCOMPARE(ToolLoopRunner::functionName(server, tool), name);
    }

    void embeddedCalls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arguments"); // empty: no call
        // Words around the object are ignored, and the slash in the argument must come out without
        // a backslash.
        QTest::newRow("arguments") << R"(Sure {"name":"t","arguments":{"u":"a/b"}} ok)" << R"({"u":"a/b"})";
        // "parameters" is accepted as another name for "arguments".
        QTest::newRow("parameters") << R"({"name":"t","parameters":{"p":1}})" << R"({"p":1})";
        QTest::newRow("neither") << R"({"name":"t"})" << "{}";
        // Arguments that are not an object are replaced by an empty one, so the call still runs,
        // just without them.
        QTest::newRow("arguments as text") << R"({"name":"t","arguments":"q=1"})" << "{}";
        QTest::newRow("not allowed") << R"({"name":"other"})" << "";
        // With two objects in the text there is no call at all, rather than the first of them.
        QTest::newRow("two objects") << R"({"name":"t"} and {"name":"t"})" << "";
        QTest::newRow("no braces") << "plain answer" << "";
        // Both braces are present but enclose nothing, which has to end in no call instead of a
        // negative length.
        QTest::newRow("reversed braces") << "} {" << "";
    }
    void embeddedCalls() {
        QFETCH(QString, text);
        QFETCH(QString, arguments);
        const auto call = ToolLoopRunner::embeddedCall(text, {"t"});
        QCOMPARE(call.has_value(), !arguments.isEmpty());
        if (call) {
            QCOMPARE(call->argumentsJSON, arguments);
            // The prefix "text-call-" has 10 characters and is followed by 8 more, which contain
            // no lowercase letters.
            QCOMPARE(call->id.size(), 18);
            QVERIFY(call->id.startsWith("text-call-"));
            QCOMPARE(call->id.mid(10), call->id.mid(10).toUpper());
        }
        // With nothing allowed, each of these texts gives no call. This is why fast mode returns
        // such a text as the answer.
        QVERIFY(!ToolLoopRunner::embeddedCall(text, {}));
    }

    // ---- running calls -----------------------------------------------------

    void slowCallTimesOutAlone() {
        m_pool->setTools(idA, {mcpTool("slow")});
        m_pool->setTools(idB, {mcpTool("quick")});
        // Far longer than both the tool timeout and the limit checked below, so waiting for this
        // call would fail the test.
        m_pool->setCallDelay(idA, std::chrono::milliseconds(8000));
        m_pool->setHandler(idA, [](const QString &, const QString &) { return QStringLiteral("late"); });
        m_pool->setHandler(idB, [](const QString &, const QString &) { return QStringLiteral("quick"); });
        m_backend->script = {{"", {{"1", "a__slow", "{}"}, {"2", "b__quick", "{}"}}}, {"Final"}};
        ToolLoopRunner r = runner({server(idA, "A", {"slow"}), server(idB, "B", {"quick"})});
        // In seconds, unlike the delays in the pool, which are given in milliseconds.
        r.toolTimeout = 0.2;
        QElapsedTimer clock;
        clock.start();
        run(r, LLMMode::Workspace);
        QVERIFY(clock.elapsed() < 6000);
        const auto &results = std::get<ChatTurn::ToolResults>(m_backend->requests[1].turns[2].value);
        // The timeout text takes the place of the slow result, so each call is still answered and
        // the quick result is not lost.
        QCOMPARE(results[0].content, ToolLoopRunner::timeoutText);
        QCOMPARE(results[1].content, QStringLiteral("quick"));
    }

    // A timed-out MCP call is given up, not left to finish in the background.
    void timedOutCallIsCancelled() {
        m_pool->setTools(idA, {mcpTool("slow")});
        // The handler would run after 500 ms, but the call is given up after 100 ms.
        m_pool->setCallDelay(idA, std::chrono::milliseconds(500));
        bool answered = false;
        m_pool->setHandler(idA, [&](const QString &, const QString &) {
            answered = true;
            return QStringLiteral("late");
        });
        ToolLoopRunner r = runner({server(idA, "A", {"slow"})});
        r.toolTimeout = 0.1;
        const auto set = doduvadiv::waitFor(r.toolSet("q"));
        QCOMPARE(doduvadiv::waitFor(r.runCall({"1", "a__slow", "{}"}, set, {})), ToolLoopRunner::timeoutText);
        // Waits past the moment at which the handler would have run, 500 ms after the start, so a
        // call left in the background would show itself.
        QTest::qWait(700);
        QVERIFY(!answered);
    }

    void failedCallsBecomeTexts() {
        m_pool->setTools(idA, {mcpTool("t")});
        // The return type has to be written out: a lambda that only throws would be deduced to
        // return void.
        m_pool->setHandler(idA, [](const QString &, const QString &) -> QString { throw MCPError::protocolError("Server said no"); });
        m_pool->setTools(idB, {mcpTool("t")});
        // This server lists its tool normally and fails only when it is called, so the tool is
        // offered first and the failure has to be dealt with in runCall.
        m_pool->failConnecting(idB, "Could not connect");
        const ToolLoopRunner r = runner({server(idA, "A", {"t"}), server(idB, "B", {"t"})});
        const auto set = doduvadiv::waitFor(r.toolSet("q"));
        // A failure on the server and a failed connection reach the model in the same form, as a
        // result text it can react to, and no exception leaves runCall.
        QCOMPARE(doduvadiv::waitFor(r.runCall({"1", "a__t", "{}"}, set, {})), QStringLiteral("Error: the tool call failed (Server said no)"));
        QCOMPARE(doduvadiv::waitFor(r.runCall({"2", "b__t", "{}"}, set, {})), QStringLiteral("Error: the tool call failed (Could not connect)"));
        // No bridge is set on this runner, so its tool is refused like an unknown one.
        QCOMPARE(doduvadiv::waitFor(r.runCall({"3", ConnectorBridge::toolName, "{}"}, set, {})),
                 QStringLiteral("Error: claude_connectors__ask is not an allowed tool"));
    }

    void connectorBridge_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("label");
        // A single connector is named in the searching event. With several or none, the label is a
        // general phrase.
        QTest::newRow("one connector") << QStringList{"Gmail"} << "Gmail";
        QTest::newRow("several") << QStringList{"Gmail", "Slack"} << "your Claude connectors";
        QTest::newRow("none") << QStringList{} << "your Claude connectors";
    }
    void connectorBridge() {
        QFETCH(QStringList, names);
        QFETCH(QString, label);
        TestEnv env;
        // Child processes inherit the environment, so this has to be set before the call starts
        // the fake program. The echo scenario returns the prompt, which lets the test read what
        // was sent.
        qputenv("FAKE_SCENARIO", "echo");
        ToolLoopRunner r = runner();
        r.bridge = ConnectorBridge(ClaudeCLI(env.runner(), fakeProgram("claude"), "haiku", "sonnet", 30, 30), names);
        const auto set = doduvadiv::waitFor(r.toolSet("q"));
        QCOMPARE(set.offered.size(), 1);
        // Pins the exact length of the schema text, so a change to the schema has to be repeated
        // here.
        QCOMPARE(set.offered[0].schema.size(), 146);
        QList<StreamEvent> events;
        const QString result = doduvadiv::waitFor(r.runCall({"c", ConnectorBridge::toolName, R"({"question":"When is the offsite?"})"},
                                                            set, [&](StreamEvent e) { events.append(e); }));
        QCOMPARE(events, QList<StreamEvent>{StreamEvent::searching(label)});
        // Trimmed because only the echoed prompt matters, not the whitespace around the program's
        // output.
        QCOMPARE(result.trimmed(), r.bridge->prompt("When is the offsite?"));
        QVERIFY(result.startsWith("Find this using only your read-only tools (" + names.join(", ") + "): When is the offsite?\n"));
        // The variable belongs to the whole process and would otherwise reach the tests that
        // follow.
        qunsetenv("FAKE_SCENARIO");
    }

    void connectorBridgeFailures() {
        TestEnv env;
        // A program that cannot be found gives an explanatory text, not an exception, and that
        // text can go to the model as a result.
        ConnectorBridge missing(ClaudeCLI(env.runner(), "/nonexistent/claude", "h", "s", 5, 5), {});
        QVERIFY(doduvadiv::waitFor(missing.ask("{}")).startsWith("Error: Claude connectors unavailable (claude CLI not found at"));

        qputenv("FAKE_SCENARIO", "fail");
        // This bridge is used again under the following scenarios: the fake program is started
        // anew for each question and picks up the current setting.
        ConnectorBridge failing(ClaudeCLI(env.runner(), fakeProgram("claude"), "h", "s", 5, 5), {});
        QVERIFY(doduvadiv::waitFor(failing.ask("not json")).startsWith("Error: Claude connectors unavailable (claude exited 1: "));

        qputenv("FAKE_SCENARIO", "echo");
        // Arguments without a usable question are asked whole.
        QVERIFY(doduvadiv::waitFor(failing.ask(R"({"question":5})")).contains(R"(): {"question":5})"));

        qputenv("FAKE_SCENARIO", "huge");
        // A very long answer is cut to 8000 characters before it can fill the conversation.
        QCOMPARE(doduvadiv::waitFor(failing.ask("{}")).size(), 8000);

        qputenv("FAKE_SCENARIO", "hang");
        const QString record = env.tempDir() + QStringLiteral("/record.json");
        // Names the file in which the fake program notes its process id, the only way for this
        // test to find the child later.
        qputenv("FAKE_RECORD", record.toUtf8());
        ToolLoopRunner r = runner();
        r.bridge = ConnectorBridge(ClaudeCLI(env.runner(), fakeProgram("claude"), "h", "s", 10, 10), {});
        // Long enough for the child to start and note its pid on a busy machine.
        r.toolTimeout = 2.0;
        const auto set = doduvadiv::waitFor(r.toolSet("q"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(doduvadiv::waitFor(r.runCall({"c", ConnectorBridge::toolName, "{}"}, set, {})), ToolLoopRunner::timeoutText);
        // Well above the two seconds of the timeout, leaving room for a slow machine, but low
        // enough to show that the hanging program was not waited for.
        QVERIFY(clock.elapsed() < 5000);
        // The timed-out call's child does not run on.
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = QJsonDocument::fromJson(file.readAll()).object().value("pid").toInteger();
        // A missing field reads as 0, and kill with pid 0 would address the test's own process
        // group, so the check below would say nothing about the child.
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing and only tests whether the process exists. A child that has
        // ended still counts until it is reaped, so the check is repeated for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 10000);
        qunsetenv("FAKE_RECORD");
        qunsetenv("FAKE_SCENARIO");
    }

    // ---- with real clients over the loopback server -------------------------

    void openAIConversationWithAToolCall() {
        TestEnv env;
        LoopbackServer http;
        // Builds one server-sent event with a fragment of a tool call. As in the real protocol,
        // only the first fragment carries the id and the name, and the shared index 0 ties the
        // later ones to it.
        const auto piece = [](const QJsonObject &function, bool withID) {
            QJsonObject call{{"index", 0}, {"function", function}};
            if (withID)
                call.insert("id", "call_1");
            const QJsonObject e{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"tool_calls", QJsonArray{call}}}}}}}};
            return "data: " + QJsonDocument(e).toJson(QJsonDocument::Compact) + "\n\n";
        };
        // The arguments are split in the middle, {"q": and "roadmap"}, and are valid JSON only
        // once the client has joined them.
        http.enqueue(ScriptedResponse::events({piece({{"name", "wiki__search"}, {"arguments", "{\"q\":"}}, true),
                                               piece({{"arguments", "\"roadmap\"}"}}, false), "data: [DONE]\n\n"},
                                              2));
        // This stream has no closing [DONE] line, so the end of the response has to be enough to
        // finish the answer.
        http.enqueue(ScriptedResponse::events({R"(data: {"choices":[{"delta":{"content":"The roadmap is in Q3."}}]})" "\n\n"}));
        m_pool->setTools(idA, {mcpTool("search")});
        m_pool->setHandler(idA, [](const QString &, const QString &args) { return "page for " + args; });
        ToolLoopRunner r(std::make_shared<OpenAIChat>(http.url("/v1").toString(), "k"), "f", "s", {server(idA, "Wiki", {"search"})},
                         env.keychain());
        QCOMPARE(run(r, LLMMode::Workspace), QStringLiteral("The roadmap is in Q3."));
        // The second request shows what was made of the first reply: the user turn, the assistant
        // turn with the call, and the tool result.
        const QJsonArray messages = QJsonDocument::fromJson(http.requests()[1].body).object().value("messages").toArray();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1].toObject().value("tool_calls").toArray()[0].toObject().value("id").toString(), QStringLiteral("call_1"));
        // The result must carry the id of the call, which is how the service matches the two. Its
        // content also shows that the joined arguments reached the tool.
        QCOMPARE(messages[2].toObject(), (QJsonObject{{"role", "tool"}, {"tool_call_id", "call_1"}, {"content", R"(page for {"q":"roadmap"})"}}));
    }

    void geminiEchoOfAWrittenCall() {
        TestEnv env;
        LoopbackServer http;
        // The call arrives as an ordinary text part, so the client reports no tool call and the
        // loop has to find it in the text.
        const QString written = QStringLiteral("{\"name\":\"wiki__search\",\"arguments\":{}}");
        http.enqueue(ScriptedResponse::events(
            {"data: " + QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"role", "model"}, {"parts", QJsonArray{QJsonObject{{"text", written}}}}}}}}}})
                            .toJson(QJsonDocument::Compact) + "\n"}));
        http.enqueue(ScriptedResponse::events({R"(data: {"candidates":[{"content":{"parts":[{"text":"Done"}]}}]})" "\n"}));
        // Exactly two responses are queued. A further request would get status 500 and make the
        // run fail.
        http.setHandler([](const ReceivedRequest &) { return ScriptedResponse::text("unexpected", 500); });
        m_pool->setTools(idA, {mcpTool("search")});
        m_pool->setHandler(idA, [](const QString &, const QString &) { return QStringLiteral("hit"); });
        ToolLoopRunner r(std::make_shared<GeminiChat>("k", std::nullopt, http.url("/v1beta").toString()), "f", "s",
                         {server(idA, "Wiki", {"search"})}, env.keychain());
        QCOMPARE(run(r, LLMMode::Workspace), QStringLiteral("Done"));
        const QJsonArray contents = QJsonDocument::fromJson(http.requests()[1].body).object().value("contents").toArray();
        // The model's turn is sent back as the text it was, not rewritten as a function call.
        QCOMPARE(contents[1].toObject(), (QJsonObject{{"role", "model"}, {"parts", QJsonArray{QJsonObject{{"text", written}}}}}));
        const QJsonObject response = contents[2].toObject().value("parts").toArray()[0].toObject().value("functionResponse").toObject();
        // The result still goes out as a function response, under the id made up for the embedded
        // call.
        QVERIFY(response.value("id").toString().startsWith("text-call-"));
        QCOMPARE(response.value("response").toObject().value("content").toString(), QStringLiteral("hit"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestToolLoop)
#include "tst_toolloop.moc"
