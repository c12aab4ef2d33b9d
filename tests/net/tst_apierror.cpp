/*
 * Checks how a failed model request is put into words and how failures are sorted. The tables feed
 * raw reply bodies through APIError::readable, and status and body pairs through isModelProblem,
 * each with the exact result expected. The errors are built directly by their factory functions,
 * so no server takes part.
 */
#include "support/TestMain.h"
#include "net/APIError.h"

#include <QtTest>

using namespace doduvadiv;

class TestAPIError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readable_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error object") << "{\"error\":{\"message\":\"Rate limited\"}}" << "Rate limited";
        QTest::newRow("error string") << "{\"error\":\"Bad key\"}" << "Bad key";
        QTest::newRow("top message") << "{\"message\":\"Nope\"}" << "Nope";
        // The message is a number, not a string, so it is not taken and the whole body comes back
        // unchanged.
        const QString numeric = "{\"error\":{\"message\":42}}";
        QTest::newRow("numeric message") << numeric << numeric;
        // The body has 6 + 1994 = 2000 characters and holds no JSON message, so only its first 300
        // are kept.
        const QString html = QStringLiteral("<html>") + QString(1994, QLatin1Char('y'));
        QTest::newRow("html") << html << html.left(300);
        QTest::newRow("array") << "[1,2]" << "[1,2]";
    }
    void readable()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(APIError::readable(body), expected);
    }

    void apiErrorDescriptions()
    {
        QCOMPARE(APIError::http(429, "{\"error\":{\"message\":\"Slow down\"}}").description(), QStringLiteral("API error 429: Slow down"));
        QCOMPARE(APIError::http(0, QStringLiteral("Could not connect.")).description(), QStringLiteral("API error 0: Could not connect."));
        QCOMPARE(APIError::refused(QStringLiteral("safety")).description(), QStringLiteral("Claude declined this request (safety)"));
        QCOMPARE(APIError::noKey().description(), QStringLiteral("No Anthropic API key. Add one in Settings › AI."));
        QCOMPARE(APIError::empty().description(), QStringLiteral("The model returned no text"));
    }

    void modelProblem_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("expected");
        QTest::newRow("404") << 404 << "whatever" << true;
        // A 400 counts only when its body mentions the model, in upper or lower case; a 404 counts
        // whatever the body says.
        QTest::newRow("400 model") << 400 << "Unknown MODEL name" << true;
        QTest::newRow("400 other") << 400 << "bad request" << false;
        QTest::newRow("500 not found") << 500 << "Resource Not Found" << true;
        QTest::newRow("401") << 401 << "invalid key" << false;
    }
    void modelProblem()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, expected);
        QCOMPARE(APIError::http(status, body).isModelProblem(), expected);
    }
    void modelProblemOtherKinds()
    {
        // The same words make an HTTP error count, as in the "500 not found" row, but here they
        // are the reason of a refusal, so the kind of error decides first.
        QVERIFY(!APIError::refused(QStringLiteral("not found")).isModelProblem());
        QVERIFY(!APIError::noKey().isModelProblem());
        QVERIFY(!APIError::empty().isModelProblem());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAPIError)
#include "tst_apierror.moc"
