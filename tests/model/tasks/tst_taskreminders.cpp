/*
 * Checks when a task's reminder fires, what it says, and how a rebuild swaps the pending set at
 * the notification service. The first tests call the static functions collect, texts, identifier
 * and plan with a fixed time and calendar, so they need no bus. The later ones go through Rig,
 * which puts a manual clock, settings and workspace data behind a TaskReminders instance on a
 * private bus. There a test calls start, sets the items, rebuilds and then reads the pending
 * identifiers; nothing in the rig may be used before start has returned true.
 */
#include "support/TestMain.h"
#include "model/tasks/TaskReminders.h"
#include "model/settings/AppSettings.h"
#include "model/meetings/WorkspaceData.h"

#include "DesktopNotifications.h"
#include "support/NotificationRig.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace doduvadiv;

namespace tst_taskreminders {
const QTimeZone zone("Europe/Berlin");
// Zone and locale are pinned because the expected times and weekday names depend on both; the
// machine's own settings would shift them.
DueDate::Calendar calendar() {
    DueDate::Calendar c;
    c.timeZone = zone;
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}
// 2026-03-02 is a Monday.
QDateTime local(int day, int h, int m = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m), zone); }

// The creation time matters as much as the due text: a word such as "Monday" is resolved from it,
// so the same text can mean another date for another task.
WorkItem task(const QString &id, const QString &title, std::optional<QString> due, const QDateTime &created,
              std::optional<QString> meeting = std::nullopt, bool done = false) {
    WorkItem w;
    w.id = id;
    w.title = title;
    w.due = std::move(due);
    w.createdAt = created;
    w.meetingTitle = std::move(meeting);
    w.done = done;
    return w;
}

