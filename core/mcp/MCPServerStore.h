#pragma once

#include "mcp/MCPServer.h"
#include "records/Keychain.h"

#include <QList>
#include <QString>

namespace doduvadiv {

// The configured MCP servers in "mcp-servers.json" (a workspace's data
// folder). Reading is strict: one bad record makes the file unreadable, and
// the list then comes from the legacy "remote-servers.json" beside it, else
// empty. Plain functions on the caller's thread.
struct MCPServerStore {
    QString path;      // the file
    Keychain keychain; // the workspace's, where a legacy server's token is looked up

    // Never fails; writes nothing.
    QList<MCPServer> load() const;
    // Pretty-printed with sorted keys, atomically; a file that already holds
    // this list is left untouched. A file that cannot be read is kept aside first. A failure is written to the event log and returned false.
    bool save(const QList<MCPServer> &servers) const;

    // The list in a file's bytes; absent when any record fails to read.
    static std::optional<QList<MCPServer>> decode(const QJsonDocument &document);
};

} // namespace doduvadiv
