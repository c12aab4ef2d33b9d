// Sign-in against two real authorization servers installed from npm
// (tests/peers): the MCP SDK's own (metadata, dynamic registration, a
// PKCE-checked token endpoint, an MCP server behind its bearer check) and
// oauth2-mock-server (OpenID discovery only, no registration). The browser is
// played by OAuthBrowser, which follows the servers' redirects into our listener.
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "mcp/LoopbackListener.h"
#include "mcp/MCPConnection.h"
#include "mcp/MCPOAuth.h"
#include "mcp/MCPSecrets.h"
#include "mcp/OAuthError.h"
#include "net/HTTPCalls.h"
#include "OAuthBrowser.h"
#include "OAuthPeer.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_oauthpeer_integration {

// Waits for the task and turns a thrown exception into its user-facing text. The task's own result
// is dropped, and an empty string means that nothing was thrown, so comparing with an expected
// message also fails when the call unexpectedly succeeds.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        doduvadiv::waitFor(std::move(task));
    } catch (const std::exception &e) {
        return describe(e);
    }
    return QString();
}

// The status of an MCP initialize sent with the token.
int initializeStatus(const QString &resource, const QString &accessToken) {
    // An initialize request opens an MCP session, so it can be sent on its own, with no session
    // from an earlier reply. That makes it a cheap probe of whether the server takes a token.
    const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                            R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
    // The tests compare this status with 401 as well as 200, so a refusal has to come back here as
    // an ordinary reply and not as an exception. Both media types are listed because an MCP server
    // over HTTP may answer with plain JSON or with an event stream.
    return doduvadiv::waitFor(HTTPCalls::post(QUrl(resource),
                                              {{"content-type", "application/json"},
                                               {"accept", "application/json, text/event-stream"},
                                               {"authorization", "Bearer " + accessToken}},
                                              body, HTTPCalls::ReplyLimit(HTTPCalls::megabytes), 30))
        .status;
}

// Changes the SDK server's behaviour while it runs and returns its counters. An empty change
// alters nothing, so the tests also use it just to read the counters.
QJsonObject control(const OAuthPeer &peer, const QJsonObject &change) {
    // Only the path is replaced: the scheme, host and port of the resource stay, so the request
    // reaches the same running peer.
    QUrl url(peer.value("resource"));
    url.setPath("/control");
    return doduvadiv::waitFor(HTTPCalls::postJSON(url, {}, change, HTTPCalls::ReplyLimit(HTTPCalls::megabytes), 30));
}

// Gives the requests the peer has logged so far, in order, as "METHOD /path" texts. The list grows
// with each further call to the peer, so a test that compares it exactly must do so before sending
// anything else.
QStringList requestsOf(OAuthPeer &peer) {
    QStringList out;
    for (const QJsonObject &line : peer.lines())
        out.append(line.value("request").toString());
    return out;
}

// Builds a server entry that signs in with OAuth. The new UUID keeps the tokens stored under this
// id apart from those of other data rows and test runs.
MCPServer oauthServer(const QString &resource) {
    MCPServer server;
    server.id = JSON::newUUID();
    server.name = "OAuth peer";
    server.transport = MCPServer::Transport::ofURL(resource);
    server.auth = MCPServer::Auth::oauth();
    return server;
}

// Counts how often the MCP endpoint answered with the given status: statuses 401, 200, 401 give 2
// for 401. A missing list reads as an empty array and gives 0.
int countOf(const QJsonObject &counters, int status) {
    int n = 0;
    for (const QJsonValue &v : counters.value("mcpStatuses").toArray())
        n += v.toInt() == status ? 1 : 0;
    return n;
}


