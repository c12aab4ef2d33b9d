#pragma once

#include "mcp/MCPConnection.h"
#include "mcp/MCPServer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>

namespace doduvadiv {

// The process-wide pool of MCP connections: one live connection per
// configured server, reused while the server's fingerprint is unchanged, and
// each server's tool list cached for ten minutes. A server's credentials are
// read from the keychain of the workspace that asks. Lives on the main
// thread, like the connections and children it owns.
class MCPPool {
public:
    // What a check found: the server's new status, its read-only tool names
    // and the detail shown with the status.
    struct CheckResult {
        MCPServer::Status status = MCPServer::Status::Unknown;
        QStringList tools;
        std::optional<QString> detail;
        friend bool operator==(const CheckResult &, const CheckResult &) = default;
    };

    virtual ~MCPPool() = default;

    // The pooled connection while the server's fingerprint is unchanged, else
    // a new one that replaces it (the old one is not closed: callers holding
    // it finish their calls). Throws MCPError.
    virtual QCoro::Task<std::shared_ptr<MCPConnection>> connection(MCPServer server, Keychain keychain) = 0;
    // The server's tools, from the cache when listed less than 600 s ago.
    // Throws what connecting or listing throws.
    virtual QCoro::Task<QList<MCPConnection::Tool>> tools(MCPServer server, Keychain keychain) = 0;
    // Forgets the server's cached tools and closes and drops its connection.
    virtual QCoro::Task<void> reset(QString serverID) = 0;
    // Closes every pooled connection (the app calls it at quit); cached tool
    // lists stay.
    virtual QCoro::Task<void> closeAll() = 0;
    // Drops the server's cached tool list.
    virtual void forgetTools(const QString &serverID) = 0;

    // Lists the tools afresh and turns the outcome into the server's status:
    // connected with its read-only tools, needs sign-in, or failed with the
    // failure's text. A failed server's connection is reset. Never throws
    // (but for cancellation).
    QCoro::Task<CheckResult> check(MCPServer server, Keychain keychain);

    // The pool in use: the real one unless another was installed.
    static std::shared_ptr<MCPPool> shared();
    // nullptr puts a fresh real pool back.
    static void setShared(std::shared_ptr<MCPPool> pool);
    // Closes the shared pool's connections when the application quits, so no
    // child process outlives it.
    static void closeAllWhenQuitting();
};

// The real pool, over MCPConnection::open. Cache times are read from Clock::shared().
class MCPConnectionPool : public MCPPool {
public:
    static constexpr int toolCacheSeconds = 600;

    QCoro::Task<std::shared_ptr<MCPConnection>> connection(MCPServer server, Keychain keychain) override;
    QCoro::Task<QList<MCPConnection::Tool>> tools(MCPServer server, Keychain keychain) override;
    QCoro::Task<void> reset(QString serverID) override;
    QCoro::Task<void> closeAll() override;
    void forgetTools(const QString &serverID) override { m_toolCache.remove(serverID); }

    int connectionCount() const { return int(m_connections.size()); }

private:
    struct Pooled {
        QString fingerprint;
        std::shared_ptr<MCPConnection> connection;
    };
    struct Cached {
        QDateTime at;
        QList<MCPConnection::Tool> tools;
    };
    QHash<QString, Pooled> m_connections;
    QHash<QString, Cached> m_toolCache;
};

} // namespace doduvadiv
