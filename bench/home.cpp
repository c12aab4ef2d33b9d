// The Home page on a real app model over bench/corpus.h's 1,500 meetings,
// with 600 tasks, 12 spaces, 60 daily reviews and 40 coming meetings from a
// calendar held in memory (offscreen; main thread, milliseconds):
//  (1) First paint after selecting Home (the page built, laid out and drawn
//      once), p50/p95, beside R = TermIndex::build + Deadline::upcoming +
//      5 × related(to) in the same run. Goal: at most 1.3 R + 30 ms.
//  (2) A task's status change until the page has repainted what changed. Goal: within
//      16 ms, making no row but the one that moves up, updating no other row.
//  (3) Live traffic of a minute (300 caption lines, 40 hints). Goal: no Home update.
//  (4) Typing 50 characters into the ask box, focused by a click beforehand.
//      Goal: p99 under 4 ms a key, no update.

#include "corpus.h"
#include "started.h"
#include "timing.h"
#include "keys.h"

#include "../tests/support/MemoryCalendarStore.h"

#include "model/AppModel.h"
#include "model/home/HomeData.h"
#include "model/navigation/MainNavigation.h"
#include "richtext/ComposerField.h"
#include "screens/home/HomeAskBox.h"
#include "screens/home/HomeSections.h"
#include "screens/home/HomeView.h"
#include "widgets/LazyRows.h"

#include "base/Settings.h"
#include "hints/HintEvent.h"
#include "learning/DailyReview.h"
#include "records/TermIndex.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The page's own first layout and paint run out before the timed part: a
// layout request posted while the page is shown is handled a turn later,
// and the first key or change must not be charged with it.
void settle() { spin(300); }

// (1) The page built and drawn once, beside its costliest inputs computed by hand.
void firstPaint(AppModel &model, MainNavigation &nav) {
    std::printf("(1) First paint of Home, %zu meetings, %zu tasks, %zu coming\n", model.meetings()->meetings().size(),
                model.data()->workItems().size(), model.calendar()->upcoming().size());
    constexpr int runs = 15;
    std::vector<double> page, reference;
    for (int r = 0; r < runs; ++r) {
        reference.push_back(timed([&] {
            const std::vector<MeetingRecord> &all = model.meetings()->meetings();
            const auto terms = TermIndex::build(all, model.data()->profile());
            const auto deadlines = Deadline::upcoming(all, model.now(), 45, 3, model.settings()->hiddenDeadlines());
            const auto &upcoming = model.calendar()->upcoming();
            for (size_t i = 0; i < 5 && i < upcoming.size(); ++i)
                model.calendar()->related(upcoming[i]);
            Q_UNUSED(terms);
            Q_UNUSED(deadlines);
        }));
        page.push_back(timed([&] {
            HomeView view(model, nav, ScreenTable::desktop());
            view.resize(1280, 900);
            view.show();
            QCoreApplication::processEvents();
            // Deadlines and words to learn are worked out on the pool: the
            // page is whole once they are in and drawn.
            while (view.data()->deriving())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            view.grab();
        }));
        QCoreApplication::processEvents();
    }
    const Figures p = figures(page), ref = figures(reference);
    print("HomeView built, shown and drawn", p);
    print("reference R: term index + deadlines + 5 related", ref);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(p.p50 <= 1.3 * ref.p50 + 30 && p.p95 <= 1.3 * ref.p95 + 30, "<= 1.3 R + 30 ms");
}

// (2) One open task marked done: its row leaves, the next moves up.
void statusChange(AppModel &model, MainNavigation &nav) {
    std::printf("(2) A task's status change on Home\n");
    HomeView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 900);
    view.show();
    QCoreApplication::processEvents();
    view.grab();
    settle();
    LazyRows *rows = view.tasksSection()->rows();
    std::vector<double> change, cpu;
    int made = 0, refreshed = 0;
    for (int r = 0; r < 20; ++r) {
        const int madeBefore = rows->widgetsCreated(), refreshedBefore = rows->rebinds();
        const QString id = view.data()->openTasks()->task(0).id;
        // The change saved, the page's turn, then the repaint of what it dirtied.
        const double cpu0 = threadCpuMs();
        change.push_back(timed([&] {
            model.workspaceItems()->setStatus(WorkItem::Status::Done, id);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }));
        cpu.push_back(threadCpuMs() - cpu0);
        made += rows->widgetsCreated() - madeBefore;
        refreshed += rows->rebinds() - refreshedBefore;
    }
    const Figures c = figures(change);
    print("setStatus until drawn again", c);
    print("  of which main-thread CPU", figures(cpu));
    std::printf("  rows made %d (one per change expected), other rows refreshed %d\n", made, refreshed);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(c.p95 < 16 && made == 20 && refreshed == 0, "within 16 ms, only its row");
}

// (3) A minute of live traffic reaches none of the page's inputs.
void liveTraffic(AppModel &model, MainNavigation &nav) {
    std::printf("(3) A minute of live traffic\n");
    HomeView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 900);
    view.show();
    QCoreApplication::processEvents();
    const int before = view.data()->updates();
    model.live()->begin(QStringLiteral("replay"), false, false);
    for (int i = 0; i < 300; ++i) {
        model.live()->handle(LiveTranscriber::Update::makeVolatile(QStringLiteral("caption words ") + QString::number(i)));
        model.live()->handle(LiveTranscriber::Update::makeFinal(QStringLiteral("caption line ") + QString::number(i)));
        if (i % 8 == 0 && i / 8 < 40) {
            Hint h;
            h.id = JSON::newUUID();
            h.term = QStringLiteral("Live%1").arg(i);
            h.unfamiliarity = 90;
            model.live()->apply(HintEvent::makeHint(h));
        }
        QCoreApplication::processEvents();
    }
    spin(200);
    const int updates = view.data()->updates() - before;
    std::printf("  Home updates during the traffic: %d\n", updates);
    verdict(updates == 0, "0 updates");
}

