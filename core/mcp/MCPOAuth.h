#pragma once

#include "base/Async.h"
#include "mcp/OAuthTokens.h"
#include "records/Keychain.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace doduvadiv {

// OAuth sign-in to MCP servers reached over HTTP: finds the authorization
// server (protected-resource metadata, then authorization-server metadata
// with OpenID discovery as fallback), registers a client when the user brings
// none, runs the authorization-code grant with PKCE through the browser and
// a loopback redirect, and renews tokens. Stateless: every call stands alone
// and stores nothing. Runs on the caller's thread.
class MCPOAuth {
public:
    // A client the user registered themselves.
    struct Client {
        QString id;
        std::optional<QString> secret;
        Client() = default;
        // An empty secret is no secret.
        Client(QString clientID, std::optional<QString> clientSecret = std::nullopt)
            : id(std::move(clientID)),
              secret(clientSecret && !clientSecret->isEmpty() ? std::move(clientSecret) : std::nullopt) {}
        friend bool operator==(const Client &, const Client &) = default;
    };

    // What discovery found.
    struct ServerMetadata {
        QString authorizationEndpoint;
        QString tokenEndpoint;
        std::optional<QString> registrationEndpoint;
        QStringList scopes; // the protected resource's "scopes_supported"
        friend bool operator==(const ServerMetadata &, const ServerMetadata &) = default;
    };

    // Shows the authorization URL to the user (the app opens the browser).
    using OpenAction = std::function<void(const QUrl &)>;
    using FormFields = QList<QPair<QString, QString>>;

    // The whole sign-in. `scopes`: absent takes the server's advertised
    // scopes, an empty list asks for none. Throws OAuthError, the listener's
    // and the transport's errors unchanged, CancelledError.
    static QCoro::Task<OAuthTokens> signIn(QString serverURL, std::optional<Client> client,
                                           std::optional<QStringList> scopes, OpenAction open,
                                           CancelToken cancel = CancelToken());
    // New tokens from the refresh token. Throws OAuthError or transport errors.
    static QCoro::Task<OAuthTokens> refresh(OAuthTokens tokens, CancelToken cancel = CancelToken());
    // The access token of a server signed in with OAuth, for a request: the
    // one stored in `keychain`, renewed first when `refresh` is asked or it is about to
    // expire, and the renewal written back. Renewals of one server that
    // overlap share one exchange (a server may rotate its refresh tokens).
    // Throws MCPError::needsSignIn() without stored tokens or when the
    // renewal fails.
    static QCoro::Task<QString> accessToken(Keychain keychain, QString serverID, bool refresh);

    // Whether a sign-in without a client of the user's own can work. Never throws
    // (except CancelledError).
    static QCoro::Task<bool> supportsSignIn(QString serverURL, CancelToken cancel = CancelToken());

    // Throws OAuthError::noMetadata().
    static QCoro::Task<ServerMetadata> discover(QString serverURL, CancelToken cancel = CancelToken());
    // Dynamic client registration with the redirect URI.
    static QCoro::Task<Client> registerClient(QString endpoint, QString redirectURI,
                                              CancelToken cancel = CancelToken());
    // The protected-resource metadata URL the server names in its challenge.
    static QCoro::Task<std::optional<QString>> resourceMetadataHint(QString serverURL,
                                                                    CancelToken cancel = CancelToken());
    // A form post whose reply must be a JSON object.
    static QCoro::Task<QJsonObject> postForm(QString url, FormFields fields, CancelToken cancel = CancelToken());

    // https, or plain http to this computer.
    static bool secure(const QString &url);
    // Uniform over the 66 unreserved URL characters, from the system's secure source.
    static QString randomString(int length);
    // PKCE S256: base64url of the SHA-256 of the verifier, without padding.
    static QString codeChallenge(const QString &verifier);
    // A form value: everything outside the query characters (less "+", "&",
    // "=") is percent-encoded, spaces included.
    static QByteArray formEncode(const QString &value);

private:
    friend struct MCPOAuthTestSeam;
    static inline std::chrono::milliseconds s_redirectWait{std::chrono::seconds(300)};
    static constexpr double challengeTimeout = 15.0;
    static constexpr double metadataTimeout = 30.0;
    static constexpr double registrationTimeout = 30.0;
    static constexpr double formTimeout = 30.0;
    static constexpr int verifierLength = 64;
    static constexpr int stateLength = 24;
};

} // namespace doduvadiv
