// The setup window on a real X display (Xvfb with openbox), as the program
// starts it: on a fresh data root it comes up at the welcome step with the
// keyboard in it, Return from the X server moves on, the window manager's
// close (openbox's Alt+F4) hides it with its step, a reopen brings that step back, and "Run
// setup again" (a show from the start) brings it back on step one.
#include "support/TestMain.h"
#include "AppDelegate.h"
#include "screens/setup/SetupWindowController.h"

#include "host/AppHost.h"
#include "support/TestEnv.h"
#include "support/DesktopTestMain.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Step = SetupView::Step;

namespace tst_setupwindow_x11_integration {

test::XvfbDisplay *g_display = nullptr;
bool g_windowManager = false;

int run(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}

using test::hasXFocus;

class TestSetupWindowX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "xdotool is not installed (scripts/install-deps installs it)");
        if (!g_windowManager)
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "openbox did not start");
    }

    void firstRunWelcomesAndRunSetupAgainStartsOver() {
        test::TestEnv env;
        AppDelegate delegate;
        delegate.start();
        AppModel *model = delegate.host()->model();
        auto *setup = dynamic_cast<SetupWindowController *>(&model->setupWindow());
        QVERIFY(setup);
        QTRY_VERIFY_WITH_TIMEOUT(setup->window() && setup->window()->isActiveWindow(), 10000);
        QCOMPARE(setup->window()->windowTitle(), QStringLiteral("Set up Doduvadiv"));
        QCOMPARE(setup->view()->step(), Step::Welcome);
        QCOMPARE(QApplication::focusWidget(), setup->view()->forwardButton());
        QCOMPARE(setup->view()->forwardButton()->text(), QStringLiteral("Get started"));

        // A key pressed on the X server reaches the step's forward button.
        QTRY_VERIFY_WITH_TIMEOUT(hasXFocus(setup->window()), 10000);
        QCOMPARE(run("xdotool", {"key", "--clearmodifiers", "Return"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(setup->view()->step(), Step::AI, 10000);

        // The window manager's close only hides it; the step stays.
        QWidget *window = setup->window();
        QCOMPARE(run("xdotool", {"key", "--clearmodifiers", "alt+F4"}), 0); // openbox's Close
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        QVERIFY(!model->settings()->setupComplete());
        delegate.reopen();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isActiveWindow(), 10000);
        QCOMPARE(setup->window(), window);
        QCOMPARE(setup->view()->step(), Step::AI);

        // "Run setup again": the same window, on step one, with the keyboard.
        // Qt calls it active before the window manager has given it the X focus
        // the key goes to.
        QTRY_VERIFY_WITH_TIMEOUT(hasXFocus(window), 10000);
        QCOMPARE(run("xdotool", {"key", "--clearmodifiers", "alt+F4"}), 0); // openbox's Close
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        model->setupWindow().show(true);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->isActiveWindow(), 10000);
        QCOMPARE(setup->window(), window);
        QCOMPARE(setup->view()->step(), Step::Welcome);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), setup->view()->forwardButton(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(hasXFocus(window), 10000);
        QCOMPARE(run("xdotool", {"key", "--clearmodifiers", "Return"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(setup->view()->step(), Step::AI, 10000);
    }
};

int runSetupWindowX11(int argc, char **argv) {
    return test::runOnDesktop<TestSetupWindowX11>(argc, argv, 1280, 800, g_display, &g_windowManager);
}

} // namespace tst_setupwindow_x11_integration

using tst_setupwindow_x11_integration::runSetupWindowX11;
DODUVADIV_TEST_FUNCTION(runSetupWindowX11)
#include "tst_setupwindow_x11_integration.moc"
