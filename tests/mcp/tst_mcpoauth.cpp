/*
 * Exercises the OAuth sign-in, discovery and token refresh of an MCP client against a scripted
 * HTTP server on the loopback interface. AuthRig answers as MCP server, metadata host,
 * authorization page and token endpoint, while an OAuthBrowser stands in for the user's browser
 * and follows or ignores the authorization URL. A typical test fills in the rig, runs a coroutine
 * to its end with waitFor, then compares the result or the error text and the requests the server
 * recorded. The shared clock and the static redirect wait outlive a single test, so the fixture
 * slots set them before the tests rely on them.
 */
#include "support/TestMain.h"
#include "OAuthBrowser.h"
#include "base/Async.h"
#include "base/Clock.h"
#include "mcp/MCPOAuth.h"
#include "mcp/OAuthError.h"
#include "support/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;
using namespace std::chrono_literals;

namespace doduvadiv {
// Writes a static member of MCPOAuth, so a value set here stays in force for later tests until it
// is set again; init() does that.
struct MCPOAuthTestSeam {
    static void setRedirectWait(std::chrono::milliseconds wait) { MCPOAuth::s_redirectWait = wait; }
};
} // namespace doduvadiv

namespace {

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Runs the task to its end and turns a thrown std::exception into its user-facing text. The task's
// result is dropped, and an empty string means nothing was thrown, so comparing with a non-empty
// message also fails when the call wrongly succeeds. Exceptions not derived from std::exception
// pass through.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        doduvadiv::waitFor(std::move(task));
    } catch (const std::exception &e) {
        return describe(e);
    }
    return QString();
}

// Name → value of a form body or query, values decoded; names in order.
QList<QPair<QString, QString>> pairsOf(const QByteArray &encoded) {
    QList<QPair<QString, QString>> out;
    for (const QByteArray &item : encoded.split('&')) {
        // Only the first '=' separates, so later ones stay in the value. Without any '=', eq is
        // -1: the name comes out empty and the whole item becomes the value. Empty input gives one
        // pair of empty strings, not an empty list.
        const qsizetype eq = item.indexOf('=');
        // Percent decoding leaves '+' as a plus, so a space that was sent as '+' shows up as a
        // mismatch instead of being silently accepted. Names are taken as they are, without
        // decoding.
        out.append({QString::fromUtf8(item.left(eq)), QUrl::fromPercentEncoding(item.mid(eq + 1))});
    }
    return out;
}
QMap<QString, QString> mapOf(const QByteArray &encoded) {
    // A QMap sorts by name and keeps the last of duplicate names, so use this for lookups and for
    // the set of names; pairsOf is the one to use when order or repetition matters.
    QMap<QString, QString> out;
    for (const auto &[k, v] : pairsOf(encoded))
        out.insert(k, v);
    return out;
}

// One loopback server playing the MCP server and its authorization server:
// metadata documents by path, an authorization page that redirects back at
// once, registration and token endpoints.
struct AuthRig {
    // What the authorization page sends back to redirect_uri. The state is echoed faithfully
    // except with WrongState, and NoCode returns the right state with neither a code nor an error.
    enum class Redirect { Code, Error, ErrorWithDescription, WrongState, NoCode };

