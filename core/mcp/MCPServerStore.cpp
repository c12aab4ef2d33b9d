/*
 * Reads and writes a workspace's list of MCP servers as one JSON array. Loading takes the current
 * file when it decodes, and otherwise converts the records of the older list in the same folder,
 * looking up each one's token in the Keychain. Saving decodes the file on disk by the same strict
 * rule, to tell whether it has to be kept aside before it is replaced.
 */
#include "mcp/MCPServerStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "mcp/RemoteServerStore.h"

#include <QDir>
#include <QFileInfo>

namespace doduvadiv {

namespace {

QString legacyPath(const QString &path) {
    return QFileInfo(path).dir().filePath(QStringLiteral("remote-servers.json"));
}

MCPServer converted(const RemoteMCPServer &legacy, const Keychain &keychain) {
    MCPServer s;
    s.id = legacy.id;
    s.name = legacy.name;
    s.transport = MCPServer::Transport::ofURL(legacy.url);
    const std::optional<QString> token = MCPSecrets::token(keychain, legacy.id);
    // An empty stored token counts as no token.
    s.auth = token && !token->isEmpty() ? MCPServer::Auth::token() : MCPServer::Auth::none();
    s.origins = {QStringLiteral("Custom")};
    s.enabled = legacy.enabled;
    s.tools = legacy.tools;
    // Legacy records carry no status, so a stored tool list stands for an earlier successful
    // check.
    s.status = legacy.tools.isEmpty() ? MCPServer::Status::Unknown : MCPServer::Status::Connected;
    return s;
}

} // namespace

std::optional<QList<MCPServer>> MCPServerStore::decode(const QJsonDocument &document) {
    if (!document.isArray())
        return std::nullopt;
    QList<MCPServer> out;
    try {
        for (const QJsonValue &value : document.array()) {
            if (!value.isObject())
                return std::nullopt;
            out.append(MCPServer::fromJSON(value.toObject()));
        }
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    return out;
}

QList<MCPServer> MCPServerStore::load() const {
    const JSON::FileRead read = JSON::readFile(path);
    // A file holding [] decodes to an empty list and is returned as such; it does not bring the
    // legacy servers back.
    if (read.status == JSON::ReadStatus::Ok)
        if (std::optional<QList<MCPServer>> servers = decode(read.document))
            return *servers;
    // The legacy list keeps its ids, so each server finds its token where it was.
    QList<MCPServer> out;
    for (const RemoteMCPServer &legacy : RemoteServerStore{legacyPath(path)}.load())
        out.append(converted(legacy, keychain));
    return out;
}

bool MCPServerStore::save(const QList<MCPServer> &servers) const {
    const QString name = QFileInfo(path).fileName();
    const JSON::FileRead current = JSON::readFile(path);
    // Valid JSON of the wrong shape counts as unreadable too: load() would pass it over, and this
    // save would otherwise replace it unkept.
    const bool unreadable = current.status == JSON::ReadStatus::Unreadable ||
                            (current.status == JSON::ReadStatus::Ok && !decode(current.document));
    QJsonArray list;
    for (const MCPServer &server : servers)
        list.append(server.toJSON());
    const QJsonDocument document(list);
    // Every scan saves: a list the file already holds costs no synced write.
    if (current.status == JSON::ReadStatus::Ok && !unreadable && current.document == document)
        return true;
    if (!JSON::beforeSave(path, unreadable))
        return false;
    if (const auto error = JSON::writeFile(path, document)) {
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(name, *error));
        return false;
    }
    return true;
}

} // namespace doduvadiv
