/*
 * Checks which settings an app model leaves in the store when it starts as a demo, and that an
 * ordinary start leaves no such presets. The demo test puts opposite values in place first, starts
 * a model with the row's scene, waits until it has settled, and then compares the store with the
 * model's own view of it. It ends the model and reads once more, as the presets have to outlast
 * it.
 */
#include "support/TestMain.h"
#include "model/AppModel.h"

#include "base/Settings.h"
#include "support/AppModelRig.h"

#include <QTest>

using namespace doduvadiv;

class TestDemoPresets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A demo model writes its presets before it reads its settings; they stay afterwards.
    void presets_data() {
        QTest::addColumn<QString>("scene"); // null: none given
        QTest::addColumn<bool>("splashSkipped");
        QTest::newRow("no scene") << QString() << true;
        QTest::newRow("welcome") << "welcome" << false;
        // The scene name is compared with its case, so "Welcome" counts as some other scene and
        // the splash is skipped.
        QTest::newRow("other case") << "Welcome" << true;
        QTest::newRow("panel") << "panel" << true;
    }
    void presets() {
        QFETCH(QString, scene);
        QFETCH(bool, splashSkipped);
        test::AppModelRig rig;
        // Both switches start as true, so the false expected below can't come from a default: the
        // demo must have overwritten them.
        Settings::setValue(QStringLiteral("countMeAsUser"), true);
        Settings::setValue(QStringLiteral("autoDetect"), true);
        Settings::setValue(QStringLiteral("anonymousID"), QStringLiteral("6F1C2B0A-0000-4000-8000-000000000001"));
        // The rig's services are changed before the model is constructed, because the demo flag
        // and the scene have to be there when it writes its presets.
        AppServices services = rig.services();
        services.demo = true;
        services.demoScene = scene.isNull() ? std::nullopt : std::optional<QString>(scene);
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        QVERIFY(test::AppModelRig::settled(*model));
        QCOMPARE(Settings::value("setupComplete").toBool(), true);
        QVERIFY(model->settings()->setupComplete());
        QCOMPARE(Settings::boolean("autoDetect"), false);
        QVERIFY(!model->settings()->autoDetect());
        QCOMPARE(Settings::boolean("useMirn"), false);
        QCOMPARE(Settings::boolean("answerMode"), true);
        QCOMPARE(Settings::boolean("countMeAsUser"), false);
        QCOMPARE(Settings::boolean("signInSplashSkipped"), splashSkipped);
        // Written directly, not through the counting switch: no forget is queued.
        QVERIFY(!Settings::contains("forgetPending"));
        model->retire();
        model.reset();
        QCOMPARE(Settings::boolean("answerMode"), true);
    }

    void noDemoWritesNoPresets() {
        test::AppModelRig rig;
        auto model = rig.build();
        QVERIFY(test::AppModelRig::settled(*model));
        // Asks for the key and not its value, since the useMirn preset is false and would read
        // like a setting never written.
        QVERIFY(!Settings::contains("useMirn"));
        QVERIFY(!Settings::contains("signInSplashSkipped"));
        model->retire();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDemoPresets)
#include "tst_demopresets.moc"