    LoopbackServer server;
    QMap<QByteArray, QByteArray> documents; // GET path → JSON body
    QByteArray challenge;                   // WWW-Authenticate of the MCP endpoint's 401
    Redirect redirect = Redirect::Code;
    // Tests overwrite the two replies below to script failures. The default issues a secret even
    // though the client registers with auth method "none", which lets signInWithRegistration check
    // that a secret received this way is sent on to the token endpoint.
    ScriptedResponse registrationReply = ScriptedResponse::json(R"({"client_id":"reg-client","client_secret":"reg-secret"})");
    ScriptedResponse tokenReply =
        ScriptedResponse::json(R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600,"token_type":"Bearer"})");

    AuthRig() {
        // The handler captures this, so a rig must stay where it was built and not be copied or
        // moved. It reads the fields when a request arrives, so a test may change documents or
        // replies after construction, as refresh() does between its two calls.
        server.setHandler([this](const ReceivedRequest &r) { return answer(r); });
    }

    // The port is known only once the server exists, which is why data rows write "{base}" and the
    // test functions substitute it.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
    QString mcpURL() const { return base() + QStringLiteral("/mcp"); }

    // Protected resource at the well-known place for /mcp; an authorization
    // server at the origin whose endpoint already has a query.
    void standard(const QJsonArray &scopes = {}) {
        // This is the path-specific place for a server at /mcp, so discovery succeeds at its first
        // well-known request and gets both the issuer and the scopes from it.
        documents["/.well-known/oauth-protected-resource/mcp"] =
            json({{"resource", mcpURL()}, {"authorization_servers", QJsonArray{base()}}, {"scopes_supported", scopes}});
        documents["/.well-known/oauth-authorization-server"] = json({{"issuer", base()},
                                                                     {"authorization_endpoint", base() + "/authorize?tenant=t1"},
                                                                     {"token_endpoint", base() + "/token"},
                                                                     {"registration_endpoint", base() + "/register"}});
    }

    // Metadata requests in the order the server lists them, repeats included. Visits to the
    // authorization page are left out because they belong to the browser's part of a sign-in, not
    // to discovery.
    QList<QByteArray> gets() const {
        QList<QByteArray> out;
        for (const ReceivedRequest &r : server.requests())
            if (r.method == "GET" && !r.path.startsWith("/authorize"))
                out.append(r.path);
        return out;
    }
    QList<ReceivedRequest> posts(const QByteArray &path) const {
        QList<ReceivedRequest> out;
        for (const ReceivedRequest &r : server.requests())
            if (r.method == "POST" && r.path == path)
                out.append(r);
        return out;
    }

    ScriptedResponse answer(const ReceivedRequest &r) {
        // Routing ignores the query: "/authorize?tenant=t1&state=x" is handled as "/authorize". A
        // path without '?' gives -1 from indexOf and is kept whole.
        const QByteArray path = r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?'));
        if (r.method == "POST" && path == "/register")
            return registrationReply;
        if (r.method == "POST" && path == "/token")
            return tokenReply;
        // Any POST that is not for registration or tokens counts as a call to the MCP endpoint and
        // is refused, so the two cases above have to come first. The challenge header is left out
        // entirely when empty, which is the "no header" row of resourceMetadataHint.
        if (r.method == "POST") {
            ScriptedResponse unauthorized = ScriptedResponse::json(R"({"error":"unauthorized"})", 401);
            if (!challenge.isEmpty())
                unauthorized.headers.append({"WWW-Authenticate", challenge});
            return unauthorized;
        }
        if (path == "/authorize") {
            const QUrlQuery query(QUrl(QString::fromUtf8(r.path)));
            // The redirect address arrives percent-encoded inside the query and has to be fully
            // decoded before it can be parsed as a URL of its own.
            QUrl back(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
            QUrlQuery reply;
            const QString state = query.queryItemValue("state", QUrl::FullyDecoded);
            switch (redirect) {
            case Redirect::Code: reply.setQueryItems({{"code", "the-code"}, {"state", state}}); break;
            case Redirect::Error: reply.setQueryItems({{"error", "access_denied"}, {"state", state}}); break;
            case Redirect::ErrorWithDescription:
                reply.setQueryItems({{"error", "access_denied"}, {"error_description", "User said no"}, {"state", state}});
                break;
            case Redirect::WrongState: reply.setQueryItems({{"code", "the-code"}, {"state", "someone-else"}}); break;
            case Redirect::NoCode: reply.setQueryItems({{"state", state}}); break;
            }
            // Only the query is replaced, so the callback keeps the port and path the client
            // chose. The 302 then sends the browser to the client's own listener.
            back.setQuery(reply);
            ScriptedResponse found = ScriptedResponse::text("", 302);
            found.headers.append({"Location", back.toEncoded()});
            return found;
        }
        if (documents.contains(path))
            return ScriptedResponse::json(documents.value(path));
        // A 404 for a path without a document is what makes discovery go on to its next candidate.
        return ScriptedResponse::json(R"({"error":"not found"})", 404);
    }
};

// Gives the map a type name without a comma. Q_DECLARE_METATYPE takes a single macro argument, and
// the comma in QMap<QByteArray, QByteArray> would split it in two.
struct Documents {
    QMap<QByteArray, QByteArray> byPath;
};

} // namespace

Q_DECLARE_METATYPE(Documents)

class TestMCPOAuth : public QObject {
    Q_OBJECT
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

private Q_SLOTS:
    // Expiry times are worked out from the shared clock, so with the test's own clock installed
    // they can be compared exactly instead of within a tolerance.
    void initTestCase() { Clock::setShared(clock); }
    void cleanupTestCase() { Clock::setShared(nullptr); }
    // QtTest calls this before every test function and data row, which undoes the short wait that
    // noRedirectTimesOut leaves in the static member.
    void init() { MCPOAuthTestSeam::setRedirectWait(10s); }

