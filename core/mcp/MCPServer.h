#pragma once

#include <QString>
#include <QStringList>

namespace doduvadiv {

// A configured MCP server, as far as the model back ends use it. The MCP
// client and its store add the transport, authentication and origins.
struct MCPServer {
    enum class Status { Connected, NeedsSignIn, Failed, Unknown };

    QString id; // upper-case UUID
    QString name;
    bool enabled = true;
    QStringList tools; // the tool names saved for the server
    Status status = Status::Unknown;

    // The name lower-cased, split at every character that is neither a letter
    // nor a number, joined by "-"; "server-" and the id's first 8 characters
    // (lower-cased) when nothing remains.
    QString connectorName() const { return connectorName(name, id); }
    static QString connectorName(const QString &name, const QString &id);

    bool isUsable() const { return enabled && status == Status::Connected && !tools.isEmpty(); }

    friend bool operator==(const MCPServer &, const MCPServer &) = default;
};

} // namespace doduvadiv
