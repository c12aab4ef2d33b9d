/*
 * Stands in for MCP servers with tables held by the pool and keyed by server ID. Connections keep
 * no script of their own: they look up tools, delays and handlers in the pool at each call.
 */
#include "support/ScriptedMCPPool.h"

#include "base/Async.h"

namespace doduvadiv {

class ScriptedMCPConnection : public MCPConnection {
public:
    // The pool is held by plain pointer, so it must outlive its connections.
    ScriptedMCPConnection(ScriptedMCPPool *pool, QString serverID) : m_pool(pool), m_serverID(std::move(serverID)) {}

    QCoro::Task<QList<Tool>> listTools(CancelToken) override { co_return m_pool->m_tools.value(m_serverID); }
    QCoro::Task<QString> callTool(QString name, QString argumentsJSON, CancelToken cancel = CancelToken()) override {
        // Recorded before the delay, so a call cancelled while waiting still shows up.
        m_pool->m_calls.append({m_serverID, name, argumentsJSON});
        const auto delay = m_pool->m_delays.value(m_serverID, std::chrono::milliseconds(0));
        // Copied before the wait: a handler changed meanwhile applies from the next call on.
        ScriptedMCPPool::CallHandler handler = m_pool->m_handlers.value(m_serverID);
        if (delay.count() > 0) {
            auto pause = doduvadiv::sleepFor(delay, cancel);
            co_await std::move(pause);
        }
        if (!handler)
            throw MCPError::protocolError(QStringLiteral("No such tool: ") + name);
        co_return handler(name, argumentsJSON);
    }
    void close() override {}

private:
    ScriptedMCPPool *m_pool;
    QString m_serverID;
};

QCoro::Task<std::shared_ptr<MCPConnection>> ScriptedMCPPool::connection(MCPServer server, Keychain) {
    // The presence of an entry decides, so even an empty message makes connecting fail.
    if (m_connectErrors.contains(server.id))
        throw MCPError::protocolError(m_connectErrors.value(server.id));
    co_return std::make_shared<ScriptedMCPConnection>(this, server.id);
}

QCoro::Task<QList<MCPConnection::Tool>> ScriptedMCPPool::tools(MCPServer server, Keychain) {
    // Noted before the error check, so failed listings count as well.
    m_listed.append(server.id);
    if (m_listingErrors.contains(server.id))
        throw MCPError::protocolError(m_listingErrors.value(server.id));
    co_return m_tools.value(server.id);
}

} // namespace doduvadiv
