#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// A configured MCP server: how to reach it, where its credentials are, where
// it came from, the user's switch and what the last check found. A plain
// value, copied between the app model and the connection pool.
struct MCPServer {
    enum class Status { Connected, NeedsSignIn, Failed, Unknown };

    // A streamable-HTTP URL, or a command that speaks MCP on its standard
    // input and output.
    struct Transport {
        enum class Kind { URL, Stdio };
        Kind kind = Kind::URL;
        QString url;
        QString command;
        QStringList args;

        static Transport ofURL(QString url) { return {Kind::URL, std::move(url), {}, {}}; }
        static Transport ofStdio(QString command, QStringList args) {
            return {Kind::Stdio, {}, std::move(command), std::move(args)};
        }
        // {"url":{"_0":u}} or {"stdio":{"command":c,"args":[…]}}
        QJsonObject toJSON() const;
        // Exactly one known key; throws DecodeError.
        static Transport fromJSON(const QJsonObject &object);
        friend bool operator==(const Transport &, const Transport &) = default;
    };

    // Where the credentials are: nowhere, a Keychain token, Keychain OAuth
    // tokens, or another application's file (read at every connection).
    struct Auth {
        enum class Kind { None, Token, OAuth, External };
        Kind kind = Kind::None;
        QString file; // External: the other application's configuration file
        QString key;  // External: "<section>::<entry name>"

        static Auth none() { return {}; }
        static Auth token() { return {Kind::Token, {}, {}}; }
        static Auth oauth() { return {Kind::OAuth, {}, {}}; }
        static Auth external(QString file, QString key) { return {Kind::External, std::move(file), std::move(key)}; }
        QJsonObject toJSON() const;
        static Auth fromJSON(const QJsonObject &object);
        friend bool operator==(const Auth &, const Auth &) = default;
    };

    QString id; // canonical upper-case UUID
    QString name;
    Transport transport;
    Auth auth;
    QStringList origins; // "Custom", "Catalog" or the application it was found in
    std::optional<QString> catalogID;
    bool enabled = true;
    QStringList tools; // names listed at the last successful check
    Status status = Status::Unknown;
    std::optional<QString> statusDetail;

    // "cmd:<command> <args…>" or "url:<url lower-cased, '/' trimmed at both ends>";
    // the pool replaces a connection when it changes.
    QString fingerprint() const { return fingerprint(transport); }
    static QString fingerprint(const Transport &transport);
    // "catalog:<catalogID>", else "name:" and the lower-cased letters and numbers of the name.
    QString identityKey() const { return identityKey(catalogID, name); }
    static QString identityKey(const std::optional<QString> &catalogID, const QString &name);

    // The name lower-cased, split at every character that is neither a letter
    // nor a number, joined by "-"; "server-" and the id's first 8 characters
    // (lower-cased) when nothing remains.
    QString connectorName() const { return connectorName(name, id); }
    static QString connectorName(const QString &name, const QString &id);

    bool isUsable() const { return enabled && status == Status::Connected && !tools.isEmpty(); }
    // The URL of a URL server.
    std::optional<QString> url() const;

    static QString statusText(Status status);
    static std::optional<Status> statusFromText(const QString &text);

    // Absent catalogID and statusDetail are left out.
    QJsonObject toJSON() const;
    // Every key but catalogID and statusDetail required; throws DecodeError.
    static MCPServer fromJSON(const QJsonObject &object);

    friend bool operator==(const MCPServer &, const MCPServer &) = default;
};

} // namespace doduvadiv
