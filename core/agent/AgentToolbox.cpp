/*
 * Wraps the app's sources as AgentTools and picks the ones that suit a task. build makes one
 * ResultCache per list, which the MCP and web closures share and keep alive after build has
 * returned; memory, meetings and the bridge run anew on each call. A closure asks the cache first
 * and stores an answer unless it is an error text. prune works on a finished list: rank splits off
 * the tools that are always kept and sorts the rest by relevance, and prune copies the winners
 * out.
 */
#include "agent/AgentToolbox.h"

#include "base/ThreadPools.h"
#include "llm/ToolLoopRunner.h"
#include "mcp/MCPPool.h"
#include "net/APIError.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <numeric>

namespace doduvadiv {

namespace {
// Text that is no JSON object, or has no string under "query", gives an empty string, and the
// local search is still called with it.
QString searchText(const QString &arguments) {
    const QJsonDocument document = QJsonDocument::fromJson(arguments.toUtf8());
    const QJsonValue query = document.isObject() ? document.object().value(QStringLiteral("query")) : QJsonValue();
    return query.isString() ? query.toString() : QString();
}

AgentTool::Run localSearch(AgentToolbox::Search search) {
    // The scan runs on the background pool so that it doesn't block the thread that awaits it. The
    // job gets its own copies of the search function and the text. The cancel token is left
    // unnamed and unused: a scan that has started runs to its end.
    return [search = std::move(search)](QString arguments, CancelToken) -> QCoro::Task<QString> {
        QFuture<QString> scanning = QtConcurrent::run(&ThreadPools::background(), search, searchText(arguments));
        const QString text = co_await scanning;
        co_return text;
    };
}

// The slow tools share the list's cache; a failure, thrown or worded as an
// error text, is passed on and not kept.
AgentTool::Run cachedMCP(std::shared_ptr<AgentToolbox::ResultCache> cache, QString functionName, MCPServer server,
                         Keychain keychain, QString tool) {
    return [=](QString arguments, CancelToken cancel) -> QCoro::Task<QString> {
        const QString key = AgentToolbox::ResultCache::key(functionName, arguments);
        // Asked before the pool is touched, so a kept answer needs no connection to the server.
        if (const std::optional<QString> kept = cache->get(key))
            co_return *kept;
        const std::shared_ptr<MCPPool> pool = MCPPool::shared();
        auto connecting = pool->connection(server, keychain);
        const std::shared_ptr<MCPConnection> connection = co_await std::move(connecting);
        // connection() takes no token, so a cancellation that came while connecting is looked for
        // here, before the call goes out.
        cancel.check();
        auto calling = connection->callTool(tool, arguments, cancel);
        const QString text = co_await std::move(calling);
        if (!AgentTool::isErrorText(text))
            cache->set(key, text);
        co_return text;
    };
}

AgentTool::Run cachedWeb(std::shared_ptr<AgentToolbox::ResultCache> cache, WebSearch web) {
    return [=](QString arguments, CancelToken cancel) -> QCoro::Task<QString> {
        const QString key = AgentToolbox::ResultCache::key(WebSearch::toolName, arguments);
        if (const std::optional<QString> kept = cache->get(key))
            co_return *kept;
        // The search gets the text taken from the arguments, while the cache key holds the
        // arguments as written. The 15 seconds match the tool's own time-out in build.
        auto searching = web.search(WebSearch::query(arguments), 15.0, cancel);
        const QString text = co_await std::move(searching);
        if (!AgentTool::isErrorText(text))
            cache->set(key, text);
        co_return text;
    };
}

// The bridge's tool is Custom and ToolCategory::guess gives none of these three categories, so
// connector and server tools always have to compete in the ranking.
bool alwaysKept(const AgentTool &tool) {
    return tool.category == ToolCategory::Memory || tool.category == ToolCategory::Meetings ||
           tool.category == ToolCategory::Web;
}

// The always-kept tools in input order, then the others best first (stable).
struct Ranked {
    // Both lists point into the vector given to rank, so they hold just as long as that vector
    // lives unchanged; prune copies the tools before it returns.
    std::vector<const AgentTool *> kept;
    std::vector<const AgentTool *> others;
};
Ranked rank(const std::vector<AgentTool> &tools, const QString &text) {
    const QSet<QString> words = ToolLoopRunner::promptWords(text, 3);
    Ranked ranked;
    std::vector<std::pair<int, const AgentTool *>> scored;
    for (const AgentTool &tool : tools) {
        if (alwaysKept(tool)) {
            ranked.kept.push_back(&tool);
            continue;
        }
        const int score = ToolLoopRunner::relevance(
            (tool.displayName + u' ' + tool.name + u' ' + tool.description).toLower(), tool.name, words);
        scored.emplace_back(score, &tool);
    }
    // Compares the scores alone, so equal ones keep their input order: A, B, C with 1, 3, 1 become
    // B, A, C.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[score, tool] : scored)
        ranked.others.push_back(tool);
    return ranked;
}
} // namespace

// The property name must stay the one searchText reads, or the local searches would get empty
// text.
const QByteArray AgentToolbox::querySchema = QByteArrayLiteral(
    R"({"type":"object","properties":{"query":{"type":"string","description":"Names, numbers, dates and keywords to look for"}},"required":["query"],"additionalProperties":false})");

std::optional<QString> AgentToolbox::ResultCache::get(const QString &key) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key);
    // An entry 899 seconds old is served, one of 900 is not. Stale entries stay in the table until
    // they are overwritten or the table is cleared.
    if (it == m_entries.cend() || it->at.secsTo(m_clock->now()) >= freshSeconds)
        return std::nullopt;
    return it->value;
}