// Lower case on purpose: identifiers and the info map are expected in upper case, so these ids
// show that the conversion happens.
const QString idA = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
const QString idB = QStringLiteral("6f1a2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

class TestTaskReminders : public QObject {
    Q_OBJECT

    struct Rig {
        test::TestEnv env; // first: the settings below are private to it
        test::NotificationRig bus;
        // With this clock a "Monday" task made on Thursday the 5th has already missed its Friday
        // 09:00 reminder, so a rebuild posts it for Monday the 9th at 09:00.
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(7, 10)); // Saturday
        std::shared_ptr<DesktopNotifications> notifications;
        std::shared_ptr<EventLog> log;
        AppSettings settings;
        std::unique_ptr<WorkspaceData> data;
        // Declared last so that it is destroyed first: it was handed raw pointers to settings and
        // data, which have to outlive it.
        std::unique_ptr<TaskReminders> reminders;

        // False means that the bus or the notification service didn't come up. The pointers are
        // then still null, so the caller must leave the test. Without the service the bus still
        // runs, which is how a desktop with nobody to show notifications is imitated.
        bool start(bool withService) {
            if (!bus.startBus() || (withService && !bus.startDunst()))
                return false;
            notifications = std::make_shared<DesktopNotifications>(bus.bus(), clock);
            log = std::make_shared<EventLog>(env.root());
            settings.setSetupComplete(true);
            settings.setRemindTasks(true);
            data = std::make_unique<WorkspaceData>(env.root());
            reminders = std::make_unique<TaskReminders>(TaskReminders::Neighbours{.workspace = {.log = log, .clock = clock, .settings = &settings, .data = data.get(), .notifier = notifications}, .calendar = calendar()});
            return true;
        }
        void setItems(std::vector<WorkItem> items) { data->setWorkItems(std::move(items)); }
        // The list is copied, changed and set as a whole. The index must lie within the items set
        // before.
        void markDone(size_t index) {
            std::vector<WorkItem> items = data->workItems();
            items[index].done = true;
            data->setWorkItems(std::move(items));
        }
        // Rebuilds and waits for the newest rebuild to end.
        void rebuild() {
            // The spy is connected before the rebuild is scheduled, so a signal sent at once is
            // still recorded.
            QSignalSpy done(reminders.get(), &TaskReminders::rebuilt);
            reminders->scheduleReminders();
            // Waiting only makes sense while a rebuild is running: wait() counts signals that
            // arrive during the call, so one that had already ended would run into the ten-second
            // limit.
            if (reminders->rebuilding())
                QVERIFY(done.wait(10000));
        }
    };

private Q_SLOTS:
    void whenTheReminderFires_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        QTest::addColumn<QString>("title");
        // Monday is the 9th, and the early reminder goes to Friday the 6th rather than Sunday the
        // 8th.
        QTest::newRow("Monday from Thursday: Friday 09:00")
            << "Monday" << local(5, 10) << local(5, 12) << local(6, 9) << "Due Monday: Send deck";
        // Friday 09:00 has passed by Saturday 10:00, so the reminder falls back to 09:00 on the
        // due day itself. The title follows the moment of firing and says "today" instead of the
        // weekday.
        QTest::newRow("Monday, ticked Saturday: Monday 09:00")
            << "Monday" << local(5, 10) << local(7, 10) << local(9, 9) << "Due today: Send deck";
        // Made on Tuesday the 3rd, so due on Wednesday the 4th. The early reminder is Tuesday at
        // 09:00, still an hour ahead.
        QTest::newRow("tomorrow at 08:00: today 09:00")
            << "tomorrow" << local(3, 7) << local(3, 8) << local(3, 9) << "Due Wednesday: Send deck";
        QTest::newRow("today at 10:00: both passed") << "today" << local(3, 7) << local(3, 10) << QDateTime() << "";
        QTest::newRow("junk due text") << "whenever, really" << local(3, 7) << local(3, 8) << QDateTime() << "";
        QTest::newRow("empty due text") << "" << local(3, 7) << local(3, 8) << QDateTime() << "";
    }
    void whenTheReminderFires() {
        QFETCH(QString, due);
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        QFETCH(QString, title);
        const auto pending = TaskReminders::collect({task(idA, "Send deck", due, created)}, now, calendar());
        if (!expected.isValid()) {
            QVERIFY(pending.empty());
            return;
        }
        QCOMPARE(pending.size(), size_t(1));
        QCOMPARE(pending.front().at, expected);
        QCOMPARE(TaskReminders::texts(pending.front(), calendar()).title, title);
    }

    void doneTasksAndBodies() {
        // Three tasks give two reminders: the done one drops out despite its valid due text. The
        // third has neither a meeting nor a real UUID, which covers the fallback body and shows
        // that an identifier is built from whatever text the id holds.
        const std::vector<WorkItem> items{
            task(idA, "Send deck", "Monday", local(5, 10), "Pricing review"),
            task(idB, "Old", "Monday", local(5, 10), std::nullopt, /*done=*/true),
            task("not-a-uuid", "Plain", "Tuesday", local(5, 10)),
        };
        const auto pending = TaskReminders::collect(items, local(5, 12), calendar());
        QCOMPARE(pending.size(), size_t(2));
        QCOMPARE(TaskReminders::texts(pending[0], calendar()).body,
                 QStringLiteral("You said you'd do this in Pricing review."));
        QCOMPARE(TaskReminders::texts(pending[1], calendar()).body, QStringLiteral("From your tasks."));
        QCOMPARE(TaskReminders::identifier(idA), QStringLiteral("task-1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));

        // What the pool hands the main thread to post.
        const auto planned = TaskReminders::plan(items, local(5, 12), calendar());
        QCOMPARE(planned.size(), size_t(2));
        QCOMPARE(planned[0].id, TaskReminders::identifier(idA));
        // The info map carries the upper-cased id without the "task-" prefix that the request's
        // identifier has.
        QCOMPARE(planned[0].info, QVariantMap({{"task", idA.toUpper()}}));
        QCOMPARE(planned[0].texts.title, QStringLiteral("Due Monday: Send deck"));
        QCOMPARE(planned[0].at, pending[0].at);
        QCOMPARE(planned[1].id, QStringLiteral("task-NOT-A-UUID"));
        QCOMPARE(planned[1].texts.body, QStringLiteral("From your tasks."));
    }

    // Each rebuild replaces the whole set; turning reminders off or a done
    // task withdraws; other kinds of requests are left alone.
    void rebuildsReplaceTheSet() {
        Rig rig;
        if (!rig.start(true))
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.bus.problem()));
        rig.setItems({task(idA, "Send deck", "Monday", local(5, 10)), task(idB, "Book room", "Tuesday", local(5, 10))});
        // Stands for another feature's request. It lacks the "task-" prefix and has to survive
        // each rebuild below.
        rig.notifications->post("briefing-x", "Later", "", {}, local(9, 8));
        rig.rebuild();
        QCOMPARE(rig.notifications->pendingIdentifiers(),
                 QStringList({"briefing-x", TaskReminders::identifier(idA), TaskReminders::identifier(idB)}));

        rig.markDone(0);
        rig.rebuild();
        QCOMPARE(rig.notifications->pendingIdentifiers(),
                 QStringList({"briefing-x", TaskReminders::identifier(idB)}));

        // Switching the setting off isn't enough for this check; the rebuild that follows is what
        // withdraws the remaining task request.
        rig.settings.setRemindTasks(false);
        rig.rebuild();
        QCOMPARE(rig.notifications->pendingIdentifiers(), QStringList({"briefing-x"}));
        rig.settings.setRemindTasks(true);
        rig.rebuild();
        // The briefing and the second task: the first is still marked done and doesn't come back.
        QCOMPARE(rig.notifications->pendingIdentifiers().size(), 2);
    }

    // Mend: a rebuild that a newer one supersedes while it waits for
    // authorization posts nothing, so a task marked done stays without one.
    void supersededRebuildPostsNothing() {
        Rig rig;
        if (!rig.start(true))
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.bus.problem()));
        rig.setItems({task(idA, "Send deck", "Monday", local(5, 10))});
        QSignalSpy done(rig.reminders.get(), &TaskReminders::rebuilt);
        // No event loop runs between the two calls, so the second rebuild is scheduled before
        // anything from the first can be handled on this thread.
        rig.reminders->scheduleReminders();
        rig.markDone(0);
        rig.reminders->scheduleReminders();
        QVERIFY(done.wait(10000));
        // That nothing is posted can't be waited for, so a fixed pause gives a late post from the
        // first rebuild time to show up.
        QTest::qWait(300);
        QVERIFY(!rig.reminders->rebuilding());
        QCOMPARE(rig.notifications->pendingIdentifiers(), QStringList());
    }

    // Before setup, or with no notification service, nothing is withdrawn or posted.
    void nothingBeforeSetupOrWithoutAService() {
        Rig rig;
        if (!rig.start(false))
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(rig.bus.problem()));
        rig.setItems({task(idA, "Send deck", "Monday", local(5, 10))});
        // The prefix makes this look like an old task reminder that a full rebuild would replace,
        // so finding it untouched proves that the rebuild stopped before withdrawing.
        rig.notifications->post("task-OLD", "Kept", "", {}, local(9, 9));
        rig.settings.setSetupComplete(false);
        rig.rebuild();
        QCOMPARE(rig.notifications->pendingIdentifiers(), QStringList({"task-OLD"}));
        // Setup no longer blocks the rebuild; now the missing service alone has to.
        rig.settings.setSetupComplete(true);
        rig.rebuild();
        QCOMPARE(rig.notifications->pendingIdentifiers(), QStringList({"task-OLD"}));
    }

    // 5,000 tasks with junk due texts: only the real dates count.
    void manyTasksWithJunkDueTexts() {
        std::vector<WorkItem> items;
        // Each fiftieth task, from 0 to 4950, is due on "Monday", which makes 100. The other texts
        // hold a null character and a number, and neither may be taken for a date.
        for (int i = 0; i < 5000; ++i)
            items.push_back(task(QUuid::createUuid().toString(QUuid::WithoutBraces), QString("Task %1").arg(i),
                                 i % 50 == 0 ? QStringLiteral("Monday") : QStringLiteral("\u0000??%1 soon-ish").arg(i),
                                 local(5, 10)));
        QCOMPARE(TaskReminders::collect(items, local(5, 12), calendar()).size(), size_t(100));
    }
};

} // namespace tst_taskreminders

using tst_taskreminders::TestTaskReminders;
DODUVADIV_TEST_GUILESS_MAIN(TestTaskReminders)
#include "tst_taskreminders.moc"
