// The app model's calendar refresh end to end: the desktop's real calendar
// service on the test fixture, and the hosted calendar read through the
// fake "claude" command-line tool as the background runner.
#include "model/AppModelCalendar.h"

#include "EdsCalendarStore.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "llm/ClaudeCLI.h"
#include "support/CalendarSandbox.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace doduvadiv;

namespace {
const QString kHosted = QStringLiteral("ann.private@example.test");

QStringList titles(const std::vector<UpcomingMeeting> &meetings) {
    QStringList out;
    for (const UpcomingMeeting &m : meetings)
        out.append(m.title);
    return out;
}

// What the connector answers: two events of the hosted account, an hour and
// two hours from now.
QByteArray hostedReply() {
    // One clock reading serves both events, which keeps them exactly an hour apart: with now at
    // 10:00 they start at 11:00 and 12:00 UTC.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Prose stands before the JSON, so whoever reads the reply has to find the object inside the
    // text. Only the second event carries a link; the first covers an event without one.
    return QStringLiteral("Here you go. {\"account\": \"%1\", \"events\": ["
                          "{\"title\": \"Dentist\", \"start\": \"%2\"},"
                          " {\"title\": \"Book club\", \"start\": \"%3\", \"link\": \"javascript:alert(1)\"}]}")
        .arg(kHosted, JSON::formatDate(now.addSecs(3600)), JSON::formatDate(now.addSecs(7200)))
        .toUtf8();
}
} // namespace

// Qt Test runs the slots in the order they are declared, and both tests share the objects that
// initTestCase builds, so the second starts from what the first left behind. Members are destroyed
// in reverse order: cal goes first, while the profile its callbacks reach through this still
// exists.
class TestAppModelCalendarIntegration : public QObject {
    Q_OBJECT
    test::TestEnv env;
    std::shared_ptr<CalendarService> service;
    std::shared_ptr<EventLog> log;
    UserProfile profile;
    QString cachePath;
    std::unique_ptr<AppModelCalendar> cal;

    // The refresh goes on as a task after refreshUpcoming returns. Waiting on it runs the event
    // loop until it is done, so the checks that follow see the finished list.
    void refresh(bool force) {
        cal->refreshUpcoming(force);
        QCoro::waitFor(cal->refreshTask().wait());
    }

private Q_SLOTS:
    void initTestCase() {
        Settings::remove("hiddenCalendars");
        service = std::make_shared<CalendarService>(CalendarService::Services{
            .store = std::make_shared<EdsCalendarStore>(),
            .clock = {},
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); },
        });
        const QString dir = env.path("calendar");
        QDir().mkpath(dir);
        log = std::make_shared<EventLog>(dir);
        cachePath = dir + "/google-calendar.json";
        // Set before a refresh can start the tool, since a child process gets its environment when
        // it starts. The event times are fixed here once, so both tests work with the same reply.
        qputenv("FAKE_REPLY", hostedReply());

        AppModelCalendar::Services s;
        s.calendar = service;
        s.clock = Clock::shared();
        s.log = log;
        s.cachePath = cachePath;
        s.demo = [] { return false; };
        s.sources = [] {
            MCPSource source;
            source.name = "claude.ai Google Calendar";
            source.status = MCPSource::Status::Connected;
            source.enabled = true;
            return QList<MCPSource>{source};
        };
        s.isConfigured = [] { return true; };
        s.hasConnectorBridge = [] { return true; };
        s.backgroundRunner = [] {
            return std::make_shared<ClaudeCLI>(test::fakeProgram("claude"), "haiku", "sonnet", 30, 60);
        };
        // Static because the callbacks return references: a local vector would be gone once
        // initTestCase returned, before the tests refresh.
        static const std::vector<MeetingRecord> noMeetings;
        static const std::vector<WorkItem> noTasks;
        s.meetings = []() -> const std::vector<MeetingRecord> & { return noMeetings; };
        s.tasks = []() -> const std::vector<WorkItem> & { return noTasks; };
        s.profile = [this] { return profile; };
        s.setProfile = [this](const UserProfile &p) { profile = p; };
        cal = std::make_unique<AppModelCalendar>(std::move(s));
    }

    // Both sources in one list: the fixture's meetings beside the hosted
    // account's, the read kept in "google-calendar.json", the user's
    // calendar account learned as their own address.
    void bothSourcesMerge() {
        refresh(true);
        const QStringList ahead = titles(cal->upcomingAhead());
        QVERIFY2(ahead.contains("Weekly sync") && ahead.contains("Planning"), qPrintable(ahead.join(", ")));
        QVERIFY(!ahead.contains("Bob project review")); // another workspace's account
        QVERIFY(ahead.contains("Dentist") && ahead.contains("Book club"));
        QCOMPARE(cal->upcomingSource(), AppModelCalendar::sourceBoth);
        QVERIFY(cal->googleEvents());
        QCOMPARE(cal->googleEvents()->account, kHosted);
        QVERIFY(!cal->loadingUpcoming() && !cal->checkingGoogleCalendar());

        // Read back from disk through a separate cache object, so this checks the file and not
        // what cal holds in memory.
        const auto saved = GoogleEventsCache{cachePath}.load(QDateTime::currentDateTimeUtc());
        QVERIFY(saved);
        QCOMPARE(titles(saved->events), (QStringList{"Dentist", "Book club"}));
        QCOMPARE(saved->events[1].joinURL, std::optional<QString>("javascript:alert(1)")); // kept as read
        log->flush();
        QFile f(log->path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("google calendar: 2 events for " + kHosted.toUtf8()));
        // The test puts no address into profile itself, so this one came in through setProfile.
        QVERIFY(profile.emails && profile.emails->contains("ann@corp.test"));
        QVERIFY(service->myEmails().contains("ann@corp.test"));
    }

    // Hiding a calendar and refreshing with force drops its meetings and
    // keeps the hosted ones.
    void hidingACalendar() {
        // bothSourcesMerge found "Planning" in the list, so its absence after this shows the
        // hiding at work.
        CalendarService::setHidden({"ann-planning"});
        refresh(true);
        const QStringList ahead = titles(cal->upcomingAhead());
        QVERIFY2(!ahead.contains("Planning"), qPrintable(ahead.join(", ")));
        QVERIFY(ahead.contains("Weekly sync") && ahead.contains("Dentist"));
        // The hidden set is changed through a static call and belongs to no object of this test,
        // so it is emptied again for whatever runs next.
        CalendarService::setHidden({});
    }
};

int main(int argc, char **argv) {
    // The sandbox comes before the application and the test object, so what they set up happens
    // inside it. tests is declared after app and thus destroyed before it.
    test::enterCalendarSandbox(argc, argv);
    QCoreApplication app(argc, argv);
    TestAppModelCalendarIntegration tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_appmodelcalendar_integration.moc"
