#pragma once

#include "records/Keychain.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// A remote MCP server handed to the Messages interface as a connector; the
// entries of the legacy "remote-servers.json".
struct RemoteMCPServer {
    QString id; // canonical upper-case UUID
    QString name;
    QString url; // streamable-HTTP address
    bool enabled = true;
    QStringList tools;

    // Keychain account of the server's token: "mcp-token-<id>", the account
    // the configured server record uses too.
    QString tokenAccount() const;
    // The token in the workspace's Keychain, if any.
    std::optional<QString> token(const Keychain &keychain) const;
    // An absent or empty value removes the item. False when the Keychain failed.
    bool setToken(const Keychain &keychain, const std::optional<QString> &token) const;

    // Lower-cased name words joined by "-", or "server-" and the first 8
    // characters of the id.
    QString connectorName() const;

    QJsonObject toJson() const;
    // Every key required; throws DecodeError.
    static RemoteMCPServer fromJson(const QJsonObject &object);

    friend bool operator==(const RemoteMCPServer &, const RemoteMCPServer &) = default;
};

} // namespace doduvadiv
