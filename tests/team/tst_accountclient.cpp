/*
 * Runs AccountClient against servers on this computer and checks both ends: the request that
 * arrived, and the text or exception the caller got back. Table slots ending in _data feed the
 * slot of the same name one row at a time, and outcome() folds a call's result into one string so
 * that a row can state it. The server address and the application proxy are shared by the whole
 * process. A FakeAccountServer therefore has to be made before the call it should receive, and
 * tests that point the address elsewhere by hand mostly undo that through a scope guard.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"
#include "support/FakeAccountServer.h"
#include "support/FloodServer.h"
#include "team/AccountClient.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_accountclient {

// What a call made of the reply: "ok <bytes>" or "error <message>", with
// " signed-out" when the failure means the session is gone.
QString outcome(const QString &path, std::optional<QString> token, std::optional<QJsonObject> body = std::nullopt) {
    // Blocks until the asynchronous call ends, so a failure surfaces here as an ordinary
    // exception. Catching the std::exception base lets API, transfer and size failures all become
    // text. An empty reply gives "ok " with its trailing space, which the 204 row relies on.
    try {
        return QStringLiteral("ok ") + QString::fromUtf8(doduvadiv::waitFor(AccountClient::call(path, token, body)));
    } catch (const std::exception &e) {
        // The suffix follows the message directly: a 401 without a body reads "error Doduvadiv's
        // server answered 401. signed-out".
        return QStringLiteral("error ") + AccountClient::message(e) +
               (AccountClient::isSignedOut(e) ? QStringLiteral(" signed-out") : QString());
    }
}

// Qt Test runs the private slots as tests. Servers are local to a slot, so requests counted in one
// row can't come from another.
class TestAccountClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values must be streamed in the order and with the types of the columns, or Qt Test stops on
    // a type mismatch. Token, body and key are QVariant because a row has to tell "absent" from
    // "present but empty".
    void requests_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("token"); // null: no token
        QTest::addColumn<QVariant>("body");  // null: no body
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QVariant>("key"); // null: header absent
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("sentBody");
        const QVariant none;
        // The question mark has to reach the server as it is. Were the path escaped as a whole, it
        // would arrive as %3F and the query would become part of the route.
        QTest::newRow("GET keeps its query") << "shares?workspace=w1" << QVariant("session-token") << none << QByteArray("GET")
                                             << QByteArray("/shares?workspace=w1") << QVariant("session-token") << QByteArray()
                                             << QByteArray();
        // An empty map is still a value, so isNull() is false and the call gets an empty object.
        // Having a body, even an empty one, is what turns the request into a POST.
        QTest::newRow("empty map is a POST of {}") << "shares/s1/read" << QVariant("session-token") << QVariant(QVariantMap())
                                                   << QByteArray("POST") << QByteArray("/shares/s1/read")
                                                   << QVariant("session-token") << QByteArray("application/json")
                                                   << QByteArray("{}");
        QTest::newRow("compact body") << "comments" << QVariant("session-token")
                                      << QVariant(QVariantMap{{"text", "Hi ü"}, {"n", 2}}) << QByteArray("POST")
                                      << QByteArray("/comments") << QVariant("session-token")
                                      << QByteArray("application/json") << QByteArray("{\"n\":2,\"text\":\"Hi ü\"}");
        QTest::newRow("no token, no header") << "auth/code" << none << QVariant(QVariantMap{{"email", "a@b.c"}})
                                             << QByteArray("POST") << QByteArray("/auth/code") << none
                                             << QByteArray("application/json") << QByteArray("{\"email\":\"a@b.c\"}");
        // QString("") is empty but not null, so the header must be present with an empty value.
        // Compare the row above, where no token means no header.
        QTest::newRow("empty token still sent") << "me" << QVariant(QString("")) << none << QByteArray("GET")
                                                << QByteArray("/me") << QVariant(QString("")) << QByteArray() << QByteArray();
    }
    void requests() {
        QFETCH(QString, path);
        QFETCH(QVariant, token);
        QFETCH(QVariant, body);
        FakeAccountServer server;
        // Answers whatever path comes with success, since here the request matters and the outcome
        // is dropped.
        server.addRoute([](const AccountRequest &) { return ScriptedResponse::json("{}"); });
        // Null variants become std::nullopt, the form in which call() is told that there is no
        // token or no body.
        outcome(path, token.isNull() ? std::nullopt : std::optional<QString>(token.toString()),
                body.isNull() ? std::nullopt : std::optional<QJsonObject>(QJsonObject::fromVariantMap(body.toMap())));
        // One call must make exactly one request. It also ensures that last() below has something
        // to return.
        QCOMPARE(server.requests().size(), 1);
        const AccountRequest &r = server.last();
        QTEST(r.method, "method");
        QTEST(r.rawPath, "rawPath");
        QFETCH(QVariant, key);
        // Presence is compared before the text: a missing header and an empty one would both read
        // as an empty string and look equal.
        QCOMPARE(r.key.has_value(), !key.isNull());
        if (r.key)
            QCOMPARE(QString::fromUtf8(*r.key), key.toString());
        QTEST(r.contentType, "contentType");
        QTEST(r.body, "sentBody");
    }

    // The server's own words are shown when the body is a JSON object whose error.message is a
    // string. The other failing rows break that shape in one place each and fall back to a
    // sentence with the status.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("204 empty") << 204 << QByteArray() << "ok ";
        // A successful body isn't parsed by call(), so text that is no JSON passes through
        // untouched.
        QTest::newRow("200 bytes as they came") << 200 << QByteArray("not json") << "ok not json";
        QTest::newRow("server's message") << 403 << QByteArray(R"({"error":{"message":"Not a member of this team"}})")
                                          << "error Not a member of this team";
        QTest::newRow("HTML 500") << 500 << QByteArray("<html><body>Bad gateway</body></html>")
                                  << "error Doduvadiv's server answered 500.";
        // Here error is a string instead of an object, so there is no message to look up inside
        // it.
        QTest::newRow("error as plain text") << 400 << QByteArray(R"({"error":"text"})")
                                             << "error Doduvadiv's server answered 400.";
        QTest::newRow("message not a text") << 422 << QByteArray(R"({"error":{"message":7}})")
                                            << "error Doduvadiv's server answered 422.";
        QTest::newRow("invalid UTF-8") << 502 << QByteArray("\xff\xfe{\"error\"") << "error Doduvadiv's server answered 502.";
        // 401 carries the signed-out mark, while the 403 row above has a server message too and
        // doesn't get it.
        QTest::newRow("401 signs out") << 401 << QByteArray(R"({"error":{"message":"Session expired"}})")
                                       << "error Session expired signed-out";
        QTest::newRow("401 without a body") << 401 << QByteArray() << "error Doduvadiv's server answered 401. signed-out";
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeAccountServer server;
        server.script("GET", "me", ScriptedResponse::text(body, status));
        QTEST(outcome("me", server.token()), "expected");
    }

    // Bytes that aren't UTF-8 must not cost the rest of the body. "ab" survives and the stray byte
    // 0xFF becomes the replacement character U+FFFD. The exception is caught here directly because
    // outcome() would hide its status and body.
    void invalidUtf8KeepsTheText() {
        FakeAccountServer server;
        server.script("GET", "me", ScriptedResponse::text("ab\xff", 500));
        try {
            doduvadiv::waitFor(AccountClient::call("me", server.token()));
            // Without this line a call that returned normally would skip the catch block and the
            // test would pass.
            QFAIL("a 500 succeeded");
        } catch (const APIError &e) {
            QCOMPARE(e.status(), 500);
            QCOMPARE(e.body(), QStringLiteral("ab\uFFFD"));
        }
    }

    // The limit is inclusive: a body of exactly maxReplyBytes is returned whole.
    void largeReply() {
        FakeAccountServer server;
        const QByteArray big(AccountClient::maxReplyBytes, 'x');
        server.script("GET", "me", ScriptedResponse::text(big, 200));
        QCOMPARE(doduvadiv::waitFor(AccountClient::call("me", server.token())), big);
    }

    // A reply past the limit fails with its own text, unread: refused from
    // its length, or aborted once past the limit, whatever its status.
    void replyOverTheLimit_data() {
        // The chunked rows announce no total, so the client has to count as bytes arrive. The 403
        // row shows that the size error wins over the message normally built from the status.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("post");
        QTest::newRow("GET, Content-Length of 256 MB") << 200 << false << false;
        QTest::newRow("GET, 256 MB chunked") << 200 << true << false;
        QTest::newRow("POST, 256 MB chunked") << 200 << true << true;
        QTest::newRow("403, 256 MB chunked") << 403 << true << false;
    }
    void replyOverTheLimit() {
        QFETCH(int, status);
        QFETCH(bool, chunked);
        QFETCH(bool, post);
        FloodServer server;
        FloodServer::Reply reply;
        reply.status = status;
        reply.prefix = "{\"id\":\"";
        // 268,435,456 bytes, eight times the 32 MB named in the expected message, so a client that
        // failed to stop would stand out clearly.
        reply.bodyBytes = qint64(256) * 1024 * 1024;
        reply.framing = chunked ? FloodServer::Reply::Framing::Chunked : FloodServer::Reply::Framing::Length;
        server.setReply(reply);
        ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, server.url("/api").toString());
        // A failed QCOMPARE returns from the slot at once. The guard still runs then, so later
        // tests don't inherit the address of a server that is gone.
        const auto clear = qScopeGuard(
            [] { ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QString()); });
        QCOMPARE(outcome("me", QStringLiteral("t"), post ? std::optional<QJsonObject>(QJsonObject()) : std::nullopt),
                 "error Refused the reply from 127.0.0.1: larger than 32 MB");
        // The client gives up before the server notices the closed connection, so the count is
        // polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedEarly(), 1, 20000);
        QCOMPARE(server.finished(), 0);
        // Bytes written by the server but still on their way count as sent, hence 32 MB of slack
        // above the limit. The sum stays well below the full body.
        QVERIFY2(server.bodySent() < AccountClient::maxReplyBytes + qint64(32) * 1024 * 1024,
                 qPrintable(QString::number(server.bodySent())));
    }

    // Each identifier lands on the server as one segment, whatever it holds.
    void segments_data() {
        // "encoded" is what segment() must return, and "sent" tells whether a path built from it
        // may leave the client at all.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("sent");
        QTest::newRow("ordinary") << "a1B2-c_3.x~" << "a1B2-c_3.x~" << true;
        QTest::newRow("uuid") << "0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C5B88" << "0F2C6A9E-4B1D-4C39-9E0B-2A7F1D3C5B88" << true;
        // Escaping the slash is enough here: "..%2Fx" is one segment and no longer a step up, so
        // the dots may stay.
        QTest::newRow("climbs") << "../x" << "..%2Fx" << true;
        QTest::newRow("query") << "a?b" << "a%3Fb" << true;
        QTest::newRow("fragment") << "a#b" << "a%23b" << true;
        // The percent sign is itself escaped. Left alone, "%2F" would be decoded to a slash on
        // arrival and name a different identifier.
        QTest::newRow("encoded slash") << "%2F" << "%252F" << true;
        // The letter ü is two bytes in UTF-8, C3 BC, so it becomes two escapes.
        QTest::newRow("space and letters") << "a b/ü" << "a%20b%2F%C3%BC" << true;
        // The URL layer reads "%2E" as "." and drops dot segments: never sent.
        QTest::newRow("parent") << ".." << "%2E%2E" << false;
        QTest::newRow("itself") << "." << "%2E" << false;
        // An empty one would reach the route above it.
        QTest::newRow("empty") << "" << "" << false;
    }
    void segments() {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        QCOMPARE(AccountClient::segment(id), encoded);
        FakeAccountServer server;
        server.addRoute([](const AccountRequest &) { return ScriptedResponse::json("{}"); });
        const QString result = outcome("shares/" + AccountClient::segment(id) + "/read", server.token(), QJsonObject());
        QFETCH(bool, sent);
        if (!sent) {
            // The refusal comes before any network use, which the empty request list confirms.
            QCOMPARE(result, "error API error 0: Invalid server");
            QVERIFY(server.requests().isEmpty());
            return;
        }
        QCOMPARE(result, "ok {}");
        // The fake splits the path and decodes the parts, so getting the raw id back as the middle
        // of three proves the round trip.
        QCOMPARE(server.last().segments, QStringList({"shares", id, "read"}));
        QVERIFY(server.last().query.isEmpty());
    }

    void addresses() {
        FakeAccountServer server;
        // Making the fake is enough to have AccountClient use its address; no override is set by
        // hand.
        QCOMPARE(AccountClient::server(), server.base());
        QCOMPARE(AccountClient::geminiBase(), server.base() + "/v1beta");
        QCOMPARE(AccountClient::fastModel, "gemini-flash-latest");
        QCOMPARE(AccountClient::smartModel, "gemini-pro-latest");
        // Replaces the fake's address with text that is no URL. The call must fail on it and not
        // fall back to the fake, which is still running.
        ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, "not a server");
        QCOMPARE(outcome("me", server.token()), "error API error 0: Invalid server");
        QVERIFY(server.requests().isEmpty());
    }

    // The session token never goes to plain http elsewhere. A proxy on this
    // computer sees every request the client makes to example.com.
    void tokenOnlyToSafeAddresses() {
        LoopbackServer proxy;
        proxy.setHandler([](const ReceivedRequest &) { return ScriptedResponse::json("{}"); });
        // With this proxy set, a plain http request to example.com ends at the local server, so
        // nothing has to leave this computer. The setting is process-wide and is put back by the
        // guard below.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port()));
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, "http://example.com");
        const auto clear = qScopeGuard(
            [] { ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QString()); });
        QCOMPARE(outcome("me", QStringLiteral("session-token")),
                 "error API error 0: Keys are sent only over https or to this computer; refused to send one to example.com");
        // QString() fills the optional with an empty string, which differs from std::nullopt. It
        // must therefore be refused with the same text as a real token.
        QCOMPARE(outcome("me", QString()), outcome("me", QStringLiteral("x"))); // an empty token is a token too
        QVERIFY(proxy.requests().isEmpty());
        QCOMPARE(outcome("auth/code", std::nullopt, QJsonObject{{"email", "a@b.c"}}), "ok {}"); // no token: may go
        // This one request also shows that the proxy does catch the traffic, which gives the empty
        // list above its meaning.
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().first().header("x-goog-api-key"), QByteArray());
    }

    void transportFailures() {
        // Listening briefly lets the system pick a free port. Once closed, nothing answers there
        // and the connection fails below the HTTP level.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QStringLiteral("http://127.0.0.1:%1").arg(port));
        const auto clear = qScopeGuard(
            [] { ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QString()); });
        try {
            doduvadiv::waitFor(AccountClient::call("me", QStringLiteral("t")));
            QFAIL("a closed port answered");
        } catch (const TransferError &e) {
            QCOMPARE(AccountClient::message(e), e.description());
            QVERIFY(!AccountClient::isSignedOut(e));
            // The overload for a stored exception must give the same text as the one for a caught
            // reference.
            QCOMPARE(AccountClient::message(std::make_exception_ptr(e)), e.description());
        }
        // Errors that no request caused are also shown by their own description.
        const DecodeError decode(QStringLiteral("The data couldn't be read because it is missing."));
        QCOMPARE(AccountClient::message(decode), decode.description());
        QCOMPARE(AccountClient::message(APIError::empty()), APIError::empty().description());
    }

    // The address is read from the environment once, as it is: each case runs
    // in a child process of this program with the variable set.
    void environmentAddress_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A variable that is set but empty still counts as the address, so the call fails as
        // invalid.
        QTest::newRow("empty") << "" << "error API error 0: Invalid server";
        QTest::newRow("an address") << "http://127.0.0.1:9/base" << "http://127.0.0.1:9/base/v1beta";
    }
    void environmentAddress() {
        QFETCH(QString, value);
        // The same slot plays parent and child. The parent starts the program again with the
        // variable set, and its presence sends the child into this branch, which keeps it from
        // starting a further process.
        if (qEnvironmentVariableIsSet("DODUVADIV_ACCOUNT_SERVER")) {
            // In the child: the address is the variable's, and a broken one fails before sending.
            QCOMPARE(AccountClient::server(), qEnvironmentVariable("DODUVADIV_ACCOUNT_SERVER"));
            // The empty row makes a call to see it fail; the other just reads the derived address,
            // so nothing has to listen on that port.
            QTEST(value.isEmpty() ? outcome("me", QString()) : AccountClient::geminiBase(), "expected");
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DODUVADIV_ACCOUNT_SERVER", value);
        child.setProcessEnvironment(env);
        // The last argument uses Qt Test's "function:tag" form, so the child runs just the current
        // row.
        child.start(QCoreApplication::applicationFilePath(),
                    {"tst_accountclient", QStringLiteral("environmentAddress:%1").arg(QString::fromUtf8(QTest::currentDataTag()))});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray report = child.readAllStandardOutput();
        // Three passes are initTestCase, the row itself and cleanupTestCase. Checking the count as
        // well as the exit code proves that the row was really run.
        QVERIFY2(child.exitCode() == 0 && report.contains("Totals: 3 passed"), report.constData());
    }

    // One parser wants a fraction of a second, the other wants none, and dateOf() takes either. A
    // text with a zone and a real date thus fills exactly one of the first two columns, and
    // "either" repeats it.
    void timeStamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("with");    // UTC with milliseconds, or empty for none
        QTest::addColumn<QString>("without");
        QTest::addColumn<QString>("either");
        QTest::newRow("fraction Z") << "2026-03-01T10:20:30.123Z" << "2026-03-01T10:20:30.123" << "" << "2026-03-01T10:20:30.123";
        // Digits past the millisecond are cut off: .123456 becomes .123.
        QTest::newRow("long fraction") << "2026-03-01T10:20:30.123456Z" << "2026-03-01T10:20:30.123" << ""
                                       << "2026-03-01T10:20:30.123";
        QTest::newRow("whole seconds") << "2026-03-01T10:20:30Z" << "" << "2026-03-01T10:20:30.000" << "2026-03-01T10:20:30.000";
        // The offset is applied, not dropped: 10:20:30 at +02:00 is 08:20:30 in UTC.
        QTest::newRow("offset") << "2026-03-01T10:20:30+02:00" << "" << "2026-03-01T08:20:30.000" << "2026-03-01T08:20:30.000";
        // Without a zone the instant is unknown, so the text is refused and not taken as local
        // time.
        QTest::newRow("no zone") << "2026-03-01T10:20:30" << "" << "" << "";
        QTest::newRow("no zone, fraction") << "2026-03-01T10:20:30.5" << "" << "" << "";
        QTest::newRow("not a day") << "2026-02-30T10:20:30Z" << "" << "" << "";
        QTest::newRow("date only") << "2026-03-01" << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void timeStamps() {
        QFETCH(QString, text);
        // No date gives a null string, which compares equal to the empty text in the table.
        const auto shown = [](std::optional<QDateTime> d) {
            return d ? d->toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") : QString();
        };
        QTEST(shown(AccountClient::withFractions.date(text)), "with");
        QTEST(shown(AccountClient::withoutFractions.date(text)), "without");
        QTEST(shown(AccountClient::dateOf(text)), "either");
        // Writing a date out and reading it back must give the same instant. Rows that yield no
        // date have nothing to write.
        if (const auto d = AccountClient::dateOf(text))
            QCOMPARE(AccountClient::dateOf(AccountClient::withFractions.text(*d)), d);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAccountClient)
} // namespace tst_accountclient

#include "tst_accountclient.moc"
