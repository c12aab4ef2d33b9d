// The tray and notifications on a real X display: Xvfb with a window manager
// (openbox), an XEmbed tray (trayer) and a notification service (dunst) on the
// private session bus.
#include "support/TestMain.h"
#include "AppDelegate.h"
#include "tray/MenuContent.h"
#include "tray/TrayIcon.h"
#include "panel/HintPanelController.h"
#include "widgets/TrayArea.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "screens/setup/SetupWindowController.h"

#include "DesktopNotifications.h"
#include "host/AppHost.h"
#include "model/navigation/MainNavigation.h"

#include "base/AppPaths.h"
#include "support/MenuTexts.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/DesktopTestMain.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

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

QString outputOf(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return QStringLiteral("(timed out)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void clickAt(const QPoint &point) {
    run(QStringLiteral("xdotool"),
        {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// The diagnostics sink of the application, recording what is sent and flushed.
class GoodbyeRecorder : public TelemetrySink {
public:
    QStringList calls;
    void event(const QString &, const QVariantMap &) override {}
    void error(const QString &, const std::optional<ErrorKind> &) override {}
    void permission(const QString &, bool) override {}
    void log(Level, const QString &message, const QVariantMap &) override { calls << QStringLiteral("log ") + message; }
    void flush(std::chrono::milliseconds limit) override { calls << QStringLiteral("flush %1").arg(limit.count()); }
};

bool skipWithout(std::initializer_list<const char *> tools) {
    for (const char *tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return true;
    return false;
}
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
    }

    // The icon docks; trayer reserves no room at the top (the available area
    // reaches over the icon), and the panel still does not cover it.
    void trayIconDocksInTheTrayClearOfThePanel() {
        if (QStandardPaths::findExecutable("trayer").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "trayer is not installed (scripts/install-deps installs it)");
        test::TestEnv env;
        Helper trayer("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        auto recorder = std::make_shared<test::WindowRecorder>();
        auto panel = std::make_shared<HintPanelController>();
        AppServices services = test::recordedServices(recorder);
        services.panel = panel;
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, services); });
        TrayIcon tray(&host);
        tray.icon()->show();
        QTRY_VERIFY_WITH_TIMEOUT(!tray.icon()->geometry().isEmpty(), 10000);
        QCOMPARE(tray.iconName(), QStringLiteral("MenuBarIcon"));

        // Docked: in the tray's top-right corner, no longer at the embedder's origin.
        QTRY_VERIFY_WITH_TIMEOUT(tray.icon()->geometry().center().x() > 960, 10000);
        QCOMPARE(TrayArea::current(), std::optional(tray.icon()->geometry()));
        panel->setModel(host.model());
        HintPanelController::setMinimized(false);
        panel->show();
        QWidget *window = panel->panelWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        auto frames = [&] {
            QString text;
            QDebug(&text) << "panel" << window->frameGeometry() << "tray" << tray.icon()->geometry() << "available"
                          << window->screen()->availableGeometry();
            return text;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(window->frameGeometry().top() > tray.icon()->geometry().bottom(), qPrintable(frames()),
                                  10000);
        QVERIFY2(!window->frameGeometry().intersects(tray.icon()->geometry()), qPrintable(frames()));
        // The screen's top-right corner as the user sees it: the tray bar, then the panel.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString shots = QDir(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("ui-shots"));
        QDir().mkpath(shots);
        QTRY_VERIFY(window->screen()->grabWindow(0, 1300, 0, 620, 360).save(shots + QStringLiteral("/panel-below-the-tray.png")));
    }

    void clickedTaskNotificationOpensTasks() {
        if (QStandardPaths::findExecutable("dunst").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "dunst is not installed (scripts/install-deps installs it)");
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
        // dunst shows it on its own time; an action before that finds nothing to act on.
        QTRY_COMPARE_WITH_TIMEOUT(outputOf("dunstctl", {"count", "displayed"}), QStringLiteral("1"), 10000);
        QCOMPARE(run("dunstctl", {"action", "0"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller->navigation().section(), MainNavigation::Section::Tasks, 10000);
        QVERIFY(controller->window() && controller->window()->isVisible());
    }

    // "Quit Doduvadiv", chosen with the mouse from the tray's menu, ends the
    // event loop each time, whether the main window is open or not.
    void quitFromTheTrayEndsTheApplication_data() {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("main window open") << true;
        QTest::newRow("main window closed") << false;
    }
    void quitFromTheTrayEndsTheApplication() {
        QFETCH(bool, windowOpen);
        if (skipWithout({"trayer", "xdotool"}))
            QSKIP("trayer or xdotool is not installed");
        test::TestEnv env;
        test::configureProvider(); // set up: the start-up opens the main window
        Helper trayer("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        AppDelegate delegate;
        delegate.start();
        QTRY_VERIFY_WITH_TIMEOUT(delegate.tray(), 10000); // once a window has drawn
        QSystemTrayIcon *icon = delegate.tray()->icon();
        QMenu *menu = delegate.tray()->menu();
        QTRY_VERIFY_WITH_TIMEOUT(!icon->geometry().isEmpty(), 10000);
        MainWindowController *controller = AppDelegate::mainWindowOf(delegate.host()->model());
        QTRY_VERIFY_WITH_TIMEOUT(controller->window() && controller->window()->isVisible(), 10000);
        for (int round = 0; round < 3; ++round) {
            if (windowOpen)
                controller->show(std::nullopt);
            else
                controller->window()->close();
            QCOMPARE(controller->window()->isVisible(), windowOpen);
            // A click on the icon opens the menu (again, if a busy machine lost it).
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             if (!menu->isVisible())
                                 clickAt(icon->geometry().center());
                             return QTest::qWaitFor([&] { return menu->isVisible(); }, 2000);
                         },
                         20000),
                     "the tray menu never opened");
            QTRY_VERIFY_WITH_TIMEOUT(menu->windowHandle() && menu->windowHandle()->isExposed(), 10000);
            QAction *quit = test::menuAction(menu, "Quit Doduvadiv");
            QVERIFY(quit);
            const QPoint item = menu->mapToGlobal(menu->actionGeometry(quit).center());
            // The click must land while the application's own loop runs, as in the program.
            QTimer::singleShot(0, [item] { clickAt(item); });
            // Only a guard for a run that never ends: the loop still going is the failure.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(30000);
            QCOMPARE(QApplication::exec(), 0);
        }
    }

    // The diagnostics record "app quit" is sent and flushed when the
    // application ends, with a model or without one.
    void quitSaysGoodbye_data() {
        QTest::addColumn<bool>("started");
        QTest::newRow("with a model") << true;
        QTest::newRow("without a model") << false;
    }
    void quitSaysGoodbye() {
        QFETCH(bool, started);
        test::TestEnv env;
        auto telemetry = std::make_shared<GoodbyeRecorder>();
        {
            AppDelegate delegate(telemetry);
            if (started) {
                delegate.start();
                QVERIFY(delegate.host()->model());
            }
            delegate.applicationWillTerminate();
            delegate.applicationWillTerminate(); // once only
        }
        QCOMPARE(telemetry->calls.count("log app quit"), 1);
        QCOMPARE(telemetry->calls.mid(telemetry->calls.size() - 2), (QStringList{"log app quit", "flush 2000"}));
    }

    // Run from the build tree, with no icon theme that knows the program, its
    // windows still carry its icon.
    void windowsCarryTheApplicationIcon() {
        if (skipWithout({"xprop"}))
            QSKIP("xprop is not installed");
        test::TestEnv env;
        QVERIFY(!QIcon::hasThemeIcon(QStringLiteral("doduvadiv")));
        AppDelegate delegate;
        delegate.start();
        QVERIFY(!QApplication::windowIcon().pixmap(64).isNull());
        auto *setup = dynamic_cast<SetupWindowController *>(&delegate.host()->model()->setupWindow());
        QTRY_VERIFY_WITH_TIMEOUT(setup->window() && setup->window()->isVisible(), 10000);
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(setup->window()->winId()), "_NET_WM_ICON"});
        QVERIFY(xprop.waitForFinished(10000));
        const QByteArray property = xprop.readAllStandardOutput();
        QVERIFY2(property.startsWith("_NET_WM_ICON(CARDINAL)"), property.constData());
    }

    // A call detected before setup is done shows the setup window without
    // asking the window manager for the keyboard (a user time of 0, as the
    // panel), and says why in the tray menu's status line; the user's own
    // start from the menu brings setup to the front as usual.
    void setupOverACallLeavesTheFocus() {
        if (skipWithout({"openbox", "xprop"}))
            QSKIP("openbox or xprop is not installed");
        test::TestEnv env;
        AppDelegate delegate;
        delegate.start();
        AppModel *model = delegate.host()->model();
        auto *setup = dynamic_cast<SetupWindowController *>(&model->setupWindow());
        QVERIFY(setup);
        // The first start-up shows setup; the user puts it away.
        QTRY_VERIFY_WITH_TIMEOUT(setup->window() && setup->window()->windowHandle() &&
                                     setup->window()->windowHandle()->isExposed(), 10000);
        setup->close();
        QTRY_VERIFY_WITH_TIMEOUT(!setup->window()->windowHandle()->isExposed(), 10000);
        // The time of the last user action the window claims, as the window manager reads it.
        auto userTime = [&]() -> QString {
            QProcess p;
            p.start("xprop", {"-id", QString::number(setup->window()->winId()), "_NET_WM_USER_TIME_WINDOW"});
            p.waitForFinished(10000);
            const QString holder = QString::fromUtf8(p.readAllStandardOutput()).section("# ", 1).trimmed();
            p.start("xprop", {"-id", holder.isEmpty() ? QString::number(setup->window()->winId()) : holder,
                              "_NET_WM_USER_TIME"});
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput()).section("= ", 1).trimmed();
        };

        model->live()->startLive(QStringLiteral("Zoom"));
        QVERIFY(!model->live()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(setup->window()->windowHandle()->isExposed(), 10000);
        QCOMPARE(userTime(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(delegate.tray(), 10000);
        MenuContent::fill(delegate.tray()->menu(), model);
        QCOMPARE(delegate.tray()->menu()->actions().first()->text(), QStringLiteral("Finish setup to start listening"));

        setup->close();
        QTRY_VERIFY_WITH_TIMEOUT(!setup->window()->windowHandle()->isExposed(), 10000);
        model->live()->startLive(QStringLiteral("manual"));
        QTRY_VERIFY_WITH_TIMEOUT(setup->window()->windowHandle()->isExposed(), 10000);
        QVERIFY(!userTime().isEmpty());
        QVERIFY(userTime() != QStringLiteral("0"));
    }
};

int runDesktopIntegration(int argc, char **argv) {
    return test::runOnDesktop<TestDesktop>(argc, argv, 1920, 1080, g_display);
}

DODUVADIV_TEST_FUNCTION(runDesktopIntegration)

#include "tst_desktop_integration.moc"
