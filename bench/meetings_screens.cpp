// The meetings screens on a real app model over bench/corpus.h's 1,500
// meetings (a third of them in no space, the rest in 12 spaces), offscreen,
// main thread, milliseconds:
//  (a) First paint of the grid (built, laid out, drawn once) beside
//      R = filtered + the suggestion test over the listed meetings, worked
//      out from scratch. Goal: at most 1.3 R + 50 ms, and under 250 ms.
//  (b) A search keystroke until the grid has repainted (the search matched
//      on the pool, its result applied). Goal: p99 < 16 ms; for that at a
//      load of twice the cores, main-thread CPU p99 <= 8 ms.
//  (c) Card widgets alive after scrolling the grid end to end, and the
//      resident memory it added. Goal: at most the visible rows' cards + 2
//      rows' worth, under 30 MB.
//  (d) A 2,400-line transcript tab opened, and a filter keystroke in it.
//      Goal: open < 100 ms, keystroke < 16 ms.
//  (e) A follow-up keystroke on a meeting with a 5 MB transcript. Goal:
//      p99 < 4 ms on the main thread.
//
// (b) after the search moved to the pool, at load 41-54 on 15 cores (five runs
// of each build): main-thread CPU p99 12.5-17.2 ms against 16.0-21.0 ms
// before, the first keystroke 2.9-7.7 ms against 16-21 ms; not met. What is
// left is the grid following (placing, binding and drawing the cards that
// come into view: 8-13 ms of a key that changes them), about half of it
// painting the cards' texts and chips. (b) repaints the whole view at every
// key; the real window draws only what changed, and bench/window_keystrokes
// measures it there: at 1040 x 700 (load 15-29 on 15 cores), after the grid
// stopped drawing every card again when its height changed, main-thread CPU
// p50 2.3-2.9 ms, p99 7.6-8.8 ms a key (before: p50 3.8-4.5, p99 12-45 ms).

#include "corpus.h"
#include "started.h"
#include "timing.h"
#include "keys.h"

#include "model/AppModel.h"
#include "model/meetings/MeetingRules.h"
#include "model/navigation/MainNavigation.h"
#include "records/SpaceSuggester.h"
#include "richtext/FormattedMessageEditor.h"
#include "screens/meetings/MeetingDetailView.h"
#include "screens/meetings/MeetingsView.h"
#include "screens/meetings/FollowUpCard.h"
#include "widgets/LazyRows.h"

#include "base/Settings.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void firstPaint(AppModel &model, MainNavigation &nav) {
    std::printf("(a) First paint of the meetings grid, %zu meetings\n", model.meetings()->meetings().size());
    std::vector<double> page, reference;
    for (int r = 0; r < 12; ++r) {
        reference.push_back(timed([&] {
            const std::vector<MeetingRecord> listed = MeetingRules::filtered(model.meetings()->meetings(), QString());
            const auto members = SpaceSuggester::members(model.data()->spaces(), model.meetings()->meetings());
            int count = 0;
            for (const MeetingRecord &m : listed)
                if (!m.spaceID && SpaceSuggester::suggestFrom(m, model.data()->spaces(), members))
                    ++count;
            Q_UNUSED(count);
        }));
        // A new revision each run, so the page does not find last run's suggestions.
        model.settings()->dismissSpaceSuggestion(JSON::newUUID());
        page.push_back(timed([&] {
            MeetingsView view(model, nav, ScreenTable::desktop());
            view.resize(1280, 900);
            view.show();
            settle();
            view.grab();
        }));
        settle();
    }
    const Figures p = figures(page), ref = figures(reference);
    print("MeetingsView built, shown and drawn", p);
    print("reference R: filtered + suggestions", ref);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(p.p50 <= 1.3 * ref.p50 + 50 && p.p50 < 250, "<= 1.3 R + 50 ms and < 250 ms");
}

