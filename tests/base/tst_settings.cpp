#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsUntilStored() {
        test::TestEnv env;
        Settings::registerDefaults({{"autoDetect", true}, {"threshold", 60}, {"silenceMinutes", 2.0}, {"meetingLanguage", "en-US"}});
        QCOMPARE(Settings::boolean("autoDetect"), true);
        QCOMPARE(Settings::integer("threshold"), 60);
        QCOMPARE(Settings::number("silenceMinutes"), 2.0);
        QVERIFY(!Settings::contains("autoDetect"));
        Settings::setValue("autoDetect", false);
        Settings::setValue("silenceMinutes", 3.5);
        QCOMPARE(Settings::boolean("autoDetect"), false);
        QCOMPARE(Settings::number("silenceMinutes"), 3.5);
        QVERIFY(Settings::fileName().startsWith(env.configHome()));
        Settings::remove("autoDetect");
        QCOMPARE(Settings::boolean("autoDetect"), true);
        QVERIFY(!Settings::optionalString("neverSet"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
