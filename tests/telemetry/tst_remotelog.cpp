#include "support/TestMain.h"
#include "telemetry/RemoteLog.h"

#include "TelemetryRig.h"
#include "net/APIError.h"
#include "net/LLMError.h"
#include "net/TransferError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <stdexcept>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace tst_remotelog {

// A remote log started against `host`, its consent a switch the test holds.
struct LogRig {
    std::shared_ptr<std::atomic<bool>> consent = std::make_shared<std::atomic<bool>>(true);
    RemoteLog log{std::chrono::hours(1)}; // periodic sends only when a test asks

    void start(const QString &host, const QString &environment = QStringLiteral("development")) {
        log.start(QStringLiteral("tok-123"), host, environment,
                  {.consent = [c = consent] { return c->load(); },
                   .distinctID = QStringLiteral("ID-1"),
                   .version = QStringLiteral("2.4"),
                   .osVersion = QStringLiteral("debian 12")});
    }
};

QJsonArray recordsOf(const test::ReceivedRequest &request) {
    return test::bodyOf(request)["resourceLogs"][0]["scopeLogs"][0]["logRecords"].toArray();
}

} // namespace tst_remotelog

using namespace tst_remotelog;

class TestRemoteLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void levels() {
        QCOMPARE(RemoteLog::level(5), RemoteLog::Level::Debug);
        QCOMPARE(RemoteLog::level(17), RemoteLog::Level::Error);
        QVERIFY(!RemoteLog::level(7));
        QVERIFY(!RemoteLog::level(0));
        QCOMPARE(RemoteLog::severityText(RemoteLog::Level::Warn), QStringLiteral("WARN"));
    }

    void endpoints_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("https") << "https://logs.example.com" << "https://logs.example.com/i/v1/logs";
        QTest::newRow("trailing slash") << "https://logs.example.com/base/" << "https://logs.example.com/base/i/v1/logs";
        QTest::newRow("loopback http") << "http://127.0.0.1:9" << "http://127.0.0.1:9/i/v1/logs";
        QTest::newRow("remote http") << "http://logs.example.com" << "";
        QTest::newRow("not an address") << "logs example" << "";
        QTest::newRow("empty") << "" << "";
    }
    void endpoints() {
        QFETCH(QString, host);
        QFETCH(QString, endpoint);
        QCOMPARE(RemoteLog::endpoint(host).toString(), endpoint);
    }

    // The whole POST: address, headers, the OTLP envelope and one record.
    void wireFormat() {
        test::ThreadedServer server;
        LogRig rig;
        rig.start(server.url().toString());
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        rig.log.log(RemoteLog::Level::Warn, QStringLiteral("update failed"),
                    {{"b", "x"}, {"a", 42}, {"flag", true}, {"ratio", 1.5}, {"list", QVariantList{1, 2}},
                     {"analyticsDistinctId", "spoofed"}});
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(rig.log.flush(5s));
        QCOMPARE(server.count(), 1);
        const test::ReceivedRequest request = server.requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/i/v1/logs"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = test::bodyOf(request);
        QCOMPARE(body["resourceLogs"].toArray().size(), 1);
        const QJsonArray resource = body["resourceLogs"][0]["resource"]["attributes"].toArray();
        QStringList keys;
        for (const QJsonValue &a : resource)
            keys << a["key"].toString();
        QCOMPARE(keys, (QStringList{"deployment.environment", "os.type", "os.version", "service.name", "service.version"}));
        QCOMPARE(resource[1]["value"]["stringValue"].toString(), QStringLiteral("linux"));
        QCOMPARE(resource[3]["value"]["stringValue"].toString(), QStringLiteral("doduvadiv-linux"));
        const QJsonObject scope = body["resourceLogs"][0]["scopeLogs"][0]["scope"].toObject();
        QCOMPARE(scope, (QJsonObject{{"name", "doduvadiv"}, {"version", "2.4"}}));
        const QJsonObject record = recordsOf(request).at(0).toObject();
        QCOMPARE(record["severityNumber"].toInt(), 13);
        QCOMPARE(record["severityText"].toString(), QStringLiteral("WARN"));
        QCOMPARE(record["body"].toObject(), (QJsonObject{{"stringValue", "update failed"}}));
        bool digits = false;
        const qulonglong nanos = record["timeUnixNano"].toString().toULongLong(&digits);
        QVERIFY(digits);
        QVERIFY(nanos >= qulonglong(before) * 1000000ULL && nanos <= qulonglong(after) * 1000000ULL);
        QCOMPARE(nanos % 1000000ULL, 0ULL);
        const QJsonArray expected{
            QJsonObject{{"key", "a"}, {"value", QJsonObject{{"intValue", "42"}}}},
            QJsonObject{{"key", "analyticsDistinctId"}, {"value", QJsonObject{{"stringValue", "ID-1"}}}},
            QJsonObject{{"key", "b"}, {"value", QJsonObject{{"stringValue", "x"}}}},
            QJsonObject{{"key", "flag"}, {"value", QJsonObject{{"boolValue", true}}}},
            QJsonObject{{"key", "ratio"}, {"value", QJsonObject{{"doubleValue", 1.5}}}},
        };
        QCOMPARE(record["attributes"].toArray(), expected);
    }

    // Each row's prefix, followed by text that must not leave, is sent as the prefix alone.
    void forwardedPrefixes_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message"); // empty: nothing is sent
        QTest::addColumn<int>("severity");
        QCOMPARE(RemoteLog::forwarded().size(), 27);
        for (const RemoteLog::Forwarded &row : RemoteLog::forwarded())
            QTest::newRow(qPrintable(row.prefix)) << row.prefix + QStringLiteral(": secret words of Alice") << row.prefix
                                                  << int(row.level);
        QTest::newRow("errors, no colon") << "errors everywhere" << "error" << 17;
        QTest::newRow("canvas without HTML") << "error: canvas reply had no HTML in 4 tries" << "error: canvas reply had no HTML"
                                             << 13;
        QTest::newRow("heard speech") << "heard: we lose the Acme deal" << "" << 0;
        QTest::newRow("letter case") << "Error: summary failed" << "" << 0;
    }
    void forwardedPrefixes() {
        QFETCH(QString, line);
        QFETCH(QString, message);
        QFETCH(int, severity);
        test::ThreadedServer server;
        LogRig rig;
        rig.start(server.url().toString());
        rig.log.forward(line);
        QCOMPARE(rig.log.waiting(), message.isEmpty() ? 0 : 1);
        if (message.isEmpty())
            return;
        QVERIFY(rig.log.flush(5s));
        QCOMPARE(server.count(), 1);
        const QJsonObject record = recordsOf(server.requests().at(0)).at(0).toObject();
        QCOMPARE(record["body"]["stringValue"].toString(), message);
        QCOMPARE(record["severityNumber"].toInt(), severity);
        QCOMPARE(record["attributes"][1], (QJsonObject{{"key", "source"}, {"value", QJsonObject{{"stringValue", "events.log"}}}}));
        QVERIFY(!server.requests().at(0).body.contains("Alice"));
    }

    // 1,000 waiting at most, oldest out; an address that is no address sends nothing.
    void queueIsBounded() {
        LogRig rig;
        rig.start(QStringLiteral("not an address"));
        for (int i = 0; i < 1001; ++i)
            rig.log.log(RemoteLog::Level::Info, QStringLiteral("r%1").arg(i));
        QCOMPARE(rig.log.waiting(), 1000);
        QCOMPARE(rig.log.posts(), 0);
    }

    // The 100th waiting record sends at once, the oldest 100.
    void hundredSendsAtOnce() {
        test::ThreadedServer server;
        LogRig rig;
        rig.start(server.url().toString());
        for (int i = 0; i < 99; ++i)
            rig.log.log(RemoteLog::Level::Info, QStringLiteral("r%1").arg(i));
        QCOMPARE(rig.log.waiting(), 99);
        QCOMPARE(rig.log.posts(), 0);
        rig.log.log(RemoteLog::Level::Info, QStringLiteral("r99"));
        QTRY_COMPARE(server.count(), 1);
        QCOMPARE(rig.log.waiting(), 0);
        const QJsonArray records = recordsOf(server.requests().at(0));
        QCOMPARE(records.size(), 100);
        QCOMPARE(records.first()["body"]["stringValue"].toString(), QStringLiteral("r0"));
    }

    // While a POST is in flight records collect; a later send takes the oldest 100 of 250.
    void inFlightThenOneBatch() {
        LogRig rig;
        // Each POST hangs for a second and a half, then its connection drops.
        test::ThreadedServer server([](const test::ReceivedRequest &) {
            test::ScriptedResponse slow;
            slow.chunks = {{1500, QByteArray("{")}};
            slow.dropAfterChunks = true;
            return slow;
        });
        rig.start(server.url().toString());
        for (int i = 0; i < 100; ++i)
            rig.log.log(RemoteLog::Level::Info, QStringLiteral("first"));
        QTRY_COMPARE(server.count(), 1);
        for (int i = 0; i < 250; ++i)
            rig.log.log(RemoteLog::Level::Info, QStringLiteral("r%1").arg(i));
        QCOMPARE(rig.log.waiting(), 250);
        // A flush while the POST hangs returns at once, sending nothing.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.log.flush(10s));
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(rig.log.posts(), 1);
        // Once it has ended, one send takes the oldest 100.
        QTest::qWait(2500);
        QVERIFY(rig.log.flush(5s));
        QCOMPARE(rig.log.posts(), 2);
        QCOMPARE(rig.log.waiting(), 150);
        QTRY_COMPARE(server.count(), 2);
        const QJsonArray second = recordsOf(server.requests().at(1));
        QCOMPARE(second.size(), 100);
        QCOMPARE(second.first()["body"]["stringValue"].toString(), QStringLiteral("r0"));
    }

    // A flush whose POST stalls gives up at its limit, long before the POST's own time-out.
    void flushGivesUpAtItsLimit() {
        test::ThreadedServer server([](const test::ReceivedRequest &) { return test::stalling(); });
        LogRig rig;
        rig.start(server.url().toString());
        rig.log.log(RemoteLog::Level::Info, QStringLiteral("app quit"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.log.flush(2s));
        QVERIFY2(clock.elapsed() < 9000, "waited for the POST's own time-out");
        QCOMPARE(server.count(), 1);
    }

    void levelsAndConsentDecideWhatQueues() {
        LogRig production;
        production.start(QStringLiteral("not an address"), QStringLiteral("production"));
        production.log.forward(QStringLiteral("audio replay finished"));
        production.log.log(RemoteLog::Level::Info, QStringLiteral("kept"));
        QCOMPARE(production.log.waiting(), 1);

        LogRig development;
        development.start(QStringLiteral("not an address"));
        development.log.forward(QStringLiteral("audio replay finished"));
        QCOMPARE(development.log.waiting(), 1);

        // Before start nothing is kept; with consent off neither log nor forward keeps anything.
        LogRig off;
        off.log.log(RemoteLog::Level::Error, QStringLiteral("early"));
        off.start(QStringLiteral("not an address"));
        QCOMPARE(off.log.waiting(), 0);
        off.consent->store(false);
        off.log.log(RemoteLog::Level::Error, QStringLiteral("x"));
        off.log.forward(QStringLiteral("session started"));
        QCOMPARE(off.log.waiting(), 0);
    }

    void describe_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("code");
        QTest::newRow("HTTP status") << 0 << "APIError" << "doduvadiv" << qint64(401);
        QTest::newRow("exit status") << 1 << "LLMError" << "doduvadiv" << qint64(3);
        QTest::newRow("transfer") << 2 << "TransferError" << "doduvadiv" << qint64(int(TransferError::Code::TimedOut) + 1);
        QTest::newRow("standard") << 3 << "runtime_error" << "std" << qint64(0);
        QTest::newRow("plain") << 4 << "Error" << "doduvadiv" << qint64(0);
    }
    void describe() {
        QFETCH(int, which);
        QFETCH(QString, type);
        QFETCH(QString, domain);
        QFETCH(qint64, code);
        const QString secret = QStringLiteral("token sk-secret at /home/alice");
        auto kindOf = [&]() -> ErrorKind {
            try {
                switch (which) {
                case 0:
                    throw APIError::http(401, secret);
                case 1:
                    throw LLMError::failed(3, secret);
                case 2:
                    throw TransferError::timedOut();
                case 3:
                    throw std::runtime_error(secret.toStdString());
                default:
                    throw Error(secret);
                }
            } catch (const std::exception &e) {
                return ErrorKind::of(e);
            }
        };
        const QVariantMap attributes = RemoteLog::describe(kindOf());
        QCOMPARE(attributes, (QVariantMap{{"error.type", type}, {"error.domain", domain}, {"error.code", code}}));
        QVERIFY(RemoteLog::describe(std::nullopt).isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRemoteLog)
#include "tst_remotelog.moc"