void searchKeys(AppModel &model, MainNavigation &nav) {
    std::printf("(b) Search keystrokes on the grid\n");
    MeetingsView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 900);
    view.show();
    settle();
    view.grab();
    struct Key {
        QString text;
        double wall, cpu;
        int before, after;
        double filter, result, follow, paint; // wall ms of each step
    };
    // The search is matched on the pool: the rows change when its result is in.
    const auto applied = [&view] {
        if (!view.rows()->searching())
            return;
        QEventLoop wait;
        QObject::connect(view.rows(), &MeetingsFilter::searchApplied, &wait, &QEventLoop::quit);
        wait.exec();
    };
    std::vector<Key> each;
    std::vector<double> keys;
    const QString text = QStringLiteral("pricing launch");
    // BENCH_SEARCH_ROUNDS=n types the text n times (for a profiler), else 3.
    const int rounds = std::max(3, qEnvironmentVariableIntValue("BENCH_SEARCH_ROUNDS"));
    for (int round = 0; round < rounds; ++round) {
        for (int i = 1; i <= text.size(); ++i) {
            const int before = view.rows()->rowCount();
            const double cpu = threadCpuMs();
            double filter = 0, result = 0, follow = 0, paint = 0;
            const double wall = timed([&] {
                filter = timed([&] { view.searchField()->setText(text.left(i)); });
                result = timed(applied);
                follow = timed([&] { settle(); });
                paint = timed([&] { view.repaint(); });
            });
            keys.push_back(wall);
            each.push_back(
                {text.left(i), wall, threadCpuMs() - cpu, before, view.rows()->rowCount(), filter, result, follow, paint});
        }
        view.searchField()->clear();
        settle();
    }
    // The first round, key by key: the slow ones are those that change which cards show.
    // Steps: the search set (the pool starts matching), its result applied (the
    // rows change), the event loop turned (the grid follows), the repaint.
    // Last, the key's least main-thread CPU over all rounds: under load, the figure least raised by other work.
    std::printf("  %-16s %8s %8s %6s %6s %8s %8s %8s %8s %8s\n", "text", "wall ms", "cpu ms", "before", "after", "typed",
                "result", "follow", "paint", "cpu min");
    for (size_t i = 0; i < size_t(text.size()) && i < each.size(); ++i) {
        double least = each[i].cpu;
        for (size_t j = i; j < each.size(); j += size_t(text.size()))
            least = std::min(least, each[j].cpu);
        std::printf("  %-16s %8.2f %8.2f %6d %6d %8.2f %8.2f %8.2f %8.2f %8.2f\n",
                    qPrintable(QLatin1Char('"') + each[i].text + QLatin1Char('"')), each[i].wall, each[i].cpu,
                    each[i].before, each[i].after, each[i].filter, each[i].result, each[i].follow, each[i].paint,
                    least);
    }
    std::vector<double> cpus;
    for (const Key &k : each)
        cpus.push_back(k.cpu);
    const Figures k = figures(keys), c = figures(cpus);
    print("keystroke until repainted", k);
    print("  its main-thread CPU", c);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(k.p99 < 16, "p99 < 16 ms");
    // What the goal needs at a load of twice the cores: the main thread's share of a keystroke.
    verdict(c.p99 <= 8, "main-thread CPU p99 <= 8 ms");
}

void scrolling(AppModel &model, MainNavigation &nav) {
    std::printf("(c) Scrolling the grid end to end\n");
    const double before = residentMB();
    MeetingsView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 900);
    view.show();
    settle();
    LazyRows *grid = view.grid();
    QScrollBar *bar = grid->verticalScrollBar();
    const double start = residentMB();
    for (int y = 0; y <= bar->maximum(); y += 120) {
        bar->setValue(y);
        settle();
    }
    settle();
    const int line = grid->rowRect(0).height() + 16;
    const int visibleRows = grid->viewport()->height() / std::max(1, line) + 1;
    const int alive = int(grid->liveWidgets().size());
    const int made = grid->widgetsCreated();
    std::printf("  columns %d, visible rows %d (%d cards), alive now %d, made in all %d\n", grid->columns(), visibleRows,
                visibleRows * grid->columns(), alive, made);
    std::printf("  resident memory: page %+.1f MB, scrolling %+.1f MB\n", start - before, residentMB() - start);
    verdict(alive <= (visibleRows + 2) * grid->columns() && residentMB() - start < 30,
            "alive <= visible rows + 2, < 30 MB");
}

MeetingRecord longTranscript(int lines, qsizetype bytes) {
    MeetingRecord m = bench::makeMeeting(99999);
    m.id = JSON::newUUID();
    std::vector<MeetingRecord::Line> out;
    const QString filler = QStringLiteral("We talked about the pricing of the launch and who follows up with the numbers. ");
    const qsizetype each = std::max<qsizetype>(40, bytes / lines);
    for (int i = 0; i < lines; ++i)
        out.push_back(MeetingRecord::Line::of(i * 3.0, filler.repeated(int(each / filler.size()) + 1).left(each),
                                              i % 3 == 0 ? std::optional<QString>(QStringLiteral("You")) : std::nullopt,
                                              std::nullopt));
    m.transcript = out;
    return m;
}

