/*
 * Runs the consent switches, the update button and dialog, and the admin figures against real
 * telemetry objects, and checks what they show, store and send. Most tests build a TelemetryRig,
 * give its loopback server a handler, and put widgets on the objects that Telemetry hands out.
 * They then click, or emit signals on the scripted update source, and read back widget texts,
 * stored settings or the requests the server recorded. Handlers, settings and the admin key have
 * to be in place before the widget or click that uses them. The dialog test needs no server and
 * drives a ScriptedSource directly.
 */
#include "support/TestMain.h"
#include "screens/settings/AboutTab.h"
#include "screens/settings/AdminStatsView.h"
#include "widgets/CountMeToggle.h"
#include "widgets/ShareUsageToggle.h"
#include "screens/setup/WelcomeStep.h"
#include "support/UiShots.h"
#include "screens/settings/UpdateButton.h"
#include "widgets/UpdateCheckDialog.h"

#include "base/Settings.h"
#include "screens/settings/PrefsShots.h"
#include "support/AppModelRig.h"
#include "support/LoopbackServer.h"
#include "telemetry/Telemetry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_telemetrysettings {

// An update source whose next check the test decides.
class ScriptedSource : public Updater {
public:
    // Left empty, with no failure set either, it makes check() report that nothing is newer.
    std::optional<Found> next;
    QString failure;
    bool inProgress() const override { return false; }
    // The co_return makes this a coroutine, so both errors are kept in the task and reach the
    // caller when it awaits, not at the call. A failure wins over a found version: with failure
    // "x" and next 2.5, the awaiting dialog gets "x".
    QCoro::Task<Found> check() override {
        if (!failure.isEmpty())
            throw UpdateError(1, failure);
        if (!next)
            throw UpdateError(UpdateError::noUpdate, QStringLiteral("nothing newer"));
        co_return *next;
    }
};

// The real telemetry of a development copy aimed at a loopback statistics
// service and releases list, with the admin key in the Secret Service.
struct TelemetryRig {
    // The order of these members matters: the constructor takes folders, keychain and URLs from
    // model and server, and passes source on to Telemetry. All three must exist by then, and they
    // are destroyed after telemetry's own pointer.
    test::AppModelRig model;
    test::LoopbackServer server;
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    std::shared_ptr<Telemetry> telemetry;

    TelemetryRig() {
        BundleInfo bundle;
        bundle.statsURL = server.url("/v1/").toString();
        bundle.releasesURL = server.url("/releases").toString();
        // Settings folder and keychain come from the model's test environment, so a key a test
        // puts in model.env.keychain() is the one the usage count finds. The source is shared,
        // which lets a test emit its signals later.
        telemetry = std::make_shared<Telemetry>(Telemetry::Context{.bundle = bundle,
                                                                   .installed = false,
                                                                   .demo = false,
                                                                   .version = QStringLiteral("2.4"),
                                                                   .appLanguage = QStringLiteral("en"),
                                                                   .settingsFolder = model.env.configHome(),
                                                                   .keychain = model.env.keychain(),
                                                                   .remoteLog = nullptr,
                                                                   .interval = std::chrono::hours(1),
                                                                   .updateSource = source});
    }
    // Gives an AppModel the same Telemetry object the test holds, in place of the one in the model
    // rig's services.
    AppServices services() const {
        AppServices s = model.services();
        s.telemetry = telemetry;
        return s;
    }
};

// The second version entry has no name, to check that it is shown as "?". There are nine weeks
// because the view shows only the last six, W4 to W9.
const QByteArray statsReply = R"({"installs":1234,"active7":321,"active30":777,
    "versions":[{"version":"2.4","n":300},{"n":21}],"languages":[{"lang":"de","n":200},{"lang":"en","n":121}],
    "weeks":[{"week":"W1","installs":1,"active":1},{"week":"W2","installs":2,"active":2},{"week":"W3","installs":3,"active":3},
             {"week":"W4","installs":4,"active":4},{"week":"W5","installs":5,"active":5},{"week":"W6","installs":6,"active":6},
             {"week":"W7","installs":7,"active":7},{"week":"W8","installs":8,"active":8},{"week":"W9","installs":9,"active":9}]})";

