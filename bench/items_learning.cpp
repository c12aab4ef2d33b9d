// Workspace items and learning on a real app model over bench/corpus.h's
// 1,500 meetings, each figure beside its reference measured in the same run
// (main thread, milliseconds; the first run is the headline):
//  (a) The daily review's merge of a heard spelling that touches 40 meetings
//      (DailyReviewRun::applyMerges), beside MeetingStore::save of those 40.
//      Goal: at most 1.5x the reference + 30 ms.
//  (b) Space suggestions for 40 unfiled meeting cards with 12 spaces
//      (WorkspaceItems::spaceSuggestion), beside one SpaceSuggester::suggest.
//      Goal: the first call at most 1.2x the reference + 5 ms; the other
//      cards, and a redraw of all 40, under 16 ms.
//  (c) A placement suggestion against 8 other workspaces of 3,000 learned
//      terms each (WorkspacePlacement::suggestPlacement), beside loading their
//      8 memory files. Goal: main thread never held over 5 ms; the whole
//      suggestion at most 1.2x the loads.
//  (d) A task's status changed among 5,000 tasks (WorkspaceItems::setStatus),
//      beside the task store's save of the list. Goal: at most 1.3x + 2 ms.
// Each part is its own function; main runs them in order.

#include "corpus.h"
#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingWordIndex.h"

#include "base/Settings.h"
#include "memory/MemoryStore.h"
#include "records/MeetingStore.h"
#include "records/SpaceSuggester.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::bench;

namespace {

// The start-up's work after the window (the transcript clean-up, the word
// index of every meeting) done, then `ms` more of the event loop.
void settle(AppModel &model, int ms) {
    MeetingWordIndex *words = model.askPipeline()->meetingWords();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000 &&
           (model.transcriptCleanup()->running() || words->missing(*model.meetings()->snapshot()) > 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (words->missing(*model.meetings()->snapshot()) > 0)
        std::printf("  (the word index was still being built)\n");
    t.restart();
    while (t.elapsed() < ms)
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
        // The reference first: a cost the first write of the run pays falls on it, not on the merge.
        std::vector<MeetingRecord> records;
        for (const QString &id : touched)
            records.push_back(*model.meetings()->find(id));
        save.push_back(timed([&] {
            for (const MeetingRecord &m : records)
                store.save(m);
        }));
        merge.push_back(timed([&] { model.dailyReview()->applyMerges({{from, into}}); }));
        settle(model, 600); // the word index takes the changes after its pause, as between two reviews
    }
    const Figures m = figures(merge), s = figures(save);
    print("DailyReviewRun::applyMerges (40 changed)", m);
    print("reference: MeetingStore::save of those 40", s);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(m.first <= 1.5 * s.first + 30 && m.p50 <= 1.5 * s.p50 + 30, "<= 1.5x reference + 30 ms");
}


// (b) The suggestion chips of 40 unfiled cards, with 12 spaces holding most meetings.
void spaceSuggestionsFor40Cards(AppModel &model) {
    std::printf("(b) Space suggestions for 40 cards, 12 spaces, %zu meetings\n", model.meetings()->meetings().size());
    std::vector<Space> spaces;
    for (int i = 0; i < 12; ++i)
        spaces.push_back(Space{JSON::newUUID(), QStringLiteral("Space %1").arg(i), QStringLiteral("team %1 work").arg(i), {}});
    std::vector<MeetingRecord> all = model.meetings()->meetings();
    std::vector<MeetingRecord> cards;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i % 4 == 0 && cards.size() < 40)
            cards.push_back(all[i]);
        else
            all[i].spaceID = spaces[i % spaces.size()].id;
    }
    model.meetings()->setMeetings(std::move(all)); // filed in memory only: nothing to write for this part
    settle(model, 1000);
    WorkspaceItems &items = *model.workspaceItems();
    constexpr int runs = 15;
    std::vector<double> reference, first, rest, redraw;
    for (int r = 0; r < runs; ++r) {
        // A renamed space is a new revision of what the suggestions depend on.
        spaces[0].name = QStringLiteral("Space 0 v%1").arg(r);
        model.data()->setSpaces(spaces);
        reference.push_back(timed([&] { SpaceSuggester::suggest(cards[0], spaces, model.meetings()->meetings()); }));
        first.push_back(timed([&] { items.spaceSuggestion(cards[0]); }));
        rest.push_back(timed([&] {
            for (std::size_t c = 1; c < cards.size(); ++c)
                items.spaceSuggestion(cards[c]);
        }));
        redraw.push_back(timed([&] {
            for (const MeetingRecord &card : cards)
                items.spaceSuggestion(card);
        }));
    }
    const Figures ref = figures(reference), f = figures(first), o = figures(rest), d = figures(redraw);
    print("spaceSuggestion, first card", f);
    print("spaceSuggestion, the other 39 cards", o);
    print("spaceSuggestion, a redraw of all 40", d);
    print("reference: one SpaceSuggester::suggest", ref);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(f.first <= 1.2 * ref.first + 5 && f.p50 <= 1.2 * ref.p50 + 5 && o.first < 16 && o.p95 < 16 && d.p95 < 16,
            "first <= 1.2x reference + 5 ms, then under 16 ms");
}

