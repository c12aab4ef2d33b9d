/*
 * Converts a configured server to and from JSON and derives the strings that identify it. Reading
 * is strict: the helpers at the top throw DecodeError at the first missing or mistyped member, so
 * no half-read server is returned. Transport and auth are each stored as an object with a single
 * member, whose key names the case and whose value holds its data. The derived strings are
 * computed from the transport, catalog id, name or id alone and store nothing.
 */
#include "mcp/MCPServer.h"

#include "base/JSON.h"

#include <QJsonArray>

namespace doduvadiv {

namespace {

bool isLetterOrNumber(char32_t c) { return QChar::isLetterOrNumber(c); }

// Strictly a list of strings, else DecodeError.
QStringList stringList(const QJsonValue &value, const QString &where) {
    // An absent key yields an undefined value, which is not an array, so a missing list is an
    // error while an empty one is accepted.
    if (!value.isArray())
        throw DecodeError(where + QStringLiteral(": not a list"));
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            throw DecodeError(where + QStringLiteral(": not a list of strings"));
        out.append(v.toString());
    }
    return out;
}

// The one member of a case object, else DecodeError.
std::pair<QString, QJsonValue> onlyMember(const QJsonObject &object, const QString &where) {
    // Two cases, such as both "url" and "stdio", would leave the choice open, and an empty object
    // has no first member to read below.
    if (object.size() != 1)
        throw DecodeError(where + QStringLiteral(": needs exactly one case"));
    return {object.begin().key(), object.begin().value()};
}

QString stringMember(const QJsonObject &object, const QString &key, const QString &where) {
    const QJsonValue v = object.value(key);
    if (!v.isString())
        throw DecodeError(where + QStringLiteral(": missing or wrong \"") + key + u'"');
    return v.toString();
}

} // namespace

QJsonObject MCPServer::Transport::toJSON() const {
    // These keys are the stored format that fromJSON() matches exactly, so renaming one makes
    // existing records unreadable.
    if (kind == Kind::URL)
        return {{"url", QJsonObject{{"_0", url}}}};
    return {{"stdio", QJsonObject{{"command", command}, {"args", QJsonArray::fromStringList(args)}}}};
}

MCPServer::Transport MCPServer::Transport::fromJSON(const QJsonObject &object) {
    const QString where = QStringLiteral("MCPServer.transport");
    const auto [key, value] = onlyMember(object, where);
    if (!value.isObject())
        throw DecodeError(where + QStringLiteral(": not an object"));
    const QJsonObject inner = value.toObject();
    if (key == u"url")
        return ofURL(stringMember(inner, QStringLiteral("_0"), where));
    if (key == u"stdio")
        return ofStdio(stringMember(inner, QStringLiteral("command"), where), stringList(inner.value("args"), where));
    throw DecodeError(where + QStringLiteral(": unknown case ") + key);
}

QJsonObject MCPServer::Auth::toJSON() const {
    switch (kind) {
    case Kind::None:
        // Cases without data still get an empty object, because fromJSON() rejects a value that is
        // not an object.
        return {{"none", QJsonObject()}};
    case Kind::Token:
        return {{"token", QJsonObject()}};
    case Kind::OAuth:
        return {{"oauth", QJsonObject()}};
    case Kind::External:
        return {{"external", QJsonObject{{"file", file}, {"key", key}}}};
    }
    // Reached only when kind holds no listed value. fromJSON() would reject the empty object,
    // which lacks a case.
    return {};
}

MCPServer::Auth MCPServer::Auth::fromJSON(const QJsonObject &object) {
    const QString where = QStringLiteral("MCPServer.auth");
    const auto [name, value] = onlyMember(object, where);
    if (!value.isObject())
        throw DecodeError(where + QStringLiteral(": not an object"));
    if (name == u"none")
        return none();
    if (name == u"token")
        return token();
    if (name == u"oauth")
        return oauth();
    if (name == u"external") {
        const QJsonObject inner = value.toObject();
        return external(stringMember(inner, QStringLiteral("file"), where), stringMember(inner, QStringLiteral("key"), where));
    }
    throw DecodeError(where + QStringLiteral(": unknown case ") + name);
}

QString MCPServer::fingerprint(const Transport &transport) {
    // Command "npx" with arguments "-y" and "demo" gives "cmd:npx -y demo". Case is kept, unlike
    // in the URL form.
    if (transport.kind == Transport::Kind::Stdio)
        return QStringLiteral("cmd:") + (QStringList{transport.command} + transport.args).join(u' ');
    QString url = transport.url.toLower();
    qsizetype start = 0, end = url.size();
    while (start < end && url.at(start) == u'/')
        ++start;
    // Stopping at start keeps the length from going negative when the text is nothing but slashes;
    // the result is then "url:".
    while (end > start && url.at(end - 1) == u'/')
        --end;
    return QStringLiteral("url:") + url.mid(start, end - start);
}

