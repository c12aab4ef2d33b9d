// Home's Up next on the desktop's real calendar service, on the test fixture:
// what the page lists is what the service holds for this workspace's account.
#include "support/TestMain.h"
#include "model/navigation/MainNavigation.h"
#include "screens/home/HomeSections.h"
#include "screens/home/HomeView.h"
#include "widgets/LazyRows.h"
#include "screens/home/UpcomingRow.h"

#include "EdsCalendarStore.h"
#include "base/Settings.h"
#include "support/AppModelRig.h"
#include "support/CalendarSandbox.h"
#include "support/UiShots.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestHomeUpNext : public QObject {
    Q_OBJECT
    test::AppModelRig rig;

private Q_SLOTS:
    void upNextListsTheDesktopCalendar() {
        Settings::remove("hiddenCalendars");
        auto calendar = std::make_shared<CalendarService>(CalendarService::Services{
            .store = std::make_shared<EdsCalendarStore>(),
            .clock = {},
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); },
        });
        AppServices services = rig.services();
        services.clock = {}; // the fixture's events repeat weekly from real time
        services.calendar = calendar;
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        test::started(model);

        MainNavigation nav;
        HomeView view(model, nav, ScreenTable::desktop());
        view.resize(1100, 800);
        view.show(); // coming on screen reads the calendar
        // Weekly events on four weekdays: up next (today and tomorrow, or the
        // first day with any) is never empty.
        QTRY_VERIFY_WITH_TIMEOUT(!model.calendar()->upcoming().empty(), 30000);
        QStringList expected;
        for (const UpcomingMeeting &e : model.calendar()->upcoming())
            if (expected.size() < HomeData::upcomingRows)
                expected << e.title;
        auto shown = [&] {
            QStringList titles;
            for (QWidget *w : view.upNext()->rows()->liveWidgets())
                titles << static_cast<UpcomingRow *>(w)->event().title;
            return titles;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, 10000);
        const QStringList fixture{"Weekly sync", "Offsite day", "No end, unknown zone", "Planning"};
        for (const QString &title : shown())
            QVERIFY2(fixture.contains(title), qPrintable(title)); // never another workspace's account, nor a declined one
        QCOMPARE(view.upNext()->header()->trailing(), std::optional<QString>("Calendar"));
        QVERIFY(view.upNext()->emptyText().isEmpty());
        QVERIFY(!test::saveShot(&view, "home-upnext-desktop-calendar").isEmpty());
    }
};

int runHomeupnextIntegration(int argc, char **argv) {
    return test::runInCalendarSandbox<QApplication, TestHomeUpNext>(argc, argv);
}

DODUVADIV_TEST_FUNCTION(runHomeupnextIntegration)

#include "tst_homeupnext_integration.moc"
