// The app model's calendar refresh on a calendar held in memory, a scripted
// model and a clock that moves only when told.
#include "support/TestMain.h"
#include "model/calendar/AppModelCalendar.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "support/AppModelCalendarRig.h"
#include "support/FakeRunner.h"
#include "support/MemoryCalendarStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::Reply;

namespace {
const QDateTime kNow = test::calendarNow; // Monday
// Owner of the Work calendar and the default account of the scripted replies, so desktop and
// hosted events belong to one account unless a test passes another.
const QString kAccount = QStringLiteral("ann@corp.test");

// The app model's tests read the Work calendar unless they say otherwise.
CalendarStore::Event occurrence(const QString &uid, double fromMinutes, const QString &calendar = "work") {
    return test::occurrence(uid, calendar, fromMinutes);
}

// A connector reply with `n` events an hour apart from `from` minutes on.
QString reply(int n, const QString &account = kAccount, int from = 60, const QString &prefix = "g") {
    QStringList events;
    // With the defaults, event 0 is "g0" at 60 minutes after kNow and event 1 is "g1" at 120.
    for (int i = 0; i < n; ++i)
        events.append(QStringLiteral("{\"title\": \"%1%2\", \"start\": \"%3\"}")
                          .arg(prefix)
                          .arg(i)
                          .arg(JSON::formatDate(kNow.addSecs((from + 60 * i) * 60))));
    // An empty account leaves the field out altogether; the reply doesn't carry an empty string.
    const QString head = account.isEmpty() ? QString() : QStringLiteral("\"account\": \"%1\", ").arg(account);
    // The word before the brace makes the parser find the JSON inside prose, as in a chat answer.
    return QStringLiteral("Sure. {%1\"events\": [%2]}").arg(head, events.join(", "));
}

using test::titles;
} // namespace

// Each test fills the store, the scripted replies and the saved read first, then calls make() for
// the model under test, then drives it through the rig. init() replaces the shared objects, so no
// test sees another's events or prompts.
class TestAppModelCalendar : public QObject {
    Q_OBJECT
    test::TestEnv env;
    std::shared_ptr<test::MemoryCalendarStore> store;
    std::shared_ptr<CalendarService> service;
    std::shared_ptr<ManualClock> clock;
    // state->workspace queues the replies to hosted calendar reads, and state->workspacePrompts
    // collects the prompts sent, so its size tells how often the hosted calendar was asked.
    std::shared_ptr<test::FakeRunner> runner;
    test::AppModelCalendarRig rig;
    bool demo = false;

