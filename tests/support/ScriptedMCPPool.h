#pragma once

#include "mcp/MCPError.h"
#include "mcp/MCPPool.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>

namespace doduvadiv {

// An MCP pool without servers behind it, for tests of the tool loop: each
// server id has a scripted tool list (or a listing failure) and a handler per
// tool call. Records what it was asked.
class ScriptedMCPPool : public MCPPool {
public:
    struct CallRecord {
        QString serverID;
        QString tool;
        QString argumentsJSON;
    };
    // Returns the result text or throws MCPError; may wait (delay) first.
    using CallHandler = std::function<QString(const QString &tool, const QString &argumentsJSON)>;

    void setTools(const QString &serverID, QList<MCPConnection::Tool> tools) { m_tools.insert(serverID, std::move(tools)); }
    void failListing(const QString &serverID, const QString &error) { m_listingErrors.insert(serverID, error); }
    void failConnecting(const QString &serverID, const QString &error) { m_connectErrors.insert(serverID, error); }
    void setHandler(const QString &serverID, CallHandler handler) { m_handlers.insert(serverID, std::move(handler)); }
    void setCallDelay(const QString &serverID, std::chrono::milliseconds delay) { m_delays.insert(serverID, delay); }

    const QStringList &listedServers() const { return m_listed; }
    const QList<CallRecord> &calls() const { return m_calls; }

    QCoro::Task<std::shared_ptr<MCPConnection>> connection(MCPServer server, Keychain keychain) override;
    QCoro::Task<QList<MCPConnection::Tool>> tools(MCPServer server, Keychain keychain) override;
    QCoro::Task<void> reset(QString) override { co_return; }
    QCoro::Task<void> closeAll() override { co_return; }
    void forgetTools(const QString &) override {}

private:
    friend class ScriptedMCPConnection;
    QHash<QString, QList<MCPConnection::Tool>> m_tools;
    QHash<QString, QString> m_listingErrors;
    QHash<QString, QString> m_connectErrors;
    QHash<QString, CallHandler> m_handlers;
    QHash<QString, std::chrono::milliseconds> m_delays;
    QStringList m_listed;
    QList<CallRecord> m_calls;
};

} // namespace doduvadiv
