// The Team section of the real application on a real X display (Xvfb with
// openbox), signed in to the loopback account server: the sidebar's "Team"
// clicked with the pointer, then "Invite…"; the sheet takes the keyboard in
// its e-mail field and Escape closes it.
#include "AppDelegate.h"
#include "screens/teamsettings/InviteTeamSheet.h"
#include "screens/team/TeamView.h"
#include "screens/teamsettings/InvitePeopleRows.h"
#include "support/TestMain.h"
#include "window/MainView.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "window/SidebarRow.h"

#include "host/AppHost.h"
#include "model/workspace/AccountSession.h"

#include "base/Settings.h"
#include "support/DesktopTestMain.h"
#include "support/FakeAccountServer.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamscreens_x11 {

using test::clickOn;
using test::FakeAccountServer;
using test::xdotool;

// Passed to runOnDesktop at the bottom of the file and checked by init(), so it has to be a
// namespace variable that both can reach.
test::XvfbDisplay *g_display = nullptr;
constexpr int wait = 30000;

class TestTeamScreensX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before each test function, so the display is checked before a test
    // can start the application.
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void inviteSheetTakesTheKeyboard() {
        test::TestEnv env;
        test::configureProvider();
        FakeAccountServer server;
        FakeAccountServer::Team &team = server.addTeam("Alpha", "me@team.test");
        team.members.append(QPair<QString, QString>("ann@team.test", "member"));
        // The token and the account record have to be stored before delegate.start(), so that the
        // application finds a signed-in user when it comes up instead of its signed-out state.
        env.keychain().set(server.token(), AccountSession::tokenAccount());
        Settings::setValue(AccountSession::accountKey, QStringLiteral(R"({"email":"me@team.test","name":"Me"})"));

        AppDelegate delegate;
        delegate.start();
        MainWindowController *controller = AppDelegate::mainWindowOf(delegate.host()->model());
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(controller->window() && controller->window()->isVisible(), wait);
        // Real pointer input goes through the X server, so the window must be exposed there, not
        // merely marked visible by Qt, before the first click.
        QTRY_VERIFY_WITH_TIMEOUT(controller->window()->windowHandle()->isExposed(), wait);
        auto *main = controller->window()->findChild<MainView *>();
        QVERIFY(main);
        clickOn(main->row(MainNavigation::Section::Team));
        // The cast gives null while another page is still the detail, so this waits for the page
        // to be swapped and the pointer taken below is a real TeamView.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TeamView *>(main->detail()), wait);
        auto *view = qobject_cast<TeamView *>(main->detail());
        QTRY_VERIFY_WITH_TIMEOUT(view->inviteButton()->isVisible(), wait);
        QApplication::processEvents();
        test::saveShot(controller->window(), "team-x11-page");

        clickOn(view->inviteButton());
        QTRY_VERIFY_WITH_TIMEOUT(view->inviteSheet() && view->inviteSheet()->isVisible(), wait);
        auto *sheet = qobject_cast<InviteTeamSheet *>(view->inviteSheet());
        QVERIFY(sheet && sheet->rows());
        // Focus arrives through the window manager some time after the sheet shows, hence the
        // wait. It must also come before the Escape below: xdotool names no window, so the key
        // goes to whichever one has the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(sheet->rows()->emailField()), wait);
        test::saveShot(sheet, "team-x11-invite");
        xdotool({"key", "Escape"});
        // The sheet may be destroyed by now, so only the view's own pointer is asked, not the
        // local one.
        QTRY_VERIFY_WITH_TIMEOUT(!view->inviteSheet(), wait);
    }
};

} // namespace tst_teamscreens_x11

using tst_teamscreens_x11::TestTeamScreensX11;

namespace {
int runTeamScreensX11(int argc, char **argv) {
    return test::runOnDesktop<TestTeamScreensX11>(argc, argv, 1400, 900, tst_teamscreens_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runTeamScreensX11)

#include "tst_teamscreens_x11_integration.moc"
