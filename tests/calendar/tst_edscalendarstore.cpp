// The desktop's real calendar service on the test fixture: what the app reads
// through EdsCalendarStore and CalendarService, changes made through libecal,
// a dying calendar factory and a bus without the service.
#include "support/TestMain.h"
#include "EdsCalendarStore.h"
#include "base/Settings.h"
#include "calendar/CalendarService.h"
#include "support/CalendarSandbox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <csignal>
#include <thread>
#include <functional>

using namespace doduvadiv;

namespace tst_edscalendarstore {

QString stamp(const QDateTime &t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

// Runs `change` on a fixture calendar's own client, the way another program would.
bool withCalendar(const char *sourceUID, const std::function<bool(ECalClient *, GError **)> &change) {
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        g_clear_error(&error);
        return false;
    }
    ESource *source = e_source_registry_ref_source(registry, sourceUID);
    EClient *client = source ? e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error) : nullptr;
    bool ok = false;
    if (client) {
        ok = change(E_CAL_CLIENT(client), &error);
        g_object_unref(client);
    }
    if (error)
        qWarning("calendar change: %s", error->message);
    g_clear_error(&error);
    if (source)
        g_object_unref(source);
    g_object_unref(registry);
    return ok;
}

bool addEvent(const char *sourceUID, const QString &uid, const QString &title, const QDateTime &start) {
    return withCalendar(sourceUID, [&](ECalClient *client, GError **error) {
        const QString ics = QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nDTSTART:%3\r\nDTEND:%4\r\nSUMMARY:%5\r\nEND:VEVENT\r\n")
                                .arg(uid, stamp(start), stamp(start), stamp(start.addSecs(1800)), title);
        ICalComponent *comp = i_cal_component_new_from_string(ics.toUtf8().constData());
        const bool ok = comp && e_cal_client_create_object_sync(client, comp, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, error);
        if (comp)
            g_object_unref(comp);
        return ok;
    });
}

bool removeEvent(const char *sourceUID, const QString &uid) {
    return withCalendar(sourceUID, [&](ECalClient *client, GError **error) {
        return bool(e_cal_client_remove_object_sync(client, uid.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
                                                    E_CAL_OPERATION_FLAG_NONE, nullptr, error));
    });
}

// The calendar factory and the backend processes it started.
QList<qint64> factoryProcesses() {
    QList<qint64> pids;
    const auto reply = QDBusConnection::sessionBus().interface()->servicePid("org.gnome.evolution.dataserver.Calendar8");
    if (!reply.isValid())
        return pids;
    const qint64 factory = reply.value();
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == factory)
            pids.append(entry.toLongLong());
    }
    pids.append(factory);
    return pids;
}

QStringList titles(const std::vector<UpcomingMeeting> &meetings) {
    QStringList out;
    for (const UpcomingMeeting &m : meetings)
        out.append(m.title);
    return out;
}

// Run in a child on a bus that has no calendar service: prints the answer.
int probe(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    EdsCalendarStore store;
    const bool granted = QCoro::waitFor(store.requestAccess());
    const bool denied = store.authorization() == CalendarStore::Authorization::Denied;
    std::printf("%s %s\n", granted ? "granted" : "refused", denied ? "denied" : "other");
    return 0;
}


class TestEdsCalendarStore : public QObject {
    Q_OBJECT
    std::shared_ptr<EdsCalendarStore> store;
    std::unique_ptr<CalendarService> service;
    int notices = 0; // the service's change callback

    // One window end for the whole run, as the app's day-long window.
    const QDateTime until = QDateTime::currentDateTimeUtc().addDays(15);
    std::vector<UpcomingMeeting> ahead() const { return service->upcoming(until); }

private Q_SLOTS:
    void initTestCase() {
        store = std::make_shared<EdsCalendarStore>();
        service = std::make_unique<CalendarService>(CalendarService::Services{
            .store = store,
            .clock = {},
            .workspaces = [] { return std::vector<UpcomingMeeting::WorkspaceAddress>{{"", "ann@corp.test"}, {"0123456789abcdef", "bob@other.test"}}; },
            .activeWorkspace = [] { return QString(); },
        });
        QCOMPARE(store->authorization(), CalendarStore::Authorization::NotDetermined);
        QVERIFY(QCoro::waitFor(service->requestAccess()));
        QCOMPARE(store->authorization(), CalendarStore::Authorization::FullAccess);
        service->sync([this] { ++notices; });
    }
    void init() { CalendarService::setHidden({}); }

