// The app model's calendar refresh end to end: the desktop's real calendar
// service on the test fixture, and the hosted calendar read through the
// fake "claude" command-line tool as the background runner.
#include "support/TestMain.h"
#include "model/calendar/AppModelCalendar.h"

#include "EdsCalendarStore.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "support/AppModelCalendarRig.h"
#include "support/CalendarSandbox.h"
#include "support/MemoryCalendarStore.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QTest>

using namespace doduvadiv;

namespace {
const QString kHosted = QStringLiteral("ann.private@example.test");

// What the connector answers: two events of the hosted account, an hour and
// two hours from now.
QByteArray hostedReply() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QStringLiteral("Here you go. {\"account\": \"%1\", \"events\": ["
                          "{\"title\": \"Dentist\", \"start\": \"%2\"},"
                          " {\"title\": \"Book club\", \"start\": \"%3\", \"link\": \"javascript:alert(1)\"}]}")
        .arg(kHosted, JSON::formatDate(now.addSecs(3600)), JSON::formatDate(now.addSecs(7200)))
        .toUtf8();
}
using test::titles;
} // namespace

class TestAppModelCalendarIntegration : public QObject {
    Q_OBJECT
    test::TestEnv env;
    std::shared_ptr<CalendarService> service;
    test::AppModelCalendarRig rig;

private Q_SLOTS:
    void initTestCase() {
        // The environment is set before any thread starts: a keyring or GLib
        // thread reading it while it is changed can crash.
        qputenv("FAKE_REPLY", hostedReply());
        // The coding-assistant tool the settings choose is the fake one.
        qputenv("CLAUDE_CLI", test::fakeProgram("claude").toUtf8());
        Settings::remove("hiddenCalendars");
        service = std::make_shared<CalendarService>(CalendarService::Services{
            .store = std::make_shared<EdsCalendarStore>(),
            .clock = {},
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); },
        });
        rig.reset(env, "calendar");

        AppModelCalendar::Neighbours n = rig.neighbours();
        n.calendar = service;
        n.workspace.clock = Clock::shared();
        rig.make(std::move(n));
    }

    // Both sources in one list: the fixture's meetings beside the hosted
    // account's, the read kept in "google-calendar.json", the user's
    // calendar account learned as their own address.
    void bothSourcesMerge() {
        rig.refresh(true);
        const QStringList ahead = titles(rig.cal->upcomingAhead());
        QVERIFY2(ahead.contains("Weekly sync") && ahead.contains("Planning"), qPrintable(ahead.join(", ")));
        QVERIFY(!ahead.contains("Bob project review")); // another workspace's account
        QVERIFY(ahead.contains("Dentist") && ahead.contains("Book club"));
        QCOMPARE(rig.cal->upcomingSource(), AppModelCalendar::sourceBoth);
        QVERIFY(rig.cal->googleEvents());
        QCOMPARE(rig.cal->googleEvents()->account, kHosted);
        QVERIFY(!rig.cal->loadingUpcoming() && !rig.cal->checkingGoogleCalendar());

        const auto saved = GoogleEventsCache{rig.cachePath}.load(QDateTime::currentDateTimeUtc());
        QVERIFY(saved);
        QCOMPARE(titles(saved->events), (QStringList{"Dentist", "Book club"}));
        QCOMPARE(saved->events[1].joinURL, std::optional<QString>("javascript:alert(1)")); // kept as read
        QVERIFY(rig.logText().contains("google calendar: 2 events for " + kHosted));
        QVERIFY(rig.data->profile().emails && rig.data->profile().emails->contains("ann@corp.test"));
        QVERIFY(service->myEmails().contains("ann@corp.test"));
    }

    // Hiding a calendar and refreshing with force drops its meetings and
    // keeps the hosted ones.
    void hidingACalendar() {
        CalendarService::setHidden({"ann-planning"});
        rig.refresh(true);
        const QStringList ahead = titles(rig.cal->upcomingAhead());
        QVERIFY2(!ahead.contains("Planning"), qPrintable(ahead.join(", ")));
        QVERIFY(ahead.contains("Weekly sync") && ahead.contains("Dentist"));
        CalendarService::setHidden({});
    }
};

int runAppmodelcalendarIntegration(int argc, char **argv) {
    return test::runInCalendarSandbox<QCoreApplication, TestAppModelCalendarIntegration>(argc, argv);
}

DODUVADIV_TEST_FUNCTION(runAppmodelcalendarIntegration)

#include "tst_appmodelcalendar_integration.moc"
