// A browser sign-in finished through the real program: the running instance
// (this test's app model) starts the sign-in, the browser is played against
// the loopback account server, and the "doduvadiv://sso" link it hands back
// opens a later launch of the real program, which passes it to the first.
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"
#include "host/AppLinks.h"
#include "host/SingleInstance.h"

#include <QProcess>

using namespace doduvadiv;

namespace tst_handoff_integration {

using Rig = test::TeamModelRig;

class TestHandoffIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLinkFromTheBrowserSignsInTheRunningInstance() {
        Rig rig(false);
        rig.server.notices.append(Rig::notice("n1", "comment", rig.alpha));
        auto model = rig.build();
        SingleInstance first;
        QCOMPARE(first.claim(rig.env.root(), {}), SingleInstance::Outcome::First);
        connect(&first, &SingleInstance::argumentsReceived, model.get(), [&model](const QStringList &arguments) {
            for (const QString &argument : arguments)
                AppLinks::open(*model, QUrl(argument));
        });

        model->browserSignIn()->startSignIn(TeamTools::Provider::Google);
        QCOMPARE(rig.opened->size(), 1);
        const QString code = test::FakeAccountServer::browse(rig.opened->last());
        QVERIFY2(!code.startsWith("status"), qPrintable(code));
        rig.recorder->calls.clear();

        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DODUVADIV_DATA_DIR", rig.env.root());
        environment.insert("XDG_CONFIG_HOME", rig.env.configHome());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        later.setProcessEnvironment(environment);
        later.start(test::appProgram(), {"doduvadiv://sso?code=" + code});
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(model->account()->signedIn(), 10000);
        QVERIFY(rig.env.keychain().get(AccountSession::tokenAccount()).value_or(QString()).size() > 0);
        QCOMPARE(model->account()->account()->email, QString("me@team.test"));
        QTRY_VERIFY_WITH_TIMEOUT(model->teams()->teams().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model->inbox()->inbox().has_value(), 10000);
        QCOMPARE(model->inbox()->inbox()->notifications.size(), size_t(1));
        QTRY_VERIFY(rig.recorder->calls.contains("main.show -"));
        QVERIFY(!rig.log(*model).contains(code)); // the code is never logged
        model->retire();
    }
};

} // namespace tst_handoff_integration

using tst_handoff_integration::TestHandoffIntegration;
DODUVADIV_TEST_GUILESS_MAIN(TestHandoffIntegration)
#include "tst_handoff_integration.moc"
