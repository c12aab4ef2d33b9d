#include "support/TestMain.h"
#include "base/Async.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_ssoclient {

// "ok <what the work gave>" or "error <the user's text>".
QString attempt(const std::function<QString()> &work) {
    try {
        return QStringLiteral("ok ") + work();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + AccountClient::message(e) +
               (AccountClient::isSignedOut(e) ? QStringLiteral(" signed-out") : QString());
    }
}

QString text(const AccountClient::Account &account) {
    return account.email + u' ' + account.name.value_or(QStringLiteral("<none>"));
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
        const QString code = server.codes.value(email);
        QCOMPARE(code.size(), 6);

        QCOMPARE(attempt([&] { return doduvadiv::waitFor(AccountClient::verify(email, "000000", "Desk")).token; }),
                 "error That code is wrong or has expired");
        const AccountClient::SignIn signIn = doduvadiv::waitFor(AccountClient::verify(email, code, "Desk"));
        QVERIFY(!signIn.token.isEmpty());
        QCOMPARE(signIn.account, (AccountClient::Account{email, std::nullopt}));
        QCOMPARE(server.last().json(), (QJsonObject{{"email", email}, {"code", code}, {"device", "Desk"}}));
        // A code works once.
        QVERIFY(attempt([&] { return doduvadiv::waitFor(AccountClient::verify(email, code, "Desk")).token; }).startsWith("error"));

        QCOMPARE(text(doduvadiv::waitFor(AccountClient::setName("Ann", signIn.token))), email + " Ann");
        QCOMPARE(text(doduvadiv::waitFor(AccountClient::account(signIn.token))), email + " Ann");
        // An empty name is sent as it is; the server's reply decides.
        QCOMPARE(text(doduvadiv::waitFor(AccountClient::setName("", signIn.token))), email + " <none>");
        QCOMPARE(server.last().json(), (QJsonObject{{"name", ""}}));

        const QString laptop = server.signIn(email, "Laptop");
        std::vector<AccountClient::Session> listed = doduvadiv::waitFor(AccountClient::sessions(signIn.token));
        QCOMPARE(listed.size(), size_t(2));
        QCOMPARE(listed[0].device, "Desk");
        QVERIFY(listed[0].current);
        QVERIFY(listed[0].lastUsedDate()); // this request used it
        QCOMPARE(listed[1].device, "Laptop");
        QVERIFY(!listed[1].current);
        QVERIFY(!listed[1].lastUsed);
        QVERIFY(AccountClient::dateOf(listed[1].created));

        doduvadiv::waitFor(AccountClient::signOut(listed[1].id, signIn.token));
        QCOMPARE(server.last().json(), (QJsonObject{{"id", listed[1].id}}));
        QCOMPARE(attempt([&] { return doduvadiv::waitFor(AccountClient::account(laptop)).email; }),
                 "error Sign in again signed-out");

        doduvadiv::waitFor(AccountClient::signOut(signIn.token));
        QCOMPARE(server.last().method, "POST");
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
        QTest::newRow("sign-in") << "verify" << 200 << QByteArray(R"({"token":"t1","email":"a@b.c","name":null,"x":1})")
                                 << "ok t1 a@b.c <none>";
        QTest::newRow("sign-in without token") << "verify" << 200 << QByteArray(R"({"email":"a@b.c","name":"A"})")
                                               << "error SignIn: token is missing";
        QTest::newRow("token without account") << "verify" << 200 << QByteArray(R"({"token":"t1"})")
                                               << "error Account: email is missing";
        QTest::newRow("name of wrong type") << "account" << 200 << QByteArray(R"({"email":"a@b.c","name":3})")
                                            << "error Account: name is not a string";
        QTest::newRow("not an object") << "account" << 200 << QByteArray("[]")
                                       << "error The data couldn't be read because it isn't in the correct format.";
        QTest::newRow("HTML 500") << "account" << 500 << QByteArray("<html><body>Bad gateway</body></html>")
                                  << "error Doduvadiv's server answered 500.";
        QTest::newRow("error as text") << "account" << 400 << QByteArray(R"({"error":"x"})")
                                       << "error Doduvadiv's server answered 400.";
        QTest::newRow("server's message") << "account" << 403 << QByteArray(R"({"error":{"message":"No"}})")
                                          << "error No";
        QTest::newRow("sessions, lastUsed null or missing")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"2026-01-02T03:04:05.000Z","lastUsed":null,"current":true},)"
                          R"({"id":"s2","device":"E","created":"x","current":false}]})")
            << "ok s1 D <none> current; s2 E <none> ; ";
        QTest::newRow("lastUsed without fractions has no date")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"c","lastUsed":"2026-01-02T03:04:05Z","current":true}]})")
            << "ok s1 D <none> current; ";
        QTest::newRow("one session without current")
            << "sessions" << 200
            << QByteArray(R"({"sessions":[{"id":"s1","device":"D","created":"c","current":true},{"id":"s2","device":"E","created":"c"}]})")
            << "error Session: current is missing";
        QTest::newRow("no sessions member") << "sessions" << 200 << QByteArray("{}") << "error Sessions: sessions is missing";
    }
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
            QString listed;
            for (const AccountClient::Session &s : doduvadiv::waitFor(AccountClient::sessions(token)))
                listed += s.id + u' ' + s.device + u' ' +
                          (s.lastUsedDate() ? s.lastUsedDate()->toString(Qt::ISODate) : QStringLiteral("<none>")) + u' ' +
                          (s.current ? QStringLiteral("current") : QString()) + QStringLiteral("; ");
            return listed;
        });
        QTEST(outcome, "outcome");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSSOClient)
} // namespace tst_ssoclient

#include "tst_ssoclient.moc"
