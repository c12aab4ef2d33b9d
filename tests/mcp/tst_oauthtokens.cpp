/*
 * Checks how OAuth tokens are written to and read from JSON, when they count as expired, and how
 * sign-in errors are worded for the user. The token tests start from one set of required values
 * and add only the optional fields they are about. Expiry is measured against a manual clock that
 * is shared for the whole run, so it must be installed before the first test and taken out after
 * the last. The remaining tests are tables in which each row changes one thing.
 */
#include "support/TestMain.h"
#include "base/Clock.h"
#include "base/JSON.h"
#include "mcp/OAuthError.h"
#include "mcp/OAuthTokens.h"

#include <QtTest>

using namespace doduvadiv;

namespace {
// Fills just the four fields that reading insists on. The refresh token, client secret and expiry
// stay unset, so a test can add them one at a time.
OAuthTokens required() {
    OAuthTokens t;
    t.accessToken = QStringLiteral("at");
    t.tokenEndpoint = QStringLiteral("https://auth.example.com/token");
    t.clientID = QStringLiteral("client-1");
    t.resource = QStringLiteral("https://mcp.example.com/mcp");
    return t;
}
} // namespace

class TestOAuthTokens : public QObject {
    Q_OBJECT
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

private Q_SLOTS:
    // isExpired takes no time as an argument, so the clock has to be replaced globally. The test
    // keeps its own pointer to the same clock to compute expiry times from it.
    void initTestCase() { Clock::setShared(clock); }
    void cleanupTestCase() { Clock::setShared(nullptr); }

    void roundTrip() {
        const OAuthTokens minimal = required();
        const QJsonObject json = minimal.toJson();
        // QJsonObject returns its keys sorted, hence the alphabetical list. Unset optional fields
        // are left out entirely and not written as null.
        QCOMPARE(json.keys(), (QStringList{"accessToken", "clientID", "resource", "tokenEndpoint"}));
        QCOMPARE(OAuthTokens::fromJson(json), minimal);

        OAuthTokens full = required();
        full.refreshToken = QStringLiteral("rt");
        full.clientSecret = QStringLiteral("s3cret");
        // The 250 ms are there on purpose: they make the stored number end in .25, so that
        // rounding to whole seconds would be noticed.
        full.expiresAt = QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7, 250), Qt::UTC);
        const QJsonObject fullJSON = full.toJson();
        QCOMPARE(fullJSON.size(), 7);
        // Seconds since 2001-01-01, with the fraction.
        QCOMPARE(fullJSON.value("expiresAt").toDouble(), JSON::referenceSeconds(*full.expiresAt));
        // Makes sure the fraction really reached the JSON; with a whole number, the comparison
        // above could not show that it survives.
        QVERIFY(fullJSON.value("expiresAt").toDouble() != std::floor(fullJSON.value("expiresAt").toDouble()));
        QCOMPARE(OAuthTokens::fromJsonText(full.toJsonText()), full);

        // An absent expiry equals only an absent one.
        OAuthTokens other = full;
        other.expiresAt.reset();
        QVERIFY(!(other == full));
    }

    // Each of the first six rows breaks a single field of an otherwise complete object. An
    // optional field of the wrong type, such as an expiry given as text, must reject the whole
    // object too: reading it as absent would make the tokens look as if they never expired.
    void strictReading_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no access token") << QByteArray(R"({"tokenEndpoint":"t","clientID":"c","resource":"r"})");
        QTest::newRow("no token endpoint") << QByteArray(R"({"accessToken":"a","clientID":"c","resource":"r"})");
        QTest::newRow("no client") << QByteArray(R"({"accessToken":"a","tokenEndpoint":"t","resource":"r"})");
        QTest::newRow("no resource") << QByteArray(R"({"accessToken":"a","tokenEndpoint":"t","clientID":"c"})");
        QTest::newRow("access token a number")
            << QByteArray(R"({"accessToken":1,"tokenEndpoint":"t","clientID":"c","resource":"r"})");
        QTest::newRow("expiry as text")
            << QByteArray(R"({"accessToken":"a","tokenEndpoint":"t","clientID":"c","resource":"r","expiresAt":"soon"})");
        QTest::newRow("not JSON") << QByteArray("mcp-oauth garbage");
        // Valid JSON, but not an object.
        QTest::newRow("a list") << QByteArray("[]");
    }
    void strictReading() {
        QFETCH(QByteArray, text);
        QVERIFY(!OAuthTokens::fromJsonText(QString::fromUtf8(text)));
    }

    void expiry_data() {
        QTest::addColumn<std::optional<int>>("secondsAhead");
        QTest::addColumn<bool>("expired");
        // This row and the next enclose the margin: tokens count as expired about a minute early,
        // so that they do not run out on the way to the server.
        QTest::newRow("59 s ahead") << std::optional<int>(59) << true;
        QTest::newRow("61 s ahead") << std::optional<int>(61) << false;
        QTest::newRow("already past") << std::optional<int>(-5) << true;
        // Without an expiry there is nothing to compare, so only a refusal by the server can show
        // that such a token has ended.
        QTest::newRow("no expiry") << std::optional<int>() << false;
    }
    void expiry() {
        QFETCH(std::optional<int>, secondsAhead);
        QFETCH(bool, expired);
        OAuthTokens t = required();
        // The manual clock does not move between this line and the check, so one second on either
        // side of the margin is enough for a stable result.
        if (secondsAhead)
            t.expiresAt = clock->now().addSecs(*secondsAhead);
        QCOMPARE(t.isExpired(), expired);
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        // Longer than the 200 characters that a message keeps of the server's reply, so 50 of
        // these are cut off.
        const QString long250 = QString(250, QLatin1Char('x'));
        QTest::newRow("denied") << OAuthError::denied("state mismatch").description()
                                << "Sign-in was not completed (state mismatch)";
        QTest::newRow("bad response, long") << OAuthError::badResponse(long250).description()
                                            << "Sign-in failed: " + QString(200, QLatin1Char('x'));
        QTest::newRow("bad response, short") << OAuthError::badResponse("0123456789").description()
                                             << "Sign-in failed: 0123456789";
        // Characters are what a reader sees: a flag is one, not four code units.
        QTest::newRow("bad response, flags") << OAuthError::badResponse(QString(300, QLatin1Char('a')).replace(0, 1, "🇩🇪")).description()
                                             << "Sign-in failed: 🇩🇪" + QString(199, QLatin1Char('a'));
        QTest::newRow("no metadata") << OAuthError::noMetadata().description()
                                     << "This server doesn't publish sign-in details";
        QTest::newRow("no registration") << OAuthError::noRegistration().description()
                                         << "This server doesn't let new apps sign in; paste an access token instead";
        QTest::newRow("timed out") << OAuthError::timedOut().description() << "Sign-in timed out";
    }
    void errorTexts() {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(description, expected);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestOAuthTokens)
#include "tst_oauthtokens.moc"
