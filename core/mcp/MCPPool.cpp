/*
 * Hands out one process-wide pool behind a mutex and turns a server's configuration into a
 * connection, a tool list or a status. A check drops the cached list, asks for the tools, which
 * opens a connection when none fits, and resets the server on failure. Connections and tool lists
 * sit in two maps keyed by server id, so either can be dropped without the other. The mutex covers
 * just the pointer to the shared pool, not these maps.
 */
#include "mcp/MCPPool.h"

#include "base/Clock.h"
#include "mcp/MCPError.h"
#include "mcp/MCPProbe.h"

#include <QCoreApplication>
#include <QMutex>

namespace doduvadiv {

namespace {

QMutex mutex;
// Built on first use. Callers hold the mutex, because the reference lets setShared() swap the
// pointer while shared() copies it.
std::shared_ptr<MCPPool> &current() {
    static std::shared_ptr<MCPPool> pool = std::make_shared<MCPConnectionPool>();
    return pool;
}

} // namespace

std::shared_ptr<MCPPool> MCPPool::shared() {
    QMutexLocker lock(&mutex);
    return current();
}

void MCPPool::setShared(std::shared_ptr<MCPPool> pool) {
    QMutexLocker lock(&mutex);
    current() = pool ? std::move(pool) : std::make_shared<MCPConnectionPool>();
}

void MCPPool::closeAllWhenQuitting() {
    // Without an application object nothing is connected, so this has to run after the application
    // is created.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { doduvadiv::waitFor(MCPPool::shared()->closeAll()); });
}

QCoro::Task<MCPPool::CheckResult> MCPPool::check(MCPServer server, Keychain keychain) {
    // Otherwise a list younger than 600 s would be returned and the status would not reflect the
    // server's present state.
    forgetTools(server.id);
    QList<MCPConnection::Tool> tools;
    std::optional<MCPError> mcpFailure;
    QString failure;
    // A handler cannot co_await, so the handlers record the outcome and the reset is awaited after
    // them.
    bool failed = false;
    try {
        auto listing = this->tools(server, keychain);
        tools = co_await std::move(listing);
    } catch (const CancelledError &) {
        // Cancellation says nothing about the server, so it skips the reset and leaves the
        // connection pooled.
        throw;
    } catch (const MCPError &e) {
        failed = true;
        mcpFailure = e;
        failure = e.description();
    } catch (const std::exception &e) {
        failed = true;
        failure = describe(e);
    }
    if (failed) {
        auto resetting = reset(server.id);
        co_await std::move(resetting);
        if (mcpFailure && mcpFailure->kind() == MCPError::Kind::NeedsSignIn)
            co_return CheckResult{MCPServer::Status::NeedsSignIn, {}, std::nullopt};
        co_return CheckResult{MCPServer::Status::Failed, {}, failure};
    }
    const QStringList names = MCPProbe::readOnlyNames(tools);
    if (names.isEmpty())
        co_return CheckResult{MCPServer::Status::Connected, {}, QStringLiteral("Connected, but none of its tools are read-only")};
    // With 12 tools of which 3 are read-only, the detail reads "3 read-only of 12 tools".
    co_return CheckResult{MCPServer::Status::Connected, names,
                          QStringLiteral("%1 read-only of %2 tools").arg(names.size()).arg(tools.size())};
}

QCoro::Task<std::shared_ptr<MCPConnection>> MCPConnectionPool::connection(MCPServer server, Keychain keychain) {
    // The same server in another workspace has other credentials: another connection.
    const QString fingerprint = server.fingerprint() + QLatin1Char('\n') + keychain.serviceName();
    const auto it = m_connections.constFind(server.id);
    if (it != m_connections.cend() && it->fingerprint == fingerprint)
        co_return it->connection;
    // If opening throws, the insert is not reached and the previous entry stays in place.
    std::shared_ptr<MCPConnection> made = MCPConnection::open(server, keychain);
    m_connections.insert(server.id, Pooled{fingerprint, made});
    co_return made;
}

QCoro::Task<QList<MCPConnection::Tool>> MCPConnectionPool::tools(MCPServer server, Keychain keychain) {
    const QDateTime now = Clock::shared()->now();
    const auto cached = m_toolCache.constFind(server.id);
    // A list aged 599,999 ms is still served; at 600,000 ms it is fetched again.
    if (cached != m_toolCache.cend() && cached->at.msecsTo(now) < qint64(toolCacheSeconds) * 1000)
        co_return cached->tools;
    auto connecting = connection(server, keychain);
    const std::shared_ptr<MCPConnection> connection = co_await std::move(connecting);
    auto listing = connection->listTools();
    QList<MCPConnection::Tool> tools = co_await std::move(listing);
    // The clock is read again so that the time spent listing does not count towards the list's
    // age.
    m_toolCache.insert(server.id, Cached{Clock::shared()->now(), tools});
    co_return tools;
}

QCoro::Task<void> MCPConnectionPool::reset(QString serverID) {
    m_toolCache.remove(serverID);
    if (const auto it = m_connections.find(serverID); it != m_connections.end()) {
        // The copy keeps the connection alive past the erase, which destroys the map's own
        // reference.
        const std::shared_ptr<MCPConnection> connection = it->connection;
        m_connections.erase(it);
        connection->close();
    }
    co_return;
}

QCoro::Task<void> MCPConnectionPool::closeAll() {
    // The map is emptied before closing starts, so the loop walks a local copy that later pool
    // changes cannot disturb.
    const QHash<QString, Pooled> all = std::exchange(m_connections, {});
    for (const Pooled &pooled : all)
        pooled.connection->close();
    co_return;
}

} // namespace doduvadiv
