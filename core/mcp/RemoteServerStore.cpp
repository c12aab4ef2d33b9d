/*
 * Reads and writes the older list of remote servers, and holds the record's own conversions and
 * Keychain access. Each record is checked field by field, and the first fault rejects the whole
 * list. Token accounts and connector names come from the code shared with the newer server
 * records, so both kinds of record agree on them.
 */
#include "mcp/RemoteServerStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"
#include "mcp/MCPSecrets.h"
#include "mcp/MCPServer.h"

#include <QFileInfo>
#include <QJsonArray>

namespace doduvadiv {

namespace {
std::optional<QList<RemoteMCPServer>> decode(const QJsonDocument &document) {
    if (!document.isArray())
        return std::nullopt;
    QList<RemoteMCPServer> out;
    try {
        for (const QJsonValue &value : document.array()) {
            if (!value.isObject())
                return std::nullopt;
            out.append(RemoteMCPServer::fromJson(value.toObject()));
        }
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    return out;
}
} // namespace

QString RemoteMCPServer::tokenAccount() const { return MCPSecrets::tokenAccount(id); }

std::optional<QString> RemoteMCPServer::token(const Keychain &keychain) const { return keychain.get(tokenAccount()); }

bool RemoteMCPServer::setToken(const Keychain &keychain, const std::optional<QString> &token) const {
    return keychain.set(token, tokenAccount());
}

QString RemoteMCPServer::connectorName() const { return MCPServer::connectorName(name, id); }

QJsonObject RemoteMCPServer::toJson() const {
    return QJsonObject{{"id", id}, {"name", name}, {"url", url}, {"enabled", enabled},
                       {"tools", QJsonArray::fromStringList(tools)}};
}

RemoteMCPServer RemoteMCPServer::fromJson(const QJsonObject &o) {
    // Throws at the first failed check. Qt's toString() and toBool() quietly give defaults for a
    // value of the wrong type, so each field is checked before it is converted.
    const auto need = [&](const char *key, bool ok) {
        if (!ok)
            throw DecodeError(QStringLiteral("remote server: missing or wrong \"%1\"").arg(QLatin1String(key)));
    };
    need("id", o.value("id").isString());
    const std::optional<QString> id = JSON::normalizedUUID(o.value("id").toString());
    // Text that is not a UUID is reported under the same key as a missing id; the normalised form
    // is the one kept.
    need("id", id.has_value());
    need("name", o.value("name").isString());
    need("url", o.value("url").isString());
    need("enabled", o.value("enabled").isBool());
    need("tools", o.value("tools").isArray());
    QStringList tools;
    for (const QJsonValue &t : o.value("tools").toArray()) {
        need("tools", t.isString());
        tools.append(t.toString());
    }
    return {*id, o.value("name").toString(), o.value("url").toString(), o.value("enabled").toBool(), tools};
}

QList<RemoteMCPServer> RemoteServerStore::load() const {
    const JSON::FileRead read = JSON::readFile(path);
    if (read.status != JSON::ReadStatus::Ok)
        return {};
    // The caller can't tell a file that failed to decode from one that holds an empty list.
    return decode(read.document).value_or(QList<RemoteMCPServer>());
}

void RemoteServerStore::save(const QList<RemoteMCPServer> &servers) const {
    const QString name = QFileInfo(path).fileName();
    const JSON::FileRead current = JSON::readFile(path);
    // JSON that parses but does not decode as a server list is treated like an unreadable file, so
    // beforeSave() hears of it before the contents are replaced.
    const bool unreadable = current.status == JSON::ReadStatus::Unreadable ||
                            (current.status == JSON::ReadStatus::Ok && !decode(current.document));
    if (!JSON::beforeSave(path, unreadable))
        return;
    QJsonArray list;
    for (const RemoteMCPServer &server : servers)
        list.append(server.toJson());
    // The log entry is the sole sign of a failed write, since nothing is returned.
    if (const auto error = JSON::writeFile(path, QJsonDocument(list)))
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(name, *error));
}

} // namespace doduvadiv
