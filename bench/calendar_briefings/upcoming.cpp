// (1) CalendarService::upcoming on the desktop's real calendar service: 10
// calendars of 300 events each over the next two weeks, plus 20 weekly series.
// It runs on the main thread each minute and on every change: the service
// keeps what it read until the store announces a change, so a tick reads
// memory; a change in one calendar reads that calendar alone, and only a
// notice about anything (the calendar list, a restarted service) reads all.
// Goal: p95 < 50 ms for the reads the ticks and one calendar's changes make.
//
// Last runs (8 cores, load ~17): ticks p95 0.5 ms; one calendar changed p50
// 26 ms, p95 49 ms; a read of everything p50 190-280 ms.

#include "parts.h"
#include "../services.h"
#include "../timing.h"

#include "EdsCalendarStore.h"
#include "base/Clock.h"
#include "calendar/CalendarService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <libecal/libecal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace doduvadiv;

namespace {

constexpr int kCalendars = 10;
constexpr int kEventsPerCalendar = 300;
constexpr int kSeries = 20;
constexpr int kRuns = 60;

void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray stamp(const QDateTime &t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); }

// The fixture: one account, ten calendars, events from now over 14 days.
void writeFixture(const QString &root) {
    write(root + "/config/evolution/sources/bench-account.source",
          "[Data Source]\nDisplayName=bench@corp.test\nEnabled=true\nParent=\n");
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int c = 0; c < kCalendars; ++c) {
        const QByteArray uid = "bench-" + QByteArray::number(c);
        write(root + "/config/evolution/sources/" + uid + ".source",
              "[Data Source]\nDisplayName=Calendar " + QByteArray::number(c) +
                  "\nEnabled=true\nParent=bench-account\n\n[Calendar]\nBackendName=local\nColor=#3465a4\nSelected=true\n");
        QByteArray ics = "BEGIN:VCALENDAR\r\nPRODID:-//Doduvadiv bench//EN\r\nVERSION:2.0\r\n";
        for (int e = 0; e < kEventsPerCalendar; ++e) {
            const QDateTime at = start.addSecs(qint64(e) * 14 * 86400 / kEventsPerCalendar + 600);
            ics += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(e) + "\r\nDTSTAMP:" + stamp(start) + "\r\nDTSTART:" +
                   stamp(at) + "\r\nDTEND:" + stamp(at.addSecs(1800)) + "\r\nSUMMARY:Meeting " + QByteArray::number(e) +
                   "\r\nLOCATION:https://corp.zoom.us/j/" + QByteArray::number(e) +
                   "\r\nATTENDEE;CN=Bench;PARTSTAT=ACCEPTED:mailto:bench@corp.test\r\n"
                   "ATTENDEE;CN=Other:mailto:other@corp.test\r\nEND:VEVENT\r\n";
        }
        for (int s = 0; s < kSeries / kCalendars; ++s) {
            const QDateTime at = start.addDays(-30).addSecs(3600 * (s + 1));
            ics += "BEGIN:VEVENT\r\nUID:series" + QByteArray::number(s) + "\r\nDTSTAMP:" + stamp(start) +
                   "\r\nDTSTART:" + stamp(at) + "\r\nDTEND:" + stamp(at.addSecs(1800)) +
                   "\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly " + QByteArray::number(s) + "\r\nEND:VEVENT\r\n";
        }
        ics += "END:VCALENDAR\r\n";
        write(root + "/share/evolution/calendar/" + uid + "/calendar.ics", ics);
    }
}

// Adds one event to a calendar through its own client, as another program would.
bool addEvent(const QByteArray &sourceUID, int n) {
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    ESource *source = registry ? e_source_registry_ref_source(registry, sourceUID.constData()) : nullptr;
    EClient *client = source ? e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error)
                             : nullptr;
    bool ok = false;
    if (client) {
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(3600 + n * 60);
        const QByteArray ics = "BEGIN:VEVENT\r\nUID:added-" + QByteArray::number(n) + "\r\nDTSTAMP:" + stamp(at) +
                               "\r\nDTSTART:" + stamp(at) + "\r\nDTEND:" + stamp(at.addSecs(1800)) +
                               "\r\nSUMMARY:Added " + QByteArray::number(n) + "\r\nEND:VEVENT\r\n";
        ICalComponent *comp = i_cal_component_new_from_string(ics.constData());
        ok = comp && e_cal_client_create_object_sync(E_CAL_CLIENT(client), comp, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                     nullptr, &error);
        if (comp)
            g_object_unref(comp);
        g_object_unref(client);
    }
    g_clear_error(&error);
    if (source)
        g_object_unref(source);
    if (registry)
        g_object_unref(registry);
    return ok;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5)));
}

} // namespace

