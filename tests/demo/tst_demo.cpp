/*
 * Checks how the demo switch, the demo scene and other named values are picked out of a launch's
 * argument list. The lists are written by hand and passed straight to the readers, so the test
 * needs no process of its own for each launch. One data-driven test covers the switch and the
 * scene together, since the same list decides both; the other covers the general reader for names
 * that may occur several times.
 */
#include "support/TestMain.h"
#include "base/LaunchArguments.h"
#include "demo/Demo.h"

#include <QTest>

using namespace doduvadiv;

class TestDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The switch and the scene as each launch reads them.
    void switchRows_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("scene"); // null: none
        QTest::newRow("nothing") << QStringList{"doduvadiv"} << false << QString();
        QTest::newRow("demo") << QStringList{"doduvadiv", "--demo"} << true << QString();
        QTest::newRow("twice, anywhere") << QStringList{"doduvadiv", "--tab", "--demo", "x", "--demo"} << true << QString();
        QTest::newRow("scene alone is no switch") << QStringList{"doduvadiv", "--demo-scene", "panel"} << false << "panel";
        // Only a whole argument counts: neither a value joined on with = nor a prefix turns the
        // switch on.
        QTest::newRow("contains the word") << QStringList{"doduvadiv", "--demo=1", "x--demo"} << false << QString();
        QTest::newRow("scene") << QStringList{"doduvadiv", "--demo", "--demo-scene", "coaching"} << true << "coaching";
        QTest::newRow("first scene wins") << QStringList{"doduvadiv", "--demo-scene", "team", "--demo-scene", "ask"} << false
                                          << "team";
        // With no word after the name there is no value, so the scene is absent and not an empty
        // string.
        QTest::newRow("scene last") << QStringList{"doduvadiv", "--demo", "--demo-scene"} << true << QString();
        QTest::newRow("case kept") << QStringList{"doduvadiv", "--demo", "--demo-scene", "Panel"} << true << "Panel";
        // The word after --demo-scene is taken as it stands, even if it is a switch itself. Here
        // --demo is both the scene's name and the switch.
        QTest::newRow("scene names the next word") << QStringList{"doduvadiv", "--demo-scene", "--demo"} << true << "--demo";
    }
    void switchRows() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, on);
        QFETCH(QString, scene);
        QCOMPARE(Demo::isOn(arguments), on);
        // A null string in the row stands for std::nullopt, because a QString column can't hold an
        // optional.
        QCOMPARE(Demo::scene(arguments), scene.isNull() ? std::nullopt : std::optional<QString>(scene));
    }

    void everyValueAfterAName() {
        // The name occurs three times, but the last has nothing after it, so two values come back.
        const QStringList arguments{"doduvadiv", "--attach", "a.pdf", "--ask", "q", "--attach", "b.png", "--attach"};
        QCOMPARE(LaunchArguments::values(arguments, "--attach"), (QStringList{"a.pdf", "b.png"}));
        QCOMPARE(LaunchArguments::value(arguments, "--attach"), std::optional<QString>("a.pdf"));
        QVERIFY(LaunchArguments::values(arguments, "--tab").isEmpty());
        QVERIFY(LaunchArguments::has(arguments, "--ask"));
        // A mere beginning of --ask doesn't match.
        QVERIFY(!LaunchArguments::has(arguments, "--as"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
