/*
 * Reads the MCP configuration of other applications and turns what it finds into entries of our
 * own server list. scan() walks the configured files and keys, readConfig() loads a file with its
 * comments removed, and parse() makes a DiscoveredServer from one JSON entry; merge() then folds
 * the results into the list that collapse() has first rid of duplicates. A secret's value stays in
 * its file: parse() records a file and a "<section>::<name>" key, which secrets() later resolves
 * by the same section rules, so the two must change together. No state is kept between calls.
 */
#include "mcp/MCPDiscovery.h"

#include "base/JSON.h"
#include "base/MCPConfigPaths.h"
#include "mcp/CatalogEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace doduvadiv::MCPDiscovery {

namespace {

// Configuration files are small; anything bigger is not one.
constexpr qint64 maxConfigBytes = qint64(16) * 1024 * 1024;

// Absent for a missing path, a folder, an oversized or unopenable file, and for text that does not
// parse or whose top level is not an object. Callers can therefore treat a broken file like one
// that does not exist.
std::optional<QJsonObject> readConfig(const QString &path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > maxConfigBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The bound holds here too, in case the file has grown since its size was checked.
    const QByteArray bytes = file.read(maxConfigBytes);
    const QJsonDocument document = QJsonDocument::fromJson(stripComments(bytes));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The servers object a key names: top level, or two levels down for "a.b".
QJsonObject serversAt(const QJsonObject &config, const QString &key) {
    if (!key.contains(u'.'))
        return config.value(key).toObject();
    // "mcp.servers" reads config["mcp"]["servers"]. "mcp." leaves one piece once empty parts are
    // skipped, and gives an empty object. A missing or wrongly typed level also becomes an empty
    // object through toObject(), so no step needs its own check.
    const QStringList pieces = key.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return {};
    return config.value(pieces.at(0)).toObject().value(pieces.at(1)).toObject();
}

// One wrong element voids the list: ["-y", 5, "x"] gives an empty list, not ["-y", "x"], because
// dropping an argument from the middle would change what the others mean to the command.
QStringList stringsOrEmpty(const QJsonValue &value) {
    QStringList out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return {};
        out.append(v.toString());
    }
    return out;
}

// Unlike stringsOrEmpty(), this drops just the members that are not strings, since named values do
// not depend on their neighbours. Anything but an object gives an empty map.
QMap<QString, QString> stringMembers(const QJsonValue &value) {
    QMap<QString, QString> out;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    return out;
}

// Ranks duplicates for collapse(). A connected server with 3 tools scores 103 and beats an
// unconnected one that lists 40 tools, which scores 40.
int score(const MCPServer &s) { return int(s.tools.size()) + (s.status == MCPServer::Status::Connected ? 100 : 0); }

} // namespace

// Copies the text one character at a time, tracking whether it is inside a string, so the "//" of
// a URL value is kept. `escaped` covers exactly one character after a backslash: in "a\"b" the
// middle quote does not end the string, while in "a\\" the last quote does.
QByteArray stripComments(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return bytes;
    if (!text.contains(QStringLiteral("//")) && !text.contains(QStringLiteral("/*")))
        return bytes;
    QString out;
    out.reserve(text.size());
    bool inString = false, escaped = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inString) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            out += c;
            inString = true;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            // Stops one short of the line break, which the next turn copies, so the lines around a
            // comment stay apart.
            while (i + 1 < n && text.at(i + 1) != u'\n' && text.at(i + 1) != u'\r')
                ++i;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 1;
        } else {
            out += c;
        }
    }
    // Also inside strings: the other applications' own readers behave so.
    static const QRegularExpression trailingComma(QStringLiteral(",(\\s*[}\\]])"));
    // Runs after the comments are gone, so a comma followed by a comment and then a bracket is
    // matched as well. "[1, 2, ]" becomes "[1, 2 ]": the captured space and bracket are put back
    // without the comma.
    out.replace(trailingComma, QStringLiteral("\\1"));
    return out.toUtf8();
}

