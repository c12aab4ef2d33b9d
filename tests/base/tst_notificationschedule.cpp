/*
 * Drives NotificationSchedule with fixed times in place of the real clock, so that results do not
 * depend on when the tests run. Requests go in through add under an identifier, wait tells how
 * long to sleep until the soonest one, and takeDue hands out and removes those whose minute has
 * begun. Each test builds its own schedule, and all times fall on one day in Berlin.
 */
#include "support/TestMain.h"
#include "base/NotificationSchedule.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// On the date used below Berlin is one hour ahead of UTC, with no clock change that day.
const QTimeZone berlin("Europe/Berlin");
QDateTime at(int h, int m, int s = 0, int ms = 0) { return QDateTime(QDate(2026, 3, 2), QTime(h, m, s, ms), berlin); }
} // namespace

class TestNotificationSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A request is due once its local minute has begun, not a millisecond before.
    void dueWhenTheMinuteStarts_data() {
        QTest::addColumn<QDateTime>("requested");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        // 9:00:30 counts as the minute 9:00, so one millisecond before 9:00 is still too early.
        QTest::newRow("a second before the minute") << at(9, 0, 30) << at(8, 59, 59, 999) << false;
        QTest::newRow("the minute's first instant") << at(9, 0, 30) << at(9, 0) << true;
        QTest::newRow("seconds of the minute are dropped") << at(9, 0, 59) << at(9, 0, 1) << true;
        QTest::newRow("long past") << at(7, 15) << at(9, 0) << true;
        // 9:01 in Berlin is 8:01 in UTC. If the UTC hour and minute were taken as local, the
        // request would look long past at 9:00:59 and fire early.
        QTest::newRow("a UTC time is read as local minute") << at(9, 1).toUTC() << at(9, 0, 59) << false;
    }
    void dueWhenTheMinuteStarts() {
        QFETCH(QDateTime, requested);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        NotificationSchedule schedule(berlin);
        schedule.add("task-1", "Title", "Body", {}, requested);
        const auto taken = schedule.takeDue(now);
        QCOMPARE(taken.size(), due ? size_t(1) : size_t(0));
        // Taking a due request also removes it, so it cannot be shown twice. One that is not due
        // stays in the schedule.
        QCOMPARE(schedule.identifiers().isEmpty(), due);
    }

    void reusedIdentifierReplacesAndWithdrawKeepsOthers() {
        NotificationSchedule schedule(berlin);
        schedule.add("task-1", "Old", "", {}, at(9, 0));
        schedule.add("task-2", "Other", "", {}, at(10, 0));
        // Reusing an identifier drops the old request and puts the new one at the end, which is
        // why task-2 comes first in the list below.
        schedule.add("task-1", "New", "", {{"task", "1"}}, at(11, 0));
        QCOMPARE(schedule.identifiers(), QStringList({"task-2", "task-1"}));
        QCOMPARE(schedule.requests().back().title, QStringLiteral("New"));
        QCOMPARE(schedule.requests().back().minute, at(11, 0));
        // An identifier that was never added is passed over and does not disturb the rest.
        schedule.withdraw({"task-2", "briefing-x"});
        QCOMPARE(schedule.identifiers(), QStringList({"task-1"}));
        // By 10:30 both the replaced 9:00 request and the withdrawn 10:00 one would be due, so an
        // empty result shows that neither lingers.
        QVERIFY(schedule.takeDue(at(10, 30)).empty());
        const auto due = schedule.takeDue(at(11, 0));
        QCOMPARE(due.size(), size_t(1));
        QCOMPARE(due.front().info.value("task").toString(), QStringLiteral("1"));
    }

    // Never more than a minute between two looks at the wall clock.
    void waitIsCappedAtAMinute_data() {
        QTest::addColumn<QDateTime>("requested");
        QTest::addColumn<qint64>("expected");
        // From 9:00:40 to 9:01 is 20 seconds, which is under the cap and returned as it is.
        QTest::newRow("in 20 s") << at(9, 1) << qint64(20'000);
        QTest::newRow("in three hours") << at(12, 0) << qint64(60'000);
        // A minute already past gives zero, never a negative wait.
        QTest::newRow("overdue") << at(8, 0) << qint64(0);
    }
    void waitIsCappedAtAMinute() {
        QFETCH(QDateTime, requested);
        QFETCH(qint64, expected);
        NotificationSchedule schedule(berlin);
        // An empty schedule returns no wait at all, which is different from a wait of zero.
        QVERIFY(!schedule.wait(at(9, 0, 40)));
        schedule.add("x", "", "", {}, requested);
        QCOMPARE(schedule.wait(at(9, 0, 40))->count(), expected);
    }

    // The wait follows the soonest request still waiting, whichever way the
    // one before it went.
    void waitFollowsTheSoonestLeft_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("withdrawn") << "withdraw";
        QTest::newRow("moved later") << "replace";
        QTest::newRow("shown") << "take";
    }
    void waitFollowsTheSoonestLeft() {
        QFETCH(QString, change);
        NotificationSchedule schedule(berlin);
        // The large number of later requests means the soonest has to be found among many that
        // were added before it.
        for (int i = 0; i < 2000; ++i)
            schedule.add(QString("task-%1").arg(i), "", "", {}, at(10, 0));
        schedule.add("soon", "", "", {}, at(9, 1));
        schedule.add("next", "", "", {}, at(9, 2));
        QCOMPARE(schedule.wait(at(9, 0, 40))->count(), qint64(20'000));
        if (change == "withdraw")
            schedule.withdraw({"soon"});
        else if (change == "replace")
            schedule.add("soon", "", "", {}, at(9, 30));
        else
            QCOMPARE(schedule.takeDue(at(9, 1, 10)).size(), size_t(1));
        // Now lies past the 9:01 of "soon". If anything remained of that old time the wait would
        // be 0, and not the 50 seconds left until "next" at 9:02.
        const QDateTime now = at(9, 1, 10);
        QCOMPARE(schedule.wait(now)->count(), qint64(50'000));
        // Only the replacement keeps "soon" in the schedule: 2000 tasks plus two. The other two
        // changes leave one fewer.
        QCOMPARE(schedule.requests().size(), size_t(change == "replace" ? 2002 : 2001));
        schedule.withdraw(schedule.identifiers());
        QVERIFY(!schedule.wait(now));
        // A schedule that was emptied must accept new requests as before.
        schedule.add("again", "", "", {}, at(9, 5));
        QCOMPARE(schedule.identifiers(), QStringList({"again"}));
    }

    void dueRequestsComeInMinuteOrder() {
        NotificationSchedule schedule(berlin);
        // Added in the opposite order to their minutes, so the result shows sorting by time and
        // not by insertion.
        schedule.add("late", "", "", {}, at(9, 5));
        schedule.add("early", "", "", {}, at(9, 1));
        schedule.add("future", "", "", {}, at(9, 30));
        const auto due = schedule.takeDue(at(9, 10));
        QCOMPARE(due.size(), size_t(2));
        QCOMPARE(due[0].id, QStringLiteral("early"));
        QCOMPARE(due[1].id, QStringLiteral("late"));
        QCOMPARE(schedule.identifiers(), QStringList({"future"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestNotificationSchedule)
#include "tst_notificationschedule.moc"
