// After-call work on the 1,500-meeting corpus:
//  (b) TaskReminders::scheduleReminders with 2,000 open tasks with due texts:
//      the main thread's part (collecting the reminders), goal < 30 ms;
//  (c) the one-time transcript clean-up with 150 echoing meetings, beside
//      MeetingStore::all() on the same folder (goal: <= 1.5x), and the longest
//      main-thread stall while it runs (goal: < 50 ms).
#include "corpus.h"
#include "model/MeetingList.h"
#include "model/TaskReminders.h"
#include "model/TranscriptCleanup.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;

namespace {

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}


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
    TaskReminders reminders(TaskReminders::Services{
        .notifier = std::make_shared<NoNotifier>(),
        .clock = {},
        .log = {},
        .setupComplete = [] { return true; },
        .remindTasks = [] { return true; },
        .workItems = [&] { return items; },
        .calendar = {},
    });
    std::vector<double> runs;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        reminders.scheduleReminders();
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    std::printf("(b) scheduleReminders, 2,000 open tasks: main thread p50 %.2f ms, max %.2f ms (goal: < 30 ms)\n",
                percentile(runs, 0.5), percentile(runs, 1.0));
}

// Mic lines that repeat the call a moment later, as without headphones.
void addEchoes(MeetingRecord &m) {
    std::vector<MeetingRecord::Line> lines;
    int echoed = 0;
    for (const MeetingRecord::Line &line : m.transcript) {
        lines.push_back(line);
        if (!line.isYou() && echoed < 40 && lines.size() % 7 == 0) {
            lines.push_back(MeetingRecord::Line{line.time + 0.4, line.text, MeetingRecord::Line::you, std::nullopt});
            ++echoed;
        }
    }
    m.transcript = std::move(lines);
}

void cleanup() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/meetings");
    bench::writeCorpus(folder);
    {
        MeetingStore store(folder);
        std::vector<MeetingRecord> all = store.all();
        for (int i = 0; i < 150 && i < int(all.size()); ++i) {
            addEchoes(all[size_t(i * 10)]);
            store.save(all[size_t(i * 10)]);
        }
    }
    std::vector<double> loads;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const std::vector<MeetingRecord> all = MeetingStore(folder).all();
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    MeetingList list(folder);
    list.load();
    TranscriptCleanup cleanup(TranscriptCleanup::Services{
        .log = {},
        .meetings = [&]() -> const std::vector<MeetingRecord> & { return list.meetings(); },
        .knownNames = [] { return QStringList{"Dana Whitfield", "Omar Haddad", "Priya Raman"}; },
        .upsert = [&](const MeetingRecord &m) { return list.upsert(m); },
    });
    Settings::setValue(TranscriptCleanup::doneKey, false);
    // A 1 ms timer on the main thread: the longest gap between its ticks is the longest stall.
    QElapsedTimer since;
    double longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.start();
    });
    int saved = -1;
    QEventLoop loop;
    QObject::connect(&cleanup, &TranscriptCleanup::savedTranscriptsCleaned, &loop, [&](int changed) {
        saved = changed;
        loop.quit();
    });
    QElapsedTimer total;
    total.start();
    since.start();
    cleanup.cleanSavedTranscripts();
    longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
    since.start();
    beat.start();
    loop.exec();
    const double took = double(total.nsecsElapsed()) / 1e6;
    beat.stop();
    const double load = percentile(loads, 0.5);
    std::printf("(c) cleanSavedTranscripts, 1,500 meetings with 150 echoing: %.1f ms (%d saved); "
                "MeetingStore::all(): %.1f ms; ratio %.2f (goal: <= 1.5); longest main-thread stall %.1f ms "
                "(goal: < 50 ms)\n",
                took, saved, load, took / load, longest);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    reminders();
    cleanup();
    return 0;
}
