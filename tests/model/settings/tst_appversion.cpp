#include "support/TestMain.h"
#include "model/settings/AppVersion.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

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
        QFile entry(prefix + "/share/applications/doduvadiv.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.close();
        QVERIFY(AppVersion::isInstalledCopy(prefix + "/bin", home));
        QVERIFY(AppVersion::isInstalledCopy(prefix + "/bin/", home));
        QVERIFY(AppVersion::isInstalledCopy(home + "/.local/bin", home));
        QVERIFY(!AppVersion::isInstalledCopy(dir.path() + "/build/bin", home));
        QVERIFY(!AppVersion::isInstalledCopy(home + "/.local/bin/x", home));
    }

    void labelAndFeedbackSubject() {
        // The test program is not installed.
        QCOMPARE(AppVersion::label(), "Doduvadiv " + AppVersion::shortVersion() + " (development build)");
        QCOMPARE(AppVersion::feedbackSubject(),
                 "Doduvadiv feedback (" + AppVersion::shortVersion() + ", " + QSysInfo::prettyProductName() + ")");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppVersion)
#include "tst_appversion.moc"
