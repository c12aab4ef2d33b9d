// The tools a ToolLoopRunner offers and the running of one tool call.
#include "base/Keywords.h"
#include "base/Text.h"
#include "llm/ToolLoopRunner.h"
#include "mcp/MCPPool.h"

#include <algorithm>
#include <numeric>

namespace doduvadiv {

namespace {

// Judges a whole user-perceived character by its first code point, so a letter followed by
// combining marks still counts as a letter.
bool isWordCharacter(const QString &cluster) {
    if (cluster.isEmpty())
        return false;
    // A character beyond the 16-bit range takes two QChars, and half of such a pair is no letter
    // by itself, so both are joined before the test.
    const char32_t first = cluster.at(0).isHighSurrogate() && cluster.size() > 1
                               ? QChar::surrogateToUcs4(cluster.at(0), cluster.at(1))
                               : char32_t(cluster.at(0).unicode());
    return QChar::isLetterOrNumber(first);
}

// The work of one call, with everything it needs copied in: after a time-out
// it may go on alone, so it must not touch the runner.
QCoro::Task<QString> callWork(ChatToolCall call, std::optional<ConnectorBridge> bridge, std::optional<WebSearch> web,
                              std::optional<ToolLoopRunner::Route> route, Keychain keychain, double toolTimeout,
                              StreamHandler onEvent, CancelToken cancel) {
    const auto report = [&](const QString &source) {
        if (onEvent)
            onEvent(StreamEvent::searching(source));
    };
    // The bridge and the web search are tried before the route, so they win over an MCP tool of
    // the same name. This agrees with toolSet, which keeps the later of two equal names and
    // appends these two last.
    if (call.name == ConnectorBridge::toolName && bridge) {
        report(bridge->names.size() == 1 ? bridge->names.first() : QStringLiteral("your Claude connectors"));
        auto task = bridge->ask(call.argumentsJSON, cancel);
        co_return co_await std::move(task);
    }
    if (call.name == WebSearch::toolName && web) {
        report(QStringLiteral("the web"));
        QString failure;
        try {
            auto task = web->search(WebSearch::query(call.argumentsJSON), toolTimeout, cancel);
            const QString text = co_await std::move(task);
            co_return text.isEmpty() ? ToolLoopRunner::noWebResultsText : text;
        } catch (const CancelledError &) {
            // Cancellation has to leave as an exception; turned into an error text, it would be
            // fed to the model as if the search had failed.
            throw;
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        // The failure becomes the result of the call, so the model can read it and go on while the
        // other calls of the round keep their results.
        co_return QStringLiteral("Error: the web search failed (") + failure + u')';
    }
    if (route) {
        report(route->server.name);
        QString failure;
        try {
            const std::shared_ptr<MCPPool> pool = MCPPool::shared();
            auto connecting = pool->connection(route->server, keychain);
            const std::shared_ptr<MCPConnection> connection = co_await std::move(connecting);
            // Connecting may take a while, and a cancel that arrived meanwhile must stop the call
            // before the tool runs on the server.
            cancel.check();
            // Uses the name stored in the route, because `call.name` is the altered form made by
            // functionName, which the server may not know.
            auto calling = connection->callTool(route->tool, call.argumentsJSON, cancel);
            co_return co_await std::move(calling);
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        co_return QStringLiteral("Error: the tool call failed (") + failure + u')';
    }
    // Reached when the model asks for a name that was not offered; it is told so in a result text
    // instead of the loop being ended.
    co_return QStringLiteral("Error: ") + call.name + QStringLiteral(" is not an allowed tool");
}

} // namespace

// Joins both names with two underscores, replaces other characters with an underscore and stops
// after 64 characters: "My Docs" and "get.page" give "My_Docs__get_page". Different tools can end
// up with one name, as "a.b" and "a b" do; toolSet then keeps only one of them.
QString ToolLoopRunner::functionName(const QString &server, const QString &tool) {
    QString out;
    int count = 0;
    for (const QString &cluster : Text::characters(server + QStringLiteral("__") + tool)) {
        if (count == 64)
            break;
        out += (isWordCharacter(cluster) || cluster == u"_" || cluster == u"-") ? cluster : QStringLiteral("_");
        ++count;
    }
    return out;
}

QSet<QString> ToolLoopRunner::promptWords(const QString &prompt, int minCharacters) {
    return Keywords::words(prompt, {.minCharacters = minCharacters, .stopWords = false});
}

// `lowerText` must already be lower-cased. Words match as parts of longer ones, and the extra
// point is given once however many keywords the name contains. With the words "budget" and "notes"
// both in the text and "search" in the name, the score is 3 + 3 + 1 = 7.
int ToolLoopRunner::relevance(const QString &lowerText, const QString &name, const QSet<QString> &words) {
    int score = 0;
    for (const QString &word : words)
        if (lowerText.contains(word))
            score += 3;
    static const QStringList keywords{"search", "find", "query", "list", "get"};
    const QString lowerName = name.toLower();
    if (std::any_of(keywords.begin(), keywords.end(), [&](const QString &k) { return lowerName.contains(k); }))
        score += 1;
    return score;
}

// Picks the `limit` best tools but returns them in their original order. Scores 4, 0, 7 with a
// limit of 2 rank as indexes 2, 0, 1; the cut leaves 2 and 0, and the last sort gives 0, 2. When
// all tools fit, nothing is scored.
QList<ChatTool> ToolLoopRunner::relevantTools(const QList<ChatTool> &tools, const QString &prompt, int limit) {
    if (limit >= tools.size())
        return tools;
    if (limit <= 0)
        return {};
    const QSet<QString> words = promptWords(prompt, 4);
    QList<int> scores;
    for (const ChatTool &tool : tools)
        scores.append(relevance((tool.name + u' ' + tool.description).toLower(), tool.name, words));
    std::vector<int> order(tools.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort must be stable: among equal scores the tool listed first stays ahead, so the cut
    // gives the same choice each time.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
    order.resize(limit);
    std::sort(order.begin(), order.end());
    QList<ChatTool> out;
    for (int i : order)
        out.append(tools[i]);
    return out;
}

QCoro::Task<ToolLoopRunner::Toolbox> ToolLoopRunner::toolbox() const {
    Toolbox box;
    const std::shared_ptr<MCPPool> pool = MCPPool::shared();
    for (const MCPServer &server : servers) {
        if (!server.isUsable())
            continue;
        QList<MCPConnection::Tool> tools;
        try {
            auto listing = pool->tools(server, keychain);
            tools = co_await std::move(listing);
        } catch (const std::exception &) {
            continue; // a server that cannot list its tools is left out
        }
        const QString connector = server.connectorName();
        for (const MCPConnection::Tool &tool : tools) {
            // Only tools named in the server's own record are taken, whatever else the server
            // lists.
            if (!server.tools.contains(tool.name))
                continue;
            const QString name = functionName(connector, tool.name);
            box.tools.append({name, Text::prefix(u'[' + server.name + QStringLiteral("] ") + tool.description, 1000),
                              tool.inputSchema});
            // For two tools with one function name the later route replaces the earlier, while
            // `box.tools` keeps both entries. Removing duplicates in toolSet also favours the
            // later one, so description and route belong together.
            box.routes.insert(name, Route{server, tool.name});
        }
    }
    co_return box;
}

QCoro::Task<void> ToolLoopRunner::warmUp() const {
    auto task = toolbox();
    co_await std::move(task);
}

QCoro::Task<ToolLoopRunner::ToolSet> ToolLoopRunner::toolSet(QString prompt) const {
    auto building = toolbox();
    const Toolbox box = co_await std::move(building);
    ToolSet set;
    QList<ChatTool> offered = relevantTools(box.tools, prompt, maxTools);
    for (const ChatTool &tool : offered)
        if (box.routes.contains(tool.name))
            set.routes.insert(tool.name, box.routes.value(tool.name));
    // The bridge and the web search join after the ranking, so they are never cut and do not count
    // towards `maxTools`: with 16, up to 18 tools can be offered.
    if (bridge)
        offered.append(bridge->tool());
    if (web)
        offered.append(WebSearch::chatTool());
    // Never two tools of one name: providers reject such a request. The later one wins.
    QSet<QString> seen;
    // Walking backwards meets the later duplicate first, and prepending restores the order: a, b,
    // a becomes b, a.
    for (auto it = offered.crbegin(); it != offered.crend(); ++it) {
        if (seen.contains(it->name))
            continue;
        seen.insert(it->name);
        set.offered.prepend(*it);
    }
    // Built from the routes that survived the ranking, so a tool that was cut cannot be called
    // through JSON in the text either.
    for (auto it = set.routes.cbegin(); it != set.routes.cend(); ++it)
        set.allowed.insert(it.key());
    if (bridge)
        set.allowed.insert(ConnectorBridge::toolName);
    if (web)
        set.allowed.insert(WebSearch::toolName);
    co_return set;
}

QCoro::Task<QString> ToolLoopRunner::runCall(ChatToolCall call, ToolSet set, StreamHandler onEvent,
                                             CancelToken cancel) const {
    std::optional<Route> route;
    // The route stays empty for the bridge, the web search and unknown names; callWork tells these
    // apart.
    if (set.routes.contains(call.name))
        route = set.routes.value(call.name);
    // A call of its own to give up: the time-out ends this call's child or request, not the loop.
    const CancelToken stop = cancel.child();
    auto work = callWork(call, bridge, web, route, keychain, toolTimeout, onEvent, stop);
    // The race gets the same token as the work, which is how running out of time reaches the work
    // and cancels it.
    auto race = withTimeout(toolTimeout, std::move(work), stop);
    const std::optional<QString> text = co_await std::move(race);
    co_return text ? *text : timeoutText;
}

} // namespace doduvadiv