    // Takes service, clock and demo as they are at the call, so a test that changes one must do so
    // first. The zone is fixed to UTC to keep the result independent of the machine. The reference
    // is good only until rig.cal is reset.
    AppModelCalendar &make() {
        AppModelCalendar::Neighbours n = rig.neighbours();
        n.calendar = service;
        n.workspace.clock = clock;
        n.zone = QTimeZone::utc();
        n.workspace.demo = demo;
        return rig.make(std::move(n));
    }
    // One entry for each refresh that really ran, with whether access was granted. Tests use its
    // size to tell a refresh that ran from one that was skipped.
    const QList<std::pair<QString, bool>> &permissions() const { return rig.telemetry->asked; }
    // Writes a hosted read to the cache file as if it had been made ageSeconds before kNow and
    // covered untilDays from kNow. An age of 1800 gives a timestamp 1,800,000 ms back. Call it
    // before make() so that the model starts out with the file in place.
    void saveRead(int events, double ageSeconds, int untilDays = 8, const QString &account = kAccount) {
        std::vector<UpcomingMeeting> list = UpcomingMeeting::parse(reply(events, account));
        GoogleEventsCache{rig.cachePath}.save({account, list, kNow.addMSecs(-qint64(ageSeconds * 1000)),
                                               kNow.addDays(untilDays)});
    }

private Q_SLOTS:
    void init() {
        Settings::remove("hiddenCalendars");
        store = std::make_shared<test::MemoryCalendarStore>();
        // Only Work has an address as its account; "On This Computer" is none, which
        // learningAddresses relies on when it expects a single new address.
        store->calendarList = {{.id = "work", .title = "Work", .account = kAccount, .colour = {}, .email = {}},
                               {.id = "home", .title = "Home", .account = "On This Computer", .colour = {}, .email = {}}};
        clock = std::make_shared<ManualClock>(kNow);
        service = std::make_shared<CalendarService>(CalendarService::Services{
            .store = store, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
        runner = std::make_shared<test::FakeRunner>();
        rig.reset(env, "calendar-" + QString::number(QDateTime::currentMSecsSinceEpoch()));
        rig.runner = runner;
        demo = false;
    }

    void unforcedRefreshesAreTenMinutesApart() {
        store->eventList = {occurrence("standup", 30)};
        AppModelCalendar &c = make();
        rig.refresh(false);
        QCOMPARE(titles(c.upcoming()), QStringList{"standup"});
        QCOMPARE(c.upcomingSource(), QString("Calendar"));
        QCOMPARE(c.upcomingLoadedAt(), std::optional<QDateTime>(kNow));
        QCOMPARE(permissions(), (QList<std::pair<QString, bool>>{{"calendar", true}}));
        QCOMPARE(runner->state->workspacePrompts.size(), 1); // nothing saved: the hosted calendar is read
        // One second short of the ten minutes: the unforced refresh is skipped and the count stays
        // at 1, while the forced one at the same moment runs.
        clock->advance(599);
        rig.refresh(false);
        QCOMPARE(permissions().size(), 1);
        rig.refresh(true);
        QCOMPARE(permissions().size(), 2);
        // Now 1,199 s after the start and exactly 600 s after the forced refresh, so the limit
        // itself is late enough.
        clock->advance(600);
        rig.refresh(false);
        QCOMPARE(permissions().size(), 3);
    }

    void aForcedRefreshWaitsForTheRunningOne() {
        runner->state->workspace.push_back(Reply::ok(reply(1), 300));
        AppModelCalendar &c = make();
        c.refreshUpcoming(true);
        // Spins the event loop until the delayed reply is being waited for, so the second request
        // surely arrives in the middle of the first refresh.
        QTRY_VERIFY(c.checkingGoogleCalendar());
        c.refreshUpcoming(true);
        QCoro::waitFor(c.refreshTask().wait());
        // Still one entry after the task has ended: the second request neither started a refresh
        // of its own nor left one queued.
        QCOMPARE(permissions().size(), 1);
        QVERIFY(!c.checkingGoogleCalendar());
        QVERIFY(!c.loadingUpcoming());
    }

    void demoModeNeverRefreshes() {
        demo = true;
        AppModelCalendar &c = make();
        c.refreshUpcoming(true);
        QVERIFY(!c.loadingUpcoming());
        // Checked without running the event loop, so the refusal has to happen inside the call,
        // even for a forced refresh.
        QVERIFY(c.refreshTask().isDone());
        QVERIFY(permissions().isEmpty());
    }

    void savedReadFreshness_data() {
        QTest::addColumn<int>("events");
        QTest::addColumn<double>("age");
        QTest::addColumn<int>("untilDays");
        QTest::addColumn<bool>("readsAgain");
        // The age limit is inclusive: 1,800 s is still fresh and 1,801 s in the next row is not.
        QTest::newRow("1,800 s old covers the window") << 2 << 1800.0 << 8 << false;
        QTest::newRow("1,801 s old") << 2 << 1801.0 << 8 << true;
        // Age alone isn't enough. This read is ten seconds old but ends at day 7, short of the
        // window that day 8 covers.
        QTest::newRow("window ends earlier") << 2 << 10.0 << 7 << true;
        QTest::newRow("no events is always doubtful") << 0 << 10.0 << 8 << true;
    }
    void savedReadFreshness() {
        QFETCH(int, events);
        QFETCH(double, age);
        QFETCH(int, untilDays);
        QFETCH(bool, readsAgain);
        saveRead(events, age, untilDays);
        AppModelCalendar &c = make();
        rig.refresh(false);
        QCOMPARE(runner->state->workspacePrompts.size(), readsAgain ? 1 : 0);
        QVERIFY(c.googleEvents());
        if (!readsAgain) {
            // The desktop calendar is empty here, yet the source names both: a hosted read with a
            // known account counts as merged whatever the desktop adds.
            QCOMPARE(c.upcomingSource(), QString("Calendar + Google"));
            QCOMPARE(titles(c.upcoming()), (QStringList{"g0", "g1"}));
            QCOMPARE(c.upcomingLoadedAt(), std::optional<QDateTime>(kNow));
        }
    }

    void aCutShortReadIsDoubtedOnce() {
        // The desktop calendar holds five events of the account; the saved read four.
        store->eventList = {occurrence("a", 60), occurrence("b", 120), occurrence("c", 180), occurrence("d", 240),
                            occurrence("e", 300)};
        // Fresh enough for an unforced refresh to skip the hosted calendar, so the refreshes below
        // are forced.
        saveRead(4, 10);
        // The prefixes show which reply is in use: the first refresh gets the x events, the second
        // the y events and the third z.
        runner->state->workspace = {Reply::ok(reply(2, kAccount, 60, "x")), Reply::ok(reply(2, kAccount, 60, "y")),
                                    Reply::ok(reply(1, kAccount, 60, "z")), Reply::ok(reply(1, kAccount, 60, "w"))};
        AppModelCalendar &c = make();
        rig.refresh(true);
        QVERIFY(rig.logText().contains("google calendar: kept the earlier events, 2 looks cut short"));
        // Two events against four saved and five on the desktop look incomplete. The g events stay
        // and the count 2 is remembered for comparison with the next read.
        QCOMPARE(c.doubtedGoogleRead(), std::optional<int>(2));
        QCOMPARE(c.googleEvents()->events.front().title, QString("g0"));
        rig.refresh(true); // the same count again is believed
        QCOMPARE(c.doubtedGoogleRead(), std::nullopt);
        QCOMPARE(c.googleEvents()->events.front().title, QString("y0"));
        // Believing the read also replaces the file, which now holds the two y events instead of
        // the four saved ones.
        QCOMPARE(GoogleEventsCache{rig.cachePath}.load(kNow)->events.size(), size_t(2));
        QCOMPARE(c.googleEvents()->at, kNow);
        rig.refresh(true); // 1 against the desktop's 5: doubted, remembered
        QCOMPARE(c.doubtedGoogleRead(), std::optional<int>(1));
        QCOMPARE(c.googleEvents()->events.front().title, QString("y0"));
        QVERIFY(rig.logText().contains("google calendar: 2 events for ann@corp.test"));
    }

    void aReplyWithoutAnAccountOnlyFillsAnEmptyList() {
        runner->state->workspace = {Reply::ok(reply(2, QString())), Reply::ok(reply(2, QString()))};
        AppModelCalendar &c = make();
        rig.refresh(true);
        QCOMPARE(c.upcomingSource(), QString("Google Calendar"));
        QCOMPARE(titles(c.upcoming()), (QStringList{"g0", "g1"}));
        QCOMPARE(c.upcomingNote(), std::nullopt);
        // Without an account the events are shown but not held as a hosted read or written to the
        // cache, so they can't be merged later.
        QVERIFY(!c.googleEvents());
        QVERIFY(!QFile::exists(rig.cachePath));
        QVERIFY(rig.logText().contains("google calendar: 2 events for unknown account"));
        // A publish that comes out empty keeps the hosted-only list.
        c.reloadCalendarEvents();
        QCOMPARE(c.upcomingSource(), QString("Google Calendar"));
        // With desktop meetings it changes nothing.
        store->eventList = {occurrence("standup", 30)};
        store->changed();
        rig.refresh(true);
        QCOMPARE(titles(c.upcoming()), QStringList{"standup"});
        QCOMPARE(c.upcomingSource(), QString("Calendar"));
    }

    void anotherWorkspacesReadIsNotMerged() {
        // Replaces the service from init() before make() picks it up. The active workspace is the
        // one with the empty id, which belongs to ann.
        service = std::make_shared<CalendarService>(CalendarService::Services{
            .store = store,
            .clock = clock,
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", kAccount}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); }});
        store->eventList = {occurrence("standup", 30)};
        // The capitals differ from the workspace's address on purpose: the account must be matched
        // regardless of case, or bob's events would pass as belonging to no workspace and be
        // merged.
        saveRead(2, 10, 8, "Bob@Other.test");
        AppModelCalendar &c = make();
        rig.refresh(false);
        QCOMPARE(runner->state->workspacePrompts.size(), 0);
        QCOMPARE(titles(c.upcoming()), QStringList{"standup"});
        // The source still names Google, since a read exists even though its events are held back.
        QCOMPARE(c.upcomingSource(), QString("Calendar + Google"));
    }

    void theNote_data() {
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("note");
        QTest::newRow("granted, nothing ahead") << int(CalendarStore::Authorization::FullAccess)
                                                << "Nothing on your calendar in the next week.";
        QTest::newRow("denied") << int(CalendarStore::Authorization::Denied)
                                << "Start your desktop's calendar service (evolution-data-server), or connect Google Calendar in Claude.";
    }
    void theNote() {
        QFETCH(int, access);
        QFETCH(QString, note);
        store->access = CalendarStore::Authorization(access);
        // Keeps the denied row denied when the refresh asks for access.
        store->grantOnRequest = false;
        rig.providers->setClaudeCodeReady(false); // no language model: the hosted calendar is not read
        AppModelCalendar &c = make();
        rig.refresh(true);
        QCOMPARE(c.upcomingNote(), std::optional<QString>(note));
        QCOMPARE(c.upcomingLoadedAt(), std::optional<QDateTime>(kNow));
        QCOMPARE(permissions().front().second, access == int(CalendarStore::Authorization::FullAccess));
    }

    void aFailedReadStillFinishes() {
        runner->state->workspace = {Reply::error("offline")};
        AppModelCalendar &c = make();
        rig.refresh(true);
        QVERIFY(!c.loadingUpcoming());
        QVERIFY(!c.checkingGoogleCalendar());
        // The load time is set although the hosted read failed, because the desktop part of the
        // refresh completed.
        QCOMPARE(c.upcomingLoadedAt(), std::optional<QDateTime>(kNow));
        // The flags are clear: the next refresh runs.
        rig.refresh(true);
        QCOMPARE(permissions().size(), 2);
    }

    void aModelGoneMidReadLeavesNothingBehind() {
        runner->state->workspace = {Reply::ok(reply(2), 200)};
        AppModelCalendar &c = make();
        c.refreshUpcoming(true);
        // Copied while the model lives, since the task is waited for after the model is destroyed
        // and c can't be used then.
        const TaskHandle task = c.refreshTask();
        QTRY_VERIFY(c.checkingGoogleCalendar());
        rig.cal.reset();
        QCoro::waitFor(task.wait());
        // The reply with two events arrives after the model is gone and must not reach the cache
        // file.
        QVERIFY(!QFile::exists(rig.cachePath));
    }

    void learningAddresses() {
        // Neither of the two added accounts may be learned: this one is a generated group calendar
        // address, and the next contains a space.
        store->calendarList.push_back({.id = "gen", .title = "Holidays", .account = "x@group.calendar.google.com", .colour = {}, .email = {}});
        store->calendarList.push_back({.id = "sp", .title = "Spaced", .account = "an n@corp.test", .colour = {}, .email = {}});
        UserProfile profile;
        profile.emails = QSet<QString>{"old@home.test"};
        rig.data->setProfile(profile);
        AppModelCalendar &c = make();
        QSignalSpy saved(rig.data.get(), &WorkspaceData::profileChanged);
        c.learnMyEmails();
        const QSet<QString> expected{"old@home.test", "ann@corp.test"};
        QCOMPARE(rig.data->profile().emails, std::optional<QSet<QString>>(expected));
        QCOMPARE(rig.data->profiles().load().emails, std::optional<QSet<QString>>(expected));
        QCOMPARE(service->myEmails(), expected);
        QCOMPARE(saved.count(), 1);
        const QString file = rig.data->profiles().path;
        // With the file gone, a needless second save would show up as the file coming back.
        QVERIFY(QFile::remove(file));
        c.learnMyEmails();
        QVERIFY(!QFile::exists(file)); // unchanged: not saved again
        store->calendarList.clear();
        store->changed();
        c.learnMyEmails();
        QCOMPARE(service->myEmails(), expected); // never unlearned
    }

    void thePreparationQuestion_data() {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("tail");
        // Names stop after the sixth, so g and h are left out of the question.
        QTest::newRow("eight attendees, six named") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}
                                                     << " with a, b, c, d, e, f: what happened";
        QTest::newRow("nobody") << QStringList{} << ": what happened";
    }
    void thePreparationQuestion() {
        QFETCH(QStringList, attendees);
        QFETCH(QString, tail);
        UpcomingMeeting m;
        m.title = "Budget review";
        m.start = kNow;
        m.attendees = attendees;
        AppModelCalendar &c = make();
        QSignalSpy wanted(&c, &AppModelCalendar::askWanted);
        c.prep(m);
        QCOMPARE(wanted.count(), 1);
        // The signal carries the meeting itself next to the question text.
        QCOMPARE(wanted.front().at(1).value<UpcomingMeeting>().title, m.title);
        const QString asked = wanted.front().at(0).toString();
        QVERIFY(asked.startsWith(QString::fromUtf8("Help me prepare for \u201CBudget review\u201D at ")));
        QVERIFY2(asked.contains(tail), qPrintable(asked));
        QVERIFY(asked.endsWith("terms I should know, and questions I might be asked."));
    }

    void relatedMeetingsAndOpenTasks() {
        MeetingRecord past;
        past.id = JSON::newUUID();
        past.title = "Budget review";
        past.app = "zoom";
        past.startedAt = kNow.addDays(-7);
        rig.meetings->setMeetings({past});
        WorkItem open, done;
        open.title = "Send numbers";
        open.meetingID = past.id;
        done.title = "Book room";
        done.meetingID = past.id;
        done.done = true;
        rig.data->setWorkItems({open, done});
        AppModelCalendar &c = make();
        UpcomingMeeting next;
        next.title = "Budget review";
        // The new meeting has no link to the old one but its title. The title finds the past
        // meeting, and that meeting's id finds the tasks, of which the finished one is left out.
        const auto related = c.related(next);
        QCOMPARE(related.meetings.size(), size_t(1));
        QCOMPARE(related.tasks.size(), size_t(1));
        QCOMPARE(related.tasks.front().title, QString("Send numbers"));
        next.title = "1:1"; // no keywords
        QVERIFY(c.related(next).meetings.empty());
        QVERIFY(c.related(next).tasks.empty());
    }

    void theChangeCallbackReachesOnlyALiveModel() {
        AppModelCalendar &c = make();
        rig.refresh(true);
        store->eventList = {occurrence("added", 30)};
        // No refresh follows: the store's change report alone has to publish the new event.
        store->changed();
        QCOMPARE(titles(c.upcoming()), QStringList{"added"});
        // Store and service outlive the model here, so the callback registered with them must cope
        // with its target being gone.
        rig.cal.reset();
        store->changed(); // no model: nothing happens
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppModelCalendar)
#include "tst_appmodelcalendar.moc"
