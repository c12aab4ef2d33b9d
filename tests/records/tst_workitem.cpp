// Tasks: JSON form, status and done flag, display order, overdue; connect tags.
#include "support/TestMain.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "records/ConnectTags.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
#include "records/WorkItem.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QJsonDocument>
#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;
using OptText = std::optional<QString>;
// Checks how a task is written to JSON and strictly read back, how its stage, done flag and done
// time move together, how tasks are sorted and become overdue, and how merge turns tasks extracted
// from a meeting into stored ones. A separate table covers splitting connect tags from a text. The
// test class installs one ManualClock as the shared clock before its first test and replaces it
// after the last, which makes done times exact. Since that clock is shared by all the tests, one
// that moves it must set it back.
Q_DECLARE_METATYPE(OptText)

namespace tst_workitem {
const QString kMeetingA = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kMeetingB = QStringLiteral("22222222-2222-2222-2222-222222222222");

using test::meeting;

// The dates all lie in December 2026, so a day is enough to tell them apart; the hour matters only
// where a day boundary is tested.
QDateTime utc(int d, int h = 12) { return QDateTime(QDate(2026, 12, d), QTime(h, 0), Qt::UTC); }

// Each call makes a new UUID, so two tasks built from the same arguments still differ in their id.
WorkItem task(QString title, QDateTime created, WorkItem::Priority p = WorkItem::Priority::Normal) {
    return WorkItem(JSON::newUUID(), std::move(title), "", std::nullopt, p, std::nullopt, std::nullopt, std::nullopt,
                    std::move(created), false, std::nullopt);
}

QStringList titles(const std::vector<WorkItem> &items) {
    QStringList out;
    for (const auto &w : items)
        out << w.title;
    return out;
}

// A fixed time zone keeps words such as "today" from shifting with the zone of the machine that
// runs the tests.
DueDate::Calendar utcCalendar() {
    DueDate::Calendar c;
    c.timeZone = QTimeZone(QByteArray("UTC"));
    return c;
}

class TestWorkItem : public QObject {
    Q_OBJECT
    test::TestEnv env;
    // The shared clock and this member are the same object, so calling set() here changes the time
    // that setStatus sees.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(utc(10));

private Q_SLOTS:
    void initTestCase() { Clock::setShared(clock); }
    void cleanupTestCase() { Clock::setShared(std::make_shared<Clock>()); }

    void jsonRoundTrip() {
        WorkItem w = task("Send deck", utc(1));
        w.due = "friday";
        w.meetingID = JSON::newUUID();
        w.setStatus(WorkItem::Status::InReview);
        const QJsonObject o = w.toJson();
        // Optionals that are not set are left out of the object, not written as null.
        QVERIFY(!o.contains("doneAt") && !o.contains("spaceID"));
        QCOMPARE(o.value("stage").toString(), QString("inReview"));
        QCOMPARE(WorkItem::fromJson(o), w);
    }

