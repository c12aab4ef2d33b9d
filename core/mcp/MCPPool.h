#pragma once

#include "mcp/MCPConnection.h"
#include "mcp/MCPServer.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

namespace doduvadiv {

// The process-wide pool of MCP connections, used from the main thread.
class MCPPool {
public:
    virtual ~MCPPool() = default;

    // The pooled connection while the server's connection fingerprint is
    // unchanged, else a new one that replaces it. Throws MCPError.
    virtual QCoro::Task<std::shared_ptr<MCPConnection>> connection(MCPServer server) = 0;
    // The server's tools, from the cache when listed less than 600 s ago.
    // Throws MCPError.
    virtual QCoro::Task<QList<MCPConnection::Tool>> tools(MCPServer server) = 0;

    // The pool in use; until one is installed, a pool that fails every request.
    static std::shared_ptr<MCPPool> shared();
    static void setShared(std::shared_ptr<MCPPool> pool);
};

} // namespace doduvadiv
