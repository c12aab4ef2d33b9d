/*
 * Obtains OAuth tokens for an MCP server through the browser and keeps them fresh. signIn()
 * discovers the endpoints, opens a loopback listener, registers a client if it was given none,
 * sends the user to the authorization page and trades the returned code for tokens. accessToken()
 * serves stored tokens and calls refresh() when needed; the table of running renewals is the state
 * its callers share, and it relies on them all using one thread. Requests that carry codes,
 * secrets or tokens go through postForm(), which refuses an address that secure() rejects.
 */
#include "mcp/MCPOAuth.h"

#include "base/Clock.h"
#include "mcp/LoopbackListener.h"
#include "mcp/MCPError.h"
#include "mcp/MCPSecrets.h"
#include "mcp/OAuthError.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace doduvadiv {

namespace {

// An ordinary initialize request that is sent without credentials, so that a server wanting a
// sign-in has a reason to answer with a challenge header.
const QByteArray challengeBody = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"Doduvadiv","version":"0.5"}}})");

// The authorization server's documents and token replies are small JSON
// objects; a challenge's body is not read at all.
constexpr HTTPCalls::ReplyLimit oauthReplyLimit(1 * HTTPCalls::megabytes);

// These 66 characters pass through formEncode() unchanged, so a verifier or state made of them
// reads the same in a query, in a form body and when it comes back.
const QString unreserved = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");

// A URL with a scheme and a host, else invalid.
QUrl parse(const QString &text) { return HTTPCalls::formURL(text); }

// Origin and path are kept apart because discover() puts a well-known path between them.
struct Place {
    QString origin; // scheme://host[:port]
    QString path;   // without one trailing "/"
};

// A path "/mcp/" becomes "/mcp" and "/" becomes empty, so a suffix can be joined without a doubled
// slash. User info, query and fragment are dropped, as just scheme, host and port are copied into
// the origin.
std::optional<Place> placeOf(const QString &text) {
    const QUrl url = parse(text);
    if (!url.isValid())
        return std::nullopt;
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return Place{origin.toString(QUrl::FullyEncoded), path};
}

// Any candidate that cannot be fetched or read is passed over quietly.
QCoro::Task<std::optional<QJsonObject>> fetchDocument(QString candidate, double timeout, CancelToken cancel) {
    const QUrl url = parse(candidate);
    if (!url.isValid())
        co_return std::nullopt;
    try {
        auto task = HTTPCalls::getJSON(url, {}, oauthReplyLimit, timeout, cancel);
        co_return co_await std::move(task);
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &) {
        // A request may fail in another way while it is being cancelled. Checking here lets the
        // cancellation end the search, where returning nothing would send the caller on to its
        // next candidate.
        cancel.check();
        co_return std::nullopt;
    }
}

