// The tasks page, a task's row and its editor, the sidebar's space switcher
// with the space sheets, and the space picker of a meeting, on a real app
// model. Pictures go to ui-shots/.
#include "support/TestMain.h"
#include "screens/meetings/MeetingsRig.h"

#include "screens/spaces/ManageSpaces.h"
#include "screens/spaces/SpaceEditor.h"
#include "widgets/SpacePicker.h"
#include "screens/spaces/SpaceSwitcher.h"
#include "widgets/TaskEditor.h"
#include "widgets/TaskRow.h"
#include "screens/tasks/TasksView.h"

#include "base/Settings.h"
#include "model/ask/AskChat.h"
#include "model/settings/AppSettings.h"
#include "model/tasks/TaskFilter.h"
#include "model/workspace/WorkspaceItems.h"
#include "support/LayoutCheck.h"
#include "support/MenuTexts.h"
#include "widgets/LazyRows.h"
#include "widgets/SpaceTag.h"
#include "widgets/SpringFade.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_tasks_ui {

using test::MeetingsRig;
using test::menuAction;
using test::menuTexts;
using Status = WorkItem::Status;

// Has the form of a real space id, but no test here adds a space with it. It serves as a selection
// that points at nothing, both set on the navigation and read back from the settings.
const QString other = QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B");

// Builds a task with a new id and a context line made from its title. Its time lies hoursAgo hours
// before the rig's fixed now, not the wall clock: 96 gives -345600 seconds, four days earlier.
// Without a space argument the task is unfiled.
WorkItem task(const QString &title, Status status, WorkItem::Priority priority = WorkItem::Priority::Normal,
              std::optional<QString> space = std::nullopt, int hoursAgo = 1) {
    WorkItem t(JSON::newUUID(), title, QStringLiteral("Context for ") + title, std::nullopt, priority, std::nullopt,
               std::nullopt, std::move(space), MeetingsRig::now.addSecs(-3600 * hoursAgo), false, std::nullopt);
    // Done is kept as a flag with a time, the other states as a stage. A to-do task gets neither,
    // so the plain constructor result already counts as to do.
    if (status == Status::Done) {
        t.done = true;
        // One day before the rig's now; the chip "Completed yesterday" checked below rests on
        // this.
        t.doneAt = MeetingsRig::now.addDays(-1);
    } else if (status != Status::Todo) {
        t.stage = status;
    }
    return t;
}

// Finds a task by its exact title; the first match wins, so titles within a test must differ. The
// pointer leads into the model's own list: read it before the tasks change again, or copy the
// task. Null means no such task, which the deletion check relies on.
const WorkItem *stored(AppModel &model, const QString &title) {
    for (const WorkItem &t : model.data()->workItems())
        if (t.title == title)
            return &t;
    return nullptr;
}

// Reads the titles from the list's row source rather than from row widgets, so rows that are
// scrolled out of sight or not built yet are included, in display order.
QStringList listed(TasksView &view) {
    QStringList out;
    for (int r = 0; r < view.tasks()->rowCount(); ++r)
        out << view.tasks()->task(r).title;
    return out;
}

// Takes two pictures, one in the widget's present palette and one in the dark palette under the
// same name with "-dark" added. The first palette is put back at the end, so colour checks after a
// call still compare against the palette the widget began with.
template <typename W>
void shoot(W &w, const QString &name) {
    MeetingsRig::settle(w);
    test::saveShot(&w, name);
    const QPalette light = w.palette();
    w.setPalette(test::darkPalette());
    // The new palette has to reach the widget and its children before the second picture is taken.
    MeetingsRig::settle(w);
    test::saveShot(&w, name + QStringLiteral("-dark"));
    w.setPalette(light);
}

