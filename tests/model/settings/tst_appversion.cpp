#include "support/TestMain.h"
#include "model/settings/AppVersion.h"
#include "model/settings/Feedback.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace doduvadiv;

class TestAppVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installedCopies() {
        QTemporaryDir dir;
        const QString prefix = dir.path() + "/usr";
        QDir().mkpath(prefix + "/bin");
        QDir().mkpath(prefix + "/share/applications");
        QDir().mkpath(dir.path() + "/build/bin");
        const QString home = dir.path() + "/home";
        QDir().mkpath(home + "/.local/bin");
        // A bin folder is an installed place only with our desktop entry beside it.
        QVERIFY(!AppVersion::isInstalledCopy(prefix + "/bin", home));
        QVERIFY(!AppVersion::isInstalledCopy(prefix + "/libexec/doduvadiv", home));
        QFile entry(prefix + "/share/applications/doduvadiv.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.close();
        QVERIFY(AppVersion::isInstalledCopy(prefix + "/bin", home));
        QVERIFY(AppVersion::isInstalledCopy(prefix + "/bin/", home));
        QVERIFY(AppVersion::isInstalledCopy(home + "/.local/bin", home));
        // The desktop program, which is what shows the version, lies in libexec.
        QVERIFY(AppVersion::isInstalledCopy(prefix + "/libexec/doduvadiv", home));
        QVERIFY(AppVersion::isInstalledCopy(home + "/.local/libexec/doduvadiv", home));
        QVERIFY(!AppVersion::isInstalledCopy(prefix + "/libexec", home));
        QVERIFY(!AppVersion::isInstalledCopy(dir.path() + "/build/libexec/doduvadiv", home));
        QVERIFY(!AppVersion::isInstalledCopy(dir.path() + "/build/bin", home));
        QVERIFY(!AppVersion::isInstalledCopy(home + "/.local/bin/x", home));
    }

    // What `make install` lays out counts as installed; the build tree does not.
    void installedTreeIsAnInstalledCopy() {
        QTemporaryDir stage;
        const QString build = QFileInfo(test::appProgram()).absolutePath() + "/..";
        QProcess install;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DESTDIR", stage.path());
        install.setProcessEnvironment(environment);
        install.start("cmake", {"--install", build, "--prefix", "/usr"});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString desktopProgram = stage.path() + "/usr/libexec/doduvadiv/doduvadiv-app";
        QVERIFY(QFileInfo(desktopProgram).isExecutable());
        const QString home = stage.path() + "/home";
        QVERIFY(AppVersion::isInstalledCopy(QFileInfo(desktopProgram).absolutePath(), home));
        QVERIFY(AppVersion::isInstalledCopy(stage.path() + "/usr/bin", home));
        QVERIFY(!AppVersion::isInstalledCopy(build + "/libexec/doduvadiv", home));
    }

    // Demo mode shows the plain label whatever the copy, and never names the
    // folder of a copy outside the install prefix.
    void labelRule_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("suffix");
        QTest::addColumn<bool>("namesFolder");
        QTest::newRow("installed") << true << false << false << false;
        QTest::newRow("development build") << false << false << true << true;
        QTest::newRow("demo, not installed") << false << true << false << false;
        QTest::newRow("demo, installed") << true << true << false << false;
    }
    void labelRule() {
        QFETCH(bool, installed);
        QFETCH(bool, demo);
        QFETCH(bool, suffix);
        QFETCH(bool, namesFolder);
        QCOMPARE(AppVersion::label(installed, demo),
                 "Doduvadiv " + AppVersion::shortVersion() + (suffix ? " (development build)" : ""));
        const QString folder = QStringLiteral("/home/a/src/doduvadiv/build/libexec/doduvadiv");
        QCOMPARE(AppVersion::outsideFolder(installed, demo, folder), namesFolder ? folder : QString());
    }

    void labelAndFeedbackSubject() {
        // The test program is not installed.
        QCOMPARE(AppVersion::label(), "Doduvadiv " + AppVersion::shortVersion() + " (development build)");
        QCOMPARE(QUrlQuery(Feedback::mail("help@example.com")).queryItemValue("subject", QUrl::FullyDecoded),
                 "Doduvadiv feedback (" + AppVersion::shortVersion() + ", " + QSysInfo::prettyProductName() + ")");
        QCOMPARE(Feedback::mail("help@example.com").path(), QStringLiteral("help@example.com"));
        QCOMPARE(Feedback::subject("?", "Debian GNU/Linux 12 (bookworm)"),
                 QStringLiteral("Doduvadiv feedback (?, Debian GNU/Linux 12 (bookworm))"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppVersion)
#include "tst_appversion.moc"
