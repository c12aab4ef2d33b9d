// The tasks page on a real app model with 2,000 tasks (a quarter done, every
// tenth of high priority, a third filed in 8 spaces), offscreen, main thread,
// milliseconds:
//  (4) A status change of a shown task until its row has repainted, and the
//      signals the list saw. Goal: p99 < 16 ms, one dataChanged per change
//      that keeps the row's place and never a reset.
//  (a) The page built, shown and drawn. Goal: < 250 ms.

#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/meetings/TaskListModel.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/tasks/TaskFilter.h"
#include "model/workspace/WorkspaceItems.h"
#include "screens/tasks/TasksView.h"
#include "widgets/LazyRows.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

// Times the tasks page against one AppModel that main fills with eight spaces and the generated
// corpus. The page is timed first, on the untouched corpus, because statusChanges then alters the
// tasks in the same model. Both measurements use settle to deliver queued events within the timed
// stretch; it makes several passes because handling one event may post another. Each view is local
// to its measurement and gone before the model is retired.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Every trait follows from the index, so the mix is the same on each run; only ids and times
// differ. Task 9 is filed in spaces[1], as 9 % 8 is 1. `spaces` must not be empty, or the
// remainder would divide by zero. For done tasks the second time is later than the first: task 8
// gets 480 and 240 seconds ago.
std::vector<WorkItem> corpus(const std::vector<Space> &spaces, const QDateTime &now) {
    std::vector<WorkItem> items;
    for (int i = 0; i < 2000; ++i) {
        WorkItem t(JSON::newUUID(), QStringLiteral("Task %1: follow up on the pricing numbers").arg(i),
                   QStringLiteral("From the weekly sync"), i % 7 == 0 ? std::optional<QString>("friday") : std::nullopt,
                   i % 10 == 0 ? WorkItem::Priority::High : WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                   i % 3 == 0 ? std::optional(spaces[size_t(i) % spaces.size()].id) : std::nullopt,
                   now.addSecs(-60 * i), i % 4 == 0, i % 4 == 0 ? std::optional(now.addSecs(-30 * i)) : std::nullopt);
        // Done tasks are left out: 1, 6 and 11 go into review but 16 does not, which makes 300 of
        // the 2,000.
        if (!t.done && i % 5 == 1)
            t.stage = WorkItem::Status::InReview;
        items.push_back(t);
    }
    return items;
}

void firstPaint(AppModel &model, MainNavigation &nav) {
    std::printf("(a) The tasks page built, shown and drawn, %zu tasks\n", model.data()->workItems().size());
    std::vector<double> page;
    for (int r = 0; r < 10; ++r)
        page.push_back(timed([&] {
            // A new view each round, so construction is part of the figure, and so is its
            // destruction at the end of the lambda.
            TasksView view(model, nav);
            view.resize(1100, 900);
            view.show();
            settle();
            // Renders the widget right here, so the drawing falls inside the timed stretch.
            view.grab();
        }));
    const Figures p = figures(page);
    print("TasksView built, shown and drawn", p);
    // Judged by the median, so one slow round, such as the first, does not decide it.
    verdict(p.p50 < 250, "< 250 ms");
}

void statusChanges(AppModel &model, MainNavigation &nav) {
    std::printf("(4) A status change of a shown task until its row has repainted\n");
    TasksView view(model, nav);
    view.resize(1100, 900);
    view.show();
    settle();
    // The first drawing is done before the signals are counted and the changes timed.
    view.grab();
    int changed = 0, resets = 0, layouts = 0;
    QObject::connect(view.tasks(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    QObject::connect(view.tasks(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(view.tasks(), &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    // Between in progress and in review a task may move (in progress sorts first): the
    // figures are split by whether the order changed.
    std::vector<double> inPlace, moving;
    for (int round = 0; round < 60; ++round) {
        // Cycles through rows 3 to 12, six times each; round 13 takes row 6. It is the row that
        // repeats, not the task, since a move may put another task there.
        const int row = 3 + round % 10;
        // A copy, because the list may reorder while the change is carried out.
        const WorkItem task = view.tasks()->task(row);
        const WorkItem::Status next =
            task.status() == WorkItem::Status::InReview ? WorkItem::Status::InProgress : WorkItem::Status::InReview;
        // A layoutChanged during the change is what files its time under the moved rows.
        const int before = layouts;
        const double ms = timed([&] {
            model.workspaceItems()->setStatus(next, task.id);
            settle();
            // Paints at once instead of queueing an update, so the time includes the drawing.
            view.list()->viewport()->repaint();
        });
        (layouts == before ? inPlace : moving).push_back(ms);
    }
    // Either group may be empty, when all the rows moved or none did; it then gets no line.
    if (!inPlace.empty())
        print("status change, row keeps its place", figures(inPlace));
    if (!moving.empty())
        print("status change, row moves", figures(moving));
    std::printf("  signals: %d dataChanged, %d layoutChanged, %d resets over 60 changes\n", changed, layouts, resets);
    // The goal covers both groups together; the dataChanged count is printed but not judged.
    std::vector<double> all = inPlace;
    all.insert(all.end(), moving.begin(), moving.end());
    verdict(figures(all).p99 < 16 && resets == 0, "p99 < 16 ms, no reset");
}

} // namespace

int main(int argc, char **argv) {
    // Qt picks its platform when the application is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the model so that the temporary folder outlives it.
    const bench::PrivateRoot privateRoot;
    const QString &root = privateRoot.path;

    AppModel model(DataFolder{root, std::nullopt}, bench::englishServices());
    bench::waitForStart(model);
    std::vector<Space> spaces;
    for (int i = 0; i < 8; ++i)
        spaces.push_back(Space{JSON::newUUID(), QStringLiteral("Space %1").arg(i), QString(), Space::colors()[i]});
    model.data()->setSpaces(spaces);
    // The spaces come first, as the tasks carry their ids; times are counted back from the model's
    // own clock.
    model.data()->setWorkItems(corpus(spaces, model.now()));
    // Events queued by filling the model are handled here, outside the first measurement.
    settle();
    std::printf("model started; %zu tasks; load average %s\n\n", model.data()->workItems().size(),
                qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    nav.setSpace(std::nullopt);
    firstPaint(model, nav);
    statusChanges(model, nav);
    model.retire();
    return 0;
}
