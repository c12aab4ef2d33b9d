#pragma once

#include "mcp/MCPConnection.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace doduvadiv {

// Stateless helpers beside the pool: a one-off listing of a URL, and the rule
// that picks a server's read-only tools.
namespace MCPProbe {

// Lists the tools of a bare URL (not pooled). Throws what MCPConnection throws.
QCoro::Task<QList<MCPConnection::Tool>> listTools(QString url, std::optional<QString> token);

// Tools hinted read-only, plus unhinted tools whose names read as look-ups;
// never a tool hinted false. Sorted by code point.
QStringList readOnlyNames(const QList<MCPConnection::Tool> &tools);

} // namespace MCPProbe

} // namespace doduvadiv