// Each test function starts a peer of its own, so control changes, counters and request logs begin
// afresh for every test and data row. Exact counts such as one code exchange or one refresh depend
// on that.
class TestOAuthPeer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Goes through the whole life of a set of tokens: sign-in with a newly registered client, use,
    // refusal by the server, renewal, and a second renewal with the spent refresh token.
    void signInAndRenewWithTheSDKServer() {
        OAuthPeer peer("oauth-mcp-server.mjs");
        OAUTH_PEER_OR_FAIL(peer);
        const QString resource = peer.value("resource");
        const QString issuer = peer.value("issuer");
        QVERIFY(doduvadiv::waitFor(MCPOAuth::supportsSignIn(resource)));

        OAuthBrowser browser;
        // Taken before the sign-in starts, because the expiry is worked out somewhere during it.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        // With no client and no scopes given, signIn has to register a client itself and ask for
        // the scopes that the resource advertises.
        const OAuthTokens tokens = doduvadiv::waitFor(MCPOAuth::signIn(resource, std::nullopt, std::nullopt, browser.action()));
        QVERIFY(tokens.accessToken.startsWith("at-"));
        QVERIFY(tokens.refreshToken && tokens.refreshToken->startsWith("rt-"));
        QVERIFY(tokens.expiresAt);
        // The lifetime is 3600 s, counted from a moment after "before". If the sign-in takes 4 s,
        // the expiry lies at before + 3604 and the difference is 4; up to a minute of delay is
        // tolerated.
        QVERIFY(qAbs(before.addSecs(3600).secsTo(*tokens.expiresAt)) < 60);
        // This server's issuer ends in a slash, so nothing is put between it and "token". The mock
        // server's issuer has none, which is why the tests further down add "/token".
        QCOMPARE(tokens.tokenEndpoint, issuer + "token");
        QVERIFY(!tokens.clientID.isEmpty());
        QCOMPARE(tokens.clientSecret, std::nullopt); // registered as a public client
        QCOMPARE(tokens.resource, resource);
        // The scope the resource advertised was asked for, and the browser saw our page.
        QVERIFY(browser.opened.first().query(QUrl::FullyEncoded).endsWith("&scope=mcp:tools"));
        // The browser may still be reading our page when signIn has already returned, so this
        // check is repeated for a while instead of being made once.
        QTRY_VERIFY(browser.lastPage.contains("Connected to Doduvadiv"));

        QCOMPARE(initializeStatus(resource, tokens.accessToken), 200);
        QCOMPARE(control(peer, {}).value("codeExchanges").toInt(), 1);

        // Once the access token has stopped working, renewal brings a working one.
        control(peer, {{"expireAccessTokens", true}});
        // Only the server has dropped the token. The expiry in "tokens" still lies in the future,
        // so nothing but this 401 reveals it.
        QCOMPARE(initializeStatus(resource, tokens.accessToken), 401);
        const OAuthTokens renewed = doduvadiv::waitFor(MCPOAuth::refresh(tokens));
        QVERIFY(renewed.accessToken != tokens.accessToken);
        QVERIFY(renewed.refreshToken != tokens.refreshToken); // this server rotates them
        QCOMPARE(renewed.clientID, tokens.clientID);
        QCOMPARE(initializeStatus(resource, renewed.accessToken), 200);

        // The old refresh token was used up: the server's refusal is shown.
        const QString refused = failureOf(MCPOAuth::refresh(tokens));
        // Only the start is compared, since the rest of the server's JSON is its own wording.
        QVERIFY2(refused.startsWith("Sign-in failed: {\"error\":\"invalid_grant\""), qPrintable(refused));
    }

    void theSDKServerChecksTheVerifier() {
        // The steps of a sign-in by hand, so that the code can be exchanged
        // with a verifier that does not belong to its challenge.
        OAuthPeer peer("oauth-mcp-server.mjs");
        OAUTH_PEER_OR_FAIL(peer);
        const QString resource = peer.value("resource");
        // discover supplies what the later steps need: where to register, where to send the
        // browser and where to exchange the code.
        const MCPOAuth::ServerMetadata metadata = doduvadiv::waitFor(MCPOAuth::discover(resource));
        QVERIFY(metadata.registrationEndpoint);
        QCOMPARE(metadata.scopes, QStringList{"mcp:tools"});
        // The listener must exist before the redirect address is built, because the address
        // contains its port. The same address then goes into the registration, the authorization
        // request and the exchange, which have to agree.
        LoopbackListener listener;
        const QString redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(listener.port());
        const MCPOAuth::Client client = doduvadiv::waitFor(MCPOAuth::registerClient(*metadata.registrationEndpoint, redirect));
        // PKCE allows verifiers of 43 to 128 characters, so 64 is within the range. The
        // authorization request carries only the S256 challenge made from it; the verifier itself
        // is first shown at the exchange.
        const QString verifier = MCPOAuth::randomString(64);
        QUrl authorize(metadata.authorizationEndpoint);
        QUrlQuery query;
        query.setQueryItems({{"response_type", "code"}, {"client_id", client.id}, {"redirect_uri", redirect},
                             {"code_challenge", MCPOAuth::codeChallenge(verifier)}, {"code_challenge_method", "S256"},
                             {"state", "s"}, {"resource", resource}});
        authorize.setQuery(query);
        OAuthBrowser browser;
        browser.action()(authorize);
        const QString code = doduvadiv::waitFor(listener.waitForCallback(std::chrono::seconds(30))).value("code");
        QVERIFY(!code.isEmpty());
        // Holds every field of the exchange except the verifier, so that the refused and the
        // accepted request differ in nothing else.
        const MCPOAuth::FormFields exchange{{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", redirect},
                                            {"client_id", client.id}, {"resource", resource}};
        // The wrong verifier has to come first: a successful exchange would use up the code, and
        // the refusal would then no longer be about the verifier.
        const QString error =
            failureOf(MCPOAuth::postForm(metadata.tokenEndpoint, exchange + MCPOAuth::FormFields{{"code_verifier", MCPOAuth::randomString(64)}}));
        QVERIFY2(error.contains("code_verifier does not match the challenge"), qPrintable(error));
        const QJsonObject tokens =
            doduvadiv::waitFor(MCPOAuth::postForm(metadata.tokenEndpoint, exchange + MCPOAuth::FormFields{{"code_verifier", verifier}}));
        QVERIFY(tokens.value("access_token").toString().startsWith("at-"));
    }

    // This peer has neither resource metadata nor an OAuth metadata document, so discover must
    // work its way down to the OpenID configuration and still find both endpoints.
    void discoveryFallsBackToOpenIDConfiguration() {
        OAuthPeer peer("oauth2-mock.mjs");
        OAUTH_PEER_OR_FAIL(peer);
        const QString issuer = peer.value("issuer");
        const MCPOAuth::ServerMetadata metadata = doduvadiv::waitFor(MCPOAuth::discover(issuer + "/mcp"));
        QCOMPARE(metadata.authorizationEndpoint, issuer + "/authorize");
        QCOMPARE(metadata.tokenEndpoint, issuer + "/token");
        QCOMPARE(metadata.registrationEndpoint, std::nullopt);
        QCOMPARE(metadata.scopes, QStringList());
        // The exact order matters: an unauthenticated request to the server, then the resource
        // metadata with and without the path, then the authorization server's document, and the
        // OpenID one last. It is compared before supportsSignIn, which could add requests of its
        // own.
        QCOMPARE(requestsOf(peer), (QStringList{"POST /mcp", "GET /.well-known/oauth-protected-resource/mcp",
                                                "GET /.well-known/oauth-protected-resource",
                                                "GET /.well-known/oauth-authorization-server",
                                                "GET /.well-known/oauth-authorization-server",
                                                "GET /.well-known/openid-configuration"}));
        // Sign-in would work with a client of the user's own, but cannot register one.
        QCOMPARE(doduvadiv::waitFor(MCPOAuth::supportsSignIn(issuer + "/mcp")), false);
        OAuthBrowser browser;
        QCOMPARE(failureOf(MCPOAuth::signIn(issuer + "/mcp", std::nullopt, std::nullopt, browser.action())),
                 OAuthError::noRegistration().description());
        // The missing registration has to be noticed before the browser opens, or the user would
        // face a page that can lead nowhere.
        QVERIFY(browser.opened.isEmpty());
    }

    void suppliedClientSignsInAndRenews_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("rotating refresh tokens") << "normal";
        QTest::newRow("renewal without a new refresh token") << "no-refresh-token";
    }
    void suppliedClientSignsInAndRenews() {
        QFETCH(QString, mode);
        OAuthPeer peer("oauth2-mock.mjs", {mode});
        OAUTH_PEER_OR_FAIL(peer);
        const QString server = peer.value("issuer") + "/mcp";
        OAuthBrowser browser;
        // A supplied client takes the place of registration, which this peer does not offer. Its
        // empty secret is to count as none, so it is not stored as an empty string.
        const OAuthTokens tokens = doduvadiv::waitFor(
            MCPOAuth::signIn(server, MCPOAuth::Client("my-own-client", ""), QStringList{}, browser.action()));
        QCOMPARE(tokens.clientID, "my-own-client");
        QCOMPARE(tokens.clientSecret, std::nullopt);
        QVERIFY(!tokens.accessToken.isEmpty());
        QVERIFY(tokens.refreshToken);
        QVERIFY(tokens.expiresAt);
        QVERIFY(!browser.opened.first().query().contains("scope="));

        const OAuthTokens renewed = doduvadiv::waitFor(MCPOAuth::refresh(tokens));
        QVERIFY(!renewed.accessToken.isEmpty());
        // When the reply brings no new refresh token, the old one stays valid and has to be
        // carried over; otherwise the next renewal would have nothing to send.
        if (mode == "normal")
            QVERIFY(renewed.refreshToken != tokens.refreshToken);
        else
            QCOMPARE(renewed.refreshToken, tokens.refreshToken);
        // One request exchanged the code and the other renewed the tokens.
        QVERIFY(requestsOf(peer).filter(QRegularExpression("^POST /token")).size() == 2);
    }

    void refusedSignIns_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("access denied") << "deny" << "Sign-in was not completed (access_denied)";
        QTest::newRow("wrong state") << "wrong-state" << "Sign-in was not completed (state mismatch)";
        QTest::newRow("token endpoint says 400")
            << "token-400"
            << R"(Sign-in failed: {"error":"invalid_grant","error_description":"The authorization code was already used"})";
    }
    void refusedSignIns() {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        OAuthPeer peer("oauth2-mock.mjs", {mode});
        OAUTH_PEER_OR_FAIL(peer);
        OAuthBrowser browser;
        QCOMPARE(failureOf(MCPOAuth::signIn(peer.value("issuer") + "/mcp", MCPOAuth::Client("c"), std::nullopt,
                                            browser.action())),
                 error);
        // A denial or a foreign state must end the sign-in at the callback, before the code is
        // sent anywhere. Only the row in which the token endpoint itself refuses gets as far as
        // one POST.
        const bool exchanged = mode == "token-400";
        QCOMPARE(requestsOf(peer).filter(QRegularExpression("^POST /token")).size(), exchanged ? 1 : 0);
    }

    // The connection renews the stored tokens: ahead of time when they are
    // about to expire, once after the server refused them, and never twice.
    void connectionRenewsTokens_data() {
        // Both objects are sent to the control endpoint, one before the sign-in and one after it.
        // The last column counts the 401 replies that the connection itself receives.
        QTest::addColumn<QJsonObject>("beforeSignIn");
        QTest::addColumn<QJsonObject>("afterSignIn");
        QTest::addColumn<bool>("works");
        QTest::addColumn<int>("refusedRequests");
        // A token that lasts 30 s already counts as expired, so the connection renews it before
        // its first request and sees no 401. The longer lifetime set afterwards applies to the
        // renewed token.
        QTest::newRow("about to expire") << QJsonObject{{"accessTokenSeconds", 30}}
                                         << QJsonObject{{"accessTokenSeconds", 3600}} << true << 0;
        QTest::newRow("refused by the server") << QJsonObject{} << QJsonObject{{"expireAccessTokens", true}} << true << 1;
        QTest::newRow("renewal refused")
            << QJsonObject{} << QJsonObject{{"expireAccessTokens", true}, {"refuseRefresh", true}} << false << 1;
        // The first 401 leads to a renewal and the second ends the attempt: two refusals, but one
        // refresh.
        QTest::newRow("refused even after renewal") << QJsonObject{} << QJsonObject{{"rejectAllTokens", true}} << false << 2;
    }
    void connectionRenewsTokens() {
        QFETCH(QJsonObject, beforeSignIn);
        QFETCH(QJsonObject, afterSignIn);
        QFETCH(bool, works);
        QFETCH(int, refusedRequests);
        TestEnv env;
        OAuthPeer peer("oauth-mcp-server.mjs");
        OAUTH_PEER_OR_FAIL(peer);
        control(peer, beforeSignIn);
        const MCPServer server = oauthServer(peer.value("resource"));
        OAuthBrowser browser;
        const OAuthTokens tokens = doduvadiv::waitFor(MCPOAuth::signIn(server.transport.url, std::nullopt, std::nullopt, browser.action()));
        if (!MCPSecrets::setOAuth(env.keychain(), tokens, server.id))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        // Serves as the baseline for the count further down: with one 401 here and three at the
        // end, the connection met two.
        const int refusedBefore = countOf(control(peer, afterSignIn), 401); // the sign-in's own probe

        // The connection is given the keychain and not the tokens, so it has to read them from
        // there and write renewed ones back under the server's id.
        const auto connection = MCPConnection::open(server, env.keychain());
        if (works) {
            // The tool names the client that the token belongs to, which shows that renewal kept
            // the registered client.
            QCOMPARE(doduvadiv::waitFor(connection->callTool("whoami", "{}")), "client " + tokens.clientID);
            // The renewed tokens were written back, and they are what the server now accepts.
            const std::optional<OAuthTokens> stored = MCPSecrets::oauth(env.keychain(), server.id);
            QVERIFY(stored);
            QVERIFY(stored->accessToken != tokens.accessToken);
            QCOMPARE(initializeStatus(server.transport.url, stored->accessToken), 200);
        } else {
            QCOMPARE(failureOf(connection->listTools()), QStringLiteral("Needs sign-in"));
            if (afterSignIn.value("refuseRefresh").toBool())
                QCOMPARE(MCPSecrets::oauth(env.keychain(), server.id), tokens); // nothing stored over them
        }
        const QJsonObject counters = control(peer, {});
        // The same in all rows, also where the renewal is refused, so this counter covers attempts
        // and not just successes.
        QCOMPARE(counters.value("refreshes").toInt(), 1);
        QCOMPARE(countOf(counters, 401) - refusedBefore, refusedRequests);
        MCPSecrets::remove(env.keychain(), server.id);
    }

    // Two connections that find the tokens expiring together renew them once:
    // this server hands out a new refresh token each time and forgets the old.
    void overlappingRenewalsShareOneExchange() {
        TestEnv env;
        OAuthPeer peer("oauth-mcp-server.mjs");
        OAUTH_PEER_OR_FAIL(peer);
        control(peer, {{"accessTokenSeconds", 30}});
        const MCPServer server = oauthServer(peer.value("resource"));
        OAuthBrowser browser;
        const OAuthTokens tokens = doduvadiv::waitFor(MCPOAuth::signIn(server.transport.url, std::nullopt, std::nullopt, browser.action()));
        if (!MCPSecrets::setOAuth(env.keychain(), tokens, server.id))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        // Set before the connections open, so that the renewed token lasts. With another 30 s
        // token the second connection would again find it expiring and renew once more.
        control(peer, {{"accessTokenSeconds", 3600}});
        const auto first = MCPConnection::open(server, env.keychain());
        const auto second = MCPConnection::open(server, env.keychain());
        // Both calls are started before either is waited for, so that their renewals can overlap.
        // Waiting for the first right away would let it finish before the second began.
        auto a = first->listTools();
        auto b = second->listTools();
        QCOMPARE(doduvadiv::waitFor(std::move(a)).size(), 2);
        QCOMPARE(doduvadiv::waitFor(std::move(b)).size(), 2);
        // A second exchange would have sent the refresh token that the first had already used up,
        // and the server would have refused it.
        QCOMPARE(control(peer, {}).value("refreshes").toInt(), 1);
        MCPSecrets::remove(env.keychain(), server.id);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestOAuthPeer)
} // namespace tst_oauthpeer_integration

#include "tst_oauthpeer_integration.moc"
