/*
 * Maps a server id to two Keychain accounts and reads, writes or deletes the secrets there. Writes
 * and deletions all pass through store(), which logs a failure, while the OAuth functions add a
 * JSON conversion on top of the text ones.
 */
#include "mcp/MCPSecrets.h"

#include "base/EventLog.h"

namespace doduvadiv::MCPSecrets {

namespace {
bool store(const Keychain &keychain, const std::optional<QString> &value, const QString &account) {
    QString error;
    if (keychain.set(value, account, &error))
        return true;
    // The log line carries the account name and the Keychain's error, never the secret itself.
    EventLog::writeShared(QStringLiteral("error: couldn't store the MCP secret %1: %2").arg(account, error));
    return false;
}
} // namespace

QString tokenAccount(const QString &serverID) { return QStringLiteral("mcp-token-") + serverID; }

QString oauthAccount(const QString &serverID) { return QStringLiteral("mcp-oauth-") + serverID; }

std::optional<QString> token(const Keychain &keychain, const QString &serverID) {
    return keychain.get(tokenAccount(serverID));
}

bool setToken(const Keychain &keychain, const std::optional<QString> &token, const QString &serverID) {
    return store(keychain, token, tokenAccount(serverID));
}

std::optional<QString> oauthText(const Keychain &keychain, const QString &serverID) {
    return keychain.get(oauthAccount(serverID));
}

bool setOAuthText(const Keychain &keychain, const std::optional<QString> &json, const QString &serverID) {
    return store(keychain, json, oauthAccount(serverID));
}

std::optional<OAuthTokens> oauth(const Keychain &keychain, const QString &serverID) {
    const std::optional<QString> text = oauthText(keychain, serverID);
    // No stored item and undecodable text both come back as absent, so callers cannot tell them
    // apart here.
    return text ? OAuthTokens::fromJsonText(*text) : std::nullopt;
}

bool setOAuth(const Keychain &keychain, const std::optional<OAuthTokens> &tokens, const QString &serverID) {
    return setOAuthText(keychain, tokens ? std::optional<QString>(tokens->toJsonText()) : std::nullopt, serverID);
}

void remove(const Keychain &keychain, const QString &serverID) {
    // The result is not checked, so a failure here still lets the OAuth item be deleted.
    store(keychain, std::nullopt, tokenAccount(serverID));
    store(keychain, std::nullopt, oauthAccount(serverID));
}

} // namespace doduvadiv::MCPSecrets
