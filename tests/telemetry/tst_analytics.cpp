/*
 * Checks what the analytics client and its remote log send, and when they stay silent.
 * AnalyticsRig wires both to one loopback server on its own thread; tests set the consent, call
 * start(), track something and then read the arrived requests through events() or records(), which
 * flush both queues first. A counter per path keeps a request from being returned twice. Since the
 * rig leaves starting and consent to the test, the order of those calls is part of what is tested.
 */
#include "support/TestMain.h"
#include "telemetry/Analytics.h"

#include "TelemetryRig.h"
#include "base/Settings.h"
#include "support/TestEnv.h"
#include "telemetry/RemoteLog.h"

#include <QDir>
#include <QJsonArray>
#include <QSettings>
#include <QTest>
#include <QUuid>

#include <stdexcept>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace tst_analytics {

// Analytics and its remote log on private settings, both aimed at one loopback server.
struct AnalyticsRig {
    // First, so that the private settings are in place before the other members are built and
    // until they are gone.
    test::TestEnv env;
    test::ThreadedServer server;
    // With an interval of an hour no timer fires during a test, so records leave when the test
    // flushes.
    RemoteLog remote{std::chrono::hours(1)};
    // Declared after `remote`, whose address it is given, and therefore destroyed before it.
    std::unique_ptr<Analytics> analytics;
    qsizetype seen = 0; // requests already handed out by `sent`

    // How many of the server's requests each path's reader has seen.
    qsizetype seenEvents = 0;
    // Kept apart from seenEvents because one flush can bring requests for both paths. events()
    // moves its own counter past all of them, and records() must still find the log requests among
    // them.
    qsizetype seenRecords = 0;

    // Builds the client but doesn't start it, so a test can write settings first. The defaults
    // describe an installed copy that is allowed to send.
    explicit AnalyticsRig(bool installed = true, QString host = {}, QString key = QStringLiteral("phc_project"),
                          bool demo = false) {
        // Tests for null, not for empty: an empty host is passed on as it is, which the "no host"
        // row needs.
        if (host.isNull())
            host = server.url().toString();
        BundleInfo bundle;
        bundle.analyticsKey = key;
        bundle.analyticsHost = host;
        // `folder` is where the client keeps its own Analytics.ini; the interval matches the
        // remote log's, so nothing leaves on a timer here either.
        analytics = std::make_unique<Analytics>(Analytics::Context{
            .bundle = bundle,
            .installed = installed,
            .demo = demo,
            .appLanguage = QStringLiteral("de"),
            .version = QStringLiteral("2.4"),
            .osVersion = QStringLiteral("debian 12"),
            .folder = env.configHome(),
            .remoteLog = &remote,
            .interval = std::chrono::hours(1),
        });
    }
    // Sends what waits in both queues; returns the requests to `path` not seen before.
    QList<test::ReceivedRequest> sent(const QByteArray &path, qsizetype &seen) {
        // Waits up to 5 seconds for the flush to signal its end. The server answers from another
        // thread, so blocking here doesn't hold its reply up.
        analytics->client().beginFlush()->tryAcquire(1, 5000);
        // Both queues are emptied whichever path was asked for, so a later call for the other path
        // may find its requests already delivered.
        remote.flush(5s);
        const QList<test::ReceivedRequest> all = server.requests();
        QList<test::ReceivedRequest> found;
        for (qsizetype i = seen; i < all.size(); ++i)
            if (all[i].path == path)
                found.append(all[i]);
        // Moves past requests of every path, not just the matching ones. With 2 seen and 5
        // arrived, indexes 2 to 4 are examined and the next call starts at 5.
        seen = all.size();
        return found;
    }
    // Joins the batches of all new requests into one list, so a test needn't care how the events
    // were split up.
    QJsonArray events() {
        QJsonArray all;
        for (const test::ReceivedRequest &r : sent("/batch/", seenEvents))
            for (const QJsonValue &e : test::bodyOf(r)["batch"].toArray())
                all.append(e);
        return all;
    }
    // Log records sit three levels deep in the OpenTelemetry JSON. Only the first resource and
    // scope of each request are read; if a key is missing the array is empty and adds nothing.
    QJsonArray records() {
        QJsonArray all;
        for (const test::ReceivedRequest &r : sent("/i/v1/logs", seenRecords))
            for (const QJsonValue &e : test::bodyOf(r)["resourceLogs"][0]["scopeLogs"][0]["logRecords"].toArray())
                all.append(e);
        return all;
    }
};

