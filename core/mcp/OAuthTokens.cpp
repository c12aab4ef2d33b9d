/*
 * Converts one server's OAuth tokens to and from JSON text and tells when they are due for
 * renewal. Reading goes from text to object to fields, and a fault at either step gives an absent
 * result from fromJsonText(). Absent optional values are left out when writing and come back
 * absent when read.
 */
#include "mcp/OAuthTokens.h"

#include "base/Clock.h"
#include "base/JSON.h"

namespace doduvadiv {

namespace {
// These names are the stored format. Renaming a required one makes saved tokens fail to read, and
// renaming an optional one silently loses its value.
const QString kAccessToken = QStringLiteral("accessToken");
const QString kRefreshToken = QStringLiteral("refreshToken");
const QString kExpiresAt = QStringLiteral("expiresAt");
const QString kTokenEndpoint = QStringLiteral("tokenEndpoint");
const QString kClientID = QStringLiteral("clientID");
const QString kClientSecret = QStringLiteral("clientSecret");
const QString kResource = QStringLiteral("resource");
} // namespace

bool OAuthTokens::isExpired() const {
    if (!expiresAt)
        return false;
    // With the margin of 60 seconds, at 12:00:00 a token that expires at 12:00:59 counts as
    // expired and one that expires at 12:01:00 does not.
    return *expiresAt < Clock::shared()->now().addSecs(expiryMarginSeconds);
}

QJsonObject OAuthTokens::toJson() const {
    QJsonObject o{{kAccessToken, accessToken},
                  {kTokenEndpoint, tokenEndpoint},
                  {kClientID, clientID},
                  {kResource, resource}};
    JSON::insertOptional(o, kRefreshToken, refreshToken);
    if (expiresAt)
        o.insert(kExpiresAt, JSON::referenceSeconds(*expiresAt));
    JSON::insertOptional(o, kClientSecret, clientSecret);
    return o;
}

OAuthTokens OAuthTokens::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("OAuthTokens"));
    OAuthTokens t;
    t.accessToken = r.string(kAccessToken);
    t.refreshToken = r.optionalString(kRefreshToken);
    if (const auto seconds = r.optionalNumber(kExpiresAt))
        t.expiresAt = JSON::fromReferenceSeconds(*seconds);
    t.tokenEndpoint = r.string(kTokenEndpoint);
    t.clientID = r.string(kClientID);
    t.clientSecret = r.optionalString(kClientSecret);
    t.resource = r.string(kResource);
    return t;
}

std::optional<OAuthTokens> OAuthTokens::fromJsonText(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return fromJson(doc.object());
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

QString OAuthTokens::toJsonText() const {
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

} // namespace doduvadiv
