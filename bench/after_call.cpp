// After-call work on the 1,500-meeting corpus:
//  (a) the whole minute tick (Briefings::checkBriefings) with 5 briefed
//      meetings inside the window, beside that tick's related(to:) calls
//      (goal: <= 1.5x + 2 ms, p99 < 16 ms);
//  (b) TaskReminders::scheduleReminders with 2,000 open tasks with due texts:
//      the main thread's processor time for the whole rebuild, goal < 30 ms;
//  (c) the one-time transcript clean-up with 150 echoing meetings, beside
//      MeetingStore::all() on the same folder (goal: <= 1.5x), and the longest
//      main-thread stall while it runs (goal: < 50 ms): the other meetings as
//      the app stores them (cleaned when they stopped); (d) the same over the
//      corpus as generated, whose random speaker guesses no hand-off
//      supports, so every meeting changes and is rewritten.
//
// This session (load 16-22, three runs): (c) 1.18-1.86 s with 150 saved
// against 378-653 ms for all(), ratio 2.68-3.12 (not met; the pass judges
// each meeting on the record the list holds, so most are neither read nor
// written; what is left is cutting every transcript's words once and the
// hand-off test), stall 20-37 ms (met); (d) 6.5-7.8 s, ratio 11.1-18.7
// (before this session 6.5-14.9 s, ratio 18.4-20.9 at load 12-19), stall
// 37-239 ms: each rewrite is a decode, a clean, an encode and a synced write.
//
// After the pass judged each transcript in place (texts decoded into one
// buffer, no Line objects) and took a rewritten transcript's lines out of the
// listed one's block (load 16-36, four runs): (c) 1.16-2.17 s against
// 268-433 ms for all(), ratio 4.3-6.9 (not met: about 0.4-0.8 s judging the
// 1,500 transcripts, the rest the 150 rewrites, each a QJsonDocument encode
// and a synced write), stall 28-79 ms (met in 2 of 4); (d) 7.7 s, ratio 19.4,
// stall 194 ms.
//
// Last runs (8 cores shared by five builders, load 12-21): (a) cold ticks
// p50 1,719 ms, p99 2,147 ms, all of it in the 5 related(to:) searches (ratio
// 1.00, met); warm ticks p50 0.03 ms, p99 0.10 ms (met). (b) the whole
// rebuild, from the call until 1,143 reminders are posted (through the real
// NotificationSchedule), p50 2.3-2.7 ms, max 5.9-14.9 ms of main-thread
// processor time: met (before the pool planning and the schedule's index:
// p50 46-63 ms, max 78-93 ms). (c) 7.5-10.8 s with all 1,500 meetings
// rewritten (the speaker guesses change every corpus transcript) against
// 289-425 ms for MeetingStore::all(): ratio ~25, not met (before: 80.6 s);
// each rewrite is a decode, a clean, an encode and an fdatasync'd write, on
// the pool. Longest main-thread stall 47-58 ms against 14-24 ms on the idle
// main thread under the same load; one list notification (before: 1,500).
// Through the app model's own wiring (load ~17): (a) cold p50 1,831 ms against
// 1,820 ms for the 5 related(to:) searches alone (ratio 1.01, met), warm p99
// 8.4 ms (met); (b) p50 2.3 ms (met); (c) 13.6 s against 693 ms (not met).
//
// After the clean-up judged stored lines on their UTF-8 in place (no decode
// to UTF-16), screened hand-offs in one pass and kept a mic line's distinct
// words without sorting them (load 24-36 on 8 cores shared by eight builders,
// (c) only, the two builds alternating): before 1.73-2.08 s against 457-740 ms
// for all(), ratio 2.82-3.78; after 2.14-2.93 s against 0.94-1.33 s, ratio
// 1.89-2.29 (not met). Processor time of all threads, after: 2.09 s against
// 0.60 s for all(), ratio 3.51 (about 4.5 before, from a profile): what is
// left is cutting and matching the words (about a third), the hand-off
// screen (about a tenth), and the 150 rewrites' encodes and synced writes.
//
// After the transcript's lines were encoded straight to bytes (no QJsonObject
// per line), the two builds alternating three times each at load 9-39 on 15
// cores: processor time of all threads, (c) 1.19-1.50 s against 0.36-0.43 s
// for all(), ratio 3.26-3.53 (before 1.44-1.73 s, ratio 4.09-4.66); (d)
// 3.69-4.55 s, ratio 9.98-11.15 (before 6.27-8.62 s, ratio 17.0-18.4). Both
// still not met: what is left in (c) is judging the 1,500 transcripts (the
// echo test and the hand-off screen), in (d) the 1,500 decodes and synced
// writes beside that.
//
// After the hand-off screen looked closer only at word starts that begin a
// phrase and the echo test's word buffers stopped zeroing each line's room
// (the two builds alternating three times each, load 27-49 on 15 cores):
// (c) processor time 1.02-1.17 s against 0.33-0.40 s for all(), ratio
// 2.79-3.13, median 2.92 (before 1.13-1.21 s, ratio 3.02-3.41, median 3.24);
// wall stall met. Not met: a profile of the pass puts about half of its
// processor time in judging (of that, cutting every line into words about
// 40 %, matching mic lines' words against the call's about 35 %, the
// hand-off screen about 25 %), the rest in the 150 rewrites and freeing.
#include "cleanup.h"
#include "corpus.h"
#include "model/AppModel.h"
#include "started.h"
#include "timing.h"
#include "model/meetings/MeetingList.h"
#include "model/tasks/TaskReminders.h"
#include "model/meetings/TranscriptCleanup.h"