void AgentToolbox::ResultCache::set(const QString &key, const QString &value) {
    QMutexLocker lock(&m_mutex);
    // Tested before the insert, so the table can reach 201 entries; the next set then empties it
    // and leaves its own entry alone.
    if (m_entries.size() > maxEntries)
        m_entries.clear();
    m_entries.insert(key, Entry{value, m_clock->now()});
}

int AgentToolbox::ResultCache::size() const {
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

// The separator keeps name and arguments apart: "ab" with "c" and "a" with "bc" get different
// keys. The same arguments with other spacing or key order count as a new call.
QString AgentToolbox::ResultCache::key(const QString &functionName, const QString &arguments) {
    return functionName + QChar(0x0001) + arguments;
}

QCoro::Task<ChatReply> AgentToolbox::NoBackend::complete(QString, QList<ChatTurn>, QList<ChatTool>, double,
                                                         CancelToken) const {
    throw APIError::empty();
    // Not reached, but it makes the function a coroutine, so the error is stored in the task and
    // appears when that is awaited, not at the call.
    co_return ChatReply();
}

QCoro::Task<QStringList> AgentToolbox::NoBackend::listModels() const { co_return QStringList(); }

QCoro::Task<std::vector<AgentTool>> AgentToolbox::build(Sources sources) {
    std::vector<AgentTool> tools;
    const auto cache = std::make_shared<ResultCache>(sources.clock);
    if (sources.memory)
        tools.push_back(AgentTool{
            QStringLiteral("search_memory"), sources.names.memory, ToolCategory::Memory,
            QStringLiteral("What the user's memory holds about people, projects, decisions, deals and documents. "
                           "Fast; try it with different words than the notes already given."),
            querySchema, 2.0, localSearch(sources.memory)});
    if (sources.meetings)
        tools.push_back(AgentTool{QStringLiteral("search_meetings"), sources.names.meetings, ToolCategory::Meetings,
                                  QStringLiteral("Recaps and transcripts of the user's earlier meetings. Use for what "
                                                 "was said, agreed or promised before."),
                                  querySchema, 2.0, localSearch(sources.meetings)});
    if (!sources.servers.isEmpty()) {
        // Used just for its toolbox(), so the model names stay empty and the back end is one that
        // can't answer.
        const ToolLoopRunner gatherer(std::make_shared<NoBackend>(), QString(), QString(), sources.servers,
                                      sources.keychain);
        auto gathering = gatherer.toolbox();
        const ToolLoopRunner::Toolbox box = co_await std::move(gathering);
        for (const ChatTool &gathered : box.tools) {
            const auto route = box.routes.constFind(gathered.name);
            if (route == box.routes.cend())
                continue;
            const MCPServer &server = route->server;
            QString description = gathered.description;
            // The server is already shown as the display name, so its tag goes: for a server
            // "Jira", "[Jira] Finds issues" becomes "Finds issues".
            description.remove(u'[' + server.name + QStringLiteral("] "));
            tools.push_back(AgentTool{gathered.name, server.name, ToolCategory::guess(server.catalogID.value_or(server.name)),
                                      description, gathered.schema, 4.5,
                                      cachedMCP(cache, gathered.name, server, sources.keychain, route->tool)});
        }
    }
    if (sources.bridge) {
        const ConnectorBridge bridge = *sources.bridge;
        const ChatTool tool = bridge.tool();
        tools.push_back(AgentTool{tool.name, bridge.names.size() == 1 ? bridge.names.first() : sources.names.connectors,
                                  ToolCategory::Custom, tool.description, tool.schema, 12.0,
                                  [bridge](QString arguments, CancelToken cancel) { return bridge.ask(arguments, cancel); }});
    }
    if (sources.web)
        tools.push_back(AgentTool{
            WebSearch::toolName, sources.webName, ToolCategory::Web,
            QStringLiteral("Searches the public internet (companies, products, public people, news, prices). Only for "
                           "public facts the user's own sources can't hold, or when the user asks you to research "
                           "something online; search the user's sources first."),
            WebSearch::querySchema(), 15.0, cachedWeb(cache, *sources.web)});
    co_return tools;
}

std::vector<AgentTool> AgentToolbox::prune(const std::vector<AgentTool> &tools, const QString &text, int limit,
                                           bool spread) {
    // A negative limit is raised to 0 first, since the cast to size_t would make it huge and
    // return the whole list.
    if (size_t(std::max(limit, 0)) >= tools.size())
        return tools;
    const Ranked ranked = rank(tools, text);
    std::vector<AgentTool> out;
    for (const AgentTool *tool : ranked.kept)
        out.push_back(*tool);
    if (!spread) {
        // The kept tools use up the limit too: with a limit of 6 and 2 kept, 4 others fit; with 8
        // kept, none do and all 8 stay.
        const size_t room = size_t(std::max(limit - int(ranked.kept.size()), 0));
        for (size_t i = 0; i < std::min(room, ranked.others.size()); ++i)
            out.push_back(*ranked.others[i]);
        return out;
    }
    // One group per source, ordered by its best tool; then deal in passes.
    std::vector<std::vector<const AgentTool *>> groups;
    // Holds indexes and not pointers, because groups may move its elements as it grows.
    QHash<QString, size_t> groupOf;
    for (const AgentTool *tool : ranked.others) {
        auto it = groupOf.constFind(tool->displayName);
        if (it == groupOf.cend()) {
            it = groupOf.insert(tool->displayName, groups.size());
            groups.emplace_back();
        }
        groups[*it].push_back(tool);
    }
    // Each pass takes the next best tool of each source. With a limit of 4, one kept tool, source
    // A with a1, a2, a3 and source B with b1, pass 0 adds a1 and b1 and pass 1 adds a2, which
    // fills the list.
    for (size_t pass = 0; out.size() < size_t(limit); ++pass) {
        bool any = false;
        for (const auto &group : groups) {
            if (pass >= group.size())
                continue;
            any = true;
            if (out.size() < size_t(limit))
                out.push_back(*group[pass]);
        }
        if (!any)
            break;
    }
    return out;
}

} // namespace doduvadiv
