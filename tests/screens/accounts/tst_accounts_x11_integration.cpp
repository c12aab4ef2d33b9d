// The Accounts section of the real application on a real X display (Xvfb
// with openbox): the app root's main window, a click on the sidebar's
// "Accounts", then on a company's card, with the pointer.
#include "AppDelegate.h"
#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountDetail.h"
#include "screens/accounts/AccountsView.h"
#include "screens/accounts/SampleAccountsBanner.h"
#include "support/TestMain.h"
#include "window/MainView.h"
#include "window/MainWindow.h"
#include "window/MainWindowController.h"
#include "window/SidebarRow.h"

#include "host/AppHost.h"
#include "model/accounts/AccountsFixture.h"

#include "records/MeetingStore.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "support/DesktopTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_accounts_x11 {

// Handed to runOnDesktop() below and read by init(); it sits at namespace scope because QTest
// calls its slots without arguments.
test::XvfbDisplay *g_display = nullptr;

class TestAccountsX11 : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // QTest runs this before the test function, so the display is checked before any application
    // object is built.
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void sidebarReachesAccountsAndACompany() {
        test::TestEnv env;
        test::configureProvider(); // set up: the start-up opens the main window
        // Signed out: the sign-in splash would lie over the sidebar; this user went on without.
        Settings::setValue(QStringLiteral("signInSplashSkipped"), true);
        // The records go to disk before the delegate starts, so the application has to load them
        // itself. Each file is named after its record's ID; two records with one ID would share a
        // file, and the count of eight awaited below would never be reached.
        QDir().mkpath(env.path("meetings"));
        for (const MeetingRecord &m : test::accounts::fourCompanies(QDateTime::currentDateTimeUtc())) {
            // The file closes at the end of each pass, which flushes it before start() can read
            // it.
            QFile file(env.path("meetings/" + m.id + ".json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(MeetingStore::encode(m));
        }
        AppDelegate delegate;
        delegate.start();
        MainWindowController *controller = AppDelegate::mainWindowOf(delegate.host()->model());
        QVERIFY(controller);
        // The window may not exist yet while this polls, so the pointer is tested before
        // isVisible().
        QTRY_VERIFY_WITH_TIMEOUT(controller->window() && controller->window()->isVisible(), 10000);
        // Visible is only Qt's own state; exposed means the window system has put the window on
        // screen, which a pointer click needs.
        QTRY_VERIFY_WITH_TIMEOUT(controller->window()->windowHandle()->isExposed(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.host()->model()->meetings()->meetings().size(), size_t(8), 10000);
        auto *view = controller->window()->findChild<MainView *>();
        QVERIFY(view);

        SidebarRow *row = view->row(MainNavigation::Section::Customers);
        test::clickOn(row);
        // The click takes effect through the event loop, so the section is polled for. Only then
        // is detail() cast, since the cast gives null for another section's widget.
        QTRY_COMPARE_WITH_TIMEOUT(controller->navigation().shownSection(), MainNavigation::Section::Customers, 10000);
        auto *accounts = qobject_cast<AccountsView *>(view->detail());
        QVERIFY(accounts);
        QTRY_COMPARE_WITH_TIMEOUT(accounts->cards().size(), 4, 10000);
        QVERIFY(!accounts->banner()->isVisible());
        QApplication::processEvents();
        test::saveShot(controller->window(), "accounts-x11-list");

        // The third card in last-met order; its domain is checked before the click, so a changed
        // order fails here and not on the detail page.
        AccountCard *globex = accounts->cards().at(2);
        QCOMPARE(globex->company().domain, "globex.com");
        test::clickOn(globex);
        // detail() is tested for null first because the page need not exist until a company is
        // open.
        QTRY_VERIFY_WITH_TIMEOUT(accounts->detail() && accounts->detail()->isVisible(), 10000);
        QCOMPARE(accounts->open()->domain, "globex.com");
        QCOMPARE(accounts->detail()->statusText(), "Cooling off");
        QApplication::processEvents();
        test::saveShot(controller->window(), "accounts-x11-detail");
    }
};

} // namespace tst_accounts_x11

using tst_accounts_x11::TestAccountsX11;

namespace {
int runAccountsX11(int argc, char **argv) {
    return test::runOnDesktop<TestAccountsX11>(argc, argv, 1400, 900, tst_accounts_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runAccountsX11)

#include "tst_accounts_x11_integration.moc"
