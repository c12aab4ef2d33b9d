/*
 * Checks how CatchUp picks out the meetings that still need work, and how it dates context briefs.
 * The functions get plain vectors and, where age matters, a fixed time, so no model, files or
 * event loop are involved. Most tests put records on both sides of a limit, or give each rejected
 * record its own reason to be left out, so a changed rule shows up as a wrong id or count.
 */
#include "support/TestMain.h"
#include "model/meetings/CatchUp.h"

#include "base/JSON.h"
#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// Fixed, so that ages such as exactly 14 days or 600 s do not shift while the tests run.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// A meeting of `words` words that started `daysAgo` days ago.
MeetingRecord meeting(qint64 words, double daysAgo, bool recapped) {
    MeetingRecord m = test::meeting(JSON::newUUID());
    m.startedAt = now.addSecs(qint64(-daysAgo * 86'400));
    QStringList text;
    // Joined with single spaces into one transcript line below, so the word count is exactly
    // `words`.
    for (qint64 i = 0; i < words; ++i)
        text << QStringLiteral("word");
    m.transcript = {test::line(1, text.join(QLatin1Char(' ')))};
    // An empty summary is enough to count as recapped.
    if (recapped)
        m.summary = MeetingSummary{};
    return m;
}

QStringList ids(const std::vector<MeetingRecord> &list) {
    QStringList out;
    for (const MeetingRecord &m : list)
        out << m.id;
    return out;
}
} // namespace

class TestCatchUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recapsNeedMoreThan200Words() {
        // 200 words is one too few, 201 is just enough, and the 500-word meeting already has its
        // recap.
        std::vector<MeetingRecord> list{meeting(200, 1, false), meeting(201, 1, false), meeting(500, 1, true)};
        QCOMPARE(ids(CatchUp::recaps(list)), QStringList{list[1].id});
        // Only the five newest are looked at.
        std::vector<MeetingRecord> many;
        // All seven have enough words and no recap, so only the limit of five can drop two.
        for (int i = 0; i < 7; ++i)
            many.push_back(meeting(300, i, false));
        QCOMPARE(CatchUp::recaps(many).size(), std::size_t(5));
    }

    void backfillsRecentRecappedMeetingsWithoutTasks() {
        const MeetingRecord old = meeting(300, 15, true);
        const MeetingRecord recent = meeting(300, 13, true);
        const MeetingRecord withTask = meeting(300, 2, true);
        const MeetingRecord done = meeting(300, 3, true);
        const MeetingRecord unrecapped = meeting(300, 1, false);
        WorkItem task;
        task.id = JSON::newUUID();
        task.meetingID = withTask.id;
        // Each meeting left out fails for one reason: no recap, a task that points to it, an id in
        // the list of those already done, or a start 15 days ago. Only the one from 13 days ago
        // passes.
        const auto picked = CatchUp::backfills({unrecapped, withTask, done, recent, old}, {task}, {done.id}, now);
        QCOMPARE(ids(picked), QStringList{recent.id});
        // Exactly 14 days is not later than the cut-off.
        QVERIFY(CatchUp::backfills({meeting(300, 14, true)}, {}, {}, now).empty());
    }

    void reviewsNeedAnswerReviewsAndTheUsersVoice() {
        MeetingRecord m = meeting(10, 1, true);
        m.reviews = std::vector<AnswerReview>{AnswerReview{}};
        m.transcript = {test::line(1, "a", "You"), test::line(2, "b", "You")};
        QVERIFY(CatchUp::reviews({m}, now).empty()); // two lines of the user's are not enough
        m.transcript.push_back(test::line(3, "c", "You"));
        QCOMPARE(CatchUp::reviews({m}, now).size(), std::size_t(1));
        // Once a score is there, the meeting is not picked again, though its reviews and three
        // lines still qualify.
        m.answerScore = AnswerScore{};
        QVERIFY(CatchUp::reviews({m}, now).empty());
    }

    // More than 600 s after the end, to the millisecond.
    void interruptedMeetingsAfterTenMinutes_data() {
        QTest::addColumn<qint64>("endedMsAgo");
        QTest::addColumn<bool>("recapped");
        QTest::addColumn<bool>("picked");
        QTest::newRow("600 s: too soon") << qint64(600'000) << false << false;
        // Counted in whole seconds this would be 600 and not picked, so the row fails if the
        // milliseconds are dropped.
        QTest::newRow("600.4 s") << qint64(600'400) << false << true;
        QTest::newRow("601 s") << qint64(601'000) << false << true;
        QTest::newRow("601 s, recapped") << qint64(601'000) << true << false;
    }
    void interruptedMeetingsAfterTenMinutes() {
        QFETCH(qint64, endedMsAgo);
        QFETCH(bool, recapped);
        QFETCH(bool, picked);
        MeetingRecord m = meeting(10, 1, recapped);
        m.interrupted = true;
        m.endedAt = now.addMSecs(-endedMsAgo);
        QCOMPARE(CatchUp::interrupted({m}, now).size(), std::size_t(picked ? 1 : 0));
    }

    void briefsTakeTheirMeetingsDate() {
        const MeetingRecord source = meeting(10, 3, true);
        WorkItem task;
        task.id = JSON::newUUID();
        task.meetingID = source.id;
        WorkItem orphan;
        orphan.id = JSON::newUUID();
        orphan.meetingID = JSON::newUUID(); // its meeting was deleted
        const QDateTime fixed = now.addDays(-30);
        std::vector<ContextBrief> briefs{
            {task.id, ContextBrief::Kind::Task, "t", "b", now, std::nullopt},
            {source.id, ContextBrief::Kind::Meeting, "m", "b", now, std::nullopt},
            {orphan.id, ContextBrief::Kind::Task, "o", "b", now, std::nullopt},
            {JSON::newUUID(), ContextBrief::Kind::Topic, "p", "b", now, std::nullopt},
            {source.id, ContextBrief::Kind::Meeting, "dated", "b", now, fixed},
        };
        // Results keep the order of the briefs. A task's brief gets its date through the task's
        // meetingID, a meeting's brief through its own id.
        const auto dated = CatchUp::datedBriefs(briefs, {task, orphan}, {source});
        QCOMPARE(dated[0].about, std::optional<QDateTime>(source.startedAt));
        QCOMPARE(dated[1].about, std::optional<QDateTime>(source.startedAt));
        // No date can be found when the meeting is not in the list, and none for a topic, so both
        // stay undated.
        QVERIFY(!dated[2].about);
        QVERIFY(!dated[3].about);
        // A date already set wins over the meeting's start.
        QCOMPARE(dated[4].about, std::optional<QDateTime>(fixed));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCatchUp)
#include "tst_catchup.moc"
