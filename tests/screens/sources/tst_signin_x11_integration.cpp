// After a browser sign-in the application comes back to the front: on a real
// X server with a window manager, the "browser" window takes the focus while
// the sign-in runs, and the main window is active again once it has succeeded.
#include "support/TestMain.h"
#include "AppDelegate.h"
#include "screens/setup/SetupWindowController.h"
#include "window/MainWindowController.h"

#include "../../mcp/OAuthBrowser.h"
#include "../../mcp/OAuthPeer.h"
#include "mcp/MCPSecrets.h"
#include "model/AppModel.h"
#include "support/AppModelRig.h"
#include "support/DesktopTestMain.h"
#include "support/TestEnv.h"
#include "widgets/ScreenTable.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
// Follows the focus through a browser sign-in by asking the X server, through xdotool, which
// window is active. The runner at the end receives this pointer, and init() reads the display
// through it, so it has to be set before the first test. The test brings the main window to the
// front, gives the focus to a plain widget from within the callback that opens the sign-in page,
// and waits for the focus to return.
test::XvfbDisplay *g_display = nullptr;

QString activeWindow() {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    // False also when xdotool could not be started. The text returned then equals no window id, so
    // callers read it as "not active".
    if (!p.waitForFinished(10000))
        return QStringLiteral("(timed out)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Asks for the focus until the window manager grants it.
bool activate(QWidget &window) {
    // xdotool prints the id as a decimal number, so the two can be compared as text.
    const QString id = QString::number(window.winId());
    return QTest::qWaitFor(
        [&] {
            // Looks before it asks, and asks again at each try, since a window manager may refuse
            // or delay one request.
            if (activeWindow() == id)
                return true;
            window.activateWindow();
            return false;
        },
        30000);
}
} // namespace

class TestSignInX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        for (const char *tool : {"openbox", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                DODUVADIV_SKIP_UNLESS_PROMISED(
                    "desktop", qPrintable(QString::fromLatin1(tool) + " is not installed (scripts/install-deps installs it)"));
    }

    void mainWindowIsActiveAfterASignIn() {
        test::AppModelRig rig;
        auto model = rig.build();
        auto controller = std::make_shared<MainWindowController>(ScreenTable::desktop());
        controller->setModel(model.get());
        controller->show(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(controller->window() && controller->window()->isVisible(), 20000);
        // The main window must hold the focus first, or its loss and return would prove nothing.
        QVERIFY2(activate(*controller->window()), "the main window never became active");

        test::OAuthPeer peer(QStringLiteral("oauth-mcp-server.mjs"));
        OAUTH_PEER_OR_FAIL(peer);
        // The desktop's own way back to the front.
        const AppServices desktop =
            AppDelegate::desktopServices(controller, std::make_shared<SetupWindowController>(ScreenTable::desktop()), nullptr);
        QWidget browserWindow;
        browserWindow.setWindowTitle(QStringLiteral("Browser"));
        browserWindow.resize(500, 400);
        test::OAuthBrowser browser;
        const MCPOAuth::OpenAction follow = browser.action();
        bool browserWasActive = false;
        SourcesAndServers servers(
            rig.env.root(), rig.env.keychain(), std::make_shared<EventLog>(rig.env.root()),
            [&](const QUrl &url) {
                browserWindow.show();
                // The focus is taken before the address is followed. The other way round, the
                // sign-in could finish first and this call would take the focus from the main
                // window again.
                browserWasActive = activate(browserWindow);
                follow(url);
                return true;
            },
            desktop.activate);
        CatalogEntry entry;
        entry.id = QStringLiteral("peer");
        entry.name = QStringLiteral("Peer");
        entry.url = peer.value(QStringLiteral("resource"));
        entry.auth = {CatalogEntry::Auth::Kind::OAuth, {}};
        const std::optional<QString> result = doduvadiv::waitFor(servers.connect(entry, std::nullopt));
        // The result is an error text, empty on success. An error with no stored sign-in for the
        // server points to the keyring, and value(0) gives a default server if the list is empty.
        if (result && !MCPSecrets::oauth(rig.env.keychain(), servers.mcpServers().value(0).id))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
        QVERIFY(browserWasActive);
        // The window manager moves the focus in its own time, so the answer is asked for again for
        // up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), QString::number(controller->window()->winId()), 10000);
        controller->window()->close();
    }
};

int runSignInX11Integration(int argc, char **argv) {
    return test::runOnDesktop<TestSignInX11>(argc, argv, 1280, 800, g_display);
}

DODUVADIV_TEST_FUNCTION(runSignInX11Integration)

#include "tst_signin_x11_integration.moc"