// Absent for anything but an array and for an array with an element that is not a string; an empty
// array gives an empty list. discover() passes over a document in either case.
std::optional<QStringList> stringList(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

QString rendered(const QJsonObject &reply) {
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Covers just what the reply itself says. The caller must add the endpoint, client and resource,
// without which refresh() could not build its request.
OAuthTokens tokensFrom(const QJsonObject &reply) {
    const QJsonValue access = reply.value(QStringLiteral("access_token"));
    if (!access.isString())
        throw OAuthError::badResponse(rendered(reply));
    OAuthTokens tokens;
    tokens.accessToken = access.toString();
    const QJsonValue expiresIn = reply.value(QStringLiteral("expires_in"));
    // The lifetime is in seconds from now: 3600 adds 3,600,000 ms. Without a number here expiresAt
    // stays unset, and a number written as a string is ignored.
    if (expiresIn.isDouble() && std::isfinite(expiresIn.toDouble()))
        tokens.expiresAt = Clock::shared()->now().addMSecs(qint64(std::llround(expiresIn.toDouble() * 1000.0)));
    const QJsonValue refresh = reply.value(QStringLiteral("refresh_token"));
    if (refresh.isString())
        tokens.refreshToken = refresh.toString();
    return tokens;
}

// Stops and frees the sign-in's listener however the sign-in ends.
struct ListenerHold {
    LoopbackListener *listener = new LoopbackListener;
    ListenerHold() = default;
    // A copy would cancel and free the same listener a second time.
    ListenerHold(const ListenerHold &) = delete;
    ListenerHold &operator=(const ListenerHold &) = delete;
    ~ListenerHold() {
        listener->cancel();
        // The event loop does the freeing, so the listener is not destroyed beneath a call of its
        // own that may still be on the stack.
        listener->deleteLater();
    }
};

// One renewal in flight per server; later callers wait for its outcome.
struct Renewal {
    // A guarded pointer, because the object is freed through deleteLater() while waiters may still
    // hold this Renewal; it then reads as null.
    QPointer<detail::Race> done = new detail::Race;
    std::optional<OAuthTokens> tokens; // absent: it failed
};
// Keyed by server id. The values are shared pointers so that a waiter can still read the outcome
// after the entry has been removed.
QHash<QString, std::shared_ptr<Renewal>> &renewals() {
    static QHash<QString, std::shared_ptr<Renewal>> running; // used from the owner thread only
    return running;
}

} // namespace

// The gate for places that receive credentials or lead to them: the metadata hint, the
// authorization, token and registration endpoints, and form posts. Strict parsing rejects
// malformed text instead of repairing it into some other address.
bool MCPOAuth::secure(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty() && HTTPCalls::isSafeForCredentials(parsed);
}

// Draws from the system's generator, because both the verifier and the state are worthless if they
// can be guessed.
QString MCPOAuth::randomString(int length) {
    QString out;
    out.reserve(length);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        out.append(unreserved.at(int(random->bounded(quint32(unreserved.size()))))); // unbiased
    return out;
}

// The 32-byte digest becomes 43 characters once the single "=" is left off. The authorization
// request shows just this value; the verifier follows in the token exchange, where the server can
// hash it and compare.
QString MCPOAuth::codeChallenge(const QString &verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// "a b+c" becomes "a%20b%2Bc": a space is written as %20, not as "+". signIn() uses the same
// encoding for the authorization query.
QByteArray MCPOAuth::formEncode(const QString &value) {
    // Query characters a form value may hold as they are; "+", "&" and "="
    // would change its meaning.
    return value.toUtf8().toPercentEncoding("!$'()*,;:@/?");
}

// Asks the server itself where its metadata is. The answer is optional: a failed request, a
// missing header or a header without the quoted parameter gives nothing, and discover() goes on
// with its well-known places.
QCoro::Task<std::optional<QString>> MCPOAuth::resourceMetadataHint(QString serverURL, CancelToken cancel) {
    const QUrl url = parse(serverURL);
    if (!url.isValid())
        co_return std::nullopt;
    HTTPCalls::Response response;
    try {
        auto task = HTTPCalls::post(url,
                                    {{QStringLiteral("content-type"), QStringLiteral("application/json")},
                                     {QStringLiteral("accept"), QStringLiteral("application/json, text/event-stream")}},
                                    challengeBody, oauthReplyLimit, challengeTimeout, cancel);
        response = co_await std::move(task);
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &) {
        cancel.check();
        co_return std::nullopt;
    }
    // The status is not looked at, so a hint counts whatever code it came with. For
    // resource_metadata="X" the capture is X without its quotes.
    const QString challenge = QString::fromLatin1(response.header("www-authenticate"));
    static const QRegularExpression hint(QStringLiteral("resource_metadata=\"([^\"]+)\""));
    const QRegularExpressionMatch match = hint.match(challenge);
    if (!match.hasMatch())
        co_return std::nullopt;
    co_return match.captured(1);
}

// Works in two stages: the server's resource document names an authorization server, and that
// server's own document names the endpoints. Within a stage the first usable document wins;
// running out of candidates in the second is an error.
QCoro::Task<MCPOAuth::ServerMetadata> MCPOAuth::discover(QString serverURL, CancelToken cancel) {
    const std::optional<Place> server = placeOf(serverURL);
    if (!server)
        throw OAuthError::noMetadata();

    QStringList resourceCandidates;
    auto hintTask = resourceMetadataHint(serverURL, cancel);
    // A hint is followed only to a place we would trust with a key.
    if (const std::optional<QString> hint = co_await std::move(hintTask); hint && secure(*hint))
        resourceCandidates.append(*hint);
    // For a server at "/mcp" this asks for "/.well-known/oauth-protected-resource/mcp" before the
    // form without a path. The hint, if accepted, comes before both.
    resourceCandidates.append(server->origin + QStringLiteral("/.well-known/oauth-protected-resource") + server->path);
    resourceCandidates.append(server->origin + QStringLiteral("/.well-known/oauth-protected-resource"));

    // Stands when no resource document is usable: the server's own origin is then taken as its
    // authorization server, and no scopes are known.
    QString issuer = server->origin;
    QStringList scopes;
    for (const QString &candidate : resourceCandidates) {
        auto fetch = fetchDocument(candidate, metadataTimeout, cancel);
        const std::optional<QJsonObject> document = co_await std::move(fetch);
        if (!document)
            continue;
        const std::optional<QStringList> servers = stringList(document->value(QStringLiteral("authorization_servers")));
        if (!servers || servers->isEmpty())
            continue;
        // The first server listed is the one used. An unreadable scope list counts as empty and
        // does not reject the document.
        issuer = servers->first();
        scopes = stringList(document->value(QStringLiteral("scopes_supported"))).value_or(QStringList());
        break;
    }

    const std::optional<Place> authority = placeOf(issuer);
    if (!authority)
        throw OAuthError::noMetadata();
    // For an issuer with path "/t" the suffix "/t" follows the well-known part in the first and
    // third places, is absent in the second, and stands before the well-known part in the last.
    const QStringList authorityCandidates{
        authority->origin + QStringLiteral("/.well-known/oauth-authorization-server") + authority->path,
        authority->origin + QStringLiteral("/.well-known/oauth-authorization-server"),
        authority->origin + QStringLiteral("/.well-known/openid-configuration") + authority->path,
        issuer + QStringLiteral("/.well-known/openid-configuration"),
    };
    for (const QString &candidate : authorityCandidates) {
        auto fetch = fetchDocument(candidate, metadataTimeout, cancel);
        const std::optional<QJsonObject> document = co_await std::move(fetch);
        if (!document)
            continue;
        const QJsonValue authorization = document->value(QStringLiteral("authorization_endpoint"));
        const QJsonValue token = document->value(QStringLiteral("token_endpoint"));
        // Both endpoints must be present and pass secure(). A document that falls short is skipped
        // like a missing one, so a later candidate can still succeed.
        if (!authorization.isString() || !token.isString() || !secure(authorization.toString()) ||
            !secure(token.toString()))
            continue;
        ServerMetadata metadata{authorization.toString(), token.toString(), std::nullopt, scopes};
        // The redirect and the client's identity go there: only to a trusted place.
        const QJsonValue registration = document->value(QStringLiteral("registration_endpoint"));
        if (registration.isString() && secure(registration.toString()))
            metadata.registrationEndpoint = registration.toString();
        co_return metadata;
    }
    throw OAuthError::noMetadata();
}

// Asks for more than working metadata: without a registration endpoint signIn() could not get a
// client of its own. Failures count as "no", but a cancellation is passed on.
QCoro::Task<bool> MCPOAuth::supportsSignIn(QString serverURL, CancelToken cancel) {
    try {
        auto task = discover(serverURL, cancel);
        const ServerMetadata metadata = co_await std::move(task);
        co_return metadata.registrationEndpoint.has_value();
    } catch (const CancelledError &) {
        throw;
    } catch (const std::exception &) {
        cancel.check();
        co_return false;
    }
}

// The redirect address contains the listener's port, so the registration belongs to the sign-in
// that is holding that port.
QCoro::Task<MCPOAuth::Client> MCPOAuth::registerClient(QString endpoint, QString redirectURI, CancelToken cancel) {
    const QUrl url = parse(endpoint);
    if (!url.isValid() || !secure(endpoint))
        throw OAuthError::noRegistration();
    const QJsonObject body{
        {QStringLiteral("client_name"), QStringLiteral("Doduvadiv")},
        {QStringLiteral("redirect_uris"), QJsonArray{redirectURI}},
        {QStringLiteral("grant_types"), QJsonArray{QStringLiteral("authorization_code"), QStringLiteral("refresh_token")}},
        {QStringLiteral("response_types"), QJsonArray{QStringLiteral("code")}},
        {QStringLiteral("token_endpoint_auth_method"), QStringLiteral("none")},
        {QStringLiteral("application_type"), QStringLiteral("native")},
    };
    auto task = HTTPCalls::postJSON(url, {}, body, oauthReplyLimit, registrationTimeout, cancel);
    const QJsonObject reply = co_await std::move(task);
    const QJsonValue id = reply.value(QStringLiteral("client_id"));
    if (!id.isString())
        throw OAuthError::badResponse(rendered(reply));
    // The request declares a client without a secret, yet a server may issue one. It is then kept
    // and sent with the code exchange and later renewals.
    const QJsonValue secret = reply.value(QStringLiteral("client_secret"));
    Client client;
    client.id = id.toString();
    if (secret.isString())
        client.secret = secret.toString();
    co_return client;
}

// Success takes a 2xx status and a body that is a JSON object; anything else is reported with the
// body as the server sent it.
QCoro::Task<QJsonObject> MCPOAuth::postForm(QString url, FormFields fields, CancelToken cancel) {
    const QUrl target = parse(url);
    if (!target.isValid())
        throw OAuthError::noMetadata();
    // The body carries codes, secrets and refresh tokens.
    if (!secure(url))
        throw APIError::http(
            0, QStringLiteral("Keys are sent only over https or to this computer; refused to send one to ") + target.host());
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        // Values are encoded but names are not: the callers here pass fixed names made of letters
        // and underscores.
        body.append(name.toUtf8()).append('=').append(formEncode(value));
    }
    auto task = HTTPCalls::post(target,
                                {{QStringLiteral("content-type"), QStringLiteral("application/x-www-form-urlencoded")},
                                 {QStringLiteral("accept"), QStringLiteral("application/json")}},
                                body, oauthReplyLimit, formTimeout, cancel);
    const HTTPCalls::Response response = co_await std::move(task);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (response.status < 200 || response.status > 299 || error.error != QJsonParseError::NoError ||
        !document.isObject())
        throw OAuthError::badResponse(QString::fromUtf8(response.body));
    co_return document.object();
}

QCoro::Task<OAuthTokens> MCPOAuth::signIn(QString serverURL, std::optional<Client> client,
                                          std::optional<QStringList> scopes, OpenAction open, CancelToken cancel) {
    auto discovery = discover(serverURL, cancel);
    const ServerMetadata metadata = co_await std::move(discovery);

    // Created after discovery, so a server without metadata costs no listener, and before
    // registration, which needs the port.
    ListenerHold hold;
    // The same text goes into the registration, the authorization query and the code exchange,
    // since servers compare them.
    const QString redirectURI =
        QStringLiteral("http://127.0.0.1:") + QString::number(hold.listener->port()) + QStringLiteral("/callback");

    if (!client) {
        if (!metadata.registrationEndpoint)
            throw OAuthError::noRegistration();
        auto registration = registerClient(*metadata.registrationEndpoint, redirectURI, cancel);
        client = co_await std::move(registration);
    }

    // Fresh for each sign-in. The state ties the redirect to this attempt, and the verifier ties
    // the code exchange to the authorization request.
    const QString verifier = randomString(verifierLength);
    const QString state = randomString(stateLength);

    QUrl authorization(metadata.authorizationEndpoint, QUrl::StrictMode);
    if (!authorization.isValid() || !secure(metadata.authorizationEndpoint))
        throw OAuthError::noMetadata();
    FormFields items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), client->id},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("code_challenge"), codeChallenge(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
        {QStringLiteral("resource"), serverURL},
    };
    // Absent scopes mean those discovery found. An explicitly empty list means no scope item at
    // all, which leaves the choice to the server.
    const QStringList scopeList = scopes.value_or(metadata.scopes);
    if (!scopeList.isEmpty())
        items.append({QStringLiteral("scope"), scopeList.join(QLatin1Char(' '))});
    // An endpoint that already has "a=b" yields "a=b&response_type=code&...". The values are
    // encoded by hand, so the query is set in strict mode to keep those escapes.
    QString query = authorization.query(QUrl::FullyEncoded); // the endpoint's own items stay first
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query.append(QLatin1Char('&'));
        query.append(name + QLatin1Char('=') + QString::fromLatin1(formEncode(value)));
    }
    authorization.setQuery(query, QUrl::StrictMode);
    if (!authorization.isValid())
        throw OAuthError::noMetadata();

    // Last point before something visible happens: a sign-in cancelled during discovery or
    // registration must not open a page.
    cancel.check();
    if (open)
        open(authorization);

    auto wait = hold.listener->waitForCallback(s_redirectWait, cancel);
    const LoopbackListener::Parameters redirect = co_await std::move(wait);
    // A refusal comes back as a redirect too. The server's description is shown when there is one,
    // else its short error code.
    if (redirect.contains(QStringLiteral("error")))
        throw OAuthError::denied(redirect.value(QStringLiteral("error_description"), redirect.value(QStringLiteral("error"))));
    // Only the browser that we sent can know the state.
    if (!redirect.contains(QStringLiteral("state")) || redirect.value(QStringLiteral("state")) != state ||
        !redirect.contains(QStringLiteral("code")))
        throw OAuthError::denied(QStringLiteral("state mismatch"));

    FormFields fields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), redirect.value(QStringLiteral("code"))},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("client_id"), client->id},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("resource"), serverURL},
    };
    if (client->secret)
        fields.append({QStringLiteral("client_secret"), *client->secret});
    auto exchange = postForm(metadata.tokenEndpoint, fields, cancel);
    const QJsonObject reply = co_await std::move(exchange);

    OAuthTokens tokens = tokensFrom(reply);
    // These four are stored beside the tokens so that refresh() can work later without repeating
    // discovery or registration.
    tokens.tokenEndpoint = metadata.tokenEndpoint;
    tokens.clientID = client->id;
    tokens.clientSecret = client->secret;
    tokens.resource = serverURL;
    co_return tokens;
}