    void strictDecoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined = remove
        QTest::newRow("no context") << "context" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no done") << "done" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("unknown priority") << "priority" << QJsonValue("urgent");
        QTest::newRow("unknown stage") << "stage" << QJsonValue("blocked");
        QTest::newRow("bad meeting id") << "meetingID" << QJsonValue("m1");
        QTest::newRow("bad date") << "createdAt" << QJsonValue("yesterday");
    }
    void strictDecoding() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starts from an object that can be read, so the error can only come from the one key the
        // row removes or replaces.
        QJsonObject o = task("x", utc(1)).toJson();
        if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodeError, WorkItem::fromJson(o));
    }

    void nullOptionalsAndMissingStage() {
        QJsonObject o = task("x", utc(1)).toJson();
        o.insert("due", QJsonValue::Null);
        o.insert("stage", QJsonValue::Null);
        WorkItem w = WorkItem::fromJson(o);
        QVERIFY(!w.due && !w.stage);
        QCOMPARE(w.status(), WorkItem::Status::Todo);
        o.insert("done", true);
        QCOMPARE(WorkItem::fromJson(o).status(), WorkItem::Status::Done);
    }

    void statusTransitions() {
        WorkItem w = task("x", utc(1));
        w.setStatus(WorkItem::Status::Todo);
        QVERIFY(!w.doneAt && !w.done);
        w.setStatus(WorkItem::Status::Done);
        QCOMPARE(w.doneAt, std::optional<QDateTime>(utc(10)));
        // The time moves on so that a second change to Done would show. doneAt has to keep the
        // 10th, the moment the task was first done.
        clock->set(utc(11));
        w.setStatus(WorkItem::Status::Done);
        QCOMPARE(w.doneAt, std::optional<QDateTime>(utc(10)));
        // Leaving Done clears both the flag and the time, so a task done again later gets a new
        // time.
        w.setStatus(WorkItem::Status::InProgress);
        QVERIFY(!w.done && !w.doneAt);
        QCOMPARE(w.status(), WorkItem::Status::InProgress);
        QCOMPARE(WorkItem::label(WorkItem::Status::InProgress), QString("In progress"));
        // Later tests use the same clock and expect it on the 10th.
        clock->set(utc(10));
    }

    void ordered() {
        WorkItem highTodo = task("high todo", utc(1), WorkItem::Priority::High);
        WorkItem normalProgress = task("normal in progress", utc(2));
        normalProgress.stage = WorkItem::Status::InProgress;
        WorkItem normalReview = task("normal in review", utc(3));
        normalReview.stage = WorkItem::Status::InReview;
        WorkItem withDue = task("with due", utc(1));
        withDue.due = "friday";
        WorkItem newer = task("newer", utc(5));
        WorkItem older = task("older", utc(4));
        WorkItem doneEarly = task("done early", utc(1), WorkItem::Priority::High);
        doneEarly.done = true;
        doneEarly.doneAt = utc(6);
        WorkItem doneNoDate = task("done no date", utc(7));
        doneNoDate.done = true;
        WorkItem twinA = task("twin a", utc(8));
        // A copy and not a new task: id, creation time and all else but the title are equal, so
        // sorting has nothing to choose by and the twins should come out in the order they went
        // in.
        WorkItem twinB = twinA;
        twinB.title = "twin b";
        const auto out = WorkItem::ordered({doneEarly, older, doneNoDate, newer, withDue, normalReview, twinA, normalProgress,
                                            twinB, highTodo});
        // Open tasks come before done ones. Among the open, High beats stage, in progress beats in
        // review, and both beat a task not started. Then a due text wins: "with due" is from the
        // 1st yet precedes "twin a" from the 8th. The rest go newest first: 8th, 8th, 5th, 4th.
        // Priority no longer helps once a task is done, as "done early" is High and still last.
        QCOMPARE(titles(out), QStringList({"high todo", "normal in progress", "normal in review", "with due", "twin a",
                                           "twin b", "newer", "older", "done no date", "done early"}));
    }

    void overdue() {
        const auto cal = utcCalendar();
        WorkItem w = task("x", utc(10, 8));
        w.due = "yesterday";
        QVERIFY(w.isOverdue(utc(10), cal));
        w.setStatus(WorkItem::Status::Done);
        QVERIFY(!w.isOverdue(utc(10), cal));
        w.setStatus(WorkItem::Status::Todo);
        // "today" means 10 December and stays so when asked later: at 23:00 on the 10th the task
        // is still in time, at 00:00 on the 11th it is overdue.
        w.due = "today";
        QVERIFY(!w.isOverdue(utc(10, 23), cal));
        QVERIFY(w.isOverdue(utc(11, 0), cal));
        w.setStatus(WorkItem::Status::Done);
        QVERIFY(!w.isOverdue(utc(12), cal));
        w.due = "someday";
        w.done = false;
        // A due text that names no day gives no date, and with no date there is nothing to be late
        // for, even on the 30th.
        QVERIFY(!w.dueDate(cal));
        QVERIFY(!w.isOverdue(utc(30), cal));
    }

    void tasksFile() {
        auto store = JSONListStore<WorkItem>::onFile(env.path("tasks.json"));
        WorkItem a = task("a", utc(1));
        a.setStatus(WorkItem::Status::Done);
        const std::vector<WorkItem> items{a, task("b", utc(2), WorkItem::Priority::High)};
        QVERIFY(store.save(items));
        QCOMPARE(store.load(), items);

        // One entry with an unknown stage makes the whole file unreadable; it is kept, not overwritten.
        QByteArray bytes = env.readFile("tasks.json");
        // The replacement depends on the exact spacing in the written file. The check after it
        // stops the test if nothing matched; otherwise it would go on with a readable file.
        bytes.replace("\"stage\": \"done\"", "\"stage\": \"blocked\"");
        QVERIFY(bytes.contains("blocked"));
        env.writeFile("tasks.json", bytes);
        // A new store, so that the list has to come from the changed file and not from the one
        // that saved it.
        auto again = JSONListStore<WorkItem>::onFile(env.path("tasks.json"));
        QVERIFY(again.load().empty());
        QVERIFY(again.save({}));
        // Saving over the unreadable file succeeds, and its old content must be left under exactly
        // one new name.
        QCOMPARE(QDir(env.root()).entryList({"tasks.json.unreadable-*"}).size(), 1);
    }

    void connectTags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QStringList>("names");
        // Both tags vanish together with the line breaks before them, and a repeated name is
        // listed once.
        QTest::newRow("twice") << "Need Jira.\n<connect>Jira</connect>\n<connect>Jira</connect>" << "Need Jira." << QStringList{"Jira"};
        // Names are trimmed, but the text around a tag is not closed up: the space on either side
        // stays, which gives two between a and b.
        QTest::newRow("two names") << "a <connect> Slack </connect> b <connect>Drive</connect>" << "a  b" << QStringList{"Slack", "Drive"};
        QTest::newRow("blank name") << "x<connect>   </connect>" << "x" << QStringList{};
        // An ending that could be the start of a tag is hidden too, down to a lone "<" as in a
        // later row. A tag that was never closed takes its partial name with it and yields no
        // name.
        QTest::newRow("cut open tag") << "Answer <conn" << "Answer" << QStringList{};
        QTest::newRow("whole open tag at end") << "Answer <connect>" << "Answer" << QStringList{};
        QTest::newRow("open tag with part of a name") << "Answer <connect>Jir" << "Answer" << QStringList{};
        QTest::newRow("capitals stay") << "Answer <CONNECT>Jira</CONNECT>" << "Answer <CONNECT>Jira</CONNECT>" << QStringList{};
        QTest::newRow("last character <") << "a <" << "a" << QStringList{};
        // A run of four line breaks is cut to three.
        QTest::newRow("four line breaks") << "a\n\n\n\nb" << "a\n\n\nb" << QStringList{};
        QTest::newRow("empty") << "" << "" << QStringList{};
    }
    void connectTags() {
        QFETCH(QString, text);
        QFETCH(QString, visible);
        QFETCH(QStringList, names);
        const auto split = ConnectTags::split(text);
        QCOMPARE(split.visible, visible);
        QCOMPARE(split.names, names);
    }

    void mergeSkipsTitlesOfTheSameMeeting() {
        MeetingRecord a = meeting(kMeetingA);
        a.spaceID = "33333333-3333-3333-3333-333333333333";
        auto items = WorkItem::merge({ExtractedTask("Send the deck", std::nullopt, QString("High"), QString("promised"))}, a, {});
        QCOMPARE(items.size(), size_t(1));
        const WorkItem &w = items.front();
        QCOMPARE(w.priority, WorkItem::Priority::High);
        QCOMPARE(w.context, QString("promised"));
        QCOMPARE(w.meetingID, std::optional<QString>(kMeetingA));
        QCOMPARE(w.meetingTitle, std::optional<QString>("Weekly sync"));
        QCOMPARE(w.spaceID, a.spaceID);
        QCOMPARE(w.createdAt, *a.endedAt);
        QVERIFY(!w.done && !w.stage && !w.doneAt && JSON::isUUID(w.id));

        // Titles are compared without regard to case or the closing full stop, so this counts as
        // the task already held for the same meeting and nothing is added.
        items = WorkItem::merge({ExtractedTask("send the deck.", std::nullopt, std::nullopt, std::nullopt)}, a, items);
        QCOMPARE(items.size(), size_t(1));
        MeetingRecord b = meeting(kMeetingB);
        // Without an end time the new task takes the meeting's start as its creation time. The
        // title is the same, but it belongs to another meeting, so it is added, at the end of the
        // list.
        b.endedAt.reset();
        items = WorkItem::merge({ExtractedTask("Send the deck", std::nullopt, std::nullopt, std::nullopt)}, b, items);
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items.back().createdAt, b.startedAt);
    }

    void mergeFields_data() {
        QTest::addColumn<QString>("task");
        QTest::addColumn<OptText>("due");
        QTest::addColumn<OptText>("priority");
        QTest::addColumn<int>("added");
        QTest::addColumn<OptText>("storedDue");
        QTest::addColumn<bool>("high");
        QTest::newRow("blank task") << " \n\t" << OptText() << OptText() << 0 << OptText() << false;
        QTest::newRow("only line breaks") << "\n\n" << OptText() << OptText() << 0 << OptText() << false;
        // A due text of spaces is stored as none, and a priority other than "high" falls back to
        // Normal without an error.
        QTest::newRow("spaces due") << "a" << OptText("   ") << OptText("urgent") << 1 << OptText() << false;
        // Only spaces are trimmed from the due text, so " friday\n" keeps its line break. The
        // priority is not trimmed at all: " high" with its leading space does not count as high.
        QTest::newRow("due keeps line break") << "a" << OptText(" friday\n") << OptText(" high") << 1 << OptText("friday\n") << false;
        QTest::newRow("HIGH") << "  a  " << OptText() << OptText("HIGH") << 1 << OptText() << true;
    }
    void mergeFields() {
        QFETCH(QString, task);
        QFETCH(OptText, due);
        QFETCH(OptText, priority);
        QFETCH(int, added);
        QFETCH(OptText, storedDue);
        QFETCH(bool, high);
        const auto items = WorkItem::merge({ExtractedTask(task, due, priority, std::nullopt)}, meeting(kMeetingA), {});
        QCOMPARE(int(items.size()), added);
        // A blank title adds nothing, and items[0] would then be out of range.
        if (added) {
            QCOMPARE(items[0].due, storedDue);
            QCOMPARE(items[0].priority == WorkItem::Priority::High, high);
            QCOMPARE(items[0].title, task.trimmed());
        }
    }

    // The list passed in is empty, so there is no earlier task to match. Two tasks of one reply
    // are not held against each other, even when their titles differ only in case and end mark.
    void mergeKeepsTwinsOfOneReply() {
        const auto items = WorkItem::merge({ExtractedTask("Call Ann", std::nullopt, std::nullopt, std::nullopt),
                                            ExtractedTask("call ann!", std::nullopt, std::nullopt, std::nullopt)},
                                           meeting(kMeetingA), {});
        QCOMPARE(items.size(), size_t(2));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkItem)
} // namespace tst_workitem

#include "tst_workitem.moc"
