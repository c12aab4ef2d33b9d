#pragma once

#include "mcp/RemoteMCPServer.h"

#include <QList>
#include <QString>

namespace doduvadiv {

// The JSON file of a list of remote MCP servers ("remote-servers.json").
struct RemoteServerStore {
    QString path; // the file

    // Any failure (no file, unreadable, bad JSON, one bad element): empty.
    QList<RemoteMCPServer> load() const;
    // Pretty-printed with sorted keys, atomically. An unreadable file is kept
    // aside first; a failure is written to the event log.
    void save(const QList<RemoteMCPServer> &servers) const;
};

} // namespace doduvadiv
