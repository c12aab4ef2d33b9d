#pragma once

#include "mcp/OAuthTokens.h"
#include "records/Keychain.h"

#include <QString>

#include <optional>

namespace doduvadiv {

// The Keychain items of configured MCP servers: a pasted bearer token and the
// OAuth tokens of a sign-in, one item each, named after the server's id.
// Secrets never go into the system's own JSON files. Each call reads or
// writes the items of the workspace `keychain` names.
namespace MCPSecrets {

// "mcp-token-<id>": also the account of the legacy remote-server records.
QString tokenAccount(const QString &serverID);
// "mcp-oauth-<id>"
QString oauthAccount(const QString &serverID);

std::optional<QString> token(const Keychain &keychain, const QString &serverID);
// An absent or empty value deletes the item. False when the Keychain failed.
bool setToken(const Keychain &keychain, const std::optional<QString> &token, const QString &serverID);

// The stored OAuth token set as its compact JSON text; absent when there is none.
std::optional<QString> oauthText(const Keychain &keychain, const QString &serverID);
// Absent deletes. False when the Keychain failed.
bool setOAuthText(const Keychain &keychain, const std::optional<QString> &json, const QString &serverID);

// The stored OAuth tokens; absent when there are none or their text does not decode.
std::optional<OAuthTokens> oauth(const Keychain &keychain, const QString &serverID);
// Stored as compact JSON text; absent deletes. False when the Keychain failed.
bool setOAuth(const Keychain &keychain, const std::optional<OAuthTokens> &tokens, const QString &serverID);

// Deletes both items (the token first).
void remove(const Keychain &keychain, const QString &serverID);

} // namespace MCPSecrets

} // namespace doduvadiv
