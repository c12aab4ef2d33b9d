// What the system calendar shows, over plain store values.
#include "support/TestMain.h"
#include "base/Settings.h"
#include "calendar/CalendarService.h"
#include "support/MemoryCalendarStore.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using Store = test::MemoryCalendarStore;
using Event = CalendarStore::Event;
using Calendar = CalendarStore::Calendar;

using test::calendar;
using test::occurrence;
using test::titles;
// Runs CalendarService over an in-memory store and a clock set by hand, and compares the meetings
// it returns with what the store was given. The earlier tests cover which events are shown and how
// an event becomes an UpcomingMeeting; the later ones count the store's reads to show when a kept
// read is reused, partly renewed or dropped. Event times are minutes from kNow, start first and
// then length. Store, clock and workspaces stay shared with the running service, so a test can
// change them between two calls.
const QDateTime kNow = test::calendarNow;

// init() gives each test a new store, clock and workspace list; the test then adjusts them and
// calls make() to get a service over them.
class TestCalendarService : public QObject {
    Q_OBJECT
    test::TestEnv env;
    std::shared_ptr<Store> store;
    std::shared_ptr<ManualClock> clock;
    // Each entry is a workspace id and its account address. The service reads these through a
    // callback, not a copy taken when it is built.
    std::vector<UpcomingMeeting::WorkspaceAddress> workspaces;
    // The id of the workspace in use; empty selects the first entry set up in init().
    QString active;
    // Declared last so that it is destroyed first, while the fields its callbacks read still
    // exist.
    std::unique_ptr<CalendarService> service;

    // Replaces any earlier service, so a reference from a previous call is no longer valid and the
    // new service starts without a kept read.
    CalendarService &make() {
        service = std::make_unique<CalendarService>(CalendarService::Services{
            .store = store,
            .clock = clock,
            .workspaces = [this] { return workspaces; },
            .activeWorkspace = [this] { return active; },
        });
        return *service;
    }

private Q_SLOTS:
    void init() {
        // Hidden calendars live in the settings, outside this fixture, so one test's choice would
        // otherwise carry over into the next.
        Settings::remove("hiddenCalendars");
        store = std::make_shared<Store>();
        // The order matters: it is the order in which calendars are asked for and the one that
        // settles ties between events. Tests also rely on "work" being the front entry.
        store->calendarList = {calendar("work", "Work", "ann@corp.test"), calendar("team", "Team", "ann@corp.test"),
                               calendar("home", "Personal", "On This Computer")};
        clock = std::make_shared<ManualClock>(kNow);
        workspaces = {{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}};
        active.clear();
    }

    void windowKeepsRunningEventsAndDropsEndedOnes() {
        // "running" began 120 minutes ago and lasts 130, so it has 10 minutes left. "ended"
        // finished one minute ago, inside the range that is read, so the service itself has to
        // drop it. The all-day event is left out as well.
        store->eventList = {occurrence("running", "work", -120, 130), occurrence("ended", "work", -31, 30),
                            occurrence("later", "team", 60), occurrence("all day", "home", 0, 24 * 60)};
        store->eventList.back().allDay = true;
        const auto events = make().upcoming(kNow.addDays(8));
        QCOMPARE(titles(events), (QStringList{"running", "later"}));
        // The read begins 15 minutes before now and ends where the caller asked.
        QCOMPARE(store->lastFrom, kNow.addSecs(-900));
        QCOMPARE(store->lastTo, kNow.addDays(8));
        QCOMPARE(store->lastCalendars, (QStringList{"work", "team", "home"}));
    }

    void everyCalendarHiddenReadsNothing() {
        store->eventList = {occurrence("later", "team", 60)};
        CalendarService::setHidden({"work", "team", "home"});
        // The stored list is sorted, because the set passed in has no order of its own.
        QCOMPARE(Settings::stringList("hiddenCalendars"), (QStringList{"home", "team", "work"}));
        QVERIFY(make().upcoming(kNow.addDays(8)).empty());
        QVERIFY(!store->lastFrom.isValid()); // the store was not asked
        // With one calendar hidden, only the other two are asked for. make() builds a new service
        // here, so nothing comes from an earlier read.
        CalendarService::setHidden({"work"});
        QCOMPARE(titles(make().upcoming(kNow.addDays(8))), QStringList{"later"});
        QCOMPARE(store->lastCalendars, (QStringList{"team", "home"}));
    }