// The test functions share no members: each builds its own rig and sets up the tasks it needs, so
// one can be run or changed alone. The functions ending in _data only supply the rows for the test
// of the same name, which Qt Test runs once per row.
class TestTasksUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test and fixes what date texts depend on. tzset makes the C library
    // read the changed TZ; without a fixed zone, a task near midnight could fall on another day
    // and change words such as "yesterday".
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void thePageListsSectionsAndAdds() {
        MeetingsRig rig;
        // seeded() brings a space named Acme and one meeting filed in it, which the checks below
        // count on. Tests that must start without spaces use build() instead.
        AppModel &model = rig.seeded();
        WorkItem fromMeeting = task("Send Dana the invoice", Status::InProgress, WorkItem::Priority::Normal,
                                    MeetingsRig::space);
        fromMeeting.meetingID = MeetingsRig::filed;
        fromMeeting.meetingTitle = QStringLiteral("Acme billing sync");
        fromMeeting.due = QStringLiteral("December 18");
        // The stored order differs from the display order on purpose: the finished task comes
        // first and the high-priority one third. The page must leave out the first and lift the
        // third to the top.
        model.data()->setWorkItems({task("Old follow-up", Status::Done), fromMeeting,
                                    task("Fix the canary alert", Status::Todo, WorkItem::Priority::High),
                                    task("Review the rollout doc", Status::InReview)});
        TasksView view(model, rig.nav);
        view.resize(820, 620);
        view.show();
        MeetingsRig::settle(view);

        QCOMPARE(view.titleLabel()->text(), "Tasks");
        QCOMPARE(listed(view), (QStringList{"Fix the canary alert", "Send Dana the invoice", "Review the rollout doc"}));
        // A header belongs to the row that opens a section. Row 2 continues the section begun by
        // row 1, so its header is empty.
        QCOMPARE(view.sectionHeader(0), "High priority");
        QCOMPARE(view.sectionHeader(1), "Everything else");
        QCOMPARE(view.sectionHeader(2), "");
        // Row widgets are built lazily once the list has a size, so their number is waited for,
        // while the row source above can be read at once.
        QTRY_COMPARE(view.list()->liveWidgets().size(), 3);
        shoot(view, "tasks-page");

        // Spaces around the words are trimmed, the flag makes it high priority.
        QVERIFY(!view.addButton()->isEnabled());
        QTest::keyClicks(view.addField(), "   ");
        QVERIFY(!view.addButton()->isEnabled());
        view.priorityToggle()->click();
        // Return with only blanks adds nothing, so the count stays at four, yet it still clears
        // the field and the flag. A flag set for an abandoned entry therefore does not carry over
        // to the next task.
        QTest::keyClick(view.addField(), Qt::Key_Return);
        QCOMPARE(model.data()->workItems().size(), size_t(4));
        QVERIFY(view.addField()->text().isEmpty());
        QVERIFY(!view.priorityToggle()->isChecked());

        // Has to be set again, because the Return above switched it off.
        view.priorityToggle()->click();
        QTest::keyClicks(view.addField(), "  Call Dana back  ");
        QVERIFY(view.addButton()->isEnabled());
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        // The lookup compares whole titles, so finding the task without its outer blanks also
        // proves the trimming.
        const WorkItem *added = stored(model, "Call Dana back");
        QVERIFY(added);
        QCOMPARE(added->priority, WorkItem::Priority::High);
        // No space is selected here, so the new task stays unfiled; with a selection it would be
        // filed there, as the next test shows.
        QCOMPARE(added->spaceID, std::nullopt);
        QCOMPARE(added->status(), Status::Todo);
        QVERIFY(!view.priorityToggle()->isChecked());
        QVERIFY(view.addField()->text().isEmpty());
        // Placed by the display order, not last; saved to the file.
        QTRY_COMPARE(listed(view).mid(0, 2), (QStringList{"Call Dana back", "Fix the canary alert"}));
        // The file is written some time after the model changes, so the test polls for the title
        // instead of reading once.
        QTRY_VERIFY(rig.env.readFile("tasks.json").contains("Call Dana back"));

        view.setFilter(TasksView::Filter::Done);
        QCOMPARE(listed(view), QStringList{"Old follow-up"});
        QCOMPARE(view.sectionHeader(0), "Completed");
        view.setFilter(TasksView::Filter::InProgress);
        QCOMPARE(listed(view), QStringList{"Send Dana the invoice"});
        // The same task stood under "Everything else" in the full list; here no high-priority row
        // comes before it and the header reads "Tasks".
        QCOMPARE(view.sectionHeader(0), "Tasks");

        // Finishing the last in-progress task empties the filter.
        model.workspaceItems()->setStatus(Status::Done, fromMeeting.id);
        QTRY_VERIFY(view.emptyState()->isVisible());
        // Picks the second label in child order. A label added ahead of it inside the empty state
        // would shift this index.
        QCOMPARE(view.emptyState()->findChildren<QLabel *>()[1]->text(), "Nothing in progress");
        shoot(view, "tasks-empty-in-progress");
    }

    void theSelectedSpaceFiltersTitlesAndFilesNewTasks() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        model.data()->setWorkItems({task("Acme task", Status::Todo, WorkItem::Priority::Normal, MeetingsRig::space),
                                    task("Loose task", Status::Todo)});
        // Selected before the page is built, so this covers a page that picks up an existing
        // selection; the later setSpace calls cover a page that follows a change.
        rig.nav.setSpace(MeetingsRig::space);
        TasksView view(model, rig.nav);
        QCOMPARE(view.titleLabel()->text(), "Tasks \u00B7 Acme");
        QCOMPARE(listed(view), QStringList{"Acme task"});
        QTest::keyClicks(view.addField(), "Filed here");
        QTest::keyClick(view.addField(), Qt::Key_Return);
        QCOMPARE(stored(model, "Filed here")->spaceID, std::optional(MeetingsRig::space));
        QTRY_COMPARE(listed(view).size(), 2);

        // An id that names no space: the plain title, only tasks still filed under it.
        rig.nav.setSpace(other);
        QCOMPARE(view.titleLabel()->text(), "Tasks");
        QCOMPARE(listed(view), QStringList());
        // The page is never shown in this test, so isVisible() would be false whatever its state.
        // isVisibleTo asks whether the empty state would appear if the page did.
        QVERIFY(view.emptyState()->isVisibleTo(&view));

        rig.nav.setSpace(std::nullopt);
        // The two tasks set at the start plus "Filed here": clearing the selection brings back
        // unfiled tasks along with filed ones.
        QCOMPARE(listed(view).size(), 3);
    }

    void aRowShowsItsChipsByState() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        // High priority and a due date are set although the row must show neither: once a task is
        // done, the completion chip replaces them.
        WorkItem done = task("Shipped", Status::Done, WorkItem::Priority::High);
        done.due = QStringLiteral("friday");
        // A row can be built from a task the model does not hold. The last argument turns on the
        // meeting chip and the space tag; the recap row further down passes false.
        TaskRow doneRow(model, rig.nav, done, true);
        QVERIFY(doneRow.titleLabel()->font().strikeOut());
        QCOMPARE(doneRow.chipTexts(), QStringList{"Completed yesterday"});
        // The row is not shown yet, so the button's own hidden flag is checked rather than
        // isVisible(), which would be false either way.
        QVERIFY(!doneRow.reopenButton()->isHidden());
        QCOMPARE(doneRow.workButton()->toolTip(), "Rework: reopen it and have Ask work on it again");

        // The age of 96 hours puts the task four days before the rig's now, so its "friday" can
        // already be past: the chip is expected to read Fri, Dec 11 and to be overdue.
        WorkItem open = task("Chase the PO", Status::Todo, WorkItem::Priority::High, MeetingsRig::space, 96);
        open.due = QStringLiteral("friday");
        open.meetingID = MeetingsRig::filed;
        open.meetingTitle = QStringLiteral("Acme billing sync");
        TaskRow row(model, rig.nav, open, true);
        row.resize(700, 80);
        QVERIFY(!row.titleLabel()->font().strikeOut());
        QVERIFY(row.reopenButton()->isHidden());
        QCOMPARE(row.chipTexts(), (QStringList{"High", "Overdue \u00B7 Fri, Dec 11", "Acme billing sync", "Acme"}));
        // The user's own locale writes the date (the rules' test pins the words).
        QCOMPARE(row.chip("dueChip")->toolTip(),
                 "Due " + QLocale::system().toString(QDate(2026, 12, 11), QLocale::LongFormat) +
                     " (said \u201Cfriday\u201D)");
        QCOMPARE(TaskRow::statusColor(Status::Todo, true, row.palette()),
                 NamedColors::color(NamedColor::Orange, row.palette()));
        QCOMPARE(TaskRow::statusColor(Status::Todo, false, row.palette()),
                 NamedColors::color(NamedColor::SecondaryLabel, row.palette()));
        shoot(row, "task-row");

        // A selected space hides the tag; a row without meetings hides chip and tag.
        rig.nav.setSpace(MeetingsRig::space);
        // The existing row drops its tag as soon as the selection changes, with no setTask call in
        // between.
        QCOMPARE(row.chipTexts(), (QStringList{"High", "Overdue \u00B7 Fri, Dec 11", "Acme billing sync"}));
        rig.nav.setSpace(std::nullopt);
        TaskRow recap(model, rig.nav, open, false);
        QCOMPARE(recap.chipTexts(), (QStringList{"High", "Overdue \u00B7 Fri, Dec 11"}));
        // A meeting id without a title shows no chip.
        open.meetingTitle.reset();
        row.setTask(open);
        // chip() gives null for a chip the row does not have, so callers must check before using
        // the result.
        QVERIFY(!row.chip("meetingChip"));

        // The meeting chip opens the meeting.
        open.meetingTitle = QStringLiteral("Acme billing sync");
        row.setTask(open);
        row.show();
        MeetingsRig::settle(row);
        // Looked up after setTask, since the copy without a meeting title had no such chip. The
        // cast also checks that the chip is a button and can be clicked.
        auto *chip = qobject_cast<QAbstractButton *>(row.chip("meetingChip"));
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        // The click has to change two things on the shared navigation: the section, and the path
        // that holds the meeting's id.
        QCOMPARE(rig.nav.shownSection(), MainNavigation::Section::Meetings);
        QCOMPARE(rig.nav.path(), QStringList{MeetingsRig::filed});
    }

    // A title's descenders (g, p, y) stand whole above the chips at the row's
    // own height, with a context line and without, wide and narrow.
    void aRowFitsItsTitleAboveItsChips_data() {
        // The context is empty in two rows so the title is measured both with and without a second
        // text line; the two widths give roomy and tight chip lines.
        QTest::addColumn<QString>("context");
        QTest::addColumn<int>("width");
        QTest::newRow("context, wide") << "Dual-write starts Monday." << 900;
        QTest::newRow("no context, wide") << "" << 900;
        QTest::newRow("no context, narrow") << "" << 420;
        QTest::newRow("context, narrow") << "Dual-write starts Monday; finance signs off Thursday." << 420;
    }
    void aRowFitsItsTitleAboveItsChips() {
        QFETCH(QString, context);
        QFETCH(int, width);
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        // In progress, high, due and tied to a meeting, so that the four chips looked up by name
        // below all exist.
        WorkItem t = task("Bring the quarterly budget by Saturday, typed up", Status::InProgress,
                          WorkItem::Priority::High, MeetingsRig::space, 96);
        t.context = context;
        t.due = QStringLiteral("friday");
        t.meetingID = MeetingsRig::filed;
        t.meetingTitle = QStringLiteral("Acme billing sync");
        TaskRow row(model, rig.nav, t, true);
        // Gives the row exactly the height it asks for at this width. Any spare height could hide
        // a title that is cut off.
        row.resize(width, row.heightForWidth(width));
        row.show();
        MeetingsRig::settle(row);
        // Turns the data tag into a file name: "no context, wide" loses its comma and gets hyphens
        // for spaces, giving task-row-no-context-wide.
        shoot(row, QStringLiteral("task-row-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
        const QStringList faults = test::layoutFaults(&row);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QLabel *title = row.titleLabel();
        for (const char *name : {"statusChip", "priorityChip", "dueChip", "meetingChip"}) {
            QWidget *chip = row.chip(QString::fromLatin1(name));
            QVERIFY(chip);
            // Both points are mapped into the row, since the title and the chips may have
            // different parents. bottomLeft() is the last pixel line inside the title, so a title
            // at y 8 with height 20 ends at 27 and a chip starting at 28 passes, while one at 27
            // fails.
            QVERIFY2(title->mapTo(&row, title->rect().bottomLeft()).y() < chip->mapTo(&row, QPoint()).y(), name);
        }
    }

    // In the page, a title long enough to wrap keeps its lines and its
    // descenders above the chips: the list measures each row at the width it
    // is shown at, also once the scroll bar takes its room.
    void longTitlesWrapWholeInThePage_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(560, 480);
        QTest::newRow("wide") << QSize(1100, 700);
    }
    void longTitlesWrapWholeInThePage() {
        QFETCH(QSize, size);
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        std::vector<WorkItem> tasks;
        // Mixes the row shapes: items 0 to 2 are high priority, which gives two sections; odd
        // items are in progress; items 0, 3 and 6 have no context line. Rows of different heights
        // thus follow one another.
        for (int i = 0; i < 8; ++i) {
            WorkItem t = task(QStringLiteral("Bring the quarterly budget, typed up and signed, to the planning group "
                                             "before Saturday's review, item %1")
                                  .arg(i),
                              i % 2 ? Status::InProgress : Status::Todo,
                              i < 3 ? WorkItem::Priority::High : WorkItem::Priority::Normal, MeetingsRig::space);
            t.context = i % 3 ? QStringLiteral("Dual-write starts Monday; finance signs off Thursday.") : QString();
            t.due = QStringLiteral("friday");
            tasks.push_back(t);
        }
        model.data()->setWorkItems(tasks);
        model.settings()->setGettingStartedHidden(true); // the rows at the top
        TasksView view(model, rig.nav);
        view.resize(size);
        view.show();
        MeetingsRig::settle(view);
        QTRY_VERIFY(!view.list()->liveWidgets().isEmpty());
        // The row widgets may have come only during the wait above; settling again lets them take
        // their final width and height before the picture and the checks.
        MeetingsRig::settle(view);
        shoot(view, QStringLiteral("tasks-long-titles-") + QString::fromLatin1(QTest::currentDataTag()));
        const QStringList faults = test::layoutFaults(&view);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Covers only the rows that have widgets at this scroll position, not all eight tasks.
        // Each live widget must contain a TaskRow, and rows that are not visible are skipped.
        for (QWidget *w : view.list()->liveWidgets()) {
            auto *row = w->findChild<TaskRow *>();
            QVERIFY(row);
            if (!row->isVisible())
                continue;
            QLabel *title = row->titleLabel();
            // Compares the title's real height with what its text needs at its present width. If
            // wrapping needs 40 pixels and the row was measured at a greater width and grants 20,
            // the second line is cut and the check fails.
            QVERIFY2(title->height() >= title->heightForWidth(title->width()), qPrintable(title->text()));
        }
    }

    void rowActionsGoThroughTheModel() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        const WorkItem done = task("Shipped", Status::Done);
        const WorkItem open = task("Chase the PO", Status::InReview, WorkItem::Priority::Normal, MeetingsRig::space);
        // The tasks must be in the model as well as in the rows, since the actions below are
        // checked by their effect on the stored tasks.
        model.data()->setWorkItems({done, open});

        TaskRow doneRow(model, rig.nav, done, true);
        QTest::mouseClick(doneRow.reopenButton(), Qt::LeftButton);
        QCOMPARE(stored(model, "Shipped")->status(), Status::InProgress);
        // The stored task is in progress again, but this row still holds the finished copy because
        // nobody called setTask. Its menu is built from that copy and so still offers the rework.
        QCOMPARE(menuTexts(doneRow.contextMenu()).first(), "Rework with Ask");

        TaskRow row(model, rig.nav, open, true);
        QMenu *menu = row.contextMenu();
        // menuTexts writes a separator as "--". The order of the entries is part of the check.
        QCOMPARE(menuTexts(menu), (QStringList{"Start working on it", "Status", "High priority", "Edit\u2026",
                                              "Move to space", "Copy", "--", "Delete"}));
        QMenu *statuses = menuAction(menu, "Status")->menu();
        // The present status is disabled in both places that offer it: the submenu here and, as
        // the third entry, the menu of the status button.
        QVERIFY(!menuAction(statuses, "In review")->isEnabled());
        QVERIFY(!row.statusMenu()->actions()[2]->isEnabled());
        QCOMPARE(menuTexts(menuAction(menu, "Move to space")->menu()), (QStringList{"Acme", "No space"}));
        menuAction(statuses, "To do")->trigger();
        QCOMPARE(stored(model, "Chase the PO")->status(), Status::Todo);

        // Changed copies carry the row's other fields.
        menuAction(menu, "High priority")->trigger();
        QCOMPARE(stored(model, "Chase the PO")->priority, WorkItem::Priority::High);
        QCOMPARE(stored(model, "Chase the PO")->spaceID, std::optional(MeetingsRig::space));
        // The row was never handed the changed task, so it still counts as filed under Acme and
        // offers "No space".
        menuAction(menuAction(row.contextMenu(), "Move to space")->menu(), "No space")->trigger();
        QCOMPARE(stored(model, "Chase the PO")->spaceID, std::nullopt);
        // Does what the list does in the page: gives the row the stored task. Now unfiled, the row
        // no longer offers "No space".
        row.setTask(*stored(model, "Chase the PO"));
        QCOMPARE(menuTexts(menuAction(row.contextMenu(), "Move to space")->menu()), QStringList{"Acme"});

        menuAction(row.contextMenu(), "Copy")->trigger();
        // Only the title is copied; the task also has a context line, which must not appear.
        QCOMPARE(QGuiApplication::clipboard()->text(), "Chase the PO");

        // While Ask writes, the button waits but the menu still starts work.
        model.askChat()->setChatting(true);
        QVERIFY(!row.workButton()->isEnabled());
        model.askChat()->setChatting(false);
        QVERIFY(row.workButton()->isEnabled());

        const QString id = open.id;
        menuAction(row.contextMenu(), "Delete")->trigger();
        QVERIFY(!stored(model, "Chase the PO"));
        // Deleting again changes nothing.
        model.workspaceItems()->deleteTask(id);
        // "Shipped" is the one task left.
        QCOMPARE(model.data()->workItems().size(), size_t(1));
    }

    void aStatusChosenInTheRowEasesIn() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        model.data()->setWorkItems({task("Shipped", Status::Done), task("Chase the PO", Status::Todo)});
        TasksView view(model, rig.nav);
        view.resize(820, 620);
        view.show();
        MeetingsRig::settle(view);
        TaskRow *row = nullptr;
        // The list can own TaskRow widgets that are not on show, so the search also asks for
        // visibility. The pointer is kept across the status change, so the test counts on the list
        // updating this same row.
        QTRY_VERIFY(row = [&]() -> TaskRow * {
            for (TaskRow *r : view.list()->findChildren<TaskRow *>())
                if (r->isVisible() && r->task().title == "Chase the PO")
                    return r;
            return nullptr;
        }());
        // Connected before the status is chosen, or a start signal could be missed.
        QSignalSpy eased(row->statusFade(), &SpringFade::started);
        menuAction(row->statusMenu(), "In review")->trigger();
        QCOMPARE(stored(model, "Chase the PO")->status(), Status::InReview);
        // The model has changed already, but the fade starts only when the list passes the new
        // copy to the row, hence the wait.
        QTRY_COMPARE(eased.count(), 1);
        QCOMPARE(row->statusButton()->accessibleName(), "In review");
        // Ends as soon as the fade stops; the twenty seconds are just an upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(!row->statusFade()->isRunning(), 20000);
        // A fuzzy comparison with zero passes only for zero itself, so the fade has to finish
        // exactly there and not merely close to it.
        QCOMPARE(row->statusFade()->opacity(), 0.0);
        QVERIFY(row->statusFade()->isHidden());

        // The context menu's status changes at once.
        menuAction(menuAction(row->contextMenu(), "Status")->menu(), "To do")->trigger();
        QTRY_COMPARE(row->statusButton()->accessibleName(), "To do");
        // Still one: the label has already changed to "To do" and no second fade was started.
        QCOMPARE(eased.count(), 1);

        // "Reopen" eases in too, once the list hands the row the new copy.
        TaskRow done(model, rig.nav, *stored(model, "Shipped"), true);
        done.resize(700, 80);
        done.show();
        MeetingsRig::settle(done);
        QSignalSpy reopened(done.statusFade(), &SpringFade::started);
        QTest::mouseClick(done.reopenButton(), Qt::LeftButton);
        done.setTask(*stored(model, "Shipped"));
        QCOMPARE(reopened.count(), 1);
        QVERIFY(done.reopenButton()->isHidden());
        // Off screen a change simply happens.
        TaskRow hidden(model, rig.nav, *stored(model, "Shipped"), true);
        QSignalSpy unseen(hidden.statusFade(), &SpringFade::started);
        menuAction(hidden.statusMenu(), "Done")->trigger();
        hidden.setTask(*stored(model, "Shipped"));
        QCOMPARE(unseen.count(), 0);
        // The button is back, so the change did reach the row even though nothing was animated.
        QVERIFY(!hidden.reopenButton()->isHidden());
    }

    void theEditorSavesItsCopyOnly() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        WorkItem t = task("Draft the memo", Status::InProgress, WorkItem::Priority::Normal, MeetingsRig::space);
        t.due = QStringLiteral("friday");
        model.data()->setWorkItems({t});

        TaskEditor editor(model, t);
        editor.show();
        // Spaces and tabs alone count as no title, so saving is blocked.
        editor.titleField()->setPlainText(QStringLiteral(" \t "));
        QVERIFY(!editor.saveButton()->isEnabled());
        editor.titleField()->setPlainText(QStringLiteral("  Draft the memo v2 "));
        QVERIFY(editor.saveButton()->isEnabled());
        editor.dueField()->selectAll();
        QTest::keyClick(editor.dueField(), Qt::Key_Backspace);
        QTest::mouseClick(editor.highButton(), Qt::LeftButton);
        shoot(editor, "task-editor");
        // Return in the due field does the same as the save button: it stores the copy and closes
        // the editor.
        QTest::keyClick(editor.dueField(), Qt::Key_Return);
        // Taken by value, because the two editors below start from it while the stored task
        // changes.
        const WorkItem saved = model.data()->workItems().front();
        // The outer blanks stay, unlike in the page's add field, which trims them.
        QCOMPARE(saved.title, "  Draft the memo v2 ");
        // An emptied field is stored as no due date, not as an empty string.
        QCOMPARE(saved.due, std::nullopt);
        QCOMPARE(saved.priority, WorkItem::Priority::High);
        // The stage and the space were not edited here; they must come through the save unchanged.
        QCOMPARE(saved.stage, std::optional(Status::InProgress));
        QCOMPARE(saved.spaceID, std::optional(MeetingsRig::space));
        QVERIFY(editor.isHidden());

        // Blanks in the due field are kept as typed; Escape drops the copy.
        TaskEditor again(model, saved);
        again.show();
        QTest::keyClicks(again.dueField(), "  ");
        QTest::keyClick(again.dueField(), Qt::Key_Escape);
        QVERIFY(again.isHidden());
        QCOMPARE(model.data()->workItems().front().due, std::nullopt);
        TaskEditor blanks(model, saved);
        blanks.show();
        QTest::keyClicks(blanks.dueField(), "  ");
        QTest::mouseClick(blanks.saveButton(), Qt::LeftButton);
        QCOMPARE(model.data()->workItems().front().due, std::optional<QString>("  "));
    }

    void theSwitcherChoosesCreatesAndManages() {
        MeetingsRig rig;
        AppModel &model = rig.build();
        SpaceSwitcher switcher(model, rig.nav);
        switcher.resize(200, 30);
        QCOMPARE(menuTexts(switcher.menu()), (QStringList{"All spaces", "--", "New space\u2026", "Manage spaces\u2026"}));
        // With no spaces there is nothing to manage, so the entry is present but disabled.
        QVERIFY(!menuAction(switcher.menu(), "Manage spaces\u2026")->isEnabled());
        QCOMPARE(switcher.labelText(), "All spaces");
        QCOMPARE(switcher.badgeSymbol(), "square.grid.2x2");

        // "New space…" then "Cancel" stores nothing.
        switcher.newSpace();
        QVERIFY(switcher.editor());
        QCOMPARE(switcher.editor()->titleLabel()->text(), "New space");
        QCOMPARE(switcher.editor()->confirmButton()->text(), "Create");
        QVERIFY(!switcher.editor()->confirmButton()->isEnabled());
        QTest::mouseClick(switcher.editor()->cancelButton(), Qt::LeftButton);
        // The closed sheet goes away through the event loop, so editor() turns null a little
        // later.
        QTRY_VERIFY(!switcher.editor());
        QVERIFY(model.data()->spaces().empty());
        QCOMPARE(rig.nav.space(), std::nullopt);

        // Created from the switcher: trimmed, blue until teal is chosen, then selected.
        switcher.newSpace();
        // Valid only while the sheet is open; it is not used after the Return that creates the
        // space.
        SpaceEditor *editor = switcher.editor();
        QCOMPARE(editor->space().color, "blue");
        QTest::keyClicks(editor->nameField(), "  Payments team \t");
        // Relies on the swatch order: index 5 is teal. A colour inserted before it would break
        // this click.
        QTest::mouseClick(static_cast<QAbstractButton *>(editor->swatches()[5]), Qt::LeftButton);
        QCOMPARE(editor->space().color, "teal");
        editor->show();
        shoot(*editor, "space-editor");
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        QCOMPARE(model.data()->spaces().size(), size_t(1));
        const Space made = model.data()->spaces().front();
        QCOMPARE(made.name, "Payments team");
        QCOMPARE(made.color, "teal");
        // The new space becomes the selection at once; the label, symbol and colour checked below
        // follow from that.
        QCOMPARE(rig.nav.space(), std::optional(made.id));
        QTRY_VERIFY(rig.env.readFile("spaces.json").contains("Payments team"));
        QCOMPARE(switcher.labelText(), "Payments team");
        QCOMPARE(switcher.badgeSymbol(), "folder");
        QCOMPARE(switcher.badgeColor(), NamedColors::color(NamedColor::Teal, switcher.palette()));
        // The spaces get a separator of their own, so the menu has two with a space and one
        // without.
        QCOMPARE(menuTexts(switcher.menu()),
                 (QStringList{"All spaces", "--", "Payments team", "--", "New space\u2026", "Manage spaces\u2026"}));
        shoot(switcher, "space-switcher");

        menuAction(switcher.menu(), "All spaces")->trigger();
        QCOMPARE(rig.nav.space(), std::nullopt);
        QCOMPARE(switcher.labelText(), "All spaces");
        menuAction(switcher.menu(), "Payments team")->trigger();
        QCOMPARE(rig.nav.space(), std::optional(made.id));
    }

    void anOpenSwitcherMenuFollowsTheSpaces() {
        MeetingsRig rig;
        AppModel &model = rig.build();
        SpaceSwitcher switcher(model, rig.nav);
        switcher.show();
        // Opens the menu from the keyboard. The call has to return while the menu is up, or the
        // steps below could not run.
        QTest::keyClick(&switcher, Qt::Key_Space);
        auto *open = switcher.findChild<QMenu *>();
        QVERIFY(open);
        QTRY_VERIFY(open->isVisible());
        QCOMPARE(menuTexts(open), (QStringList{"All spaces", "--", "New space\u2026", "Manage spaces\u2026"}));
        Space added = Space::makeNew();
        added.name = QStringLiteral("Design");
        model.workspaceItems()->addSpace(added);
        // The same QMenu object is read again without being reopened, so the new space must have
        // been put into the open menu.
        QCOMPARE(menuTexts(open),
                 (QStringList{"All spaces", "--", "Design", "--", "New space\u2026", "Manage spaces\u2026"}));
        QVERIFY(menuAction(open, "Manage spaces\u2026")->isEnabled());
        // Closed before the switcher goes, so that no popup is left holding the input.
        open->close();
    }

    void deletingASpaceUnfilesAndResetsTheFilter() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        Space second = Space::makeNew();
        second.name = QStringLiteral("Hiring");
        second.color = QStringLiteral("pink");
        // The added space comes after Acme in the stored list, which is why it is found at index 1
        // below.
        model.workspaceItems()->addSpace(second);
        model.data()->setWorkItems({task("Filed task", Status::Todo, WorkItem::Priority::Normal, MeetingsRig::space)});
        rig.nav.setSpace(MeetingsRig::space);
        SpaceSwitcher switcher(model, rig.nav);

        switcher.manageSpaces();
        ManageSpaces *sheet = switcher.manager();
        QVERIFY(sheet);
        sheet->resize(460, 320);
        // The seeded meeting counts for Acme; the new space has none. Together they cover the
        // singular and the plural wording.
        QCOMPARE(sheet->countText(MeetingsRig::space), "1 meeting");
        QCOMPARE(sheet->countText(second.id), "0 meetings");
        QCOMPARE(sheet->rows()->rowCount(), 2);
        shoot(*sheet, "manage-spaces");

        // Editing from the sheet saves as typed and leaves the selection alone.
        Space renamed = model.data()->spaces()[1];
        sheet->edit(renamed);
        QCOMPARE(sheet->editor()->titleLabel()->text(), "Edit space");
        sheet->editor()->nameField()->setText(QStringLiteral(" Hiring 2026 "));
        QTest::mouseClick(sheet->editor()->confirmButton(), Qt::LeftButton);
        // The outer blanks are kept here, while a space created from the switcher has its name
        // trimmed.
        QCOMPARE(model.data()->spaces()[1].name, " Hiring 2026 ");
        QCOMPARE(rig.nav.space(), std::optional(MeetingsRig::space));

        // Deleting another space keeps the selection; deleting the selected one resets it.
        model.workspaceItems()->deleteSpace(second.id);
        QCOMPARE(rig.nav.space(), std::optional(MeetingsRig::space));
        QTRY_COMPARE(sheet->rows()->rowCount(), 1);
        model.workspaceItems()->deleteSpace(MeetingsRig::space);
        QCOMPARE(rig.nav.space(), std::nullopt);
        QCOMPARE(sheet->rows()->rowCount(), 0);
        // Deleting a space keeps what was filed in it: the meeting and the task still exist and
        // merely lose their space.
        QCOMPARE(model.meetings()->find(MeetingsRig::filed)->spaceID, std::nullopt);
        QCOMPARE(model.data()->workItems().front().spaceID, std::nullopt);
        QVERIFY(!menuAction(switcher.menu(), "Manage spaces\u2026")->isEnabled());
    }

    void aStoredSelectionOfNoSpaceIsDroppedWhenRead() {
        MeetingsRig rig;
        AppModel &model = rig.seeded();
        // Has to be written before the navigation below is built, since that is when the stored
        // selection is read.
        Settings::setValue(MainNavigation::spaceKey, other);
        MainNavigation nav;
        // The navigation takes the id as it is and does not check it against the spaces.
        QCOMPARE(nav.space(), std::optional(other));
        SpaceSwitcher switcher(model, nav);
        // Building the switcher, which has both the model and the navigation, is what drops an
        // unknown id. Without a switcher the navigation would keep it.
        QCOMPARE(nav.space(), std::nullopt);
        // The key is removed altogether, so the next start finds no selection instead of an empty
        // one.
        QVERIFY(!Settings::value(MainNavigation::spaceKey).isValid());
    }

    void thePickerFilesTheMeetingWithItsTasks() {
        MeetingsRig rig;
        AppModel &model = rig.build();
        model.meetings()->upsert(MeetingsRig::meeting(MeetingsRig::plain, QStringLiteral("Standup"), 1, 30));
        // With no spaces, the menu holds a single disabled hint in place of targets.
        MoveToSpaceMenu empty(model, MeetingsRig::plain, std::nullopt);
        QCOMPARE(menuTexts(&empty), QStringList{"Create a space from the sidebar first"});
        QVERIFY(!empty.actions().front()->isEnabled());

        Space a = Space::makeNew(), b = Space::makeNew(), c = Space::makeNew();
        a.name = QStringLiteral("Alpha");
        // Qt menus read an ampersand as the mark of a shortcut letter, so this name shows whether
        // it reaches the menu whole.
        b.name = QStringLiteral("Beta & Co");
        c.name = QStringLiteral("Gamma");
        model.data()->setSpaces({a, b, c});
        // Both tasks start in Gamma, but only this one is tied to the meeting. That separates
        // moving by meeting from moving by space.
        WorkItem drawn = task("From standup", Status::Todo, WorkItem::Priority::Normal, c.id);
        drawn.meetingID = MeetingsRig::plain;
        model.data()->setWorkItems({drawn, task("Elsewhere", Status::Todo, WorkItem::Priority::Normal, c.id)});

        SpacePicker picker(&model, MeetingsRig::plain, std::nullopt);
        QCOMPARE(picker.labelText(), "No space");
        // The menu is filled when it is about to show. It is never opened here, so the signal is
        // sent by hand, and again after the space changes.
        Q_EMIT picker.menu()->aboutToShow();
        QCOMPARE(menuTexts(picker.menu()), (QStringList{"Alpha", "Beta & Co", "Gamma"}));
        menuAction(picker.menu(), "Beta & Co")->trigger();
        QCOMPARE(model.meetings()->find(MeetingsRig::plain)->spaceID, std::optional(b.id));
        QCOMPARE(stored(model, "From standup")->spaceID, std::optional(b.id));
        // Still in Gamma: sharing the old space is not enough to be moved along.
        QCOMPARE(stored(model, "Elsewhere")->spaceID, std::optional(c.id));

        // Hands the picker the meeting's new space; from then on its menu also offers the removal.
        picker.setMeeting(&model, MeetingsRig::plain, b);
        picker.show();
        picker.resize(picker.sizeHint());
        shoot(picker, "space-picker");
        Q_EMIT picker.menu()->aboutToShow();
        QCOMPARE(menuTexts(picker.menu()), (QStringList{"Alpha", "Beta & Co", "Gamma", "--", "Remove from space"}));
        menuAction(picker.menu(), "Remove from space")->trigger();
        QCOMPARE(model.meetings()->find(MeetingsRig::plain)->spaceID, std::nullopt);
        // The meeting's task loses its space together with the meeting, just as it followed it
        // into Beta & Co.
        QCOMPARE(stored(model, "From standup")->spaceID, std::nullopt);

        // A meeting that is gone moves nothing.
        MoveToSpaceMenu gone(model, QStringLiteral("99999999-0000-4000-8000-000000000009"), std::nullopt);
        // The spaces are still listed for an unknown meeting, but choosing Alpha must leave the
        // task in Gamma.
        menuAction(&gone, "Alpha")->trigger();
        QCOMPARE(stored(model, "Elsewhere")->spaceID, std::optional(c.id));
    }
};

DODUVADIV_TEST_MAIN(TestTasksUi)

} // namespace tst_tasks_ui

#include "tst_tasks_ui.moc"