// (c) A placement suggestion against 8 other workspaces of 3,000 learned terms each.
void placementWith8Workspaces(AppModel &model) {
    std::printf("(c) Placement suggestion against 8 workspaces of 3,000 terms\n");
    QStringList paths;
    QList<LocalWorkspace> list = LocalWorkspaces::all();
    for (int w = 0; w < 8; ++w) {
        const LocalWorkspace added = LocalWorkspaces::add();
        LearnedMemory memory;
        for (int t = 0; t < 3000; ++t) {
            const QString term = QStringLiteral("w%1term%2").arg(w).arg(t);
            memory.terms.insert(term, LearnedMemory::Term{term, QStringLiteral("a meaning of some length for the term"),
                                                          QStringLiteral("a meeting"), 2, QDateTime::currentDateTimeUtc()});
        }
        for (int p = 0; p < 200; ++p)
            memory.people.insert(QStringLiteral("Person%1 W%2 <p%1@w%2.example>").arg(p).arg(w), 3);
        const QString path = *WorkspacePlacement::folder(added) + QStringLiteral("/memory.json");
        AppPaths::makeOwnerOnlyDirectory(*WorkspacePlacement::folder(added));
        MemoryStore(path).save(memory);
        paths << path;
    }
    // The meeting names the last workspace's terms, well over twice what it
    // shares with this workspace, so a suggestion is written.
    MeetingRecord m = model.meetings()->meetings().front();
    QString words;
    for (int t = 0; t < 400; ++t)
        words += QStringLiteral(" w7term%1").arg(t);
    m.transcript.push_back(MeetingRecord::Line{1, words, std::nullopt, std::nullopt});
    model.meetings()->upsert(m);
    settle(model, 200);

    constexpr int runs = 10;
    std::vector<double> loads, total, stall, busy;
    for (int r = 0; r < runs; ++r) {
        loads.push_back(timed([&] {
            for (const QString &path : paths)
                MemoryStore(path).load();
        }));
        model.placement()->keepHere(m.id);
        // The longest the event loop went without turning while the suggestion ran.
        // Beside it, the main thread's own CPU time in that stretch: on a
        // loaded machine a gap also holds the time spent waiting for a core.
        QElapsedTimer gap;
        double longest = 0, longestBusy = 0, cpuAt = threadCpuMs();
        const auto turn = [&] {
            longest = std::max(longest, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
            const double cpu = threadCpuMs();
            longestBusy = std::max(longestBusy, cpu - cpuAt);
            cpuAt = cpu;
        };
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, turn);
        bool done = false;
        auto conn = QObject::connect(model.placement(), &WorkspacePlacement::placementChecked, [&] { done = true; });
        QElapsedTimer whole;
        whole.start();
        ticker.start();
        gap.start();
        cpuAt = threadCpuMs();
        auto placing = model.placement()->suggestPlacement(m.id);
        Q_UNUSED(placing);
        turn();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        turn();
        total.push_back(double(whole.nsecsElapsed()) / 1e6);
        stall.push_back(longest);
        busy.push_back(longestBusy);
        ticker.stop();
        QObject::disconnect(conn);
        if (!model.meetings()->find(m.id)->suggestedWorkspace)
            std::printf("  (no suggestion was written)\n");
        settle(model, 50);
    }
    const Figures l = figures(loads), t = figures(total), s = figures(stall), b = figures(busy);
    print("suggestPlacement, whole", t);
    print("suggestPlacement, longest main-thread stall", s);
    print("  of it the main thread's own CPU time", b);
    print("reference: loading the 8 memory files", l);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(s.first < 5 && s.p95 < 5 && t.first <= 1.2 * l.first && t.p50 <= 1.2 * l.p50,
            "stall < 5 ms, whole <= 1.2x the loads");
    verdict(b.first < 5 && b.p95 < 5, "the main thread's own work in any stretch < 5 ms");
    model.placement()->keepHere(m.id);
    LocalWorkspaces::setAll(list);
}