// Reads the file anew at each call, so a value changed in the other application is picked up the
// next time.
Secrets secrets(const QString &file, const QString &key) {
    const std::optional<QJsonObject> config = readConfig(file);
    if (!config)
        return {};
    const QStringList parts = key.split(QStringLiteral("::"));
    if (parts.size() != 2)
        return {};
    const QString &section = parts.at(0), &name = parts.at(1);
    QJsonValue entry;
    if (section == u"projects") {
        const QJsonObject projects = config->value(QStringLiteral("projects")).toObject();
        // The key holds the word "projects" and the entry's name but no project path, so the
        // projects are tried in turn until one has an object under that name.
        for (auto it = projects.begin(); it != projects.end(); ++it) {
            const QJsonValue candidate = it.value().toObject().value(QStringLiteral("mcpServers")).toObject().value(name);
            if (candidate.isObject()) {
                entry = candidate;
                break;
            }
        }
    } else if (section.contains(u'.')) {
        const QStringList pieces = section.split(u'.', Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            return {};
        entry = config->value(pieces.at(0)).toObject().value(pieces.at(1)).toObject().value(name);
    } else {
        entry = config->value(section).toObject().value(name);
    }
    if (!entry.isObject())
        return {};
    return {stringMembers(entry.toObject().value(QStringLiteral("headers"))),
            stringMembers(entry.toObject().value(QStringLiteral("env")))};
}

std::optional<DiscoveredServer> parse(const QString &name, const QJsonObject &config, const QString &app,
                                      const QString &file, const QString &key) {
    // Recorded before the kind of server is known, because headers and env are looked for alike on
    // URL and command entries. An entry "files" under "mcp.servers" gets the key
    // "mcp.servers::files"; with both members empty or absent there is no reference.
    std::optional<DiscoveredServer::SecretsRef> ref;
    if (!config.value(QStringLiteral("headers")).toObject().isEmpty() ||
        !config.value(QStringLiteral("env")).toObject().isEmpty())
        ref = DiscoveredServer::SecretsRef{file, key + QStringLiteral("::") + name};

    // With {"url": 5, "httpUrl": "http..."} the loop stops at url and httpUrl is not consulted;
    // the entry can then still count as a command. The prefix test also lets "https" through.
    for (const char *member : {"url", "serverUrl", "httpUrl"}) {
        const QString k = QString::fromLatin1(member);
        if (!config.contains(k))
            continue;
        const QJsonValue url = config.value(k);
        if (url.isString() && url.toString().startsWith(QStringLiteral("http"))) {
            std::optional<QString> catalogID;
            if (const auto match = CatalogEntry::match(url.toString()))
                catalogID = match->id;
            return DiscoveredServer{name, MCPServer::Transport::ofURL(url.toString()), app, ref, catalogID};
        }
        break; // the first member present decides
    }
    const QJsonValue command = config.value(QStringLiteral("command"));
    // Some entries nest the program as {"command": {"path": ..., "args": [...]}}. Here the
    // arguments come from inside that object, not from beside it.
    if (command.isObject() && command.toObject().value(QStringLiteral("path")).isString()) {
        const QJsonObject c = command.toObject();
        return DiscoveredServer{
            name, MCPServer::Transport::ofStdio(c.value(QStringLiteral("path")).toString(), stringsOrEmpty(c.value("args"))),
            app, ref, std::nullopt};
    }
    if (command.isString()) {
        std::optional<QString> catalogID;
        if (const auto match = CatalogEntry::matchName(name))
            catalogID = match->id;
        return DiscoveredServer{
            name, MCPServer::Transport::ofStdio(command.toString(), stringsOrEmpty(config.value(QStringLiteral("args")))),
            app, ref, catalogID};
    }
    return std::nullopt;
}

// Duplicates are left in, as merge() folds them. The order of the result matters there: the first
// entry found for a service supplies its name and transport, and later ones mainly add their
// application.
QList<DiscoveredServer> scan() {
    QList<DiscoveredServer> found;
    for (const MCPConfigPaths::Source &source : MCPConfigPaths::sources()) {
        const std::optional<QJsonObject> config = readConfig(source.path);
        if (!config)
            continue;
        for (const QString &key : source.keys) {
            const QJsonObject servers = serversAt(*config, key);
            for (auto it = servers.begin(); it != servers.end(); ++it) {
                if (!it.value().isObject())
                    continue;
                const QJsonObject entry = it.value().toObject();
                // A JSON true is required; the string "true" or the number 1 does not switch an
                // entry off.
                if (entry.value(QStringLiteral("disabled")) == QJsonValue(true))
                    continue;
                if (auto server = parse(it.key(), entry, source.app, source.path, key))
                    found.append(*server);
            }
        }
        if (source.app == u"Claude Code") {
            const QJsonObject projects = config->value(QStringLiteral("projects")).toObject();
            for (auto project = projects.begin(); project != projects.end(); ++project) {
                const QJsonObject servers = project.value().toObject().value(QStringLiteral("mcpServers")).toObject();
                for (auto it = servers.begin(); it != servers.end(); ++it) {
                    if (!it.value().isObject())
                        continue;
                    if (auto server = parse(it.key(), it.value().toObject(), source.app, source.path,
                                            QStringLiteral("projects")))
                        found.append(*server);
                }
            }
        }
    }
    const QStringList entries =
        QDir(MCPConfigPaths::antigravityFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Here a folder entry's name is the sole evidence of a server, so the URL and display name
    // come from the catalog, and names it does not know are skipped.
    for (const QString &entry : entries) {
        if (const auto match = CatalogEntry::matchName(entry))
            found.append(DiscoveredServer{match->name, MCPServer::Transport::ofURL(match->url),
                                          QStringLiteral("Antigravity"), std::nullopt, match->id});
    }
    return found;
}

QList<MCPServer> merge(const QList<DiscoveredServer> &discovered, const QList<MCPServer> &servers) {
    QList<MCPServer> list = collapse(servers);
    for (const DiscoveredServer &d : discovered) {
        const QString fingerprint = MCPServer::fingerprint(d.transport);
        const QString identity = MCPServer::identityKey(d.catalogID, d.name);
        // The search also covers servers appended earlier in this loop, so one service found in
        // two applications becomes one entry with both origins.
        const auto same = std::find_if(list.begin(), list.end(), [&](const MCPServer &s) {
            return s.fingerprint() == fingerprint || s.identityKey() == identity;
        });
        if (same != list.end()) {
            if (!same->origins.contains(d.app))
                same->origins.append(d.app);
            // Fills a gap only: a server that already has some form of authentication keeps it.
            if (same->auth.kind == MCPServer::Auth::Kind::None && d.secretsRef)
                same->auth = MCPServer::Auth::external(d.secretsRef->file, d.secretsRef->key);
            if (!same->catalogID)
                same->catalogID = d.catalogID;
            continue;
        }
        MCPServer s;
        s.id = JSON::newUUID();
        s.name = d.name;
        if (d.catalogID) {
            for (const CatalogEntry &e : CatalogEntry::all())
                if (e.id == *d.catalogID)
                    s.name = e.name;
        }
        s.transport = d.transport;
        s.auth = d.secretsRef ? MCPServer::Auth::external(d.secretsRef->file, d.secretsRef->key) : MCPServer::Auth::none();
        s.origins = {d.app};
        s.catalogID = d.catalogID;
        // Nothing a found command names runs until the user turns it on.
        s.enabled = d.transport.kind != MCPServer::Transport::Kind::Stdio;
        s.status = MCPServer::Status::Unknown;
        list.append(s);
    }
    return list;
}

QList<MCPServer> collapse(const QList<MCPServer> &servers) {
    QList<MCPServer> out;
    for (const MCPServer &server : servers) {
        const auto earlier = std::find_if(out.begin(), out.end(),
                                          [&](const MCPServer &s) { return s.identityKey() == server.identityKey(); });
        if (earlier == out.end()) {
            out.append(server);
            continue;
        }
        // `other` ends up holding the loser. On a higher score the contents are swapped, so the
        // winner takes the earlier one's position in the list; a tie keeps the earlier one. The
        // loser then contributes its origins, and its catalog id if the winner has none.
        MCPServer other = server;
        if (score(server) > score(*earlier))
            std::swap(*earlier, other);
        for (const QString &origin : other.origins)
            if (!earlier->origins.contains(origin))
                earlier->origins.append(origin);
        if (!earlier->catalogID)
            earlier->catalogID = other.catalogID;
    }
    return out;
}

} // namespace doduvadiv::MCPDiscovery