    // The user is recognised by the account's address, the calendar's own address or a learned
    // one, in any letter case and with the "mailto:" prefix ignored. A refusal by anybody else
    // leaves the meeting in place.
    void declinedByTheUserIsDropped_data() {
        QTest::addColumn<QString>("calendarEmail");
        QTest::addColumn<QStringList>("myEmails");
        QTest::addColumn<QString>("attendee");
        QTest::addColumn<bool>("shown");
        QTest::newRow("account address declined") << "" << QStringList{} << "mailto:ANN@corp.test" << false;
        QTest::newRow("calendar's own address") << "mailto:me@corp.test" << QStringList{} << "MAILTO:me@corp.test" << false;
        QTest::newRow("learned address") << "" << QStringList{"ann.other@corp.test"} << "mailto:ann.other@corp.test" << false;
        QTest::newRow("someone else declined") << "" << QStringList{} << "mailto:bob@corp.test" << true;
    }
    void declinedByTheUserIsDropped() {
        QFETCH(QString, calendarEmail);
        QFETCH(QStringList, myEmails);
        QFETCH(QString, attendee);
        QFETCH(bool, shown);
        // The front calendar is "work", the one the event below belongs to.
        store->calendarList.front().email = calendarEmail;
        Event e = occurrence("sync", "work", 60);
        // The last value of an attendee says whether they declined. Carl has not, so the outcome
        // depends on the second attendee alone.
        e.attendees = {{"Carl", "mailto:carl@corp.test", false}, {"", attendee, true}};
        store->eventList = {e};
        make().setMyEmails(QSet<QString>(myEmails.begin(), myEmails.end()));
        const auto events = service->upcoming(kNow.addDays(1));
        QCOMPARE(events.size(), size_t(shown ? 1 : 0));
    }

    void oneEventAsAMeeting() {
        Event e = occurrence("weekly", "work", 60, 45);
        // An event without a title is shown as "Untitled event".
        e.title.reset();
        // An attendee without a name is listed by address, one with a name by that name. Ann holds
        // the calendar's account, so she is left out of her own meeting's list.
        e.attendees = {{"", "mailto:bob@corp.test", false}, {"Ann", "mailto:ann@corp.test", false},
                       {"Cy Young", "mailto:cy@corp.test", false}, {"", "MAILTO:dee@corp.test", false}};
        e.organizer = CalendarStore::Organizer{"Bob", "mailto:bob@corp.test"};
        // Long notes are cut: 5,000 characters go in and 2,000 come out.
        e.notes = QString(5000, QLatin1Char('n'));
        // The full stop after the link belongs to the sentence and must not end up in the join
        // address.
        e.location = "Room 1, https://corp.zoom.us/j/1?pwd=x.";
        // The same series one week later. It shares the source id, so only the start time can tell
        // the two meetings apart.
        Event next = occurrence("weekly", "work", 60 + 7 * 24 * 60, 45);
        // Empty notes are reported as absent, not as an empty text.
        next.notes = "";
        // The user is the only attendee, here without the "mailto:" prefix, so the list ends up
        // empty.
        next.attendees = {{"", "ann@corp.test", false}};
        // Stored with the later one first, to show that the result is ordered by start.
        store->eventList = {next, e};
        const auto events = make().upcoming(kNow.addDays(15));
        QCOMPARE(events.size(), size_t(2));
        const UpcomingMeeting &m = events.front();
        // The id joins the source id with the start in seconds, which keeps it the same across
        // reads but different for each occurrence.
        QCOMPARE(m.id, "src:weekly@" + QString::number(e.start.toSecsSinceEpoch()));
        QVERIFY(events.back().id.startsWith("src:weekly@"));
        QVERIFY(events.back().id != m.id);
        QCOMPARE(m.title, QString("Untitled event"));
        QCOMPARE(m.attendees, (QStringList{"bob@corp.test", "Cy Young", "MAILTO:dee@corp.test"}));
        QCOMPARE(m.calendar, QString("Work"));
        QCOMPARE(m.account, std::optional<QString>("ann@corp.test"));
        QCOMPARE(m.calendarID, std::optional<QString>("work"));
        QCOMPARE(m.joinURL, std::optional<QString>("https://corp.zoom.us/j/1?pwd=x"));
        // There is an organizer and it is not the user, so the answer is false. The second meeting
        // names no organizer and gives no answer at all.
        QCOMPARE(m.organizedByMe, std::optional<bool>(false));
        QCOMPARE(m.notes->size(), 2000);
        QCOMPARE(m.end, e.end);
        QCOMPARE(events.back().notes, std::nullopt);
        QCOMPARE(events.back().organizedByMe, std::nullopt);
        QVERIFY(events.back().attendees.isEmpty());
    }

