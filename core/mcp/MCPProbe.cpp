/*
 * Lists a URL's tools over a connection of its own, and picks read-only tools by their hint first
 * and by name second.
 */
#include "mcp/MCPProbe.h"

#include "mcp/SourceCatalog.h"

#include <algorithm>

namespace doduvadiv::MCPProbe {

QCoro::Task<QList<MCPConnection::Tool>> listTools(QString url, std::optional<QString> token) {
    const std::shared_ptr<MCPConnection> connection = MCPConnection::open(url, token);
    auto listing = connection->listTools();
    co_return co_await std::move(listing);
}

QStringList readOnlyNames(const QList<MCPConnection::Tool> &tools) {
    QStringList hinted, unhinted;
    // The hint has three states: true is accepted, absent leaves the name to SourceCatalog, and
    // false matches neither branch, so the tool is dropped.
    for (const MCPConnection::Tool &tool : tools) {
        if (tool.readOnlyHint == true)
            hinted.append(tool.name);
        else if (!tool.readOnlyHint)
            unhinted.append(tool.name);
    }
    QStringList names = hinted + SourceCatalog::readOnly(unhinted);
    // Code-point order (UTF-16 order differs above the basic plane).
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return names;
}

} // namespace doduvadiv::MCPProbe
