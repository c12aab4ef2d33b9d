/*
 * Checks what usage counting sends, when it sends it and what it leaves in the settings. Each test
 * builds a UsageRig, which points a UsageCount at a local server, then calls it and compares the
 * requests recorded there with the stored keys. Replies arrive later, so a test waits for
 * answered(n) before it reads settings that a reply changes, and waits a fixed 200 ms where it
 * expects silence. The last tests cover reading the statistics and the release download counts.
 */
#include "support/TestMain.h"
#include "telemetry/UsageCount.h"

#include "audio/CaptureFailure.h"
#include "base/Settings.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace doduvadiv;

namespace tst_usagecount {

// A fixed moment passed to pingIfDue(), so intervals can be tested to the second whatever the
// machine's clock says.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// Usage counting on private settings and keyring, aimed at a loopback
// statistics service that answers `status` to every POST.
struct UsageRig {
    // Members are destroyed in reverse order, so the spy and the UsageCount go before the server
    // and environment they use.
    test::TestEnv env;
    test::LoopbackServer server;
    // Read afresh for each request, so a test can change it between two calls.
    int status = 204;
    std::unique_ptr<UsageCount> usage;
    std::unique_ptr<QSignalSpy> answers;

    // Leaving statsURL out selects the loopback server. Any string given, even an empty one, is
    // used as the address itself.
    explicit UsageRig(bool installed = true, bool demo = false, std::optional<QString> statsURL = std::nullopt) {
        // The handler keeps a pointer to this rig, so the rig must stay where it was built while
        // the server is running.
        server.setHandler([this](const test::ReceivedRequest &) { return test::ScriptedResponse::text({}, status); });
        BundleInfo bundle;
        bundle.statsURL = statsURL.value_or(server.url("/v1/").toString());
        bundle.releasesURL = server.url("/repos/doduvadiv/releases").toString();
        usage = std::make_unique<UsageCount>(UsageCount::Context{
            .bundle = bundle,
            .installed = installed,
            .demo = demo,
            .version = QStringLiteral("2.4"),
            .appLanguage = QStringLiteral("de"),
            .os = QStringLiteral("debian 12"),
            .keychain = env.keychain(),
        });
        // Attached before any request is made, so no reply is missed.
        answers = std::make_unique<QSignalSpy>(usage.get(), &UsageCount::answered);
    }
    // Waits for the n-th reply to have been handled.
    bool answered(int n) { return answers->size() >= n || (QTest::qWaitFor([&] { return answers->size() >= n; }, 5000)); }
    QStringList paths() const {
        QStringList list;
        for (const test::ReceivedRequest &r : server.requests())
            list << QString::fromUtf8(r.path);
        return list;
    }
    // Counts from zero and follows arrival order, so the request behind answered(1) is body(0).
    QJsonObject body(int i) const { return test::bodyOf(server.requests().at(i)); }
};

bool flag(const char *key) { return Settings::boolean(QString::fromLatin1(key)); }

} // namespace tst_usagecount

using namespace tst_usagecount;

