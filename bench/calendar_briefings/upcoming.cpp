// (1) CalendarService::upcoming on the desktop's real calendar service: 10
// calendars of 300 events each over the next two weeks, plus 20 weekly series.
// It runs on the main thread each minute and on every change: the service
// keeps what it read until the store announces a change, so a tick reads
// memory and only the read after a change notice goes to the store.
// Goal: p95 < 50 ms for the reads the ticks make.

#include "parts.h"

#include "EdsCalendarStore.h"
#include "base/Clock.h"
#include "calendar/CalendarService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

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
    const QByteArray script = QByteArrayLiteral(DODUVADIV_SOURCE_DIR "/scripts/with-services");
    const QByteArray dir = fixture.path().toLocal8Bit();
    std::vector<char *> args{const_cast<char *>("bash"), const_cast<char *>(script.constData()),
                             const_cast<char *>("--calendar"), const_cast<char *>(dir.constData())};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // The copy is taken before the program runs again, so the folder may go with this process.
    const pid_t child = fork();
    if (child == 0) {
        execvp("bash", args.data());
        _exit(70);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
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
    // After a change notice the kept read is gone: a service that has read
    // nothing yet (the store's clients stay connected) pays the same.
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
    std::printf("  read after a change notice: p50 %.1f ms, p95 %.1f ms over %zu reads\n", percentile(rebuild, 0.5),
                percentile(rebuild, 0.95), rebuild.size());
    std::printf("  goal: p95 < 50 ms -> %s\n", p95 < 50 ? "met" : "NOT met");
    return 0;
}
