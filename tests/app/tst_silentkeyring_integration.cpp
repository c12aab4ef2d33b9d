// The real program on a session bus whose keyring never answers: the window
// shows at once, the keyring is reported unavailable once the wait for it
// has run out, and the program goes on serving.
#include "support/TestMain.h"

#include "ProgramProbe.h"
#include "base/Settings.h"
#include "llm/AIProvider.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace doduvadiv;

namespace {
// A line of a child's output, waiting at most `ms`; empty when none came.
QByteArray lineOf(QProcess &process, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < ms)
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}

void end(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

class TestSilentKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowShowsWhileTheKeyringIsSilent() {
        test::TestEnv env;
        // A bus of its own: the test run's keyring answers.
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForStarted(10000));
        const QByteArray address = lineOf(bus, 10000);
        QVERIFY(!address.isEmpty());
        QProcessEnvironment environment = test::programEnvironment(env);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        QProcess keyring;
        keyring.setProcessEnvironment(environment);
        keyring.start(test::fakeProgram(QStringLiteral("silent-secrets")), {});
        QCOMPARE(lineOf(keyring, 10000), QByteArray("ready"));

        // Set up, with a provider whose key lives in the keyring.
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("aiProvider"), AIProvider(AIProvider::Anthropic).rawValue());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(test::appProgram(), {});
        QVERIFY(app.waitForStarted(10000));
        auto log = [&] { return QString::fromUtf8(env.readFile(QStringLiteral("events.log"))); };

        // The first window's contents are drawn before the wait for the keyring ends.
        QByteArray err;
        QElapsedTimer timer;
        timer.start();
        while (!err.contains("Flushing QRegion") && timer.elapsed() < 30000 && app.state() == QProcess::Running) {
            app.waitForReadyRead(100);
            err += app.readAllStandardError();
        }
        QVERIFY2(err.contains("Flushing QRegion"), err.right(2000).constData());
        QVERIFY2(!log().contains(QStringLiteral("keyring")), qPrintable(log()));
        // Then the keyring is reported, and the program answers a later launch.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("error: the keyring did not answer within 5 s")), 30000);
        QCOMPARE(test::socketOwner(env.root()), app.processId());

        end(app);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        end(keyring);
        end(bus);
    }
};

DODUVADIV_TEST_MAIN(TestSilentKeyring)
#include "tst_silentkeyring_integration.moc"