// Builds the renewal from the stored tokens alone. Without a refresh token a new sign-in is the
// one way forward.
QCoro::Task<OAuthTokens> MCPOAuth::refresh(OAuthTokens tokens, CancelToken cancel) {
    if (!tokens.refreshToken)
        throw OAuthError::denied(QStringLiteral("expired, sign in again"));
    FormFields fields{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *tokens.refreshToken},
        {QStringLiteral("client_id"), tokens.clientID},
        {QStringLiteral("resource"), tokens.resource},
    };
    if (tokens.clientSecret)
        fields.append({QStringLiteral("client_secret"), *tokens.clientSecret});
    auto exchange = postForm(tokens.tokenEndpoint, fields, cancel);
    const QJsonObject reply = co_await std::move(exchange);
    OAuthTokens renewed = tokensFrom(reply);
    // A server may leave the refresh token out when the old one stays valid. Dropping it here
    // would make the next renewal impossible.
    if (!renewed.refreshToken)
        renewed.refreshToken = tokens.refreshToken;
    renewed.tokenEndpoint = tokens.tokenEndpoint;
    renewed.clientID = tokens.clientID;
    renewed.clientSecret = tokens.clientSecret;
    renewed.resource = tokens.resource;
    co_return renewed;
}

// Returns a usable bearer token or throws needsSignIn. A caller that finds a renewal running joins
// it whatever its own `refresh` says, so a single refresh token is not spent twice at once.
QCoro::Task<QString> MCPOAuth::accessToken(Keychain keychain, QString serverID, bool refresh) {
    if (const std::shared_ptr<Renewal> running = renewals().value(serverID)) {
        // The wait is skipped if the race has finished or is gone, because its signal would not
        // come again. The tokens are set before it finishes, so they can be read straight after.
        if (running->done && !running->done->finished)
            co_await qCoro(running->done.data(), &detail::Race::done);
        if (!running->tokens)
            throw MCPError::needsSignIn();
        QString token = running->tokens->accessToken; // a copy: co_return moves from what it is given
        co_return token;
    }
    const std::optional<OAuthTokens> stored = MCPSecrets::oauth(keychain, serverID);
    if (!stored)
        throw MCPError::needsSignIn();
    if (!refresh && !stored->isExpired())
        co_return stored->accessToken;

    // There is no suspension between the lookup at the top and this insert, so two callers on the
    // thread cannot both start a renewal for one server.
    const auto renewal = std::make_shared<Renewal>();
    renewals().insert(serverID, renewal);
    try {
        // Not tied to one caller's cancellation: others may be waiting on it.
        auto task = MCPOAuth::refresh(*stored);
        renewal->tokens = co_await std::move(task);
        // A failed write is logged by the store; the new token still serves this request.
        MCPSecrets::setOAuth(keychain, renewal->tokens, serverID);
    } catch (const std::exception &) {
        renewal->tokens.reset();
    }
    // The entry leaves the table before the waiters are woken, so a call made from then on starts
    // from the stored tokens and not from this outcome. The comparison leaves alone an entry that
    // belongs to another renewal.
    if (renewals().value(serverID) == renewal)
        renewals().remove(serverID);
    if (renewal->done) {
        renewal->done->finish(false);
        renewal->done->deleteLater();
    }
    // The reason for the failure is not passed on: this caller and the waiters alike see
    // needsSignIn.
    if (!renewal->tokens)
        throw MCPError::needsSignIn();
    QString token = renewal->tokens->accessToken;
    co_return token;
}

} // namespace doduvadiv