// Builds a JSON list of releases v1.0, v1.1 and so on, each with 10 downloads; a count of 0 gives
// "[]". The day is i % 9 + 1, which stays one digit so the leading 0 in the date holds: i = 8
// gives 09 and i = 9 gives 01 again.
QByteArray releases(int count) {
    QByteArray list = "[";
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + R"({"tag_name":"v1.)" + QByteArray::number(i) +
                R"(","published_at":"2026-11-0)" + QByteArray::number(i % 9 + 1) + R"(T00:00:00Z","assets":[{"download_count":10}]})";
    return list + "]";
}

} // namespace tst_telemetrysettings

using namespace tst_telemetrysettings;

class TestTelemetrySettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both switches start from the stored consent and change it only through their owners.
    void consentSwitches() {
        TelemetryRig rig;
        // Stored before the switches are built, since they take their first state from these
        // values.
        Settings::setValue(QStringLiteral("shareUsageStats"), true);
        Settings::setValue(QStringLiteral("anonymousID"), QStringLiteral("6F1C2B0A-0000-4000-8000-000000000001"));
        Settings::setValue(QStringLiteral("countMeAsUser"), true);
        rig.server.setHandler([](const test::ReceivedRequest &) { return test::ScriptedResponse::text({}, 204); });
        app::ShareUsageToggle share(*rig.telemetry->analytics());
        app::CountMeToggle count(*rig.telemetry->usageCount());
        QVERIFY(share.toggle()->isChecked());
        QVERIFY(count.toggle()->isChecked());
        QCOMPARE(share.toggle()->text(), QStringLiteral("Share anonymous usage stats"));
        QCOMPARE(count.toggle()->text(), QStringLiteral("Count me as a user"));
        QVERIFY(count.findChildren<QLabel *>().first()->text().contains("system version"));
        share.toggle()->click();
        QCOMPARE(Settings::value("shareUsageStats").toBool(), false);
        // Off with an identifier: the forget goes at once and erases it.
        count.toggle()->click();
        // That the first recorded request is the forget also shows that turning off usage sharing
        // sent nothing to this server.
        QVERIFY(rig.server.waitForRequests(1));
        QCOMPARE(rig.server.requests()[0].path, QByteArray("/v1/forget"));
        // The identifier goes once the reply has been handled in the event loop, hence the
        // polling.
        QTRY_VERIFY(!Settings::contains("anonymousID"));
        QVERIFY(!Settings::boolean("countMeAsUser"));
    }

    // Placed in "About" after the release notes; the Admin section only when the settings allow it.
    void aboutTabPlacesThem() {
        TelemetryRig rig;
        rig.server.setHandler([](const test::ReceivedRequest &) { return test::ScriptedResponse::json("[]"); });
        AppModel model(AppPaths::dataFolder(std::nullopt), rig.services());
        app::AboutTab plain(model);
        QVERIFY(plain.findChild<app::ShareUsageToggle *>());
        QVERIFY(plain.findChild<app::CountMeToggle *>());
        QVERIFY(plain.findChild<app::UpdateButton *>());
        QVERIFY(!plain.findChild<QPushButton *>("checkForUpdates")); // not the installed copy
        QVERIFY(!plain.findChild<app::AdminStatsView *>());
        // The setup's first step asks for both consents too.
        app::WelcomeStep welcome(model);
        QVERIFY(welcome.findChild<app::ShareUsageToggle *>());
        QVERIFY(welcome.findChild<app::CountMeToggle *>());
        // The step is never shown, so no window gives it a size and the shot needs one set by
        // hand.
        welcome.resize(600, 640);
        QVERIFY(!test::saveShot(&welcome, QStringLiteral("setup-welcome-consents")).isEmpty());
        // The third argument is what adds the Admin section; the plain tab above leaves it out.
        app::AboutTab admin(model, nullptr, true);
        QVERIFY(admin.findChild<app::AdminStatsView *>());
        QVERIFY(admin.section("Admin"));
        // The tabs and the step are still alive here. Being declared after the model, they are
        // destroyed before it.
        model.retire();
    }

    void updateButtonFollowsTheState() {
        TelemetryRig rig;
        AppUpdater &updater = *rig.telemetry->updater();
        int checks = 0;
        QWidget host;
        // The host owns the button and deletes it. The callback counts in a local declared
        // earlier, which therefore outlives both.
        auto &button = *new app::UpdateButton(updater, [&] { ++checks; }, &host);
        host.show();
        // With the host on screen, a hidden button can only be hidden by its own state.
        QVERIFY(!button.isVisible());
        // The updater passes the source's signal on to the button within this call, so the checks
        // that follow need no wait.
        Q_EMIT rig.source->updateFound("2.5", false);
        QVERIFY(button.isVisible());
        QCOMPARE(button.button()->text(), QStringLiteral("Install Update (2.5)…"));
        test::saveShot(&button, "update-button-available");
        button.button()->click();
        QCOMPARE(checks, 1);
        int installs = 0;
        // The ready update brings its own install callback. From here a click runs that one and no
        // longer the check, so the check count stays at 1.
        Q_EMIT rig.source->readyToInstall("2.6", [&] { ++installs; });
        QCOMPARE(button.button()->text(), QStringLiteral("Restart to Update (2.6)"));
        test::saveShot(&button, "update-button-ready");
        button.button()->click();
        QCOMPARE(installs, 1);
        QCOMPARE(checks, 1);
    }

    // Version and failure select the path through ScriptedSource::check(): both empty ends in its
    // noUpdate error, which the dialog must word as good news and not as a failed check.
    void updateDialogSaysWhatTheCheckFound_data() {
        QTest::addColumn<QString>("version"); // empty: none newer
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("up to date") << "" << "" << "You're up to date.";
        QTest::newRow("available") << "2.5" << "" << "Doduvadiv 2.5 is available.";
        QTest::newRow("failed") << "" << "the update's signature doesn't check out"
                                << "Couldn't check for updates: the update's signature doesn't check out";
    }
    void updateDialogSaysWhatTheCheckFound() {
        QFETCH(QString, version);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Declared before the dialog, which uses it by reference.
        ScriptedSource source;
        if (!version.isEmpty())
            source.next = Updater::Found{version, QUrl("https://example.com/notes")};
        source.failure = failure;
        app::UpdateCheckDialog dialog(source);
        dialog.show();
        QTRY_VERIFY(!dialog.isChecking());
        QCOMPARE(dialog.message()->text(), message);
        QCOMPARE(dialog.releaseNotes()->isVisible(), !version.isEmpty());
        // The list of software-update programs depends on the machine running the test, so the
        // expectation asks the same function as the dialog.
        QCOMPARE(dialog.openUpdates()->isVisible(), !version.isEmpty() && !app::UpdateCheckDialog::softwareUpdates().isEmpty());
        test::saveShot(&dialog, "update-dialog-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    }

    // Loading, then loaded; a failed refresh keeps the figures; without a key, failed at once.
    void adminStatsStates() {
        TelemetryRig rig;
        QVERIFY(rig.model.env.keychain().set(QStringLiteral("admin-key"), UsageCount::adminKeyAccount));
        // The handler captures this by reference, so changing it later makes the same server
        // refuse the next stats request.
        int statsStatus = 200;
        rig.server.setHandler([&](const test::ReceivedRequest &r) {
            // Releases are answered normally throughout, so in the second load only the stats
            // request fails.
            if (r.path.startsWith("/releases"))
                return test::ScriptedResponse::json(releases(12));
            return test::ScriptedResponse::json(statusOk(statsStatus) ? statsReply : QByteArray(), statsStatus);
        });
        app::AdminStatsView view(*rig.telemetry->usageCount());
        view.resize(560, 320);
        QVERIFY(view.texts().contains("Loading usage…"));
        test::saveShot(&view, "admin-stats-loading");
        view.show();
        // Attached after show() but still in time: the figures need server replies, which arrive
        // only once the event loop runs.
        QSignalSpy loaded(&view, &app::AdminStatsView::loaded);
        QVERIFY(loaded.wait(5000));
        const QStringList texts = view.texts();
        // The 120 downloads are 12 releases with 10 each. The texts go through fromUtf8 because of
        // the middle dots.
        for (const char *text : {"1234", "installs", "321", "active this week", "777", "active in 30 days", "120",
                                    "downloads", "2.4 · 300   ? · 21", "de · 200   en · 121"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + " in " + texts.join(" | ")));
        // value(0) gives an empty string when no text matches, so a missing chart fails the check
        // below instead of reading past the list.
        const QString weeks = texts.filter("new,").value(0);
        QVERIFY(weeks.startsWith("W4: 4 new, 4 active") && weeks.endsWith("W9: 9 new, 9 active"));
        // Only the first six releases are listed, in the order of the reply, while the download
        // total above counts all twelve.
        QVERIFY(texts.contains("v1.0 · 10\nv1.1 · 10\nv1.2 · 10\nv1.3 · 10\nv1.4 · 10\nv1.5 · 10"));
        test::saveShot(&view, "admin-stats-loaded");

        statsStatus = 401;
        view.refreshButton()->click();
        // The button is off from the click until the load ends, so a second click can't start an
        // overlapping refresh.
        QVERIFY(!view.refreshButton()->isEnabled());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(view.error().value_or(QString()), QStringLiteral("The stats service answered 401"));
        QVERIFY(view.texts().contains("1234"));

        // Setting no value removes the key. The new view uses the same UsageCount, so this also
        // checks that the key isn't remembered from the earlier loads.
        QVERIFY(rig.model.env.keychain().set(std::nullopt, UsageCount::adminKeyAccount));
        app::AdminStatsView keyless(*rig.telemetry->usageCount());
        keyless.resize(560, 200);
        keyless.show();
        QSignalSpy done(&keyless, &app::AdminStatsView::loaded);
        // A load that fails for want of a key also ends in loaded, and does so from the event
        // loop, after the spy is attached.
        QVERIFY(done.wait(5000));
        QVERIFY(keyless.texts().contains("No stats endpoint or admin key"));
        test::saveShot(&keyless, "admin-stats-failed");
        // Other paths are exempt. A stats request from the view without a key would fail here too.
        for (const test::ReceivedRequest &r : rig.server.requests())
            QVERIFY(r.path != "/v1/stats" || r.header("authorization") == "Bearer admin-key");
    }

    // Two loads at once: only the newer one lands.
    void onlyTheNewestLoadLands() {
        TelemetryRig rig;
        QVERIFY(rig.model.env.keychain().set(QStringLiteral("admin-key"), UsageCount::adminKeyAccount));
        int asked = 0;
        rig.server.setHandler([&](const test::ReceivedRequest &r) {
            if (r.path.startsWith("/releases"))
                return test::ScriptedResponse::json("[]");
            // The first answer comes late and says something else.
            test::ScriptedResponse reply = test::ScriptedResponse::json(
                ++asked == 1 ? QByteArray(statsReply).replace("1234", "1") : statsReply);
            if (asked == 1) {
                // The body moves into one chunk delayed by 800 and is cleared, so nothing of it
                // goes out at once.
                reply.chunks = {{800, reply.body}};
                reply.body.clear();
            }
            return reply;
        });
        app::AdminStatsView view(*rig.telemetry->usageCount());
        // Starts the load without awaiting it, so the second one can overlap. The pause after it
        // lets this request reach the server first and get the late answer.
        QCoro::connect(view.load(), &view, [] {});
        QTest::qWait(100);
        QCoro::connect(view.load(), &view, [] {});
        QTRY_VERIFY(view.stats().has_value());
        // Outlasts the delay of the first answer. Had that one landed, installs would now be 1,
        // not 1234.
        QTest::qWait(1200);
        QCOMPARE(view.stats()->installs, 1234);
    }

private:
    static bool statusOk(int status) { return status == 200; }
};

DODUVADIV_TEST_MAIN(TestTelemetrySettings)
#include "tst_telemetrysettings.moc"
