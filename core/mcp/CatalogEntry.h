#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// One of the known MCP services offered on the Sources screen: its endpoint,
// a one-line description, its group and how the user connects. The list is
// built in, immutable and shared.
struct CatalogEntry {
    // How the user connects: paste a token, paste the company's own address,
    // sign in in the browser, or nothing (a public server).
    struct Auth {
        enum class Kind { Token, OwnURL, OAuth, Open };
        Kind kind = Kind::Open;
        QString help; // Token and OwnURL: where to get it
        friend bool operator==(const Auth &, const Auth &) = default;
    };

    QString id;
    QString name;
    QString url; // empty for OwnURL entries
    QString category;
    QString blurb;
    Auth auth;
    QStringList scopes;
    std::optional<QString> appSetupURL;

    // The 47 entries, in display order.
    static const QList<CatalogEntry> &all();
    // Exact endpoint (case and surrounding "/" aside), else the same host.
    static std::optional<CatalogEntry> match(const QString &url);
    // An entry whose id or lower-cased name is one of the name's words.
    static std::optional<CatalogEntry> matchName(const QString &name);

    friend bool operator==(const CatalogEntry &, const CatalogEntry &) = default;
};

} // namespace doduvadiv