// Returns the attribute's typed value as compact JSON, such as {"intValue":"1"}, so a comparison
// covers the type as well as the content. A key that isn't there gives a null string.
QString attribute(const QJsonValue &record, const QString &key) {
    for (const QJsonValue &a : record["attributes"].toArray())
        if (a["key"].toString() == key)
            return QString::fromUtf8(QJsonDocument(a["value"].toObject()).toJson(QJsonDocument::Compact));
    return {};
}

} // namespace tst_analytics

using namespace tst_analytics;

// Tests that touch settings build their own TestEnv, directly or through the rig, so a consent
// stored by one isn't found by the next.
class TestAnalytics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first row is the case that starts. Each row that refuses changes a single input from it,
    // so a failure points at one condition.
    void startConditions_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("host"); // null: the loopback server
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("devAllowed");
        QTest::addColumn<bool>("started");
        QTest::newRow("installed copy") << true << QString() << "phc" << false << false << true;
        QTest::newRow("no token") << true << QString() << "" << false << false << false;
        // The literal becomes an empty but non-null string. The rig therefore keeps it, whereas
        // QString() in the other rows is replaced by the loopback address.
        QTest::newRow("no host") << true << "" << "phc" << false << false << false;
        QTest::newRow("http to a remote host") << true << "http://ingest.example.com" << "phc" << false << false << false;
        QTest::newRow("not an address") << true << "ingest example" << "phc" << false << false << false;
        QTest::newRow("demo mode") << true << QString() << "phc" << true << false << false;
        QTest::newRow("development copy") << false << QString() << "phc" << false << false << false;
        QTest::newRow("development copy allowed") << false << QString() << "phc" << false << true << true;
    }
    void startConditions() {
        QFETCH(bool, installed);
        QFETCH(QString, host);
        QFETCH(QString, key);
        QFETCH(bool, demo);
        QFETCH(bool, devAllowed);
        QFETCH(bool, started);
        // The rig has to come before the settings below, because its TestEnv is what makes them
        // private.
        AnalyticsRig rig(installed, host, key, demo);
        Settings::setValue(QStringLiteral("shareUsageStats"), true);
        if (devAllowed)
            Settings::setValue(QStringLiteral("analyticsInDevBuilds"), true);
        rig.analytics->start();
        QCOMPARE(rig.analytics->isStarted(), started);
        // The test never starts the remote log itself, so it is the client's start() that has to
        // do it, under the same conditions.
        QCOMPARE(rig.remote.isStarted(), started);
        // Called in the refused cases too: tracking without a start must neither fail nor leave an
        // event behind.
        rig.analytics->track(QStringLiteral("app_launched"), {{"setup_complete", true}});
        const QJsonArray events = rig.events();
        QCOMPARE(events.size(), started ? 1 : 0);
        if (!started)
            return;
        QCOMPARE(events[0]["properties"]["dev_build"].toBool(), !installed);
        // A development copy's remote log keeps debug records too.
        rig.remote.log(RemoteLog::Level::Debug, QStringLiteral("servers scanned"));
        // The flush inside events() has already sent the twin of app_launched, so the count covers
        // just the debug record: 1 in a development copy, 0 in an installed one.
        QCOMPARE(rig.remote.waiting(), installed ? 0 : 1);
    }

    // The consent is read at each call; no value, or one of another type, is off.
    void consent_data() {
        // QVariant as the column type lets a row store a value of any type, or none at all.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // QVariant's own conversion would turn "yes" and 1 into true, so these two rows fail if
        // the consent is read with a plain toBool().
        QTest::newRow("text") << QVariant(QStringLiteral("yes")) << false;
        QTest::newRow("number") << QVariant(1) << false;
    }
    void consent() {
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        test::TestEnv env;
        // For the row "absent" nothing is written, so the key is truly missing rather than stored
        // as an empty value.
        if (stored.isValid())
            Settings::setValue(QStringLiteral("shareUsageStats"), stored);
        QCOMPARE(Analytics::enabled(), on);
    }

    // Off: not one request from start to the last flush, and nothing made while off is kept.
    void consentOffSendsNothingAndSwitchesWithoutRestart() {
        // No consent is stored, yet start() succeeds: consent decides on each call and not at the
        // start, so it can change without a restart.
        AnalyticsRig rig;
        rig.analytics->start();
        QVERIFY(rig.analytics->isStarted());
        rig.analytics->track(QStringLiteral("meeting_started"), {{"app", "manual"}});
        rig.analytics->error(QStringLiteral("recap"), std::nullopt);
        rig.remote.forward(QStringLiteral("session started"));
        QCOMPARE(rig.events().size(), 0);
        QCOMPARE(rig.records().size(), 0);
        // The two reads above flushed both queues and look at one path each; the server's total
        // also rules out a request to some other path.
        QCOMPARE(rig.server.count(), 0);

        // Stores the consent as well as acting on it, as the static enabled() reads it back from
        // the settings.
        rig.analytics->setEnabled(true);
        QVERIFY(Analytics::enabled());
        rig.analytics->track(QStringLiteral("meeting_ended"), {{"duration_min", 2}});
        const QJsonArray events = rig.events();
        // One event and not two: meeting_started, tracked while consent was off, was dropped and
        // didn't wait for the switch.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0]["event"].toString(), QStringLiteral("meeting_ended"));
        // The one record is the twin of meeting_ended; the line forwarded while off is gone too.
        QCOMPARE(rig.records().size(), 1);

        // Switching off empties what waits: it never leaves.
        rig.analytics->track(QStringLiteral("hint_opened"), {});
        // A single event stays in the queue because it is short of a full batch and the interval
        // is an hour.
        QCOMPARE(rig.analytics->client().waiting(), 1);
        rig.analytics->setEnabled(false);
        QCOMPARE(rig.analytics->client().waiting(), 0);
        rig.analytics->track(QStringLiteral("hint_opened"), {});
        QCOMPARE(rig.events().size(), 0);
    }

    // One batch: the project token, the event with its super-properties and library,
    // an upper-case distinct id kept beside the settings; the remote twin at info.
    void eventsAndTheirRemoteTwins() {
        AnalyticsRig rig;
        Settings::setValue(QStringLiteral("shareUsageStats"), true);
        rig.analytics->start();
        rig.analytics->track(QStringLiteral("meeting_ended"), {{"app", "other"}, {"duration_min", 1}, {"saved", true}});
        // A local counter, since this test needs the raw request with its headers and not just the
        // events that events() extracts.
        qsizetype from = 0;
        const QList<test::ReceivedRequest> posts = rig.sent("/batch/", from);
        // Brings the rig's counter up to date by hand; otherwise the later events() would return
        // meeting_ended again beside the error.
        rig.seenEvents = rig.server.requests().size();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json"));
        // The project token travels in the body as api_key, not in a header.
        QVERIFY(posts[0].header("authorization").isEmpty());
        const QJsonObject body = test::bodyOf(posts[0]);
        QCOMPARE(body["api_key"].toString(), QStringLiteral("phc_project"));
        const QJsonObject event = body["batch"][0].toObject();
        const QString id = rig.analytics->distinctID();
        QCOMPARE(id, id.toUpper());
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(event["distinct_id"].toString(), id);
        // Opens the file directly to show that the id was written to the client's own file; the
        // next check shows it isn't among the app's settings.
        QCOMPARE(QSettings(QDir(rig.env.configHome()).filePath("Analytics.ini"), QSettings::IniFormat).value("distinctID").toString(), id);
        QVERIFY(!Settings::contains(QStringLiteral("distinctID")));
        QVERIFY(!QUuid::fromString(event["uuid"].toString()).isNull());
        QVERIFY(QDateTime::fromString(event["timestamp"].toString(), Qt::ISODateWithMs).isValid());
        const QJsonObject properties = event["properties"].toObject();
        // Compares the whole object, so a property added to events later fails here until it is
        // listed.
        QCOMPARE(properties, (QJsonObject{{"app", "other"}, {"duration_min", 1}, {"saved", true}, {"app_language", "de"},
                                          {"dev_build", false}, {"$lib", "doduvadiv-linux"}, {"$lib_version", "2.4"}}));
        // The first sent() flushed the remote log as well. seenRecords is still 0, so its request
        // is found now.
        const QJsonArray records = rig.records();
        QCOMPARE(records.size(), 1);
        // The remote text is the event's name with the underscore turned into a space.
        QCOMPARE(records[0]["body"]["stringValue"].toString(), QStringLiteral("meeting ended"));
        QCOMPARE(records[0]["severityNumber"].toInt(), 9);
        // OpenTelemetry's JSON writes 64-bit integers as strings, hence "1" in quotes under
        // intValue.
        QCOMPARE(attribute(records[0], "duration_min"), QStringLiteral("{\"intValue\":\"1\"}"));
        QCOMPARE(attribute(records[0], "analyticsDistinctId"), QStringLiteral("{\"stringValue\":\"%1\"}").arg(id));

        // An error report: "app_error" with the kind, and at error level remotely, never at info.
        try {
            // The message stands for text that must not leave the machine. The type of the
            // exception may be sent, its what() may not.
            throw std::runtime_error("model said: Alice's secret");
        } catch (const std::exception &e) {
            // The handler catches the base class, yet the kind expected below is runtime_error, so
            // it comes from the object's real type.
            rig.analytics->error(QStringLiteral("recap"), ErrorKind::of(e));
        }
        const QJsonArray errors = rig.events();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0]["properties"]["kind"].toString(), QStringLiteral("runtime_error"));
        QCOMPARE(errors[0]["properties"]["area"].toString(), QStringLiteral("recap"));
        const QJsonArray twin = rig.records();
        // Exactly one record: the error report replaces the usual info twin of an event and does
        // not add to it.
        QCOMPARE(twin.size(), 1);
        QCOMPARE(twin[0]["body"]["stringValue"].toString(), QStringLiteral("recap failed"));
        QCOMPARE(twin[0]["severityNumber"].toInt(), 17);
        QCOMPARE(attribute(twin[0], "error.type"), QStringLiteral("{\"stringValue\":\"runtime_error\"}"));
        QCOMPARE(attribute(twin[0], "error.domain"), QStringLiteral("{\"stringValue\":\"std\"}"));
        QCOMPARE(attribute(twin[0], "error.code"), QStringLiteral("{\"intValue\":\"0\"}"));
        // Goes through every request of this test, events and logs alike, since either could carry
        // the message.
        for (const test::ReceivedRequest &r : rig.server.requests())
            QVERIFY(!r.body.contains("Alice"));
    }

    void permissionsReportChangesOnly() {
        AnalyticsRig rig;
        Settings::setValue(QStringLiteral("shareUsageStats"), true);
        // Not started yet: the state is kept, nothing is sent.
        rig.analytics->permission(QStringLiteral("calendar"), true);
        QVERIFY(Analytics::storedBool(QStringLiteral("analyticsPermission.calendar")));
        rig.analytics->start();
        // Repeats the state stored before the start, so it is no change and sends nothing.
        rig.analytics->permission(QStringLiteral("calendar"), true);
        rig.analytics->permission(QStringLiteral("microphone"), true);
        rig.analytics->permission(QStringLiteral("microphone"), true);
        rig.analytics->permission(QStringLiteral("microphone"), false);
        const QJsonArray events = rig.events();
        // Of the four calls after the start two send: the microphone's first true, which had no
        // stored state, and its change to false. The calendar's true and the repeated true are
        // silent.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0]["properties"]["granted"].toBool(), true);
        QCOMPARE(events[1]["properties"]["granted"].toBool(), false);
        QCOMPARE(events[1]["properties"]["permission"].toString(), QStringLiteral("microphone"));
    }

    // At most 1,000 events wait; batches of at most 50.
    void queueBounds() {
        // This server never finishes a reply, so the first batch stays under way and no later one
        // can leave.
        test::ThreadedServer stall([](const test::ReceivedRequest &) { return test::stalling(); });
        AnalyticsRig stalled(true, stall.url().toString());
        Settings::setValue(QStringLiteral("shareUsageStats"), true);
        stalled.analytics->start();
        // The fiftieth event completes a batch, which goes out without a flush or the timer.
        for (int i = 0; i < 50; ++i)
            stalled.analytics->track(QStringLiteral("hint_opened"), {});
        // Polls, because the request arrives on the server's thread some time after track() has
        // returned.
        QTRY_COMPARE(stall.count(), 1);
        QCOMPARE(test::bodyOf(stall.requests()[0])["batch"].toArray().size(), 50);
        for (int i = 0; i < 1100; ++i)
            stalled.analytics->track(QStringLiteral("hint_opened"), {});
        // With sending blocked, 1,100 more events exceed the limit, and the queue stops at 1,000
        // instead of growing.
        QCOMPARE(stalled.analytics->client().waiting(), 1000);
    }

    // Two keys disappear entirely, while an exception keeps its entry with the type or module and
    // has its value blanked. The key "value" itself stays, as an empty string.
    void scrub() {
        const QJsonObject scrubbed = Analytics::scrub(QJsonObject{
            {"url", "https://intranet/acme"},
            {"referring_application", "mail"},
            {"keep", 1},
            {"$exception_list", QJsonArray{QJsonObject{{"type", "Error"}, {"value", "Alice's token"}},
                                            QJsonObject{{"value", "x"}, {"module", "m"}}}}});
        QCOMPARE(scrubbed, (QJsonObject{{"keep", 1},
                                        {"$exception_list", QJsonArray{QJsonObject{{"type", "Error"}, {"value", ""}},
                                                                        QJsonObject{{"value", ""}, {"module", "m"}}}}}));
        // Anything but a list of objects is left as it is.
        const QJsonObject odd{{"$exception_list", "text"}};
        QCOMPARE(Analytics::scrub(odd), odd);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
