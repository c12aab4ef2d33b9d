// Workspace items and learning on a real app model over bench/corpus.h's
// 1,500 meetings, each figure beside its reference measured in the same run
// (main thread, milliseconds; the first run is the headline):
//  (a) The daily review's merge of a heard spelling that touches 40 meetings
//      (DailyReviewRun::applyMerges), beside MeetingStore::save of those 40.
//      Goal: at most 1.5x the reference + 30 ms.
// Each part is its own function; main runs them in order.

#include "corpus.h"
#include "started.h"

#include "model/AppModel.h"

#include "base/Settings.h"
#include "records/MeetingStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;

namespace {

struct Figures {
    double first, p50, p95;
};

Figures figures(std::vector<double> ms) {
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    return {first, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

double timed(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

void print(const char *name, const Figures &f) {
    std::printf("  %-46s first %8.2f  p50 %8.2f  p95 %8.2f ms\n", name, f.first, f.p50, f.p95);
}

void verdict(bool met, const char *goal) { std::printf("  goal %s: %s\n\n", goal, met ? "met" : "NOT met"); }

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

void settle(AppModel &model, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms || model.transcriptCleanup()->running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// (a) Merges of the daily review touching 40 of the stored meetings.
void mergesTouching40(AppModel &model, const std::vector<QString> &touched) {
    std::printf("(a) A merge touching 40 of %zu meetings\n", model.meetings()->meetings().size());
    constexpr int runs = 15;
    std::vector<double> merge, save;
    const MeetingStore store(model.meetings()->store().directory());
    for (int r = 0; r < runs; ++r) {
        // Each round moves the same 40 meetings' hint to a new spelling.
        const QString from = r == 0 ? QStringLiteral("Zorblaxx") : QStringLiteral("Zorblax%1").arg(r - 1);
        const QString into = QStringLiteral("Zorblax%1").arg(r);
        merge.push_back(timed([&] { model.dailyReview()->applyMerges({{from, into}}); }));
        std::vector<MeetingRecord> records;
        for (const QString &id : touched)
            records.push_back(*model.meetings()->find(id));
        save.push_back(timed([&] {
            for (const MeetingRecord &m : records)
                store.save(m);
        }));
        settle(model, 50);
    }
    const Figures m = figures(merge), s = figures(save);
    print("DailyReviewRun::applyMerges (40 changed)", m);
    print("reference: MeetingStore::save of those 40", s);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(m.first <= 1.5 * s.first + 30 && m.p50 <= 1.5 * s.p50 + 30, "<= 1.5x reference + 30 ms");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    const QString meetings = root + QStringLiteral("/meetings");
    bench::writeCorpus(meetings);
    // 40 meetings hint a misheard spelling the merges fold.
    std::vector<QString> touched;
    const MeetingStore store(meetings);
    for (int i = 0; i < 1500; i += 1500 / 40) {
        MeetingRecord m = bench::makeMeeting(i);
        Hint h;
        h.id = JSON::newUUID();
        h.term = QStringLiteral("Zorblaxx");
        h.explanation = QStringLiteral("probably a transcription error");
        h.unfamiliarity = 80;
        m.hints.push_back(h);
        store.save(m);
        touched.push_back(m.id);
    }

    AppServices services;
    services.appLanguage = QStringLiteral("en");
    AppModel model(DataFolder{root, std::nullopt}, std::move(services));
    bench::waitForStart(model);
    settle(model, 2000);

    mergesTouching40(model, touched);
    model.retire();
    return 0;
}