// Re-runs the program in a calendar sandbox on a generated fixture; returns
// only inside it.
void enterUpcomingSandbox(int argc, char **argv) {
    if (qgetenv("DODUVADIV_SERVICES").contains("calendar"))
        return;
    static QTemporaryDir fixture;
    writeFixture(fixture.path());
    // The copy is taken before the program runs again, so the folder may go with this process.
    bench::rerunWithCalendar(argc, argv, fixture.path().toLocal8Bit());
}

int runUpcoming() {
    auto store = std::make_shared<EdsCalendarStore>();
    CalendarService service(CalendarService::Services{.store = store, .clock = {}, .workspaces = {}, .activeWorkspace = {}});
    if (!QCoro::waitFor(service.requestAccess())) {
        std::printf("calendar upcoming: the calendar service did not answer\n");
        return 1;
    }
    service.setMyEmails({QStringLiteral("bench@corp.test")});
    const QDateTime until = UpcomingMeeting::lookAheadEnd(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
    QElapsedTimer first;
    first.start();
    size_t count = service.upcoming(until).size(); // connects the ten clients
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        count = service.upcoming(until).size();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double p95 = percentile(ms, 0.95);
    const bool kept = service.holdsSnapshot();
    // One calendar changed: its notice drops that calendar's part of the
    // kept read, and the next read (on the callback) reads it alone.
    std::vector<double> afterOne;
    int notices = 0;
    bool settled = false;
    service.sync([&] {
        ++notices;
        QElapsedTimer t;
        t.start();
        count = service.upcoming(until).size();
        if (settled)
            afterOne.push_back(double(t.nsecsElapsed()) / 1e6);
    });
    // The views first announce every event they hold: one notice about all
    // calendars, read whole, once.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3'000) {
        QTimer tick;
        tick.start(20);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    settled = true;
    for (int i = 0; i < kRuns / 6; ++i) {
        const int before = notices;
        if (!addEvent("bench-3", i)) {
            std::printf("  (could not add an event to a calendar)\n");
            break;
        }
        QElapsedTimer wait;
        wait.start();
        while (notices == before && wait.elapsed() < 30'000) {
            QTimer tick;
            tick.start(20);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // After a notice about anything (the calendar list, a restarted service)
    // the whole kept read is gone: a service that has read nothing yet (the
    // store's clients stay connected) pays the same. Each fresh service takes
    // the store's change notices over, so this comes last.
    std::vector<double> rebuild;
    for (int i = 0; i < kRuns / 6; ++i) {
        CalendarService fresh(CalendarService::Services{.store = store, .clock = {}, .workspaces = {}, .activeWorkspace = {}});
        fresh.setMyEmails({QStringLiteral("bench@corp.test")});
        QElapsedTimer t;
        t.start();
        count = fresh.upcoming(until).size();
        rebuild.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("calendar upcoming: %d calendars x %d events + %d weekly series, %zu meetings in the window\n",
                kCalendars, kEventsPerCalendar, kSeries, count);
    std::printf("  first read (connects) %.1f ms; then p50 %.1f ms, p95 %.1f ms over %d reads (%s)\n", firstMs,
                percentile(ms, 0.5), p95, kRuns, kept ? "kept in memory" : "NOT kept");
    std::printf("  read after a notice about anything: p50 %.1f ms, p95 %.1f ms over %zu reads\n", percentile(rebuild, 0.5),
                percentile(rebuild, 0.95), rebuild.size());
    if (!afterOne.empty())
        std::printf("  read after one calendar changed (on its notice): p50 %.1f ms, p95 %.1f ms over %zu notices\n",
                    percentile(afterOne, 0.5), percentile(afterOne, 0.95), afterOne.size());
    else
        std::printf("  read after one calendar changed: no notice came\n");
    const double changeP95 = afterOne.empty() ? 1e9 : percentile(afterOne, 0.95);
    std::printf("  goal: p95 < 50 ms -> minute ticks %s, a calendar's change %s\n", bench::met(p95 < 50),
                bench::met(changeP95 < 50));
    return 0;
}