    void calendarsComeWithTheirAccounts() {
        bool projects = false;
        for (const CalendarStore::Calendar &c : store->calendars())
            if (c.id == "bob-calendar")
                projects = c.account == "bob@other.test" && c.title == "Projects";
        QVERIFY(projects);
        const auto accounts = service->accounts();
        const auto ann = std::find_if(accounts.begin(), accounts.end(), [](const auto &a) { return a.account == "ann@corp.test"; });
        QVERIFY(ann != accounts.end());
        QStringList names;
        for (const CalendarStore::Calendar &c : ann->calendars)
            names.append(c.title);
        QCOMPARE(names, (QStringList{"Planning", "Team", "Work"}));
        QCOMPARE(ann->calendars.back().colour.toLower(), QString("#3465a4"));
        // Another workspace's account contributes nothing here.
        QVERIFY(std::none_of(accounts.begin(), accounts.end(), [](const auto &a) { return a.account == "bob@other.test"; }));
    }

    void upcomingMeetingsFromTheFixture() {
        const auto meetings = ahead();
        const QStringList shown = titles(meetings);
        QVERIFY2(!shown.contains("Declined review"), qPrintable(shown.join(", ")));
        QVERIFY(!shown.contains("Offsite day"));
        QVERIFY(!shown.contains("Bob project review"));
        QVERIFY(shown.contains("Planning"));
        QStringList ids;
        for (const UpcomingMeeting &m : meetings) {
            if (m.title != "Weekly sync")
                continue;
            ids.append(m.id);
            QVERIFY(m.id.startsWith("ann-work:weekly-sync@"));
            QCOMPARE(m.id, "ann-work:weekly-sync@" + QString::number(m.start.toSecsSinceEpoch()));
            QCOMPARE(m.start.secsTo(m.end), 1800);
            QCOMPARE(m.attendees, (QStringList{"Bob", "cy@corp.test"}));
            QCOMPARE(m.joinURL, std::optional<QString>("https://corp.zoom.us/j/555?pwd=x"));
            QCOMPARE(m.organizedByMe, std::optional<bool>(true));
            QCOMPARE(m.account, std::optional<QString>("ann@corp.test"));
            QCOMPARE(m.calendar, QString("Work"));
            QCOMPARE(m.calendarID, std::optional<QString>("ann-work"));
        }
        // A weekly series: one identifier per occurrence.
        QVERIFY2(ids.size() >= 2, qPrintable(ids.join(", ")));
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const UpcomingMeeting &m : meetings)
            if (m.title == "Planning")
                QCOMPARE(m.joinURL, std::optional<QString>("https://whereby.com/planning"));
    }

    void oddEventsReadSafely() {
        // No end, a zone nobody knows, a "javascript:" link and an attendee without "mailto:".
        for (const UpcomingMeeting &m : ahead()) {
            if (m.title != "No end, unknown zone")
                continue;
            QCOMPARE(m.joinURL, std::optional<QString>("https://meet.google.com/abc-defg-hij"));
            QCOMPARE(m.attendees, QStringList{"Guest"});
            QVERIFY(m.end >= m.start);
        }
    }

    void hiddenCalendarsAreNotRead() {
        CalendarService::setHidden({"ann-planning"});
        QVERIFY(!titles(ahead()).contains("Planning"));
        QVERIFY(titles(ahead()).contains("Weekly sync"));
    }

    void changesReachTheCallbackCoalesced() {
        QTest::qWait(1000); // views settle
        const int before = notices;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(7200);
        QVERIFY(addEvent("ann-team", "added-1", "Added later", start));
        QVERIFY(addEvent("ann-team", "added-2", "Added too", start.addSecs(600)));
        QTRY_VERIFY_WITH_TIMEOUT(notices > before, 15000);
        QTest::qWait(int(EdsCalendarStore::changeDelay.count()) * 2);
        QCOMPARE(notices, before + 1); // two quick changes, one notice
        QCOMPARE(store->lastChange(), std::optional<QSet<QString>>(QSet<QString>{"ann-team"})); // about that calendar alone
        // Later calls keep the first callback.
        int second = 0;
        service->sync([&] { ++second; });
        QVERIFY(addEvent("ann-team", "added-3", "Added third", start.addSecs(1200)));
        QTRY_VERIFY_WITH_TIMEOUT(notices > before + 1, 15000);
        QCOMPARE(second, 0);
    }

    // The meetings are read once and kept; what changes in the calendar
    // shows once its notice has dropped the kept read.
    void theKeptReadFollowsTheCalendar() {
        QVERIFY(titles(ahead()).contains("Weekly sync"));
        QVERIFY(service->holdsSnapshot());
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
        QVERIFY(addEvent("ann-work", "kept-1", "Shows after its notice", start));
        QTRY_VERIFY_WITH_TIMEOUT(titles(ahead()).contains("Shows after its notice"), 15000);
        QVERIFY(service->holdsSnapshot());
        QVERIFY(removeEvent("ann-work", "kept-1"));
        QTRY_VERIFY_WITH_TIMEOUT(!titles(ahead()).contains("Shows after its notice"), 15000);
        QVERIFY(titles(ahead()).contains("Weekly sync"));
    }

    // A series repeating every minute, with no end: every occurrence in the
    // window is read, each with its own identifier, and nothing else is lost.
    void aMinutelySeriesIsReadWhole() {
        const QDateTime first = QDateTime::fromSecsSinceEpoch(
            (QDateTime::currentDateTimeUtc().addSecs(3600).toSecsSinceEpoch() / 60) * 60, Qt::UTC);
        QVERIFY(withCalendar("ann-team", [&](ECalClient *client, GError **error) {
            const QString ics = QStringLiteral("BEGIN:VEVENT\r\nUID:every-minute\r\nDTSTAMP:%1\r\nDTSTART:%1\r\n"
                                               "DTEND:%2\r\nRRULE:FREQ=MINUTELY\r\nSUMMARY:Every minute\r\nEND:VEVENT\r\n")
                                    .arg(stamp(first), stamp(first.addSecs(30)));
            ICalComponent *comp = i_cal_component_new_from_string(ics.toUtf8().constData());
            const bool ok = comp && e_cal_client_create_object_sync(client, comp, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, error);
            if (comp)
                g_object_unref(comp);
            return ok;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(titles(ahead()).contains("Every minute"), 30000);
        const std::vector<UpcomingMeeting> meetings = ahead();
        QSet<QString> ids;
        for (const UpcomingMeeting &m : meetings)
            if (m.title == "Every minute")
                ids.insert(m.id);
        const qint64 expected = (first.secsTo(until) + 59) / 60;
        QCOMPARE(ids.size(), expected);
        QVERIFY(titles(meetings).contains("Weekly sync"));
        QVERIFY(removeEvent("ann-team", "every-minute"));
        QTRY_VERIFY_WITH_TIMEOUT(!titles(ahead()).contains("Every minute"), 30000);
    }

    // A change is read again off the main thread before its notice: the
    // notice's receiver finds the change in hand while the service is stopped.
    void aNoticeComesWithItsRead() {
        EdsCalendarStore own;
        QVERIFY(QCoro::waitFor(own.requestAccess()));
        std::atomic<bool> waiting{false}, rescued{false}, done{false};
        // Should a read ask the stopped service, it is let go after a while and the test fails.
        std::thread guard([&] {
            int stoppedFor = 0;
            while (!done) {
                QThread::msleep(100);
                stoppedFor = waiting ? stoppedFor + 100 : 0;
                if (stoppedFor > 20000) {
                    rescued = true;
                    for (qint64 pid : factoryProcesses())
                        ::kill(pid_t(pid), SIGCONT);
                }
            }
        });
        const auto joining = qScopeGuard([&] {
            done = true;
            guard.join();
        });
        const QDateTime now = QDateTime::currentDateTimeUtc();
        bool shown = false;
        own.watch([&] {
            // A notice about every calendar may come while others are still read.
            const std::optional<QSet<QString>> changed = own.lastChange();
            if (!changed || !changed->contains("ann-team"))
                return;
            const QList<qint64> pids = factoryProcesses();
            for (qint64 pid : pids)
                ::kill(pid_t(pid), SIGSTOP);
            waiting = true;
            for (const CalendarStore::Event &e : own.events(now, until, {"ann-team"}).events)
                shown = shown || e.title == std::optional<QString>("Read before its notice");
            waiting = false;
            for (qint64 pid : pids)
                ::kill(pid_t(pid), SIGCONT);
        });
        // The views' first reports may take in the first change with the others: a second one is announced alone.
        int added = 0;
        while (added < 3 && !shown && !rescued) {
            const QString uid = QStringLiteral("read-ahead-%1").arg(++added);
            QVERIFY(addEvent("ann-team", uid, "Read before its notice", now.addSecs(5 * 3600 + added * 600)));
            (void)QTest::qWaitFor([&] { return shown || rescued; }, 15000);
        }
        QVERIFY(shown);
        QVERIFY(!rescued);
        for (int i = 1; i <= added; ++i)
            QVERIFY(removeEvent("ann-team", QStringLiteral("read-ahead-%1").arg(i)));
    }

    void aKilledFactoryIsReadAgainOnceBack() {
        QVERIFY(titles(ahead()).contains("Weekly sync"));
        const QList<qint64> pids = factoryProcesses();
        QVERIFY(!pids.isEmpty());
        const int before = notices;
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
        // Gone, before the event loop hears of it: the store finds nobody to answer.
        for (int i = 0; i < 100 && QFile::exists(QStringLiteral("/proc/%1/exe").arg(pids.back())); ++i)
            QThread::msleep(20);
        QThread::msleep(200);
        QStringList ids;
        for (const CalendarStore::Calendar &c : store->calendars())
            ids.append(c.id);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(store->events(now, now.addDays(15), ids).events.empty());
        // The kept read stands until the factory's death is announced.
        QVERIFY(titles(ahead()).contains("Weekly sync"));
        QTRY_VERIFY_WITH_TIMEOUT(notices > before, 30000);
        // A loaded machine's new factory may leave a calendar out of the first
        // read (skipped, asked again later); the read is kept once it is whole.
        QTRY_VERIFY_WITH_TIMEOUT(titles(ahead()).contains("Weekly sync") && service->holdsSnapshot(), 90000);
        // The new factory's views announce changes again.
        QVERIFY(addEvent("ann-work", "after-restart", "After the restart", now.addSecs(4 * 3600)));
        QTRY_VERIFY_WITH_TIMEOUT(titles(ahead()).contains("After the restart"), 15000);
    }

    // Times without a zone are the user's local times (Los Angeles in this
    // run); UTC and zoned times keep their own zone.
    void timesReadInTheirZone_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("floating") << "DTSTART:20270115T120000" << QDateTime(QDate(2027, 1, 15), QTime(20, 0), Qt::UTC);
        QTest::newRow("floating in summer time") << "DTSTART:20270715T120000"
                                                 << QDateTime(QDate(2027, 7, 15), QTime(19, 0), Qt::UTC);
        QTest::newRow("UTC") << "DTSTART:20270115T120000Z" << QDateTime(QDate(2027, 1, 15), QTime(12, 0), Qt::UTC);
        QTest::newRow("zoned") << "DTSTART;TZID=Europe/Berlin:20270115T120000"
                               << QDateTime(QDate(2027, 1, 15), QTime(11, 0), Qt::UTC);
    }
    void timesReadInTheirZone() {
        QFETCH(QString, start);
        QFETCH(QDateTime, expected);
        const QString uid = QStringLiteral("zone-%1").arg(expected.toSecsSinceEpoch());
        QVERIFY(withCalendar("ann-team", [&](ECalClient *client, GError **error) {
            const QString ics = QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20270101T000000Z\r\n%2\r\n"
                                               "DURATION:PT30M\r\nSUMMARY:Zone check\r\nEND:VEVENT\r\n")
                                    .arg(uid, start);
            ICalComponent *comp = i_cal_component_new_from_string(ics.toUtf8().constData());
            const bool ok = comp && e_cal_client_create_object_sync(client, comp, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, error);
            if (comp)
                g_object_unref(comp);
            return ok;
        }));
        const auto removing = qScopeGuard([&] { removeEvent("ann-team", uid); });
        // On a loaded machine a read may skip a calendar whose backend is slow
        // to answer (asked again later): wait for a read that has the event.
        std::vector<CalendarStore::Event> read;
        auto event = read.end();
        const auto readIt = [&] {
            read = store->events(expected.addDays(-2), expected.addDays(2), {"ann-team"}).events;
            event = std::find_if(read.begin(), read.end(), [&](const CalendarStore::Event &e) {
                return e.itemIdentifier == "ann-team:" + uid;
            });
            return event != read.end();
        };
        QTRY_VERIFY_WITH_TIMEOUT(readIt(), 90000);
        QCOMPARE(event->start, expected);
        QCOMPARE(event->start.secsTo(event->end), 1800);
    }

    void aBusWithoutTheServiceIsDenied() {
        QTemporaryDir dir;
        QFile conf(dir.filePath("bus.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        conf.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DODUVADIV_CALENDAR_PROBE", "1");
        child.setProcessEnvironment(env);
        child.start("dbus-run-session", {"--config-file=" + conf.fileName(), "--", QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QString("refused denied"));
    }

    // A calendar service that does not answer (its factory stopped) holds
    // nothing up: access is granted, the calendars are listed, their events
    // are an incomplete read, each is skipped with a warning, and once the
    // service answers again they are read.
    void aCalendarThatDoesNotAnswerIsSkipped() {
        const QList<qint64> pids = factoryProcesses();
        QVERIFY(!pids.isEmpty());
        const pid_t factory = pid_t(pids.back());
        QVERIFY(::kill(factory, SIGSTOP) == 0);
        auto resume = qScopeGuard([factory] { ::kill(factory, SIGCONT); });
        EdsCalendarStore slow;
        slow.setConnectLimit(std::chrono::milliseconds(300));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^calendar ann-work skipped: no answer within 300 ms$"));
        QVERIFY(QCoro::waitFor(slow.requestAccess()));
        QStringList ids;
        for (const CalendarStore::Calendar &c : slow.calendars()) {
            ids.append(c.id);
            QVERIFY(c.email.isEmpty());
        }
        QVERIFY(ids.contains("ann-work"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const CalendarStore::Occurrences skipped = slow.events(now, until, {"ann-work"});
        QVERIFY(!skipped.complete);
        QVERIFY(skipped.events.empty());

        resume.dismiss();
        QVERIFY(::kill(factory, SIGCONT) == 0);
        int announced = 0;
        slow.watch([&] { ++announced; });
        QTRY_VERIFY_WITH_TIMEOUT(slow.events(now, until, {"ann-work"}).complete, 30000);
        QVERIFY(!slow.events(now, until, {"ann-work"}).events.empty());
        QTRY_VERIFY_WITH_TIMEOUT(announced > 0, 15000); // its arrival is a change
    }
};

int runEdscalendarstore(int argc, char **argv) {
    if (qEnvironmentVariableIsSet("DODUVADIV_CALENDAR_PROBE"))
        return probe(argc, argv);
    // Times without a zone are read in this zone, which is not UTC.
    qputenv("TZ", "America/Los_Angeles");
    return test::runInCalendarSandbox<QCoreApplication, TestEdsCalendarStore>(argc, argv);
}

DODUVADIV_TEST_FUNCTION(runEdscalendarstore)

} // namespace tst_edscalendarstore

#include "tst_edscalendarstore.moc"
