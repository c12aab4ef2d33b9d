/*
 * Builds each sign-in failure from its kind, the sentence for the user and, where there is one,
 * the full text received.
 */
#include "mcp/OAuthError.h"

#include "base/Text.h"

namespace doduvadiv {

namespace {
constexpr qsizetype shownReplyCharacters = 200;
}

OAuthError OAuthError::denied(const QString &reason) {
    return {Kind::Denied, reason, QStringLiteral("Sign-in was not completed (") + reason + QLatin1Char(')')};
}

// For a reply of 5000 characters the message quotes the first 200, while payload() still returns
// the whole text.
OAuthError OAuthError::badResponse(const QString &reply) {
    return {Kind::BadResponse, reply, QStringLiteral("Sign-in failed: ") + Text::prefix(reply, shownReplyCharacters)};
}

OAuthError OAuthError::noMetadata() {
    return {Kind::NoMetadata, {}, QStringLiteral("This server doesn't publish sign-in details")};
}

OAuthError OAuthError::noRegistration() {
    return {Kind::NoRegistration, {},
            QStringLiteral("This server doesn't let new apps sign in; paste an access token instead")};
}

OAuthError OAuthError::timedOut() { return {Kind::TimedOut, {}, QStringLiteral("Sign-in timed out")}; }

} // namespace doduvadiv