void transcriptTab(AppModel &model, MainNavigation &nav) {
    std::printf("(d) A 2,400-line transcript tab\n");
    const MeetingRecord m = longTranscript(2400, 2400 * 120);
    model.meetings()->upsert(m);
    Settings::setValue(QStringLiteral("openTab"), QStringLiteral("transcript"));
    std::vector<double> open, keys;
    for (int r = 0; r < 8; ++r) {
        open.push_back(timed([&] {
            MeetingDetailView view(model, nav, m.id, ScreenTable::desktop());
            view.resize(1100, 900);
            view.show();
            settle();
            view.grab();
        }));
    }
    MeetingDetailView view(model, nav, m.id, ScreenTable::desktop());
    view.resize(1100, 900);
    view.show();
    settle();
    const QString text = QStringLiteral("numbers");
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i <= text.size(); ++i)
            keys.push_back(timed([&] {
                view.transcriptSearch()->setText(text.left(i));
                settle();
                view.repaint();
            }));
        view.transcriptSearch()->clear();
        settle();
    }
    Settings::remove(QStringLiteral("openTab"));
    const Figures o = figures(open), k = figures(keys);
    print("tab opened and drawn", o);
    print("filter keystroke until repainted", k);
    verdict(o.p50 < 100 && k.p99 < 16, "open < 100 ms, keystroke < 16 ms");
}

void followUpKeys(AppModel &model) {
    std::printf("(e) Follow-up keystrokes on a meeting with a 5 MB transcript\n");
    MeetingRecord m = longTranscript(2000, 5 * 1000 * 1000);
    m.summary = MeetingSummary{QStringLiteral("A recap."), {}, {}, {}, std::nullopt};
    m.followUp = FollowUpDraft{FollowUpDraft::Style::Email, QStringLiteral("Hi all,\n\nThanks."), QDateTime::currentDateTimeUtc()};
    model.meetings()->upsert(m);
    FollowUpCard card(model, *model.meetings()->find(m.id));
    card.resize(700, 400);
    card.show();
    settle();
    FormattedMessageEditor *editor = card.editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    std::vector<double> keys;
    for (QChar c : QStringLiteral(" Talk soon, and thanks for the numbers.")) {
        keys.push_back(timed([&] {
            keystroke(editor, 0, QString(c));
            QCoreApplication::processEvents();
        }));
    }
    const Figures k = figures(keys);
    print("one key", k);
    verdict(k.p99 < 4, "p99 < 4 ms a key");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    bench::writeCorpus(root + QStringLiteral("/meetings"));
    std::printf("corpus written; load average %s\n", qPrintable(loadAverage()));

    AppServices services;
    services.appLanguage = QStringLiteral("en");
    AppModel model(DataFolder{root, std::nullopt}, std::move(services));
    bench::waitForStart(model);

    // 12 spaces; two thirds of the meetings filed in them.
    std::vector<Space> spaces;
    for (int i = 0; i < 12; ++i)
        spaces.push_back(Space{JSON::newUUID(), QStringLiteral("Space %1").arg(i), QString(), QStringLiteral("blue")});
    model.data()->setSpaces(spaces);
    std::vector<MeetingRecord> meetings = model.meetings()->meetings();
    for (size_t i = 0; i < meetings.size(); ++i)
        if (i % 3 != 0)
            meetings[i].spaceID = spaces[i % 12].id;
    model.meetings()->setMeetings(std::move(meetings));
    bench::waitForTranscriptCleanup(model);
    settle();
    std::printf("model started; %zu meetings; load average %s\n\n", model.meetings()->meetings().size(),
                qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    nav.setSpace(std::nullopt);
    // BENCH_ONLY=search runs (b) alone.
    const bool all = qEnvironmentVariable("BENCH_ONLY") != QStringLiteral("search");
    if (all)
        firstPaint(model, nav);
    searchKeys(model, nav);
    if (all) {
        scrolling(model, nav);
        transcriptTab(model, nav);
        followUpKeys(model);
    }
    model.retire();
    return 0;
}