// (4) Keys typed into the ask box.
void typing(AppModel &model, MainNavigation &nav) {
    std::printf("(4) Typing 50 characters into the ask box\n");
    HomeView view(model, nav, ScreenTable::desktop());
    view.resize(1280, 900);
    view.show();
    QCoreApplication::processEvents();
    settle();
    ComposerField *field = view.askBox()->composer();
    // The field takes focus by a click of its own, as a user's does, before
    // any key: the page's scroll area repaints as it loses focus and the box
    // fades its border in. That is the click's cost, printed apart; the keys
    // come once it has run out.
    const double click = timed([&] {
        const QPoint at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.askBox()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view.askBox(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.askBox()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.askBox(), &release);
        QCoreApplication::processEvents();
    });
    std::printf("  the click that focuses the field, until painted: %.2f ms (focused: %s)\n", click,
                field->hasFocus() ? "yes" : "no");
    settle();
    const int before = view.data()->updates();
    std::vector<double> keys;
    const QString text = QStringLiteral("What did we decide about pricing for the launch? ");
    for (QChar c : text.left(50)) {
        keys.push_back(timed([&] {
            keystroke(field, 0, QString(c));
            QCoreApplication::processEvents();
        }));
    }
    const Figures k = figures(keys);
    print("one key", k);
    const int updates = view.data()->updates() - before;
    std::printf("  Home updates while typing: %d; typed %lld characters\n", updates, qlonglong(field->text().size()));
    verdict(k.p99 < 4 && updates == 0, "p99 < 4 ms a key, no update");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::PrivateRoot privateRoot;
    const QString &root = privateRoot.path;
    bench::writeCorpus(root + QStringLiteral("/meetings"));
    std::printf("corpus written; load average %s\n", qPrintable(loadAverage()));

    // 60 daily reviews.
    std::vector<DailyReview> reviews;
    for (int i = 0; i < 60; ++i) {
        DailyReview r;
        r.id = JSON::newUUID();
        r.date = QDateTime::currentDateTimeUtc().addDays(-i);
        r.summary = QStringLiteral("Review %1").arg(i);
        r.facts = {QStringLiteral("a fact")};
        reviews.push_back(r);
    }
    DailyReviewStore(root + QStringLiteral("/daily-reviews.json")).save(reviews);

    // 40 coming meetings on a calendar held in memory.
    auto store = std::make_shared<test::MemoryCalendarStore>();
    store->calendarList = {{.id = "work", .title = "Work", .account = "me@example.com", .colour = {}, .email = {}}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 40; ++i) {
        CalendarStore::Event e;
        e.itemIdentifier = QStringLiteral("event-%1").arg(i);
        e.calendarID = QStringLiteral("work");
        e.title = QStringLiteral("Meeting %1 about pricing").arg(i);
        e.start = now.addSecs(3600 * (i + 1) * 4);
        e.end = e.start.addSecs(1800);
        e.attendees = {{QStringLiteral("Ann"), QStringLiteral("mailto:ann@example.com"), false}};
        store->eventList.push_back(e);
    }
    AppServices services = bench::englishServices();
    auto clock = Clock::shared();
    services.calendar = std::make_shared<CalendarService>(
        CalendarService::Services{.store = store, .clock = clock, .workspaces = {}, .activeWorkspace = {}});
    AppModel model(DataFolder{root, std::nullopt}, std::move(services));
    bench::waitForStart(model);
    model.calendar()->showCalendarEvents(now.addDays(8));

    // 12 spaces and 600 tasks.
    std::vector<Space> spaces;
    for (int i = 0; i < 12; ++i)
        spaces.push_back(Space{JSON::newUUID(), QStringLiteral("Space %1").arg(i), QString(), QStringLiteral("blue")});
    model.data()->setSpaces(spaces);
    std::vector<WorkItem> tasks;
    for (int i = 0; i < 600; ++i) {
        WorkItem t;
        t.id = JSON::newUUID();
        t.title = QStringLiteral("Task %1 for the launch").arg(i);
        t.createdAt = now.addSecs(-60 * i);
        t.spaceID = spaces[size_t(i % 12)].id;
        t.due = i % 5 == 0 ? std::optional<QString>(QStringLiteral("friday")) : std::nullopt;
        t.done = i % 4 == 0;
        tasks.push_back(t);
    }
    model.data()->setWorkItems(tasks);
    spin(3000);
    std::printf("model started and settled; %zu coming meetings; load average %s\n\n",
                model.calendar()->upcoming().size(), qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    nav.setSpace(std::nullopt);
    // Parts named on the command line ("2 4"), else all of them.
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (runs("1"))
        firstPaint(model, nav);
    if (runs("2"))
        statusChange(model, nav);
    if (runs("3"))
        liveTraffic(model, nav);
    if (runs("4"))
        typing(model, nav);
    model.retire();
    return 0;
}