// (d) One status change among 5,000 tasks.
void setStatusOf5000(AppModel &model) {
    std::printf("(d) setStatus with 5,000 tasks\n");
    std::vector<WorkItem> tasks;
    const QDateTime created = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 5000; ++i)
        tasks.emplace_back(JSON::newUUID(), QStringLiteral("Task %1 with a title of usual length").arg(i),
                           QStringLiteral("Said in the meeting about the rollout, with some context."),
                           i % 3 ? std::optional<QString>(QStringLiteral("Friday")) : std::nullopt,
                           WorkItem::Priority::Normal, std::nullopt, std::nullopt, std::nullopt, created, false,
                           std::nullopt);
    model.data()->setWorkItems(tasks);
    model.data()->taskStore().save(model.data()->workItems());
    settle(model, 300);
    constexpr int runs = 15;
    std::vector<double> change, save;
    for (int r = 0; r < runs; ++r) {
        const QString id = tasks[std::size_t(r * 331 % 5000)].id;
        change.push_back(timed([&] {
            model.workspaceItems()->setStatus(r % 2 ? WorkItem::Status::Done : WorkItem::Status::InProgress, id);
        }));
        save.push_back(timed([&] { model.data()->taskStore().save(model.data()->workItems()); }));
        settle(model, 50);
    }
    const Figures c = figures(change), s = figures(save);
    print("WorkspaceItems::setStatus (5,000 tasks)", c);
    print("reference: the task store's save", s);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(c.first <= 1.3 * s.first + 2 && c.p50 <= 1.3 * s.p50 + 2, "<= 1.3x reference + 2 ms");
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bench::PrivateRoot privateRoot;
    const QString &root = privateRoot.path;
    const QString meetings = root + QStringLiteral("/meetings");
    // Stored meetings never hold two hints of one term (the hint engine skips
    // those); with such pairs the first merge would rewrite most meetings.
    bench::CorpusOptions corpus;
    corpus.distinctHints = true;
    bench::writeCorpus(meetings, corpus);
    // The corpus's own write-back is not the merge's: flushed before the model starts.
    ::sync();
    std::printf("corpus written; load average %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);
    // 40 meetings hint a misheard spelling the merges fold.
    std::vector<QString> touched;
    const MeetingStore store(meetings);
    for (int i = 0; i < 1500; i += 1500 / 40) {
        MeetingRecord m = bench::makeMeeting(i, corpus);
        Hint h;
        h.id = JSON::newUUID();
        h.term = QStringLiteral("Zorblaxx");
        h.explanation = QStringLiteral("probably a transcription error");
        h.unfamiliarity = 80;
        m.hints.push_back(h);
        store.save(m);
        touched.push_back(m.id);
    }

    AppModel model(DataFolder{root, std::nullopt}, bench::englishServices());
    bench::waitForStart(model);
    settle(model, 2000);
    std::printf("model started and settled; load average %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);

    mergesTouching40(model, touched);
    spaceSuggestionsFor40Cards(model);
    placementWith8Workspaces(model);
    setStatusOf5000(model);
    model.retire();
    return 0;
}