class TestUsageCount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only 204 counts; anything else is sent again at the next start.
    void launchCount_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("counted");
        QTest::newRow("204") << 204 << true;
        QTest::newRow("200") << 200 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("500") << 500 << false;
    }
    void launchCount() {
        QFETCH(int, status);
        QFETCH(bool, counted);
        UsageRig rig;
        rig.status = status;
        rig.usage->countFirstLaunch(true);
        QVERIFY(rig.answered(1));
        QCOMPARE(rig.paths(), QStringList{"/v1/launch"});
        QCOMPARE(rig.server.requests()[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(rig.body(0), (QJsonObject{{"version", "2.4"}, {"os", "debian 12"}, {"lang", "de"}, {"existing", true}}));
        QCOMPARE(flag("firstLaunchCounted"), counted);
        // Passing false this time tells the two requests apart: a repeat has to carry the new
        // value, not the one from the first attempt.
        rig.usage->countFirstLaunch(false);
        if (counted) {
            // A request that must not come can only be shown by waiting a while and finding the
            // count unchanged.
            QTest::qWait(200);
            QCOMPARE(rig.server.requests().size(), 1);
        } else {
            QVERIFY(rig.answered(2));
            QCOMPARE(rig.body(1)["existing"].toBool(), false);
        }
    }

    // Demo mode, a development copy and a missing or unsafe address send no launch count.
    void launchCountSkipped_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("statsURL"); // null: the loopback server
        QTest::newRow("demo") << true << true << QString();
        QTest::newRow("development copy") << false << false << QString();
        QTest::newRow("no address") << true << false << "";
        QTest::newRow("not an address") << true << false << "stats example";
        QTest::newRow("http to a remote host") << true << false << "http://stats.example.com/";
    }
    void launchCountSkipped() {
        QFETCH(bool, installed);
        QFETCH(bool, demo);
        QFETCH(QString, statsURL);
        // isNull() singles out the rows that want the loopback server; a string that is merely
        // empty is passed on as the address.
        UsageRig rig(installed, demo, statsURL.isNull() ? std::nullopt : std::optional<QString>(statsURL));
        // Counting is switched on in the rows without demo mode, so there a silent pingIfDue() is
        // due to the copy or the address and not to missing consent. In the demo row the switch is
        // off, which already holds back the ping.
        Settings::setValue(QStringLiteral("countMeAsUser"), !demo);
        rig.usage->countFirstLaunch(false);
        rig.usage->pingIfDue(now);
        QTest::qWait(200);
        QVERIFY(rig.server.requests().isEmpty());
    }

    // Without "Count me as a user" the launch count is the only request, and it carries no id.
    void consentOffOnlyCountsTheLaunch() {
        // The switch is not set here, so this also shows that counting is off until someone turns
        // it on.
        UsageRig rig;
        rig.usage->countFirstLaunch(false);
        rig.usage->pingIfDue(now);
        QVERIFY(rig.answered(1));
        // The launch reply has arrived; the extra wait leaves room for a ping that should not
        // follow.
        QTest::qWait(200);
        QCOMPARE(rig.paths(), QStringList{"/v1/launch"});
        QVERIFY(!rig.body(0).contains("id"));
        // Without consent an identifier is not even created, let alone sent.
        QVERIFY(!Settings::contains(QStringLiteral("anonymousID")));
    }

    void pingDue_data() {
        QTest::addColumn<bool>("installCounted");
        QTest::addColumn<QVariant>("lastActive");
        QTest::addColumn<QString>("event"); // empty: nothing due
        // A ping 60 seconds ago would normally rule out another, but an install not yet counted
        // goes first.
        QTest::newRow("install, whatever the last ping") << false << QVariant(now.addSecs(-60)) << "install";
        // Seven days are 7 × 24 × 3600 = 604800 seconds. Exactly that age is due, and 604799 is
        // not.
        QTest::newRow("a week to the second") << true << QVariant(now.addSecs(-604800)) << "active";
        QTest::newRow("a second short") << true << QVariant(now.addSecs(-604799)) << "";
        // A stored time ahead of now, as after a clock change, is treated as not yet due.
        QTest::newRow("in the future") << true << QVariant(now.addDays(3)) << "";
        QTest::newRow("never") << true << QVariant() << "active";
        // A value that can't be read as a date is handled like no value, so a damaged setting
        // doesn't stop the pings for good.
        QTest::newRow("not a date") << true << QVariant(QStringLiteral("last week")) << "active";
    }
    void pingDue() {
        QFETCH(bool, installCounted);
        QFETCH(QVariant, lastActive);
        QFETCH(QString, event);
        UsageRig rig;
        Settings::setValue(QStringLiteral("countMeAsUser"), true);
        Settings::setValue(QStringLiteral("installCounted"), installCounted);
        // The "never" row has an invalid variant, and the key is then left unset.
        if (lastActive.isValid())
            Settings::setValue(QStringLiteral("lastActivePing"), lastActive);
        rig.usage->pingIfDue(now);
        if (event.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(rig.server.requests().isEmpty());
            return;
        }
        QVERIFY(rig.answered(1));
        const QJsonObject body = rig.body(0);
        QCOMPARE(rig.paths(), QStringList{"/v1/ping"});
        QCOMPARE(body["event"].toString(), event);
        // keys() returns the names sorted, so this pins the exact set of fields: one more or one
        // fewer fails.
        QCOMPARE(body.keys(), (QStringList{"event", "id", "lang", "os", "version"}));
        const QString id = body["id"].toString();
        QCOMPARE(id, id.toUpper());
        // 32 hexadecimal digits and four hyphens make 36, which leaves no room for the braces
        // QUuid adds by default.
        QCOMPARE(id.size(), 36);
        QVERIFY(!QUuid::fromString(id).isNull());
        // The time stored is the one passed in, and an install sets it as well, so the next ping
        // is a week away after either event.
        QCOMPARE(Settings::value(QStringLiteral("lastActivePing")).toDateTime(), now);
        QVERIFY(flag("installCounted"));
    }

    // On, off (forget accepted, everything erased), on again: a new identifier starts over.
    void switchingOffForgets() {
        UsageRig rig;
        // Off before any ping: nothing to forget, nothing queued.
        rig.usage->setEnabled(false);
        QVERIFY(!Settings::contains(QStringLiteral("forgetPending")));

        rig.usage->setEnabled(true);
        rig.usage->pingIfDue(now);
        QVERIFY(rig.answered(1));
        // The first ping creates the identifier; it is kept here to compare with the forget
        // request and with the later one.
        const QString first = Settings::string(QStringLiteral("anonymousID"));
        QVERIFY(!first.isEmpty());

        // Switching off sends the forget by itself; no further call is needed.
        rig.usage->setEnabled(false);
        QVERIFY(rig.answered(2));
        QCOMPARE(rig.paths().last(), QStringLiteral("/v1/forget"));
        QCOMPARE(rig.body(1), (QJsonObject{{"id", first}}));
        for (const char *key : {"forgetPending", "anonymousID", "installCounted", "lastActivePing"})
            QVERIFY2(!Settings::contains(QString::fromLatin1(key)), key);
        // The user's choice has to outlive the erasing, or the next start would not know that
        // counting was turned off.
        QVERIFY(Settings::contains(QStringLiteral("countMeAsUser")));

        rig.usage->setEnabled(true);
        // Only 60 seconds after the first ping nothing would be due, so an install here proves
        // that the old state is really gone.
        rig.usage->pingIfDue(now.addSecs(60));
        QVERIFY(rig.answered(3));
        QCOMPARE(rig.body(2)["event"].toString(), QStringLiteral("install"));
        QVERIFY(rig.body(2)["id"].toString() != first);
    }

    // A refused forget stays queued and goes again at the next start; one
    // accepted after counting was switched back on removes nothing.
    void forgetRetriesAndRespectsTheSwitch() {
        UsageRig rig;
        // A stored identifier stands in for an earlier ping; without one, switching off has
        // nothing to forget.
        Settings::setValue(QStringLiteral("anonymousID"), QStringLiteral("6F1C2B0A-0000-4000-8000-000000000001"));
        Settings::setValue(QStringLiteral("installCounted"), true);
        rig.status = 500;
        rig.usage->setEnabled(false);
        QVERIFY(rig.answered(1));
        QVERIFY(flag("forgetPending"));
        // Switching on again withdraws the queued forget, so it has to be put back by hand for the
        // next step.
        rig.usage->setEnabled(true);
        QVERIFY(!Settings::contains(QStringLiteral("forgetPending")));
        Settings::setValue(QStringLiteral("forgetPending"), true); // as if switched off and on during the request
        rig.status = 204;
        rig.usage->forgetIfPending();
        QVERIFY(rig.answered(2));
        // The forget was accepted with 204, yet the identifier stays because counting is on at
        // that moment. Erasing it would make an active user count as a new install.
        QVERIFY(Settings::contains(QStringLiteral("anonymousID")));
        QVERIFY(flag("installCounted"));

        // A development copy still sends a forget.
        UsageRig development(false);
        Settings::setValue(QStringLiteral("anonymousID"), QStringLiteral("6F1C2B0A-0000-4000-8000-000000000002"));
        // The same kind of copy sends no launch count or ping, but a request to be forgotten is
        // still honoured.
        development.usage->setEnabled(false);
        QVERIFY(development.answered(1));
        QCOMPARE(development.paths(), QStringList{"/v1/forget"});
        QVERIFY(!Settings::contains(QStringLiteral("anonymousID")));
    }

    // The admin key goes only to GET stats, read from the Secret Service at call time.
    void stats_data() {
        QTest::addColumn<bool>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: success
        // Holds an unknown field and a version entry without its name. Both must be accepted: the
        // first is ignored and the second becomes an empty optional.
        const QByteArray good = R"({"installs":12,"active7":5,"active30":9,"extra":1,
            "versions":[{"version":"2.4","n":7},{"n":2}],"languages":[{"lang":"de","n":3}],
            "weeks":[{"week":"2026-W50","installs":2,"active":5}]})";
        QTest::newRow("loaded") << true << 200 << good << "";
        QTest::newRow("no key") << false << 200 << good << "No stats endpoint or admin key";
        // For a launch or a ping 204 means success, but here it brings no figures and so counts as
        // a failure.
        QTest::newRow("204") << true << 204 << QByteArray() << "The stats service answered 204";
        QTest::newRow("401") << true << 401 << QByteArray() << "The stats service answered 401";
        QTest::newRow("500") << true << 500 << QByteArray() << "The stats service answered 500";
        QTest::newRow("missing weeks") << true << 200 << QByteArray(R"({"installs":1,"active7":1,"active30":1,"versions":[],"languages":[]})")
                                       << "decode";
        // Works on a copy, since replace() changes the array in place. "12" occurs once in the
        // text, as the number of installs, and 1e300 is far beyond what an integer holds.
        QTest::newRow("1e300 installs") << true << 200 << QByteArray(good).replace("12", "1e300") << "decode";
        QTest::newRow("html") << true << 200 << QByteArray("<html>") << "decode";
    }
    void stats() {
        QFETCH(bool, key);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        UsageRig rig;
        if (key)
            QVERIFY(rig.env.keychain().set(QStringLiteral("admin-key-1"), UsageCount::adminKeyAccount));
        // Replaces the rig's own handler, whose replies have no body. It refers to this row's
        // locals, which stay alive until the request is over.
        rig.server.setHandler([&](const test::ReceivedRequest &) { return test::ScriptedResponse::json(body, status); });
        try {
            const UsageCount::Stats stats = doduvadiv::waitFor(rig.usage->stats());
            // Rows that expect a failure must throw before this point. The two handlers below tell
            // a refused or impossible request from an unreadable reply.
            QVERIFY(failure.isEmpty());
            QCOMPARE(stats.installs, 12);
            QCOMPARE(stats.active30, 9);
            QCOMPARE(stats.versions.size(), 2);
            QVERIFY(!stats.versions[1].version);
            QCOMPARE(stats.languages[0].lang.value_or(QString()), QStringLiteral("de"));
            QCOMPARE(stats.weeks[0].active, 5);
        } catch (const CaptureFailure &e) {
            QCOMPARE(e.description(), failure);
        } catch (const DecodeError &) {
            QCOMPARE(failure, QStringLiteral("decode"));
        }
        // Without a key the call fails before anything is sent, so there is no request to look at.
        if (!key) {
            QVERIFY(rig.server.requests().isEmpty());
            return;
        }
        // Exactly one request even after an error status: stats() does not try again by itself.
        QCOMPARE(rig.server.requests().size(), 1);
        const test::ReceivedRequest &request = rig.server.requests()[0];
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/v1/stats"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer admin-key-1"));
        QVERIFY(request.body.isEmpty());
    }

    void releases() {
        // The counts of a release's files are added up, 3 + 4 = 7, and the date keeps only the day
        // from the full timestamp. A release without a date gets an empty one, and an empty file
        // list counts as 0.
        const QList<UsageCount::Download> list = UsageCount::downloadsFrom(R"([
            {"tag_name":"v2.4","published_at":"2026-12-01T10:00:00Z","assets":[{"download_count":3},{"download_count":4}]},
            {"tag_name":"v2.3","assets":[]}])");
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].tag, QStringLiteral("v2.4"));
        QCOMPARE(list[0].date, QStringLiteral("2026-12-01"));
        QCOMPARE(list[0].count, 7);
        QCOMPARE(list[1].date, QString());
        QCOMPARE(list[1].count, 0);
        // A missing list is an error, unlike the empty list above. The next line does the same for
        // an object where an array is expected, the shape of an error message.
        QVERIFY_THROWS_EXCEPTION(DecodeError, UsageCount::downloadsFrom(R"([{"tag_name":"v1"}])"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, UsageCount::downloadsFrom(R"({"message":"rate limited"})"));

        // One page of 100, no credentials.
        UsageRig rig;
        rig.server.setHandler([](const test::ReceivedRequest &) {
            return test::ScriptedResponse::json(R"([{"tag_name":"v1","assets":[{"download_count":2}]}])");
        });
        QCOMPARE(doduvadiv::waitFor(rig.usage->downloads()).at(0).count, 2);
        QCOMPARE(rig.server.requests()[0].path, QByteArray("/repos/doduvadiv/releases?per_page=100"));
        QVERIFY(rig.server.requests()[0].header("authorization").isEmpty());
    }
};

// Provides main() without a graphical session. The moc file comes last because it needs the
// complete class above.
DODUVADIV_TEST_GUILESS_MAIN(TestUsageCount)
#include "tst_usagecount.moc"
