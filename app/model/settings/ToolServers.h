#pragma once

#include "mcp/MCPServer.h"
#include "mcp/SourceCatalog.h"
#include "records/Keychain.h"

#include <QList>

namespace doduvadiv {

// The MCP servers the tool loops reach and the sources whose tools the
// coding-assistant tool may use, as the runners read them (the sources and
// servers of the workspace answer it).
class ToolServers {
public:
    virtual ~ToolServers() = default;
    // Where the servers' tokens and sign-ins are.
    virtual const Keychain &keychain() const = 0;
    virtual const QList<MCPSource> &sources() const = 0;
    virtual const QList<MCPServer> &mcpServers() const = 0;
    // The sources that are on, connected and list at least one tool, in list order.
    virtual QList<MCPSource> claudeConnectors() const = 0;
};

} // namespace doduvadiv