#include "base/NotificationSchedule.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace doduvadiv;
using bench::threadCpuMs;

namespace {

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// A desktop calendar held in memory: one work calendar, full access.
class BenchCalendar : public CalendarStore {
public:
    std::vector<Event> list;
    Authorization authorization() const override { return Authorization::FullAccess; }
    QCoro::Task<bool> requestAccess() override { co_return true; }
    std::vector<Calendar> calendars() const override {
        return {{.id = QStringLiteral("work"), .title = QStringLiteral("Work"), .account = QStringLiteral("me@example.com"),
                 .colour = {}, .email = QStringLiteral("me@example.com")}};
    }
    Occurrences events(const QDateTime &from, const QDateTime &to, const QStringList &) const override {
        Occurrences out;
        for (const Event &e : list)
            if (e.start < to && e.end > from)
                out.events.push_back(e);
        return out;
    }
    void watch(std::function<void()>) override {}
    void refreshSources() override {}
};

// (a) The whole minute tick through the app model's Briefings on the corpus:
// 40 upcoming meetings on the calendar, the 5 inside the 30-minute window
// briefed (talking points written, signatures current, announced), related
// meetings found by the model's calendar over the 1,500 meetings. Cold ticks
// follow a change of the meeting or task lists (the related ids are searched
// again), warm ticks follow none; beside each cold tick, the related(to:)
// searches of the 5 briefed meetings on their own.
// Goals: cold tick <= 1.5 x those related(to:) searches + 2 ms; p99 < 16 ms.
void ticks() {
    std::vector<MeetingRecord> corpus;
    corpus.reserve(1'500);
    for (int i = 0; i < 1'500; ++i)
        corpus.push_back(bench::makeMeeting(i));
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    auto clock = std::make_shared<ManualClock>(now);
    QTemporaryDir dir;

    auto store = std::make_shared<BenchCalendar>();
    for (int i = 0; i < 40; ++i) {
        const MeetingRecord &like = corpus[std::size_t(i * 37)];
        CalendarStore::Event e;
        e.itemIdentifier = QStringLiteral("event-%1").arg(i);
        e.calendarID = QStringLiteral("work");
        e.title = like.title.isEmpty() ? QStringLiteral("Weekly sync %1").arg(i) : like.title;
        // Five inside the window (8 to 28 minutes away), the rest from 40 minutes on.
        e.start = now.addSecs(i < 5 ? 480 + qint64(i) * 300 : 2'400 + qint64(i) * 180);
        e.end = e.start.addSecs(1'800);
        for (const QString &attendee : like.attendees)
            e.attendees.push_back({attendee, QStringLiteral("mailto:") + attendee, false});
        store->list.push_back(e);
    }
    // A provider that is set up; setup completes once the model is built (no server scan at start-up).
    Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
    Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
    Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("bench"));
    Settings::setValue(QStringLiteral("briefMeBefore"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    AppServices services;
    services.clock = clock;
    services.appLanguage = QStringLiteral("en");
    services.calendar = std::make_shared<CalendarService>(
        CalendarService::Services{.store = store, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
    services.timing.minuteTimer = services.timing.minuteFirstRun = std::chrono::hours(24);
    services.timing.indexTimer = services.timing.indexFirstRun = std::chrono::hours(24);
    AppModel model(DataFolder{dir.path(), std::nullopt}, std::move(services));
    bench::waitForStart(model);
    model.settings()->setSetupComplete(true);
    model.meetings()->setMeetings(corpus);
    model.calendar()->showCalendarEvents(now.addDays(1));
    const std::vector<UpcomingMeeting> events = model.calendar()->upcoming();
    Briefings &briefings = *model.briefings();

    std::vector<MeetingBriefing> list;
    for (int i = 0; i < 5; ++i) {
        const UpcomingMeeting &e = events[std::size_t(i)];
        MeetingBriefing b(e.id, e.title, e.start, e.attendees, QStringLiteral("Who: someone"), now.addSecs(-900), true);
        b.talkingPoints = QStringLiteral("- Points\n- More points");
        b.talkingPointsAt = now.addSecs(-600);
        b.signature = briefings.briefingSignature(e);
        b.refreshes = 0;
        list.push_back(b);
    }
    briefings.setBriefings(list);

    const auto tick = [&](bool cold, std::vector<double> &ticks, std::vector<double> &related) {
        if (cold)
            briefings.invalidateRelated();
        QElapsedTimer t;
        t.start();
        briefings.checkBriefings(now);
        ticks.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!cold)
            return;
        t.start();
        for (int i = 0; i < 5; ++i)
            model.calendar()->related(events[std::size_t(i)]);
        related.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    std::vector<double> coldTicks, coldRelated, warmTicks, warmRelated;
    for (int i = 0; i < 20; ++i)
        tick(true, coldTicks, coldRelated);
    for (int i = 0; i < 200; ++i)
        tick(false, warmTicks, warmRelated);
    const bool idle = briefings.writingBriefing().isEmpty() && briefings.refiningBriefing().isEmpty();
    const double cold = percentile(coldTicks, 0.5), coldR = percentile(coldRelated, 0.5);
    std::printf("(a) checkBriefings, 40 upcoming, 5 briefed in the window, 1,500 meetings (no job started: %s)\n",
                idle ? "yes" : "NO");
    std::printf("    cold (lists changed), 20 ticks: p50 %.2f ms, p99 %.2f ms; the 5 related(to:) searches alone p50 "
                "%.2f ms; ratio %.3f, goal <= 1.5 x related + 2 ms = %.2f ms: %s\n",
                cold, percentile(coldTicks, 0.99), coldR, cold / coldR, 1.5 * coldR + 2,
                bench::met(cold <= 1.5 * coldR + 2));
    std::printf("    warm (nothing changed), 200 ticks: p50 %.3f ms, p99 %.3f ms (goal p99 < 16 ms: %s)\n",
                percentile(warmTicks, 0.5), percentile(warmTicks, 0.99),
                bench::met(percentile(warmTicks, 0.99) < 16));
    model.retire();
}

// A notifier that answers and keeps its requests in the real
// NotificationSchedule, as the desktop one does (add, then the next wait).
class ScheduleNotifier : public Notifier {
public:
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<bool> authorize() override { co_return true; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void post(QString id, QString title, QString body, QVariantMap info, std::optional<QDateTime> at) override {
        m_schedule.add(std::move(id), std::move(title), std::move(body), std::move(info), at.value_or(QDateTime()));
        m_wait = m_schedule.wait(QDateTime::currentDateTimeUtc());
    }
    QStringList pendingIdentifiers() const override { return m_schedule.identifiers(); }
    void withdrawPending(const QStringList &ids) override {
        m_schedule.withdraw(ids);
        m_wait = m_schedule.wait(QDateTime::currentDateTimeUtc());
    }
    std::size_t pending() const { return m_schedule.requests().size(); }

private:
    NotificationSchedule m_schedule;
    std::optional<std::chrono::milliseconds> m_wait;
};

// (b) The whole rebuild with 2,000 open tasks (the reminders still ahead
// posted, after withdrawing those of the rebuild before): the main
// thread's processor time from the call until the rebuild has posted, and
// the call alone. Goal: < 30 ms.
void reminders() {
    const QStringList dues = {"Friday", "tomorrow", "next week", "March 5", "end of month", "in 3 days", "Monday"};
    std::vector<WorkItem> items;
    const QDateTime created = QDateTime::currentDateTimeUtc().addDays(-2);
    for (int i = 0; i < 2000; ++i) {
        WorkItem w;
        w.id = JSON::newUUID();
        w.title = QStringLiteral("Follow up on item %1").arg(i);
        w.due = dues[i % dues.size()];
        w.createdAt = created;
        w.meetingTitle = QStringLiteral("Weekly sync");
        items.push_back(w);
    }
    auto notifier = std::make_shared<ScheduleNotifier>();
    QTemporaryDir dir;
    AppSettings settings;
    settings.setSetupComplete(true);
    settings.setRemindTasks(true);
    WorkspaceData data(dir.path());
    data.setWorkItems(items);
    TaskReminders reminders(TaskReminders::Neighbours{.workspace = {.log = std::make_shared<EventLog>(dir.path()), .clock = Clock::shared(), .settings = &settings, .data = &data, .notifier = notifier}});
    std::vector<double> calls, whole;
    for (int i = 0; i < 20; ++i) {
        QEventLoop loop;
        QObject::connect(&reminders, &TaskReminders::rebuilt, &loop, &QEventLoop::quit);
        const double cpu = threadCpuMs();
        QElapsedTimer t;
        t.start();
        reminders.scheduleReminders();
        calls.push_back(double(t.nsecsElapsed()) / 1e6);
        if (reminders.rebuilding())
            loop.exec();
        whole.push_back(threadCpuMs() - cpu);
    }
    std::printf("(b) scheduleReminders, 2,000 open tasks, %zu posted: main thread, call to posted: p50 %.2f ms, max "
                "%.2f ms of processor time (goal: < 30 ms every rebuild: %s); the call alone p50 %.2f ms, max %.2f ms\n",
                notifier->pending(), percentile(whole, 0.5), percentile(whole, 1.0),
                bench::met(percentile(whole, 1.0) < 30), percentile(calls, 0.5), percentile(calls, 1.0));
}

// (c) The one-time pass over the stored meetings, 150 of them echoing.
// `asStored`: the other meetings as the app stores them (cleaned when they
// stopped), so only the echoing ones change; otherwise the corpus as
// generated, whose random speaker guesses no hand-off supports, so the
// clean-up changes and rewrites every meeting.
void cleanup(bool asStored) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/meetings");
    bench::writeCorpus(folder);
    bench::prepareForCleanup(folder, asStored);
    const bench::CleanupRun run = bench::runCleanup(folder, dir.path());
    std::printf("(c) cleanSavedTranscripts, 1,500 meetings with 150 echoing, %s: %.1f ms (%d saved); "
                "MeetingStore::all(): %.1f ms; ratio %.2f (goal: <= 1.5: %s); longest main-thread stall %.1f ms "
                "(goal: < 50 ms: %s; idle, 3 s: %.1f ms); %d list notification(s)\n",
                asStored ? "the others as the app stores them" : "every meeting changed (the corpus's unsupported guesses)",
                run.wallMs, run.saved, run.loadMs, run.wallMs / run.loadMs, bench::met(run.wallMs <= 1.5 * run.loadMs),
                run.longestStallMs, bench::met(run.longestStallMs < 50), run.idleStallMs, run.notices);
    std::printf("    processor time, all threads: %.1f ms against %.1f ms for all(), ratio %.2f (load %s)\n", run.cpuMs,
                run.loadCpuMs, run.cpuMs / run.loadCpuMs, qPrintable(bench::loadAverage()));
    bench::verdict(run.wallMs / run.loadMs <= 1.5, "<= 1.5x MeetingStore::all()");
    bench::verdict(run.longestStallMs < 50, "longest main-thread stall < 50 ms");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // The app model reads other applications' settings under the home folder: a private one.
    qputenv("HOME", settings.path().toUtf8());
    // Parts by letter ("b", "ac"); all without an argument.
    const QString parts = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("abcd");
    if (parts.contains(QLatin1Char('a')))
        ticks();
    if (parts.contains(QLatin1Char('b')))
        reminders();
    if (parts.contains(QLatin1Char('c')))
        cleanup(true);
    // Every meeting rewritten: a decode, a clean, an encode and a synced write each.
    if (parts.contains(QLatin1Char('d')))
        cleanup(false);
    return 0;
}
