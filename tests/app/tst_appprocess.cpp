// The real program as a later launch, talking to a first instance in this test.
#include "model/AppLinks.h"
#include "model/SingleInstance.h"

#include "support/ShellRig.h"
#include "support/TestEnv.h"

#include <QLocalServer>
#include <QProcess>
#include <QTest>

using namespace doduvadiv;

namespace {
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

QProcessEnvironment programEnvironment(const test::TestEnv &env) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DODUVADIV_DATA_DIR", env.root());
    environment.insert("XDG_CONFIG_HOME", env.configHome());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}
} // namespace

class TestAppProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laterLaunchHandsItsLinkToTheFirst() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppModel model(test::recordedServices(recorder));
        recorder->calls.clear();
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        connect(&first, &SingleInstance::argumentsReceived, &model, [&model](const QStringList &arguments) {
            for (const QString &argument : arguments)
                AppLinks::open(model, QUrl(argument));
        });

        QProcess later;
        later.setProcessEnvironment(programEnvironment(env));
        QElapsedTimer timer;
        timer.start();
        later.start(test::appProgram(), {"doduvadiv://meeting/" + uuid.toLower()});
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        qInfo("later launch took %lld ms", timer.elapsed());
        QTRY_VERIFY(recorder->calls.contains("main.show " + uuid));
    }

    void firstThatNeverAnswersEndsTheLaterLaunch() {
        test::TestEnv env;
        QLocalServer mute;
        QVERIFY(mute.listen(SingleInstance::socketPath(env.root())));
        QProcess later;
        later.setProcessEnvironment(programEnvironment(env));
        later.start(test::appProgram(), {"doduvadiv://meeting/" + uuid});
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitCode(), 1);
        QVERIFY(later.readAllStandardError().contains(SingleInstance::notAnsweringText.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestAppProcess)
#include "tst_appprocess.moc"
