/*
 * Checks the ways into an account, by e-mailed code or through the browser, and what a session can
 * do afterwards. AccountClient and TeamTools talk to a FakeAccountServer, which hands out codes
 * and tokens, plays the browser pages and can be scripted with single replies. A browser sign-in
 * starts with an address and a private pickup; the code that comes back is redeemed together with
 * that pickup for a token. Later calls identify the session by that token. Failures are compared
 * as text that begins with "error".
 */
#include "support/TestMain.h"
#include "support/AccountAttempt.h"
#include "base/Async.h"
#include "support/FakeAccountServer.h"
#include "net/ServiceAddresses.h"
#include "team/AccountClient.h"
#include "team/TeamTools.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_ssoclient {

// Puts an account on one line, with a visible mark for a missing name, so that no name and an
// empty name look different in a comparison.
QString text(const AccountClient::Account &account) {
    return account.email + u' ' + account.name.value_or(QStringLiteral("<none>"));
}

// Hashes the text's UTF-8 bytes and gives lowercase hex, the form in which the handoff is
// expected.
QString sha256(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class TestSSOClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole life of a session: the e-mailed code, the account, its
    // devices, one ended from another device, then this one.
    void codeSignInAndSessions() {
        FakeAccountServer server;
        const QString email = QStringLiteral("ann+x@corp.test");
        doduvadiv::waitFor(AccountClient::requestCode(email));
        QVERIFY(!server.last().key); // no token before a session
        // The fake keeps the code by e-mail address, so the test can read it there instead of from
        // a mailbox.
        const QString code = server.codes.value(email);
        QCOMPARE(code.size(), 6);

        // A wrong guess doesn't use up the real code, which is accepted right after this.
        QCOMPARE(attempt([&] { return doduvadiv::waitFor(AccountClient::verify(email, "000000", "Desk")).token; }),
                 "error That code is wrong or has expired");
        const AccountClient::SignIn signIn = doduvadiv::waitFor(AccountClient::verify(email, code, "Desk"));
        QVERIFY(!signIn.token.isEmpty());
        // A new account starts without a name, which is not the same as an empty one.
        QCOMPARE(signIn.account, (AccountClient::Account{email, std::nullopt}));
        QCOMPARE(server.last().json(), (QJsonObject{{"email", email}, {"code", code}, {"device", "Desk"}}));
        // A code works once.
        QVERIFY(attempt([&] { return doduvadiv::waitFor(AccountClient::verify(email, code, "Desk")).token; }).startsWith("error"));

        QCOMPARE(text(doduvadiv::waitFor(AccountClient::setName("Ann", signIn.token))), email + " Ann");
        QCOMPARE(text(doduvadiv::waitFor(AccountClient::account(signIn.token))), email + " Ann");
        // An empty name is sent as it is; the server's reply decides.
        QCOMPARE(text(doduvadiv::waitFor(AccountClient::setName("", signIn.token))), email + " <none>");
        QCOMPARE(server.last().json(), (QJsonObject{{"name", ""}}));

        // Signs in on the fake directly, so the account has a second session whose token has made
        // no request yet.
        const QString laptop = server.signIn(email, "Laptop");
        std::vector<AccountClient::Session> listed = doduvadiv::waitFor(AccountClient::sessions(signIn.token));
        QCOMPARE(listed.size(), size_t(2));
        QCOMPARE(listed[0].device, "Desk");
        QVERIFY(listed[0].current);
        QVERIFY(listed[0].lastUsedDate()); // this request used it
        QCOMPARE(listed[1].device, "Laptop");
        QVERIFY(!listed[1].current);
        // Nothing has been asked with the laptop's token, so its session has no last use.
        QVERIFY(!listed[1].lastUsed);
        QVERIFY(AccountClient::dateOf(listed[1].created));

        // With an id, signOut ends that session while the token of another one authorises the
        // request. The form further down takes only a token and ends the session it belongs to.
        doduvadiv::waitFor(AccountClient::signOut(listed[1].id, signIn.token));
        QCOMPARE(server.last().json(), (QJsonObject{{"id", listed[1].id}}));
        // The laptop's token is refused from now on. The outcome ends in signed-out, after the
        // message.
        QCOMPARE(attempt([&] { return doduvadiv::waitFor(AccountClient::account(laptop)).email; }),
                 "error Sign in again signed-out");

        doduvadiv::waitFor(AccountClient::signOut(signIn.token));
        QCOMPARE(server.last().method, "POST");
        // There is nothing to tell the server besides the token, yet an empty JSON object is sent
        // as the body.
        QCOMPARE(server.last().body, "{}");
        QCOMPARE(attempt([&] { return text(doduvadiv::waitFor(AccountClient::account(signIn.token))); }),
                 "error Sign in again signed-out");
        // The first session, of another account, lives on.
        QCOMPARE(text(doduvadiv::waitFor(AccountClient::account(server.token()))), "me@team.test Me");
    }

    // Replies as the records read them: strict where a field is required,
    // none where it may be missing or null.
    void replies_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // The null name reads as no name, and the unknown member x is ignored.
        QTest::newRow("sign-in") << "verify" << 200 << QByteArray(R"({"token":"t1","email":"a@b.c","name":null,"x":1})")
                                 << "ok t1 a@b.c <none>";
        QTest::newRow("sign-in without token") << "verify" << 200 << QByteArray(R"({"email":"a@b.c","name":"A"})")
                                               << "error SignIn: token is missing";
        // The token and the account sit side by side in one JSON object but are read as two
        // records, so the error names Account here and SignIn in the row above.
        QTest::newRow("token without account") << "verify" << 200 << QByteArray(R"({"token":"t1"})")
                                               << "error Account: email is missing";
        // The name may be missing, but when it is there it has to be text.
        QTest::newRow("name of wrong type") << "account" << 200 << QByteArray(R"({"email":"a@b.c","name":3})")
                                            << "error Account: name is not a string";
        QTest::newRow("not an object") << "account" << 200 << QByteArray("[]")
                                       << "error The data couldn't be read because it isn't in the correct format.";
        QTest::newRow("HTML 500") << "account" << 500 << QByteArray("<html><body>Bad gateway</body></html>")
                                  << "error Doduvadiv's server answered 500.";
        // The server's own words are used only when error is an object with a message. Plain text
        // there falls back to the status.
        QTest::newRow("error as text") << "account" << 400 << QByteArray(R"({"error":"x"})")
                                       << "error Doduvadiv's server answered 400.";
        QTest::newRow("server's message") << "account" << 403 << QByteArray(R"({"error":{"message":"No"}})")
                                          << "error No";
        // The created value "x" is no date, yet the session is listed: the text is kept as it came
        // and only parsed on request. The second entry isn't current, which leaves a blank before
        // its semicolon.
        QTest::newRow("sessions, lastUsed null or missing")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"2026-01-02T03:04:05.000Z","lastUsed":null,"current":true},)"
                          R"({"id":"s2","device":"E","created":"x","current":false}]})")
            << "ok s1 D <none> current; s2 E <none> ; ";
        // The opposite of a share's startDate, which refuses fractions: here a time without them
        // gives no date. The reply is still accepted, and only lastUsedDate comes back empty.
        QTest::newRow("lastUsed without fractions has no date")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"c","lastUsed":"2026-01-02T03:04:05Z","current":true}]})")
            << "ok s1 D <none> current; ";
        // One incomplete entry fails the whole list, so the good first session isn't returned
        // either.
        QTest::newRow("one session without current")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"c","current":true},{"id":"s2","device":"E","created":"c"}]})")
            << "error Session: current is missing";
        QTest::newRow("no sessions member") << "sessions" << 200 << QByteArray("{}") << "error Sessions: sessions is missing";
        // Redeeming reads the same SignIn record as verify, so it is just as strict about the
        // e-mail.
        QTest::newRow("redeem without email") << "sso/redeem" << 200 << QByteArray(R"({"token":"t1","name":"A"})")
                                              << "error Account: email is missing";
        QTest::newRow("redeem") << "sso/redeem" << 200 << QByteArray(R"({"token":"t1","email":"a@b.c","name":"A"})")
                                << "ok t1 a@b.c A";
    }
    // The route column picks both the reply to script and the client call to make. A route that
    // matches none of the three tests falls through to the sessions call, so a new route needs its
    // own branch here.
    void replies() {
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeAccountServer server;
        server.script("", route, ScriptedResponse::json(body, status));
        const QString token = server.token();
        const QString outcome = attempt([&] {
            if (route == u"verify") {
                const AccountClient::SignIn s = doduvadiv::waitFor(AccountClient::verify("a@b.c", "1", "D"));
                return s.token + u' ' + text(s.account);
            }
            if (route == u"account")
                return text(doduvadiv::waitFor(AccountClient::account(token)));
            if (route == u"sso/redeem") {
                const AccountClient::SignIn s = doduvadiv::waitFor(TeamTools::redeemSSO("c", "p"));
                return s.token + u' ' + text(s.account);
            }
            QString listed;
            for (const AccountClient::Session &s : doduvadiv::waitFor(AccountClient::sessions(token)))
                listed += s.id + u' ' + s.device + u' ' +
                          (s.lastUsedDate() ? s.lastUsedDate()->toString(Qt::ISODate) : QStringLiteral("<none>")) + u' ' +
                          (s.current ? QStringLiteral("current") : QString()) + QStringLiteral("; ");
            // Each session adds its id, device, last use and current mark, then a semicolon and a
            // blank. The expected texts therefore end in a blank too.
            return listed;
        });
        QTEST(outcome, "outcome");
    }

    // The browser addresses: the items in order, each value as given ("+"
    // stays a plus), and a fresh pickup whose digest is the handoff.
    void startAddresses_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("items");
        // The items are compared as a list, so their order in the address counts, and an extra
        // item fails the row.
        QTest::newRow("single sign-on") << "sso" << "/sso/start" << QStringList{"email", "device", "handoff"};
        QTest::newRow("google") << "google" << "/oauth/google/start" << QStringList{"device", "handoff"};
        QTest::newRow("microsoft") << "microsoft" << "/oauth/microsoft/start" << QStringList{"device", "handoff"};
    }
    void startAddresses() {
        QFETCH(QString, kind);
        FakeAccountServer server;
        // The plus, ampersand, hash, apostrophe and blanks test the escaping. A bare ampersand
        // would cut the device short, and a bare hash would turn the rest of the address into a
        // fragment.
        const QString email = "ann+x@corp.test", device = "Ann's PC & co #2";
        const auto make = [&] {
            return kind == u"sso" ? TeamTools::startSSO(email, device)
                                  : TeamTools::startSignIn(*TeamTools::providerFrom(kind), device);
        };
        // Made twice from the same input, so that whatever differs between the two must be freshly
        // generated.
        const std::optional<TeamTools::SSOStart> first = make(), second = make();
        QVERIFY(first && second);
        QVERIFY(server.requests().isEmpty()); // nothing sent
        // Without its path and query the address must be exactly the server's base, which rules
        // out a wrong host or port.
        QCOMPARE(first->url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(), server.base());
        QTEST(first->url.path(), "path");
        const QUrlQuery query(first->url);
        QStringList keys;
        for (const auto &[key, value] : query.queryItems())
            keys << key;
        QTEST(keys, "items");
        QCOMPARE(query.queryItemValue("device", QUrl::FullyDecoded), device);
        if (kind == u"sso") {
            QCOMPARE(query.queryItemValue("email", QUrl::FullyDecoded), email);
            // The plus has to go out as %2B, because form decoding reads a bare plus as a blank
            // and the address would become another one.
            QVERIFY(first->url.toString(QUrl::FullyEncoded).contains("ann%2Bx%40corp.test"));
        }
        static const QRegularExpression hex64("^[0-9a-f]{64}$");
        for (const auto &start : {*first, *second}) {
            QVERIFY(hex64.match(start.pickup).hasMatch());
            // The digest is taken over the pickup's 64 characters, not over the bytes they spell.
            // Only the digest is in the address; the pickup itself stays with the caller until the
            // code is redeemed.
            QCOMPARE(QUrlQuery(start.url).queryItemValue("handoff"), sha256(start.pickup));
        }
        QVERIFY(first->pickup != second->pickup);
    }

    void noStartWithoutAddress() {
        FakeAccountServer server;
        for (const QString bad : {"not a server", ""}) {
            // An override that can't serve as a server address makes both functions return nothing
            // instead of an unusable address, so callers must check before they use the result.
            ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, bad);
            QCOMPARE(TeamTools::startSSO("a@b.c", "D").has_value(), false);
            QCOMPARE(TeamTools::startSignIn(TeamTools::Provider::Google, "D").has_value(), false);
        }
    }

    void providers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("offered");
        // Google alone remains: Microsoft is switched off, and apple is not a provider this code
        // knows.
        QTest::newRow("known and on only") << 200 << QByteArray(R"({"google":true,"microsoft":false,"apple":true})")
                                           << QStringList{"google"};
        QTest::newRow("both") << 200 << QByteArray(R"({"microsoft":true,"google":true})") << QStringList{"google", "microsoft"};
        QTest::newRow("a list") << 200 << QByteArray(R"(["google"])") << QStringList{};
        // One value of the wrong type voids the whole reply, so google isn't offered either,
        // although its own flag is fine.
        QTest::newRow("a value not a flag") << 200 << QByteArray(R"({"google":true,"microsoft":"yes"})") << QStringList{};
        QTest::newRow("HTML 500") << 500 << QByteArray("<html>oops</html>") << QStringList{};
    }
    void providers() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        server.script("GET", "oauth/providers", ScriptedResponse::json(reply, status));
        // Not wrapped in attempt: a failed or malformed reply has to come back as an empty set,
        // not as an exception.
        const QSet<TeamTools::Provider> offered = doduvadiv::waitFor(TeamTools::providers());
        QVERIFY(!server.last().key);
        QStringList names;
        // A QSet has no fixed order. Walking allProviders gives the names in a steady one, google
        // before microsoft, whatever the reply's order.
        for (TeamTools::Provider p : TeamTools::allProviders)
            if (offered.contains(p))
                names << TeamTools::rawValue(p);
        QTEST(names, "offered");
    }

    // Sign-in in the browser end to end: the fake plays the pages, the
    // test the browser; only the pickup of that start redeems the code.
    void browserSignIn() {
        FakeAccountServer server;
        FakeAccountServer::Team &corp = server.addTeam("Corp", "owner@corp.test", "corp.test");
        corp.sso = FakeAccountServer::Team::SSO{"https://id.corp.test", "client", "secret", true, false, true, "txt"};
        // The id is kept so that the team can be looked up on the server again once the sign-in
        // has changed it.
        const QString teamID = corp.id;

        // The team was added with corp.test, so the domain has to match without regard to case.
        QCOMPARE(doduvadiv::waitFor(TeamTools::checkSSO("ann@Corp.test")), (TeamTools::SSOCheck{true, true, "Corp"}));
        QVERIFY(!server.last().key);
        QCOMPARE(doduvadiv::waitFor(TeamTools::checkSSO("ann@else.test")), (TeamTools::SSOCheck{false, false, std::nullopt}));

        const std::optional<TeamTools::SSOStart> start = TeamTools::startSSO("ann@corp.test", "Desk");
        // browse gives back the code that the pages end with, or "status" and a number when they
        // refuse.
        const QString code = FakeAccountServer::browse(start->url);
        QVERIFY2(!code.startsWith("status"), qPrintable(code));
        // A second start for the same person has a different pickup. Its failed attempt must not
        // use up the code, because the matching pickup redeems it just afterwards.
        const std::optional<TeamTools::SSOStart> other = TeamTools::startSSO("ann@corp.test", "Desk");
        QCOMPARE(attempt([&] { return doduvadiv::waitFor(TeamTools::redeemSSO(code, other->pickup)).token; }),
                 "error This sign-in has expired. Start again.");
        const AccountClient::SignIn signIn = doduvadiv::waitFor(TeamTools::redeemSSO(code, start->pickup));
        QCOMPARE(signIn.account.email, "ann@corp.test");
        QCOMPARE(server.last().json(), (QJsonObject{{"code", code}, {"pickup", start->pickup}}));
        QVERIFY(server.team(teamID)->sso->verified);
        // The code worked once; the token works from now on.
        QVERIFY(attempt([&] { return doduvadiv::waitFor(TeamTools::redeemSSO(code, start->pickup)).token; }).startsWith("error"));
        // The device name given to startSSO has travelled through the browser pages and now names
        // the session.
        QCOMPARE(doduvadiv::waitFor(AccountClient::sessions(signIn.token)).at(0).device, "Desk");
        // No team has this domain. The address is still built, since startSSO doesn't ask the
        // server, and the refusal comes only from the page.
        QCOMPARE(FakeAccountServer::browse(TeamTools::startSSO("ann@else.test", "Desk")->url), "status 400");

        // The provider route joins the single sign-on route at the end: the same kind of start,
        // and the same redeemSSO with code and pickup.
        const std::optional<TeamTools::SSOStart> google = TeamTools::startSignIn(TeamTools::Provider::Google, "Laptop");
        const AccountClient::SignIn viaGoogle = doduvadiv::waitFor(TeamTools::redeemSSO(FakeAccountServer::browse(google->url), google->pickup));
        QCOMPARE(viaGoogle.account, (AccountClient::Account{"me@team.test", "Me"}));
        // Switching the provider off is noticed by the page, not by startSignIn, which still
        // returns an address.
        server.oauthProviders["microsoft"] = false;
        QCOMPARE(FakeAccountServer::browse(TeamTools::startSignIn(TeamTools::Provider::Microsoft, "Laptop")->url), "status 404");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSSOClient)
} // namespace tst_ssoclient

#include "tst_ssoclient.moc"
