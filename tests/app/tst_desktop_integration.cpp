// The tray and notifications on a real X display: Xvfb with an XEmbed tray
// (trayer) and a notification service (dunst) on the private session bus.
#include "support/TestMain.h"
#include "AppDelegate.h"
#include "tray/TrayIcon.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"

#include "DesktopNotifications.h"
#include "model/workspace/AppHost.h"
#include "model/navigation/MainNavigation.h"

#include "base/AppPaths.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
test::XvfbDisplay *g_display = nullptr;

// A helper program on the test's display, ended with the test.
struct Helper {
    QProcess process;
    explicit Helper(const QString &program, const QStringList &arguments) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
    }
    ~Helper() {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
};

int run(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (!g_display || g_display->display().isEmpty())
            QSKIP("no X display (Xvfb missing)");
    }

    void trayIconDocksInTheTray() {
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            QSKIP("trayer is not installed");
        test::TestEnv env;
        Helper trayer("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); });
        TrayIcon tray(&host);
        tray.icon()->show();
        QTRY_VERIFY_WITH_TIMEOUT(!tray.icon()->geometry().isEmpty(), 10000);
        QCOMPARE(tray.iconName(), QStringLiteral("MenuBarIcon"));
    }

    void clickedTaskNotificationOpensTasks() {
        if (QStandardPaths::findExecutable("dunst").isEmpty())
            QSKIP("dunst is not installed");
        test::TestEnv env;
        Helper dunst("dunst", {});
        AppDelegate delegate;
        delegate.start();
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(delegate.notifications()->available()), 10000);
        QCOMPARE(run("dunstctl", {"close-all"}), 0);
        QVERIFY(QCoro::waitFor(delegate.notifications()->show(QStringLiteral("task-1"), QStringLiteral("Task due"),
                                                                QStringLiteral("Send the <b>deck</b>"),
                                                                QVariantMap{{"task", uuid}})));
        MainWindowController *controller = AppDelegate::mainWindowOf(delegate.host()->model());
        QVERIFY(controller);
        QTest::qWait(500);
        QCOMPARE(run("dunstctl", {"action", "0"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller->navigation().section(), MainNavigation::Section::Tasks, 10000);
        QVERIFY(controller->window() && controller->window()->isVisible());
    }
};

int runDesktopIntegration(int argc, char **argv) {
    test::XvfbDisplay display;
    if (display.start()) {
        g_display = &display;
        qputenv("DISPLAY", display.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

DODUVADIV_TEST_FUNCTION(runDesktopIntegration)

#include "tst_desktop_integration.moc"
