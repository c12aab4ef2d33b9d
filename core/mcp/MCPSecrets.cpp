#include "mcp/MCPSecrets.h"

#include "base/EventLog.h"
#include "records/Keychain.h"

namespace doduvadiv::MCPSecrets {

namespace {
bool store(const std::optional<QString> &value, const QString &account) {
    QString error;
    if (Keychain::set(value, account, &error))
        return true;
    EventLog::shared()->write(QStringLiteral("error: couldn't store the MCP secret %1: %2").arg(account, error));
    return false;
}
} // namespace

QString tokenAccount(const QString &serverID) { return QStringLiteral("mcp-token-") + serverID; }

QString oauthAccount(const QString &serverID) { return QStringLiteral("mcp-oauth-") + serverID; }

std::optional<QString> token(const QString &serverID) { return Keychain::get(tokenAccount(serverID)); }

bool setToken(const std::optional<QString> &token, const QString &serverID) {
    return store(token, tokenAccount(serverID));
}

std::optional<QString> oauthText(const QString &serverID) { return Keychain::get(oauthAccount(serverID)); }

bool setOAuthText(const std::optional<QString> &json, const QString &serverID) {
    return store(json, oauthAccount(serverID));
}

std::optional<OAuthTokens> oauth(const QString &serverID) {
    const std::optional<QString> text = oauthText(serverID);
    return text ? OAuthTokens::fromJsonText(*text) : std::nullopt;
}

bool setOAuth(const std::optional<OAuthTokens> &tokens, const QString &serverID) {
    return setOAuthText(tokens ? std::optional<QString>(tokens->toJsonText()) : std::nullopt, serverID);
}

void remove(const QString &serverID) {
    store(std::nullopt, tokenAccount(serverID));
    store(std::nullopt, oauthAccount(serverID));
}

} // namespace doduvadiv::MCPSecrets
