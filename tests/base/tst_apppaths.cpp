#include "base/AppPaths.h"
#include "base/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace doduvadiv;

class TestAppPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rootFromEnvironmentIsCreatedOwnerOnly() {
        test::TestEnv env;
        qputenv("DODUVADIV_DATA_DIR", (env.tempDir() + "/a/b/c").toUtf8());
        const QString root = AppPaths::rootDirectory();
        QCOMPARE(root, env.tempDir() + "/a/b/c");
        QVERIFY(QFileInfo(root).isDir());
        QCOMPARE(QFileInfo(root).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void rootDefaultsToXdgDataHome() {
        test::TestEnv env;
        qunsetenv("DODUVADIV_DATA_DIR");
        QCOMPARE(AppPaths::rootDirectory(), env.tempDir() + "/share/Doduvadiv");
    }

    void workspaceFromSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("selected");
        QTest::newRow("valid") << "0123456789abcdef" << true;
        QTest::newRow("upper case") << "0123456789ABCDEF" << false;
        QTest::newRow("15 digits") << "0123456789abcde" << false;
        QTest::newRow("17 digits") << "0123456789abcdef0" << false;
        QTest::newRow("path") << "../../../etc/xyz" << false;
        QTest::newRow("trailing newline") << "0123456789abcdef\n" << false;
    }
    void workspaceFromSettings() {
        QFETCH(QString, stored);
        QFETCH(bool, selected);
        test::TestEnv env;
        Settings::setValue("activeWorkspace", stored);
        AppPaths::resetForTesting();
        if (selected) {
            QCOMPARE(AppPaths::activeWorkspace(), std::optional<QString>(stored));
            QCOMPARE(AppPaths::supportDirectory(), env.root() + "/workspaces/" + stored);
            QVERIFY(QFileInfo(AppPaths::supportDirectory()).isDir());
        } else {
            QVERIFY(!AppPaths::activeWorkspace());
            QCOMPARE(AppPaths::supportDirectory(), env.root());
        }
    }

    void settingTheIdentifier() {
        test::TestEnv env;
        AppPaths::setActiveWorkspace(QStringLiteral("00000000000000aa"));
        QCOMPARE(AppPaths::profileFile(), env.root() + "/workspaces/00000000000000aa/profile.json");
        AppPaths::setActiveWorkspace(std::nullopt);
        QCOMPARE(AppPaths::profileFile(), env.root() + "/profile.json");
        QVERIFY(!AppPaths::validWorkspace(std::nullopt));
        QCOMPARE(AppPaths::validWorkspace(QStringLiteral("abcdefabcdefabcd")), std::optional<QString>("abcdefabcdefabcd"));
    }

    void meetingsAndSessionsDirectoriesAreCreated() {
        test::TestEnv env;
        QVERIFY(!QFileInfo::exists(env.root() + "/meetings"));
        QCOMPARE(AppPaths::meetingsDirectory(), env.root() + "/meetings");
        QCOMPARE(AppPaths::meetingsDirectory(), env.root() + "/meetings");
        QVERIFY(QFileInfo(env.root() + "/meetings").isDir());
        QVERIFY(QFileInfo(AppPaths::sessionsDirectory()).isDir());
        QVERIFY(!QFileInfo::exists(AppPaths::profileFile()));
    }

    void privateTempIsOwnerOnly() {
        const QString dir = AppPaths::privateTempDirectory();
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QFileInfo(dir).permissions() & 0x0077, QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
