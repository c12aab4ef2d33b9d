// A new user's way through the real setup window on a real display (Xvfb
// with openbox): a fresh data folder, a back end chosen and checked for real
// (the fake claude found where an install puts it, or an OpenAI-compatible
// service on loopback), setup finished, and then a call on the private sound
// server that starts listening instead of bringing setup back.
#include "support/TestMain.h"
#include "AppDelegate.h"
#include "screens/setup/AIProviderPicker.h"
#include "screens/setup/SetupView.h"
#include "screens/setup/SetupWindowController.h"

#include "base/Settings.h"
#include "host/AppHost.h"
#include "support/CompatibleService.h"
#include "support/FakeSetup.h"
#include "support/PulseTools.h"
#include "support/TestEnv.h"
#include "support/DesktopTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_setup_walk {

test::XvfbDisplay *g_display = nullptr;

class TestSetupWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        DODUVADIV_REQUIRE_AUDIO("parecord");
    }

    void newUserConnectsAndACallStartsListening_data() {
        QTest::addColumn<QString>("provider");
        QTest::newRow("Claude Code") << "claudeCode";
        QTest::newRow("OpenAI-compatible") << "openaiCompatible";
    }
    void newUserConnectsAndACallStartsListening() {
        QFETCH(QString, provider);
        const AIProvider chosen = *AIProvider::fromRawValue(provider);
        test::TestEnv env;
        test::CompatibleService service;
        service.models = {"good-2"};
        // The tool where an install puts it, in a home of its own, also on PATH.
        QTemporaryDir home;
        const QString bin = home.filePath(QStringLiteral(".local/bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(test::fakeProgram("claude"), bin + QStringLiteral("/claude")));
        FakeEnv environment;
        environment.set("HOME", home.path().toUtf8())
            .set("PATH", (bin + u':' + qEnvironmentVariable("PATH")).toUtf8())
            .set("FAKE_SCENARIO", "answer");

        // The service menu on "Custom": the only address ever asked is the one typed.
        Settings::setValue(QStringLiteral("compatiblePreset"), QStringLiteral("Custom"));

        AppDelegate delegate;
        delegate.start();
        AppModel *model = delegate.host()->model();
        QVERIFY(!model->settings()->setupComplete());
        auto *setup = dynamic_cast<SetupWindowController *>(&model->setupWindow());
        QVERIFY(setup);
        // A fresh folder: setup is what the user sees first.
        QTRY_VERIFY_WITH_TIMEOUT(setup->window() && setup->window()->isVisible() && setup->view(), 10000);
        SetupView *view = setup->view();
        QCOMPARE(view->step(), SetupView::Step::Welcome);
        QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
        QCOMPARE(view->step(), SetupView::Step::AI);

        // The AI step: nothing usable yet, so no way on.
        AIProviderPicker *picker = view->stepView()->findChild<AIProviderPicker *>();
        QVERIFY(picker);
        QTRY_VERIFY(picker->isVisible());
        QVERIFY(!view->forwardButton()->isEnabled());
        auto *card = picker->findChild<QAbstractButton *>(QStringLiteral("card:") + provider);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(model->providers()->provider(), std::optional<AIProvider>(chosen));
        if (chosen == AIProvider::OpenAICompatible) {
            // The address field is there, and the address typed into it is the one checked.
            QLineEdit *address = nullptr;
            for (QLineEdit *e : picker->findChildren<QLineEdit *>(QStringLiteral("baseURL")))
                if (e->isVisible())
                    address = e;
            QVERIFY(address);
            address->selectAll();
            QTest::keyClicks(address, service.base());
        }
        QPushButton *check = nullptr;
        for (QPushButton *b : picker->findChildren<QPushButton *>(QStringLiteral("check")))
            if (b->isVisible())
                check = b;
        QVERIFY(check);
        QVERIFY(!view->forwardButton()->isEnabled());
        QSignalSpy finished(picker, &AIProviderPicker::checkFinished);
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        QVERIFY2(picker->ok(), qPrintable(picker->message().value_or(QString())));
        if (chosen == AIProvider::ClaudeCode) {
            // The check ran the tool: the pass is the model's, kept in the settings.
            QVERIFY(model->providers()->claudeCodeReady());
            QCOMPARE(picker->statusText(), AIProviderPicker::connectedText);
        } else {
            QVERIFY(service.server.requests().size() >= 2); // listed, then a model answered
            QCOMPARE(model->providers()->compatibleBaseURL(), service.base());
        }
        QVERIFY(model->providers()->isConfigured());

        // On through the other steps to the end.
        QTRY_VERIFY(view->forwardButton()->isEnabled());
        for (int guard = 0; view->step() != SetupView::Step::Permissions && guard < 10; ++guard) {
            QTRY_VERIFY(view->forwardButton()->isEnabled());
            QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
        }
        QCOMPARE(view->step(), SetupView::Step::Permissions);
        QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
        QVERIFY(model->settings()->setupComplete());
        QTRY_VERIFY_WITH_TIMEOUT(!setup->window()->isVisible(), 10000);

        // A meeting application starts recording: listening starts; setup stays away.
        QProcess call;
        call.start("parecord", {"--client-name=ZOOM VoiceEngine", "--file-format=wav", env.tempDir() + "/call.wav"});
        QVERIFY(call.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(model->live()->isActive(), 40000);
        QVERIFY(!setup->window()->isVisible());
        test::stopProcess(call);
        model->live()->stop(AppModel::callEndedReason, false, true);
        QTRY_VERIFY_WITH_TIMEOUT(!model->live()->isActive(), 20000);
    }
};

int runSetupWalk(int argc, char **argv) {
    return test::runOnDesktop<TestSetupWalk>(argc, argv, 1920, 1080, g_display);
}

DODUVADIV_TEST_FUNCTION(runSetupWalk)

} // namespace tst_setup_walk

#include "tst_setup_walk.moc"