    void secureAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("secure");
        QTest::newRow("https") << "https://auth.example.com/token" << true;
        QTest::newRow("localhost with a port") << "http://localhost:8080/token" << true;
        QTest::newRow("127.0.0.1") << "http://127.0.0.1/token" << true;
        QTest::newRow("::1") << "http://[::1]:9000/token" << true;
        QTest::newRow("http elsewhere") << "http://auth.example.com/token" << false;
        QTest::newRow("http to a private address") << "http://10.0.0.1/token" << false;
        QTest::newRow("another scheme") << "ftp://localhost/token" << false;
        // With a single slash the URL parses, but "/token" is the path and the host is empty, so
        // the https scheme alone is not enough.
        QTest::newRow("no host") << "https:/token" << false;
        QTest::newRow("not a URL") << "::" << false;
    }
    void secureAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, secure);
        QCOMPARE(MCPOAuth::secure(url), secure);
    }

    void formValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        // These characters go out unescaped, including ':', '@', '/' and '?', so URLs inside a
        // form body stay readable. The form's own delimiters '+', '&' and '=' are not among them
        // and must be escaped, or the value would break into other items.
        QTest::newRow("kept") << "AZaz09-._~!$'()*,;:@/?" << QByteArray("AZaz09-._~!$'()*,;:@/?");
        QTest::newRow("space is never a plus") << "read write" << QByteArray("read%20write");
        QTest::newRow("form delimiters") << "a+b&c=d" << QByteArray("a%2Bb%26c%3Dd");
        QTest::newRow("others") << "%#[]\"<>\\^`{|}" << QByteArray("%25%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D");
        // Escaping works on UTF-8 bytes, not characters: é becomes two escapes and € three, in
        // upper-case hex.
        QTest::newRow("UTF-8 bytes") << "é€" << QByteArray("%C3%A9%E2%82%AC");
    }
    void formValues() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(MCPOAuth::formEncode(value), encoded);
    }

    // Guards against a skewed mapping from random bytes to characters. Taking a byte modulo the 66
    // characters would give the first 58 of them 4 chances in 256 and the last 8 only 3, so over
    // 132000 characters the last ones would come up about 1547 times, below the limit of 1700.
    void randomStringsAreUniform() {
        const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
        QHash<QChar, int> counts;
        const int perCharacter = 2000;
        const QString text = MCPOAuth::randomString(alphabet.size() * perCharacter);
        QCOMPARE(text.size(), alphabet.size() * perCharacter);
        for (QChar c : text)
            ++counts[c];
        // Together with the loop below, which finds each of the 66 characters present, an equal
        // count proves that no character from outside the alphabet occurs.
        QCOMPARE(counts.size(), alphabet.size());
        for (QChar c : alphabet) // about 6.7 standard deviations either side
            QVERIFY2(counts.value(c) > 1700 && counts.value(c) < 2300, qPrintable(QString(c)));
        QVERIFY(MCPOAuth::randomString(24) != MCPOAuth::randomString(24));
    }

    void codeChallengeIsUnpaddedBase64URL() {
        // Worked out independently: printf %s VERIFIER | openssl dgst -sha256 -binary | base64 | tr '+/' '-_' | tr -d =
        QCOMPARE(MCPOAuth::codeChallenge("dBjftJeZ4CVP-mJ0kFFjbvIKCAxWBSYK4BWACVj2KEP"),
                 QStringLiteral("vkX-yCmE2rkEk9_hdWp7UCQ8GjCwkzA6KmHUPMD1SSI"));
        // A SHA-256 digest has 32 bytes, which base64 writes as 44 characters including one '=';
        // without the padding 43 remain, whatever the verifier's length.
        QCOMPARE(MCPOAuth::codeChallenge(MCPOAuth::randomString(64)).size(), 43);
    }

    // The hint counts only when the parameter name is in lower case and its value is quoted and
    // not empty. The first match wins, and everything else gives no hint rather than an error.
    void resourceMetadataHint_data() {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<std::optional<QString>>("hint");
        using H = std::optional<QString>;
        QTest::newRow("quoted") << QByteArray("Bearer error=\"invalid_token\", resource_metadata=\"https://a.example/prm\"")
                                << H("https://a.example/prm");
        QTest::newRow("first of two")
            << QByteArray("Bearer resource_metadata=\"https://1/x\", resource_metadata=\"https://2/y\"") << H("https://1/x");
        QTest::newRow("unquoted") << QByteArray("Bearer resource_metadata=https://a.example/prm") << H();
        QTest::newRow("empty quotes") << QByteArray("Bearer resource_metadata=\"\"") << H();
        QTest::newRow("other case") << QByteArray("Bearer Resource_Metadata=\"https://a.example/prm\"") << H();
        QTest::newRow("no header") << QByteArray() << H();
    }
    void resourceMetadataHint() {
        QFETCH(QByteArray, challenge);
        QFETCH(std::optional<QString>, hint);
        AuthRig rig;
        rig.challenge = challenge;
        // The hint is obtained by posting an initialize request without credentials to the MCP
        // endpoint and reading the challenge of the 401 that comes back.
        QCOMPARE(doduvadiv::waitFor(MCPOAuth::resourceMetadataHint(rig.mcpURL())), hint);
        const QList<ReceivedRequest> posts = rig.posts("/mcp");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].body.size(), 156);
        // The comparison is byte for byte, so member order matters. QJsonObject keeps its keys
        // sorted, and a body built through it would begin with "id" or other keys in alphabetical
        // order and fail here.
        QCOMPARE(posts[0].body, QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
                                           R"("2025-06-18","capabilities":{},"clientInfo":{"name":"Doduvadiv","version":"0.5"}}})"));
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(posts[0].header("accept"), QByteArray("application/json, text/event-stream"));
        QVERIFY(posts[0].header("authorization").isEmpty());
    }

    // Which documents are asked for, in which order, and what is taken.
    void discoveryOrder_data() {
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<QString>("hintPath"); // absent when empty; "insecure" names a remote http address
        QTest::addColumn<Documents>("documents"); // "{base}" is replaced by the server's origin
        QTest::addColumn<QList<QByteArray>>("expectedGets");
        QTest::addColumn<QString>("tokenEndpoint"); // empty: no metadata
        QTest::addColumn<QStringList>("scopes");

        // Usable means an authorization and a token endpoint at acceptable addresses. The issuer
        // is absent, so these rows also show that discovery does not depend on it.
        const QByteArray asUsable =
            R"({"authorization_endpoint":"{base}/authorize","token_endpoint":"{base}/token","registration_endpoint":"{base}/register"})";
        using G = QList<QByteArray>;
        // Walks the longest route. The hint gives 404, and the trailing slash of "/mcp/" is
        // dropped for the well-known place. The issuer's path "/tenant" then yields four
        // candidates: appended to the OAuth place, the OAuth root, appended to the OpenID place,
        // and finally the OpenID place below the tenant itself, the only one with a document.
        QTest::newRow("hint first, then the well-known places, tenant issuer")
            << "/mcp/" << "/custom/prm"
            << Documents{{{"/.well-known/oauth-protected-resource/mcp",
                           R"({"authorization_servers":["{base}/tenant"],"scopes_supported":["a","b"]})"},
                          {"/tenant/.well-known/openid-configuration", asUsable}}}
            << G{"/custom/prm", "/.well-known/oauth-protected-resource/mcp",
                 "/.well-known/oauth-authorization-server/tenant", "/.well-known/oauth-authorization-server",
                 "/.well-known/openid-configuration/tenant", "/tenant/.well-known/openid-configuration"}
            << "{base}/token" << QStringList{"a", "b"};
        QTest::newRow("a usable hint wins")
            << "/mcp" << "/custom/prm"
            << Documents{{{"/custom/prm", R"({"authorization_servers":["{base}"],"scopes_supported":["s"]})"},
                          {"/.well-known/oauth-authorization-server", asUsable}}}
            << G{"/custom/prm", "/.well-known/oauth-authorization-server"} << "{base}/token" << QStringList{"s"};
        // With no protected resource metadata found, the MCP server's own origin serves as the
        // issuer and the scopes stay empty.
        QTest::newRow("an insecure hint is not followed")
            << "/mcp" << "insecure" << Documents{{{"/.well-known/oauth-authorization-server", asUsable}}}
            << G{"/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
                 "/.well-known/oauth-authorization-server"}
            << "{base}/token" << QStringList{};
        // With an empty path the specific and the root place are the same address, and it is asked
        // for twice; repeats are not filtered out, and the expected list has to show both.
        QTest::newRow("no path asks the root twice, then the server's own origin")
            << "" << "" << Documents{{{"/.well-known/oauth-authorization-server", asUsable}}}
            << G{"/.well-known/oauth-protected-resource", "/.well-known/oauth-protected-resource",
                 "/.well-known/oauth-authorization-server"}
            << "{base}/token" << QStringList{};
        // An empty list of authorization servers sends discovery to the next place. One entry of
        // the wrong type, the 7, spoils the whole list: "{base}/as" is not tried even though it is
        // a valid string, and the origin is used instead.
        QTest::newRow("empty or malformed authorization servers are skipped")
            << "/mcp" << ""
            << Documents{{{"/.well-known/oauth-protected-resource/mcp", R"({"authorization_servers":[]})"},
                          {"/.well-known/oauth-protected-resource", R"({"authorization_servers":["{base}/as",7],"scopes_supported":"x"})"},
                          {"/.well-known/oauth-authorization-server", asUsable}}}
            << G{"/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
                 "/.well-known/oauth-authorization-server"}
            << "{base}/token" << QStringList{};
        // For an issuer without a path the four candidates collapse into two addresses asked twice
        // each. The first document is rejected on both attempts for its remote http token
        // endpoint; the third request finds a loopback one and ends the search, so the fourth is
        // not sent.
        QTest::newRow("an insecure token endpoint makes a document unusable")
            << "/mcp" << ""
            << Documents{{{"/.well-known/oauth-authorization-server",
                           "{\"authorization_endpoint\":\"{base}/authorize\",\"token_endpoint\":\"http://auth.example.com/token\"}"},
                          {"/.well-known/openid-configuration",
                           "{\"authorization_endpoint\":\"{base}/authorize\",\"token_endpoint\":\"http://localhost:1/token\"}"}}}
            << G{"/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
                 "/.well-known/oauth-authorization-server", "/.well-known/oauth-authorization-server",
                 "/.well-known/openid-configuration"}
            << "http://localhost:1/token" << QStringList{};
        // One document lacks a token endpoint and the other is an array instead of an object. Both
        // count as absent, so all candidates are used up before discovery fails.
        QTest::newRow("nothing usable")
            << "/mcp" << ""
            << Documents{{{"/.well-known/oauth-authorization-server", R"({"authorization_endpoint":"{base}/authorize"})"},
                          {"/.well-known/openid-configuration", "[1,2]"}}}
            << G{"/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
                 "/.well-known/oauth-authorization-server", "/.well-known/oauth-authorization-server",
                 "/.well-known/openid-configuration", "/.well-known/openid-configuration"}
            << "" << QStringList{};
    }
    void discoveryOrder() {
        QFETCH(QString, serverPath);
        QFETCH(QString, hintPath);
        QFETCH(Documents, documents);
        QFETCH(QList<QByteArray>, expectedGets);
        QFETCH(QString, tokenEndpoint);
        QFETCH(QStringList, scopes);
        AuthRig rig;
        const QByteArray base = rig.base().toUtf8();
        // The row's documents are constant, so each body is copied before the placeholder is
        // replaced with this rig's origin.
        for (auto it = documents.byPath.cbegin(); it != documents.byPath.cend(); ++it)
            rig.documents.insert(it.key(), QByteArray(it.value()).replace("{base}", base));
        if (hintPath == "insecure")
            rig.challenge = "Bearer resource_metadata=\"http://attacker.example/prm\"";
        else if (!hintPath.isEmpty())
            rig.challenge = "Bearer resource_metadata=\"" + base + hintPath.toUtf8() + "\"";
        const QString server = rig.base() + serverPath;
        if (tokenEndpoint.isEmpty()) {
            QCOMPARE(failureOf(MCPOAuth::discover(server)), OAuthError::noMetadata().description());
        } else {
            const MCPOAuth::ServerMetadata metadata = doduvadiv::waitFor(MCPOAuth::discover(server));
            QCOMPARE(metadata.tokenEndpoint, QString(tokenEndpoint).replace("{base}", rig.base()));
            QCOMPARE(metadata.scopes, scopes);
        }
        // Checked after both branches, so the order and number of requests are pinned for failed
        // discoveries too.
        QCOMPARE(rig.gets(), expectedGets);
    }

    void unparsableServerHasNoMetadata() {
        QCOMPARE(failureOf(MCPOAuth::discover("not a url")), OAuthError::noMetadata().description());
        // The same bad address that makes discover() throw gives a plain false here, so a caller
        // that only asks whether sign-in is possible has no exception to handle.
        QCOMPARE(doduvadiv::waitFor(MCPOAuth::supportsSignIn("not a url")), false);
    }

    void registrationMustBeOfferedSecurely_data() {
        QTest::addColumn<QString>("registration"); // "{base}" replaced; empty: none offered
        QTest::addColumn<bool>("supported");
        QTest::newRow("offered") << "{base}/register" << true;
        QTest::newRow("none") << "" << false;
        QTest::newRow("plain http elsewhere") << "http://auth.example.com/register" << false;
    }
    void registrationMustBeOfferedSecurely() {
        QFETCH(QString, registration);
        QFETCH(bool, supported);
        AuthRig rig;
        // No protected resource document is set up, so discovery falls back to the rig's origin
        // and finds this one there.
        QJsonObject as{{"authorization_endpoint", rig.base() + "/authorize"}, {"token_endpoint", rig.base() + "/token"}};
        if (!registration.isEmpty())
            as.insert("registration_endpoint", registration.replace("{base}", rig.base()));
        rig.documents["/.well-known/oauth-authorization-server"] = json(as);
        QCOMPARE(doduvadiv::waitFor(MCPOAuth::supportsSignIn(rig.mcpURL())), supported);
        // The rest applies only to the rows without a usable registration endpoint.
        if (supported)
            return;
        // Without a client of the user's own, nothing is opened and nothing registered.
        OAuthBrowser browser;
        QCOMPARE(failureOf(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.action())),
                 OAuthError::noRegistration().description());
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(rig.posts("/register").isEmpty());
        QVERIFY(rig.posts("/token").isEmpty());
    }

    void signInWithRegistration() {
        AuthRig rig;
        rig.standard({"a", "b"});
        OAuthBrowser browser;
        const OAuthTokens tokens =
            doduvadiv::waitFor(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.action()));

        // Registration: a native public client with our redirect.
        const QList<ReceivedRequest> registrations = rig.posts("/register");
        QCOMPARE(registrations.size(), 1);
        const QJsonObject registration = QJsonDocument::fromJson(registrations[0].body).object();
        // The port is already in the registration, so the callback address is settled before the
        // client registers, and the same string must reappear in the authorization URL and in the
        // token request.
        const QString redirect = registration.value("redirect_uris").toArray().first().toString();
        QVERIFY2(QRegularExpression("^http://127\\.0\\.0\\.1:[0-9]+/callback$").match(redirect).hasMatch(),
                 qPrintable(redirect));
        // The whole object is compared, so an added field fails as well as a missing one. The
        // outer parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(registration, (QJsonObject{{"client_name", "Doduvadiv"},
                                            {"redirect_uris", QJsonArray{redirect}},
                                            {"grant_types", QJsonArray{"authorization_code", "refresh_token"}},
                                            {"response_types", QJsonArray{"code"}},
                                            {"token_endpoint_auth_method", "none"},
                                            {"application_type", "native"}}));

        // Authorization URL: the endpoint's own items first, then ours in order.
        QCOMPARE(browser.opened.size(), 1);
        const QUrl opened = browser.opened.first();
        QCOMPARE(opened.toString(QUrl::RemoveQuery), rig.base() + "/authorize");
        // Read as pairs because this check is about order, which the map further down loses.
        const QList<QPair<QString, QString>> query = pairsOf(opened.query(QUrl::FullyEncoded).toUtf8());
        QStringList names;
        for (const auto &item : query)
            names.append(item.first);
        QCOMPARE(names, (QStringList{"tenant", "response_type", "client_id", "redirect_uri", "code_challenge",
                                     "code_challenge_method", "state", "resource", "scope"}));
        const QMap<QString, QString> items = mapOf(opened.query(QUrl::FullyEncoded).toUtf8());
        QCOMPARE(items.value("tenant"), "t1");
        QCOMPARE(items.value("response_type"), "code");
        QCOMPARE(items.value("client_id"), "reg-client");
        QCOMPARE(items.value("redirect_uri"), redirect);
        QCOMPARE(items.value("code_challenge_method"), "S256");
        QCOMPARE(items.value("state").size(), 24);
        QCOMPARE(items.value("resource"), rig.mcpURL());
        QCOMPARE(items.value("scope"), "a b");
        // The map holds decoded values, so the raw query is looked at as well: the space between
        // scopes must be %20, and scope must be the last item.
        QVERIFY(opened.query(QUrl::FullyEncoded).endsWith("&scope=a%20b"));

        // The exchange proves the verifier behind the challenge.
        const QList<ReceivedRequest> exchanges = rig.posts("/token");
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(exchanges[0].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(exchanges[0].header("accept"), QByteArray("application/json"));
        const QMap<QString, QString> form = mapOf(exchanges[0].body);
        // The keys come out alphabetically because they are from a QMap; this pins which fields
        // are sent, not their order.
        QCOMPARE(form.keys(), (QStringList{"client_id", "client_secret", "code", "code_verifier", "grant_type",
                                           "redirect_uri", "resource"}));
        QCOMPARE(form.value("grant_type"), "authorization_code");
        QCOMPARE(form.value("code"), "the-code");
        QCOMPARE(form.value("redirect_uri"), redirect);
        QCOMPARE(form.value("client_secret"), "reg-secret");
        QCOMPARE(form.value("resource"), rig.mcpURL());
        QCOMPARE(form.value("code_verifier").size(), 64);
        // Hashing the verifier sent to the token endpoint must reproduce the challenge that went
        // through the browser earlier, which ties the two requests to one sign-in.
        QCOMPARE(MCPOAuth::codeChallenge(form.value("code_verifier")), items.value("code_challenge"));

        OAuthTokens expected;
        expected.accessToken = "at-1";
        expected.refreshToken = "rt-1";
        expected.expiresAt = clock->now().addSecs(3600);
        expected.tokenEndpoint = rig.base() + "/token";
        expected.clientID = "reg-client";
        expected.clientSecret = "reg-secret";
        // Endpoint, client and resource are stored with the tokens because refresh() works from
        // them alone, without new discovery or registration.
        expected.resource = rig.mcpURL();
        QCOMPARE(tokens, expected);

        // The browser saw the listener's page, and the listener is gone.
        QTRY_VERIFY(browser.lastPage.contains("<h2>Connected to Doduvadiv</h2>"));
        // Lets the event loop run briefly so that the listener can finish closing before its port
        // is tried.
        QTest::qWait(20);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, QUrl(redirect).port());
        QVERIFY(!socket.waitForConnected(1000));
    }

    // Three cases that must stay distinct: no value takes the scopes from the server's metadata,
    // an empty list sends no scope at all, and a filled list replaces the server's and is joined
    // with spaces.
    void scopesAsked_data() {
        QTest::addColumn<std::optional<QStringList>>("scopes");
        QTest::addColumn<QString>("scope"); // empty: no scope item at all
        QTest::newRow("the server's when none are given") << std::optional<QStringList>() << "a b";
        QTest::newRow("an empty list asks for none") << std::optional<QStringList>(QStringList{}) << "";
        QTest::newRow("the caller's") << std::optional<QStringList>(QStringList{"read", "write"}) << "read write";
    }
    void scopesAsked() {
        QFETCH(std::optional<QStringList>, scopes);
        QFETCH(QString, scope);
        AuthRig rig;
        rig.standard({"a", "b"});
        OAuthBrowser browser;
        doduvadiv::waitFor(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, scopes, browser.action()));
        const QMap<QString, QString> items = mapOf(browser.opened.first().query(QUrl::FullyEncoded).toUtf8());
        // value() returns an empty string for a missing item too, so contains() is needed to tell
        // "no scope item" from "scope=".
        QCOMPARE(items.contains("scope"), !scope.isEmpty());
        QCOMPARE(items.value("scope"), scope);
    }

    void suppliedClient_data() {
        QTest::addColumn<QString>("secret");
        QTest::newRow("with a secret") << "own-secret";
        QTest::newRow("an empty secret is none") << "";
    }
    // A client supplied by the caller takes precedence over registration. An empty secret is
    // turned into no secret both in the token request and in the stored tokens, so it doesn't come
    // back later as an empty field.
    void suppliedClient() {
        QFETCH(QString, secret);
        AuthRig rig;
        rig.standard();
        OAuthBrowser browser;
        const OAuthTokens tokens =
            doduvadiv::waitFor(MCPOAuth::signIn(rig.mcpURL(), MCPOAuth::Client("own-client", secret), {}, browser.action()));
        QVERIFY(rig.posts("/register").isEmpty()); // offered, but not used
        QCOMPARE(mapOf(browser.opened.first().query(QUrl::FullyEncoded).toUtf8()).value("client_id"), "own-client");
        const QMap<QString, QString> form = mapOf(rig.posts("/token").first().body);
        QCOMPARE(form.value("client_id"), "own-client");
        QCOMPARE(form.contains("client_secret"), !secret.isEmpty());
        QCOMPARE(tokens.clientID, "own-client");
        QCOMPARE(tokens.clientSecret, secret.isEmpty() ? std::nullopt : std::optional<QString>(secret));
    }

    // What comes back through the browser, and what the token endpoint says.
    void failures_data() {
        QTest::addColumn<int>("redirect");
        QTest::addColumn<QByteArray>("tokenBody");
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<QString>("error");
        // Rows that fail at the redirect get a valid token reply, so their error can only stem
        // from the redirect itself.
        const QByteArray good = R"({"access_token":"at"})";
        QTest::newRow("denied") << int(AuthRig::Redirect::Error) << good << 200
                                << "Sign-in was not completed (access_denied)";
        QTest::newRow("denied with a reason") << int(AuthRig::Redirect::ErrorWithDescription) << good << 200
                                              << "Sign-in was not completed (User said no)";
        QTest::newRow("wrong state") << int(AuthRig::Redirect::WrongState) << good << 200
                                     << "Sign-in was not completed (state mismatch)";
        // A redirect with the right state but neither code nor error is reported with the same
        // text as a foreign state.
        QTest::newRow("no code") << int(AuthRig::Redirect::NoCode) << good << 200
                                 << "Sign-in was not completed (state mismatch)";
        const QByteArray oauthError = R"({"error":"invalid_grant","error_description":"The code has expired"})";
        QTest::newRow("token endpoint says 400") << int(AuthRig::Redirect::Code) << oauthError << 400
                                                 << "Sign-in failed: " + QString::fromUtf8(oauthError);
        // The error quotes the reply body. The byte 0xFF is not valid UTF-8 and appears as the
        // replacement character U+FFFD instead of cutting the message short.
        QTest::newRow("token reply not JSON") << int(AuthRig::Redirect::Code) << QByteArray("<html>oops\xff</html>") << 200
                                              << QString("Sign-in failed: <html>oops\uFFFD</html>");
        QTest::newRow("token reply without access token")
            << int(AuthRig::Redirect::Code) << QByteArray(R"({"token_type":"Bearer"})") << 200
            << R"(Sign-in failed: {"token_type":"Bearer"})";
    }
    void failures() {
        QFETCH(int, redirect);
        QFETCH(QByteArray, tokenBody);
        QFETCH(int, tokenStatus);
        QFETCH(QString, error);
        AuthRig rig;
        rig.standard();
        rig.redirect = AuthRig::Redirect(redirect);
        rig.tokenReply = ScriptedResponse::json(tokenBody, tokenStatus);
        OAuthBrowser browser;
        QCOMPARE(failureOf(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.action())), error);
        // Only a redirect with a code and the right state may lead to a token request; in the
        // other cases the endpoint must not be contacted at all.
        const bool exchanged = rig.redirect == AuthRig::Redirect::Code;
        QCOMPARE(rig.posts("/token").size(), exchanged ? 1 : 0);
        // The browser gets its whole page even when the sign-in ends at once.
        const bool hadCode = exchanged || rig.redirect == AuthRig::Redirect::WrongState;
        QTRY_VERIFY(browser.lastPage.endsWith("</html>"));
        QVERIFY(browser.lastPage.contains(hadCode ? "<h2>Connected to Doduvadiv</h2>" : "<h2>Sign-in was not completed</h2>"));
    }

    void registrationWithoutClientID() {
        AuthRig rig;
        rig.standard();
        // The 201 status is not what fails here; the missing client_id is, and the error quotes
        // the body. It has to surface before the browser is opened, since an authorization URL
        // needs the client's id.
        rig.registrationReply = ScriptedResponse::json(R"({"client_name":"Doduvadiv"})", 201);
        OAuthBrowser browser;
        QCOMPARE(failureOf(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.action())),
                 R"(Sign-in failed: {"client_name":"Doduvadiv"})");
        QVERIFY(browser.opened.isEmpty());
    }

    void noRedirectTimesOut() {
        // Replaces the 10 s from init() so that the timeout comes quickly.
        MCPOAuthTestSeam::setRedirectWait(300ms);
        AuthRig rig;
        rig.standard();
        OAuthBrowser browser;
        // The idle browser records the URL but does not follow it, so no redirect reaches the
        // listener.
        QCOMPARE(failureOf(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.idle())),
                 "Sign-in timed out");
        QTest::qWait(20);
        // The callback address is taken from the opened URL to check that a timeout closes the
        // listener just as a completed sign-in does.
        const QUrl redirect(mapOf(browser.opened.first().query(QUrl::FullyEncoded).toUtf8()).value("redirect_uri"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, redirect.port());
        QVERIFY(!socket.waitForConnected(1000));
    }

    void cancelledSignIn() {
        AuthRig rig;
        rig.standard();
        OAuthBrowser browser;
        CancelToken token;
        // The lambda holds its own copy of the token, so the test relies on copies sharing one
        // cancelled state. At 300 ms the cancel comes well before the 10 s redirect wait runs out.
        QTimer::singleShot(300, [token] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        // The exception type matters: it tells a cancelled sign-in from one that timed out, which
        // would also end in an exception.
        QVERIFY_THROWS_EXCEPTION(CancelledError,
                                 doduvadiv::waitFor(MCPOAuth::signIn(rig.mcpURL(), std::nullopt, std::nullopt, browser.idle(), token)));
        QVERIFY(elapsed.elapsed() < 20000);
    }

    // The rig has no metadata here, so a refresh must go straight to the stored token endpoint.
    void refresh() {
        AuthRig rig;
        // The reply has neither a new refresh token nor a lifetime. The old refresh token has to
        // survive, while the old expiry must be dropped because it belonged to the replaced access
        // token.
        rig.tokenReply = ScriptedResponse::json(R"({"access_token":"at-2"})");
        OAuthTokens old;
        old.accessToken = "at-1";
        old.refreshToken = "rt-1";
        old.expiresAt = clock->now().addSecs(10);
        old.tokenEndpoint = rig.base() + "/token";
        old.clientID = "c";
        // The space and the plus are there to test form encoding: they must be sent as %20 and
        // %2B.
        old.clientSecret = "s e+cret";
        old.resource = rig.mcpURL();
        const OAuthTokens renewed = doduvadiv::waitFor(MCPOAuth::refresh(old));
        OAuthTokens expected = old;
        expected.accessToken = "at-2";
        expected.expiresAt.reset(); // not carried over
        QCOMPARE(renewed, expected); // the old refresh token is kept
        const QList<ReceivedRequest> posts = rig.posts("/token");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(pairsOf(posts[0].body), (QList<QPair<QString, QString>>{{"grant_type", "refresh_token"},
                                                                          {"refresh_token", "rt-1"},
                                                                          {"client_id", "c"},
                                                                          {"resource", rig.mcpURL()},
                                                                          {"client_secret", "s e+cret"}}));
        // The pairs above are already decoded, so the exact escapes are visible only in the raw
        // body.
        QVERIFY(posts[0].body.contains("client_secret=s%20e%2Bcret"));

        // The second reply does rotate the refresh token, and the new one must win. The fractional
        // lifetime is kept to the millisecond: 120.5 seconds gives an expiry 120500 ms from now.
        rig.tokenReply = ScriptedResponse::json(R"({"access_token":"at-3","refresh_token":"rt-3","expires_in":120.5})");
        const OAuthTokens again = doduvadiv::waitFor(MCPOAuth::refresh(renewed));
        QCOMPARE(again.refreshToken, "rt-3");
        QCOMPARE(again.expiresAt, clock->now().addMSecs(120500));
    }

    // Each row spoils one precondition of a refresh and expects its own message, so a user who
    // only has to sign in again isn't told that the server is at fault.
    void refreshRefusedBeforeSending_data() {
        QTest::addColumn<QString>("refreshToken");
        QTest::addColumn<QString>("tokenEndpoint");
        QTest::addColumn<QString>("error");
        QTest::newRow("no refresh token") << "" << "{base}/token" << "Sign-in was not completed (expired, sign in again)";
        QTest::newRow("insecure endpoint")
            << "rt" << "http://auth.example.com/token"
            << "API error 0: Keys are sent only over https or to this computer; refused to send one to auth.example.com";
        QTest::newRow("endpoint that does not parse") << "rt" << "token" << "This server doesn't publish sign-in details";
    }
    void refreshRefusedBeforeSending() {
        QFETCH(QString, refreshToken);
        QFETCH(QString, tokenEndpoint);
        QFETCH(QString, error);
        AuthRig rig;
        OAuthTokens tokens;
        tokens.accessToken = "at";
        // An empty column leaves the optional unset, which is how tokens look when the server
        // issued no refresh token.
        if (!refreshToken.isEmpty())
            tokens.refreshToken = refreshToken;
        tokens.tokenEndpoint = tokenEndpoint.replace("{base}", rig.base());
        tokens.clientID = "c";
        tokens.resource = rig.mcpURL();
        QCOMPARE(failureOf(MCPOAuth::refresh(tokens)), error);
        // The check comes before any network traffic: the refresh must not fall back to discovery
        // or registration on the rig either.
        QVERIFY(rig.server.requests().isEmpty());
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included
// after it, at the end.
DODUVADIV_TEST_GUILESS_MAIN(TestMCPOAuth)
#include "tst_mcpoauth.moc"