    // A call link needs the https scheme and a host that is a known call host or a sub-domain of
    // one. Scheme and host are compared in any letter case.
    void callLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("expected");
        QTest::newRow("zoom") << "https://zoom.us/j/123" << true;
        QTest::newRow("company sub-domain") << "https://acme.zoom.us/j/123" << true;
        QTest::newRow("upper-case scheme and host") << "HTTPS://Meet.Google.com/abc-defg-hij" << true;
        QTest::newRow("teams consumer") << "https://teams.live.com/meet/1" << true;
        QTest::newRow("plain http") << "http://zoom.us/j/123" << false;
        // The text ends in "zoom.us", but without a dot before it the host is a different domain.
        QTest::newRow("host merely ends in the name") << "https://notzoom.us/j/1" << false;
        // Only the host counts; a call host's name in the path proves nothing.
        QTest::newRow("call host as a path") << "https://evil.test/zoom.us" << false;
        QTest::newRow("javascript") << "javascript:alert(1)//zoom.us" << false;
        QTest::newRow("no host") << "https:///zoom.us" << false;
        QTest::newRow("not a link") << "zoom.us/j/1" << false;
        // Sharing google.com with a call host is not enough: meet.google.com passes and
        // calendar.google.com does not.
        QTest::newRow("generated calendar host") << "https://calendar.google.com/event?eid=1" << false;
    }
    void callLinks() {
        QFETCH(QString, link);
        QFETCH(bool, expected);
        QCOMPARE(CalendarService::isCallLink(link), expected);
    }

    // The event's own link is tried first, then the location, then the notes; the first one that
    // isCallLink() would accept wins.
    void joinLink_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own call link wins") << "https://meet.google.com/own" << "https://zoom.us/j/loc" << "" << "https://meet.google.com/own";
        // A link of its own that leads to no call does not end the search.
        QTest::newRow("own link not a call link") << "https://corp.test/agenda" << "" << "Join: https://zoom.us/j/n" << "https://zoom.us/j/n";
        QTest::newRow("location before notes") << "" << "https://webex.com/a" << "https://zoom.us/j/n" << "https://webex.com/a";
        // The location has two links, one without https and one to another host, so the search
        // moves on to the notes. The bracket around the link there is not taken as part of it.
        QTest::newRow("skips other links") << "" << "http://zoom.us/j/plain https://docs.test/x" << "(https://whereby.com/room)" << "https://whereby.com/room";
        QTest::newRow("javascript in notes") << "" << "" << "javascript://zoom.us/%0Aalert(1)" << "";
        QTest::newRow("nothing") << "" << "Room 4" << "" << "";
    }
    void joinLink() {
        QFETCH(QString, url);
        QFETCH(QString, location);
        QFETCH(QString, notes);
        QFETCH(QString, expected);
        Event e = occurrence("x", "work", 10);
        // An empty cell leaves the field absent, as in an event that never had it.
        if (!url.isEmpty())
            e.url = url;
        if (!location.isEmpty())
            e.location = location;
        if (!notes.isEmpty())
            e.notes = notes;
        QCOMPARE(CalendarService::joinLink(e).value_or(QString()), expected);
    }

    void organizedByMe_data() {
        QTest::addColumn<QString>("organizer"); // "-" for none
        QTest::addColumn<QStringList>("myEmails");
        QTest::addColumn<int>("expected");      // -1 absent
        QTest::newRow("no organizer") << "-" << QStringList{} << -1;
        QTest::newRow("account address, other case") << "MAILTO:Ann@Corp.Test" << QStringList{} << 1;
        // The address is decoded before it is compared, so "%40" counts as the at sign.
        QTest::newRow("percent-encoded") << "mailto:ann%40corp.test" << QStringList{} << 1;
        QTest::newRow("learned address") << "mailto:me@home.test" << QStringList{"me@home.test"} << 1;
        QTest::newRow("someone else") << "mailto:bob@corp.test" << QStringList{} << 0;
        // "ann" has even been learned as an address, but without an at sign it is never matched.
        QTest::newRow("no at sign") << "mailto:ann" << QStringList{"ann"} << 0;
    }
    void organizedByMe() {
        QFETCH(QString, organizer);
        QFETCH(QStringList, myEmails);
        QFETCH(int, expected);
        Event e = occurrence("x", "work", 10);
        if (organizer != "-")
            e.organizer = CalendarStore::Organizer{"", organizer};
        make().setMyEmails(QSet<QString>(myEmails.begin(), myEmails.end()));
        const std::optional<bool> got = service->organizedByMe(e, &store->calendarList.front());
        // The three possible answers are folded into one number: -1 for none, 0 for no, 1 for yes.
        QCOMPARE(got ? int(*got) : -1, expected);
    }

    void anotherWorkspacesAccountIsLeftOut() {
        store->calendarList.push_back(calendar("bob", "Bob's", "Bob@Other.test"));
        store->eventList = {occurrence("theirs", "bob", 30), occurrence("mine", "work", 40)};
        CalendarService &s = make();
        QCOMPARE(s.otherWorkspaceAccounts(), QSet<QString>{"bob@other.test"});
        QCOMPARE(titles(s.upcoming(kNow.addDays(1))), QStringList{"mine"});
        // The store now has three accounts, but Bob's belongs to the other workspace and is not
        // offered here.
        QCOMPARE(s.accounts().size(), size_t(2));
        // From the other workspace it is the other way round.
        active = "0123456789abcdef";
        // The same service answers differently once the active workspace changes, so the earlier
        // read must not be reused for it.
        QCOMPARE(titles(s.upcoming(kNow.addDays(1))), QStringList{"theirs"});
    }

    // Accounts are ordered by name and the calendars inside each by title, whatever order the
    // store lists them in. Ann's were stored as Work, Team, Alpha.
    void accountsAreSorted() {
        store->calendarList.push_back(calendar("a", "Alpha", "ann@corp.test"));
        const auto accounts = make().accounts();
        QCOMPARE(accounts.size(), size_t(2));
        QCOMPARE(accounts[0].account, QString("On This Computer"));
        QCOMPARE(accounts[1].account, QString("ann@corp.test"));
        QStringList names;
        for (const Calendar &c : accounts[1].calendars)
            names.append(c.title);
        QCOMPARE(names, (QStringList{"Alpha", "Team", "Work"}));
    }

    void withoutAccessEverythingIsEmpty() {
        store->access = CalendarStore::Authorization::Denied;
        store->eventList = {occurrence("later", "team", 60)};
        CalendarService &s = make();
        QVERIFY(s.upcoming(kNow.addDays(1)).empty());
        QVERIFY(s.accounts().empty());
        s.sync([] {});
        // Without access, sync() neither registers a watch nor asks for a refresh. Both counts
        // start at zero, so a sum of zero covers them together.
        QCOMPARE(store->watchCalls + store->refreshes, 0);
        // No store at all: no access, and a request is refused.
        CalendarService none;
        QCOMPARE(none.authorization(), CalendarStore::Authorization::Denied);
        QVERIFY(!QCoro::waitFor(none.requestAccess()));
    }

    void requestAccessAsksOnlyWhenNeeded() {
        store->access = CalendarStore::Authorization::NotDetermined;
        CalendarService &s = make();
        QVERIFY(QCoro::waitFor(s.requestAccess()));
        QVERIFY(QCoro::waitFor(s.requestAccess()));
        // The second request finds access already granted and is answered without asking the store
        // again.
        QCOMPARE(store->requests, 1);
        store->access = CalendarStore::Authorization::Denied;
        store->grantOnRequest = false;
        QVERIFY(!QCoro::waitFor(s.requestAccess()));
    }

    // Reads are kept until the store announces a change.
    void aReadIsKeptUntilAChangeNotice() {
        // "running" ends 20 minutes from now and "later" starts in 60.
        store->eventList = {occurrence("running", "work", -10, 30), occurrence("later", "team", 60)};
        CalendarService &s = make();
        int notices = 0;
        QStringList seenInCallback;
        s.sync([&] {
            ++notices;
            // Reading inside the callback shows that the old read is already dropped by the time
            // the caller is told.
            seenInCallback = titles(s.upcoming(kNow.addDays(1)));
        });
        QCOMPARE(titles(s.upcoming(kNow.addDays(1))), (QStringList{"running", "later"}));
        QVERIFY(s.holdsSnapshot());
        // Added without a notice, so it must stay unseen until changed() is called below.
        store->eventList.push_back(occurrence("unannounced", "work", 90));
        clock->advance(25 * 60); // "running" has ended meanwhile
        // Now 25 minutes on, "running" is over. It is filtered out of the kept read on each call,
        // without going back to the store.
        QCOMPARE(titles(s.upcoming(kNow.addDays(1))), QStringList{"later"});
        // The window ends at minute 30, before "later" starts at 60, so nothing is left.
        QCOMPARE(titles(s.upcoming(kNow.addSecs(30 * 60))), QStringList{}); // a shorter window from memory
        QCOMPARE(store->reads, 1);
        store->eventList.erase(store->eventList.begin() + 1); // "later" removed
        store->changed();
        QCOMPARE(notices, 1);
        QCOMPARE(seenInCallback, QStringList{"unannounced"}); // the callback reads the new state
        // The second read is the one made inside the callback.
        QCOMPARE(store->reads, 2);
    }

    // A notice about one calendar's events reads that calendar alone; the
    // list is the one a whole read gives, ties across calendars included.
    void aNoticeAboutOneCalendarReadsItAlone() {
        // "team first" and "work" both start at minute 60. The store lists the team's event first,
        // but the calendar list puts "work" ahead, and that decides the tie.
        store->eventList = {occurrence("team first", "team", 60), occurrence("work", "work", 60),
                            occurrence("home", "home", 30), occurrence("team later", "team", 120)};
        CalendarService &s = make();
        s.sync([] {});
        const QDateTime until = kNow.addDays(1);
        QCOMPARE(titles(s.upcoming(until)), (QStringList{"home", "work", "team first", "team later"}));
        store->eventList.push_back(occurrence("work added", "work", 60));
        // Nothing is announced for "home", so this event must not show up until the later notice
        // about everything.
        store->eventList.push_back(occurrence("home unannounced", "home", 45));
        store->changed(QSet<QString>{"work"});
        // Counted after the notice, so that only the reads caused by the next calls are measured.
        const int reads = store->reads;
        const QStringList afterNotice = titles(s.upcoming(until));
        QCOMPARE(store->reads, reads + 1);
        QCOMPARE(store->lastCalendars, QStringList{"work"});
        QCOMPARE(store->lastFrom, kNow.addSecs(-900)); // the kept window's range
        // The new event lands after "work" and before "team first", where a whole read would have
        // put it, although it was read separately.
        QCOMPARE(afterNotice, (QStringList{"home", "work", "work added", "team first", "team later"}));
        (void)s.upcoming(until);
        // The renewed part is kept with the rest, so asking again costs no read.
        QCOMPARE(store->reads, reads + 1);
        // A notice about anything reads every calendar again.
        store->changed();
        QCOMPARE(titles(s.upcoming(until)),
                 (QStringList{"home", "home unannounced", "work", "work added", "team first", "team later"}));
        QCOMPARE(store->lastCalendars, (QStringList{"work", "team", "home"}));
    }

    // Each row names one change made between two identical questions and says whether the second
    // needs the store.
    void whatMakesTheServiceReadAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readsAgain");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("a shorter window") << "shorter" << false;
        QTest::newRow("a longer window") << "longer" << true;
        // The hidden calendar has no events here, but the set of calendars to read is no longer
        // the one the kept read was made for.
        QTest::newRow("a calendar hidden") << "hidden" << true;
        QTest::newRow("own addresses learned") << "emails" << true;
        QTest::newRow("the same addresses again") << "same emails" << false;
        // An hour earlier, the window starts before the range that was read, so the kept events
        // could be missing some.
        QTest::newRow("the clock set back") << "clock back" << true;
        QTest::newRow("access lost and regained") << "access" << true;
    }
    void whatMakesTheServiceReadAgain() {
        QFETCH(QString, change);
        QFETCH(bool, readsAgain);
        Event declined = occurrence("declined by me", "work", 60);
        // This address is not known as the user's at first, so the refused meeting still shows in
        // the first answer.
        declined.attendees = {{"", "mailto:me@home.test", true}};
        store->eventList = {declined, occurrence("later", "team", 120)};
        CalendarService &s = make();
        s.setMyEmails({"old@home.test"});
        QDateTime until = kNow.addDays(1);
        QCOMPARE(titles(s.upcoming(until)).size(), 2);
        if (change == "shorter")
            until = kNow.addSecs(3 * 3600);
        else if (change == "longer")
            until = kNow.addDays(2);
        else if (change == "hidden")
            CalendarService::setHidden({"home"});
        else if (change == "emails")
            s.setMyEmails({"old@home.test", "me@home.test"});
        else if (change == "same emails")
            s.setMyEmails({"old@home.test"});
        else if (change == "clock back")
            clock->set(kNow.addSecs(-3600));
        else if (change == "access") {
            // The answer must be empty while access is gone, even though a read was kept. The
            // total of two reads below shows that this call did not ask the store.
            store->access = CalendarStore::Authorization::Denied;
            QVERIFY(s.upcoming(until).empty());
            store->access = CalendarStore::Authorization::FullAccess;
        }
        // The first answer cost one read, so the total is two when the change forces another and
        // one when it does not.
        const auto again = s.upcoming(until);
        QCOMPARE(store->reads, readsAgain ? 2 : 1);
        // Learning the address that declined drops the meeting.
        QCOMPARE(titles(again).contains("declined by me"), change != "emails");
    }

    void anUnreachableCalendarIsNotKept() {
        store->eventList = {occurrence("later", "team", 60)};
        store->reachable = false;
        CalendarService &s = make();
        // A failed read gives an empty answer but is not kept. Otherwise the calendar would go on
        // looking empty after it came back, since no notice announces its return.
        QVERIFY(s.upcoming(kNow.addDays(1)).empty());
        QVERIFY(!s.holdsSnapshot());
        store->reachable = true; // back, with no notice
        QCOMPARE(titles(s.upcoming(kNow.addDays(1))), QStringList{"later"});
        QVERIFY(s.holdsSnapshot());
    }

    void theCalendarListIsKeptToo() {
        CalendarService &s = make();
        QCOMPARE(s.accounts().size(), size_t(2));
        // The added account stays unseen until the notice, because the calendar list is kept under
        // the same rule as the events.
        store->calendarList.push_back(calendar("new", "New", "new@corp.test"));
        QCOMPARE(s.accounts().size(), size_t(2));
        store->changed();
        QCOMPARE(s.accounts().size(), size_t(3));
    }

    // The watch is set on the first call only and the first callback stays in use. Each further
    // call still asks the store to refresh, hence one watch and two refreshes.
    void syncRegistersOnce() {
        CalendarService &s = make();
        int first = 0, second = 0;
        s.sync([&] { ++first; });
        s.sync([&] { ++second; });
        store->changed();
        QCOMPARE(store->watchCalls, 1);
        QCOMPARE(store->refreshes, 2);
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCalendarService)
#include "tst_calendarservice.moc"