// A catalog id takes precedence over the name. Without one, "My Server-2" and "myserver 2" both
// give "name:myserver2", as spaces, punctuation and case are ignored. The prefixes keep a catalog
// id from matching a name.
QString MCPServer::identityKey(const std::optional<QString> &catalogID, const QString &name) {
    if (catalogID)
        return QStringLiteral("catalog:") + *catalogID;
    QString kept;
    // Going by code points keeps letters above the basic plane whole; as UTF-16 units their
    // surrogate halves would be tested separately and lost.
    for (const char32_t c : name.toLower().toUcs4())
        if (isLetterOrNumber(c))
            kept += QString::fromUcs4(&c, 1);
    return QStringLiteral("name:") + kept;
}

// Joins the runs of letters and digits in the lowercased name with dashes: "Git Hub (beta)" gives
// "git-hub-beta".
QString MCPServer::connectorName(const QString &name, const QString &id) {
    QStringList pieces;
    QString current;
    for (const char32_t c : name.toLower().toUcs4()) {
        if (isLetterOrNumber(c)) {
            // A separator ends a piece only if one has begun, so leading or repeated separators
            // add no empty pieces and no doubled dashes.
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
    }
    // A name that ends in a letter or digit has no separator after it to close its last piece.
    if (!current.isEmpty())
        pieces.append(current);
    // A name such as "!!!" leaves no pieces, so the first eight characters of the id stand in, as
    // in "server-3f2a91c0".
    if (pieces.isEmpty())
        return QStringLiteral("server-") + id.left(8).toLower();
    return pieces.join(u'-');
}

std::optional<QString> MCPServer::url() const {
    if (transport.kind == Transport::Kind::URL)
        return transport.url;
    return std::nullopt;
}

// These texts are written into the stored record and matched case-sensitively when it is read
// back.
QString MCPServer::statusText(Status status) {
    switch (status) {
    case Status::Connected:
        return QStringLiteral("connected");
    case Status::NeedsSignIn:
        return QStringLiteral("needsSignIn");
    case Status::Failed:
        return QStringLiteral("failed");
    case Status::Unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<MCPServer::Status> MCPServer::statusFromText(const QString &text) {
    // Searching through statusText() keeps both directions in agreement. A new status must also
    // join this list, or records holding it will fail to load.
    for (Status s : {Status::Connected, Status::NeedsSignIn, Status::Failed, Status::Unknown})
        if (statusText(s) == text)
            return s;
    return std::nullopt;
}

QJsonObject MCPServer::toJSON() const {
    QJsonObject o{{"id", id},
                  {"name", name},
                  {"transport", transport.toJSON()},
                  {"auth", auth.toJSON()},
                  {"origins", QJsonArray::fromStringList(origins)},
                  {"enabled", enabled},
                  {"tools", QJsonArray::fromStringList(tools)},
                  {"status", statusText(status)}};
    JSON::insertOptional(o, QStringLiteral("catalogID"), catalogID);
    JSON::insertOptional(o, QStringLiteral("statusDetail"), statusDetail);
    return o;
}

MCPServer MCPServer::fromJSON(const QJsonObject &o) {
    const QString where = QStringLiteral("MCPServer");
    MCPServer s;
    // The id is kept in its normalized form, which may differ from the text that was read.
    const std::optional<QString> id = JSON::normalizedUUID(stringMember(o, QStringLiteral("id"), where));
    if (!id)
        throw DecodeError(where + QStringLiteral(": \"id\" is not a UUID"));
    s.id = *id;
    s.name = stringMember(o, QStringLiteral("name"), where);
    if (!o.value("transport").isObject())
        throw DecodeError(where + QStringLiteral(": missing or wrong \"transport\""));
    s.transport = Transport::fromJSON(o.value("transport").toObject());
    if (!o.value("auth").isObject())
        throw DecodeError(where + QStringLiteral(": missing or wrong \"auth\""));
    s.auth = Auth::fromJSON(o.value("auth").toObject());
    s.origins = stringList(o.value("origins"), where + QStringLiteral(".origins"));
    // Absent and null both mean no catalog id, but a value of another type is an error. The status
    // detail below follows the same rule.
    if (o.contains("catalogID") && !o.value("catalogID").isNull())
        s.catalogID = stringMember(o, QStringLiteral("catalogID"), where);
    if (!o.value("enabled").isBool())
        throw DecodeError(where + QStringLiteral(": missing or wrong \"enabled\""));
    s.enabled = o.value("enabled").toBool();
    s.tools = stringList(o.value("tools"), where + QStringLiteral(".tools"));
    // A missing status throws in stringMember(), and an unfamiliar one throws below; neither is
    // turned into Unknown.
    const std::optional<Status> status = statusFromText(stringMember(o, QStringLiteral("status"), where));
    if (!status)
        throw DecodeError(where + QStringLiteral(": unknown \"status\""));
    s.status = *status;
    if (o.contains("statusDetail") && !o.value("statusDetail").isNull())
        s.statusDetail = stringMember(o, QStringLiteral("statusDetail"), where);
    return s;
}

} // namespace doduvadiv
