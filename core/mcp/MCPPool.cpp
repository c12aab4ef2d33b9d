#include "mcp/MCPPool.h"

#include "mcp/MCPError.h"

#include <QMutex>

namespace doduvadiv {

namespace {

class UnavailablePool : public MCPPool {
public:
    QCoro::Task<std::shared_ptr<MCPConnection>> connection(MCPServer server) override {
        throw MCPError(QStringLiteral("MCP servers are not available: ") + server.name);
        co_return std::shared_ptr<MCPConnection>();
    }
    QCoro::Task<QList<MCPConnection::Tool>> tools(MCPServer server) override {
        throw MCPError(QStringLiteral("MCP servers are not available: ") + server.name);
        co_return {};
    }
};

QMutex mutex;
std::shared_ptr<MCPPool> &current() {
    static std::shared_ptr<MCPPool> pool = std::make_shared<UnavailablePool>();
    return pool;
}

} // namespace

std::shared_ptr<MCPPool> MCPPool::shared() {
    QMutexLocker lock(&mutex);
    return current();
}

void MCPPool::setShared(std::shared_ptr<MCPPool> pool) {
    QMutexLocker lock(&mutex);
    current() = pool ? std::move(pool) : std::make_shared<UnavailablePool>();
}

} // namespace doduvadiv
