#pragma once

#include "mcp/MCPServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace doduvadiv {

// A server entry found in another application's MCP configuration.
struct DiscoveredServer {
    struct SecretsRef {
        QString file;
        QString key; // "<section>::<entry name>"
        friend bool operator==(const SecretsRef &, const SecretsRef &) = default;
    };

    QString name;
    MCPServer::Transport transport;
    QString app;
    std::optional<SecretsRef> secretsRef;
    std::optional<QString> catalogID;

    // The location of the secrets and the catalog id are not compared.
    friend bool operator==(const DiscoveredServer &a, const DiscoveredServer &b) {
        return a.name == b.name && a.transport == b.transport && a.app == b.app;
    }
};

// Finds the MCP servers other applications have configured and merges them
// into ours without copying a secret: entries with headers or an environment
// only record where those are, and are read from there at each connection.
// Plain functions on the caller's thread; nothing here writes a file.
namespace MCPDiscovery {

struct Secrets {
    QMap<QString, QString> headers;
    QMap<QString, QString> env;
    friend bool operator==(const Secrets &, const Secrets &) = default;
};

// Every server entry the applications' files hold (MCPConfigPaths), then
// Antigravity's folder entries that name a catalog service.
QList<DiscoveredServer> scan();
// One entry; absent when it is neither a URL server nor a command.
std::optional<DiscoveredServer> parse(const QString &name, const QJsonObject &config, const QString &app,
                                      const QString &file, const QString &key);
// Adds new servers (a command switched off until the user turns it on) and
// folds the others into the configured ones with the same fingerprint or identity.
QList<MCPServer> merge(const QList<DiscoveredServer> &discovered, const QList<MCPServer> &servers);
// Folds servers with the same identity key into the better-checked one.
QList<MCPServer> collapse(const QList<MCPServer> &servers);

// Removes // and /* */ comments outside strings, then commas before a closing
// brace or bracket; bytes without "//" or "/*", or not UTF-8, come back unchanged.
QByteArray stripComments(const QByteArray &bytes);
// The string headers and environment of an external reference; both empty
// when anything along the way is missing or malformed.
Secrets secrets(const QString &file, const QString &key);

} // namespace MCPDiscovery

} // namespace doduvadiv
