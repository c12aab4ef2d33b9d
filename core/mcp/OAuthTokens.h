#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace doduvadiv {

// The OAuth tokens of one MCP server reached over HTTP: the access token to
// send and everything needed to renew it without the user. Kept only in the
// server's Keychain item, as the JSON text of toJson().
struct OAuthTokens {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt; // stored as seconds since 2001-01-01
    QString tokenEndpoint;
    QString clientID;
    std::optional<QString> clientSecret;
    QString resource; // the server's URL exactly as configured

    // Renew this long before the expiry, so a request never races it.
    static constexpr int expiryMarginSeconds = 60;
    // True when the access token expires within the margin (by the shared
    // clock); tokens without an expiry never count as expired.
    bool isExpired() const;

    QJsonObject toJson() const;
    // Throws DecodeError when a required key is missing or not a string, or
    // "expiresAt" is not a number.
    static OAuthTokens fromJson(const QJsonObject &object);
    // Absent for text that is not such an object.
    static std::optional<OAuthTokens> fromJsonText(const QString &text);
    QString toJsonText() const;

    friend bool operator==(const OAuthTokens &, const OAuthTokens &) = default;
};

} // namespace doduvadiv
