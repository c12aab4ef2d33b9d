/*
 * Exercises how ContextIndex decides what background to gather and which gathered briefs to hand
 * out. Open tasks, recapped meetings and recurring topics go into `jobs`, which plans prompts for
 * subjects lacking a fresh brief. Finished briefs then pass through `pick`, which chooses those
 * that suit a query, and `format`, which renders them as text. The age-dependent calls here take
 * the same fixed `now`, so ages and cut-offs don't depend on the wall clock. The last tests cover
 * how briefs survive JSON and a list file holding a bad entry.
 */
#include "support/TestMain.h"
#include "briefing/ContextIndex.h"

#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>

#include <QTest>

using namespace doduvadiv;

namespace tst_contextindex {
// Each helper below counts back from this instant, and the tests pass it on as the current time. A
// helper and a call that used different clocks would shift every boundary case.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// A larger `minutesAgo` makes an older task, and so a later place among the jobs. Each call makes
// a new ID, so two tasks with the same title stay separate subjects.
WorkItem task(const QString &title, int minutesAgo, std::optional<QString> meetingID = std::nullopt) {
    WorkItem t;
    t.id = JSON::newUUID();
    t.title = title;
    t.createdAt = now.addSecs(-60 * minutesAgo);
    t.meetingID = std::move(meetingID);
    return t;
}

MeetingRecord recapped(const QString &id, qint64 secondsAgo) {
    MeetingRecord m = test::meeting(id, {QStringLiteral("hello")});
    // The start time is overwritten because the age of the meeting decides whether it is still
    // recent enough to plan.
    m.startedAt = now.addSecs(-secondsAgo);
    m.summary = MeetingSummary{};
    m.summary->summary = QStringLiteral("Agreed the rollout.");
    return m;
}

// `gatheredSecondsAgo` dates the gathering and decides freshness, while `about` dates the subject
// itself and decides which brief counts as newer. A negative age puts the gathering in the future.
ContextBrief brief(const QString &id, const QString &title, const QString &text, qint64 gatheredSecondsAgo,
                   std::optional<QDateTime> about = std::nullopt) {
    return ContextBrief{id, ContextBrief::Kind::Task, title, text, now.addSecs(-gatheredSecondsAgo), about};
}

// Last seen one day ago, which is recent enough to count. A test that needs a stale term must move
// `lastSeen` back itself.
LearnedMemory::Term term(const QString &name, qint64 times) {
    return LearnedMemory::Term{name, QStringLiteral("meaning"), QStringLiteral("a call"), times, now.addDays(-1)};
}

class TestContextIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The prompts are compared as text with dates and clock times in them, so both time zone
        // and locale must be set before the first test runs.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void topicIDIgnoresCase() {
        // Comparing both spellings with one literal checks more than that they agree: a changed
        // derivation, which would give known topics new IDs, fails here too.
        QCOMPARE(ContextIndex::topicID(QStringLiteral("ABC")), QStringLiteral("0E742A2B-0B68-4633-BDB0-DA1D344A9631"));
        QCOMPARE(ContextIndex::topicID(QStringLiteral("abc")), QStringLiteral("0E742A2B-0B68-4633-BDB0-DA1D344A9631"));
    }

    void freshBriefsKeepTheirSubjectOut_data() {
        QTest::addColumn<qint64>("gatheredSecondsAgo");
        QTest::addColumn<bool>("planned");
        // 12 h is 43,200 s, and 43,140 s is one minute less. A brief blocks a new job while it is
        // younger than 12 h, so at exactly 12 h the subject is planned again. A gathering time in
        // the future gives a negative age, which also counts as fresh.
        QTest::newRow("11 h 59 min") << qint64(43'140) << false;
        QTest::newRow("exactly 12 h") << qint64(43'200) << true;
        QTest::newRow("dated in the future") << qint64(-600) << false;
    }
    void freshBriefsKeepTheirSubjectOut() {
        QFETCH(qint64, gatheredSecondsAgo);
        QFETCH(bool, planned);
        const WorkItem t = task(QStringLiteral("Ship it"), 5);
        const auto jobs = ContextIndex::jobs({t}, {}, {brief(t.id, t.title, "old", gatheredSecondsAgo)}, {}, {}, now, 8);
        QCOMPARE(jobs.size(), planned ? std::size_t(1) : std::size_t(0));
    }

    void tasksComeFirstNewestFirst() {
        std::vector<WorkItem> tasks;
        for (int i = 0; i < 10; ++i)
            tasks.push_back(task(QStringLiteral("task %1").arg(i), 100 - i)); // task 9 is the newest
        // Created at `now`, this would be the newest task and take the first place if finished
        // tasks were not skipped.
        WorkItem done = task(QStringLiteral("done"), 0);
        done.done = true;
        tasks.push_back(done);
        // Ten open tasks and one meeting compete for 8 places. Tasks 9 down to 2 fill them all, so
        // tasks 1 and 0 and the meeting are left out.
        const auto jobs = ContextIndex::jobs(tasks, {recapped(JSON::newUUID(), 3600)}, {}, {}, {}, now, 8);
        QCOMPARE(jobs.size(), std::size_t(8));
        QCOMPARE(jobs.front().title, QStringLiteral("task 9"));
        QCOMPARE(jobs.back().title, QStringLiteral("task 2"));
        for (const auto &job : jobs)
            QCOMPARE(job.kind, ContextBrief::Kind::Task);
    }

    void taskJobsCarryTheirSourceMeeting() {
        const MeetingRecord source = recapped(JSON::newUUID(), 7200);
        const WorkItem linked = task(QStringLiteral("Send numbers"), 1, source.id);
        // The meeting ID matches no record passed in. The task must still get a job, only without
        // a meeting section and without an `about` date.
        const WorkItem orphan = task(QStringLiteral("Lost"), 2, JSON::newUUID());
        const auto jobs = ContextIndex::jobs({linked, orphan}, {source}, {}, {}, {}, now, 8);
        QCOMPARE(jobs.size(), std::size_t(3)); // two tasks and the meeting
        QCOMPARE(jobs[0].about, std::optional<QDateTime>(source.startedAt));
        QVERIFY(jobs[0].prompt.contains(QStringLiteral("FROM THE MEETING \"Weekly sync\"")));
        QVERIFY(jobs[0].prompt.contains(QStringLiteral(": Agreed the rollout.")));
        QVERIFY(!jobs[1].about);
        QVERIFY(!jobs[1].prompt.contains(QStringLiteral("FROM THE MEETING")));
        QVERIFY(jobs[1].prompt.endsWith(QStringLiteral("Markdown, at most 250 words, no preamble.")));
        // An empty profile has no name, so the prompt speaks of "the user" instead.
        QVERIFY(jobs[1].prompt.contains(QStringLiteral("that the user would need")));
    }

    void onlyRecentRecappedMeetings() {
        MeetingRecord unrecapped = recapped(JSON::newUUID(), 3600);
        // Only an hour old, so the missing recap is the one thing that can exclude it.
        unrecapped.summary.reset();
        // The age limit is exclusive: a meeting exactly `lookBack` seconds old is dropped, and one
        // that is a second younger is kept.
        const MeetingRecord edge = recapped(JSON::newUUID(), ContextIndex::lookBack);
        const MeetingRecord inside = recapped(JSON::newUUID(), ContextIndex::lookBack - 1);
        const auto jobs = ContextIndex::jobs({}, {unrecapped, edge, inside}, {}, {}, {}, now, 8);
        QCOMPARE(jobs.size(), std::size_t(1));
        QCOMPARE(jobs[0].id, inside.id);
        QCOMPARE(jobs[0].kind, ContextBrief::Kind::Meeting);
        QVERIFY(jobs[0].prompt.contains(QStringLiteral("RECAP: Agreed the rollout.")));
    }

    void topicsFromRecurringTerms() {
        LearnedMemory memory;
        // Map keys differ from term names here, and duplicates are judged by name without regard
        // to case. Of "K8s" (5 times) and "k8s" (4 times), the spelling with the higher count
        // stays.
        memory.terms.insert("k8s", term(QStringLiteral("K8s"), 5));
        memory.terms.insert("k8s-lower", term(QStringLiteral("k8s"), 4)); // same name in other case
        memory.terms.insert("once", term(QStringLiteral("Once"), 1));
        LearnedMemory::Term old = term(QStringLiteral("Old"), 9);
        // With 9 mentions this would lead the list, but it was last seen 15 days ago, so age rules
        // it out before the count matters.
        old.lastSeen = now.addDays(-15);
        memory.terms.insert("old", old);
        // Together with K8s these make seven candidates for five topics. The six tie at 2
        // mentions, and T0 comes first among them.
        for (int i = 0; i < 6; ++i)
            memory.terms.insert(QStringLiteral("t%1").arg(i), term(QStringLiteral("T%1").arg(i), 2));
        const auto topics = ContextIndex::topics(memory, {}, now);
        QCOMPARE(topics.size(), std::size_t(5));
        QCOMPARE(topics[0].name, QStringLiteral("K8s"));
        QCOMPARE(topics[1].name, QStringLiteral("T0"));
        const auto jobs = ContextIndex::jobs({}, {}, {}, {}, memory, now, 8);
        QCOMPARE(jobs.size(), std::size_t(5));
        QCOMPARE(jobs[0].id, ContextIndex::topicID(QStringLiteral("k8s")));
        QVERIFY(jobs[0].prompt.contains(QStringLiteral("TOPIC: K8s, a term that keeps coming up")));
    }

    // Terms and people are each ranked by count, then taken in turn: SLA (5), Dana Reyes (9), ACH
    // (3), Omar (4). The counts are not compared across the two lists, or Dana would come before
    // SLA. A name found in both is listed once, as a person.
    void topicsInterleaveTermsAndPeople() {
        LearnedMemory memory;
        memory.terms.insert("sla", term(QStringLiteral("SLA"), 5));
        memory.terms.insert("ach", term(QStringLiteral("ACH"), 3));
        memory.terms.insert("dana reyes", term(QStringLiteral("DANA REYES"), 2)); // also a person: one topic only
        memory.people = {{"Dana Reyes (dana@acme.test)", 9},
                         {"ann@corp.test", 8},                   // the user, by name at the start of the key
                         {"Ann Lee", 7},                         // the user again
                         {"eng-team@acme.test", 6},              // a list, not a person
                         {"omar@acme.test", 4},
                         {"Once Only", 1}};
        UserProfile me;
        me.name = QStringLiteral("ANN");
        const auto topics = ContextIndex::topics(memory, me, now);
        const std::vector<ContextIndex::Topic> expected{
            {"SLA", false}, {"Dana Reyes", true}, {"ACH", false}, {"Omar", true}};
        QCOMPARE(topics, expected);
        QVERIFY(ContextIndex::topicPrompt("Omar", true, me).contains(
            "PERSON: Omar, who keeps coming up in the user's meetings. Their role and team"));
    }

    void promptDates() {
        const MeetingRecord source = recapped(JSON::newUUID(), 7200); // Dec 14, 10:00
        const WorkItem linked = task(QStringLiteral("Send numbers"), 1, source.id);
        QVERIFY(ContextIndex::taskPrompt(linked, &source, {}).contains("FROM THE MEETING \"Weekly sync\" (Dec 14, 2026): "));
        // Locale data may put a narrow no-break space (U+202F) before AM, so it is turned into a
        // plain space before the comparison. The meeting prompt gives a clock time, and the task
        // prompt above gives the date alone.
        QVERIFY(QString(ContextIndex::meetingPrompt(source, {})).replace(QChar(0x202F), ' ')
                    .contains("MEETING: Weekly sync (Dec 14, 2026, 10:00 AM)\nRECAP: "));
    }

    void pickKeepsPinnedBriefs() {
        std::vector<ContextBrief> briefs;
        QStringList ids;
        for (int i = 0; i < 5; ++i) {
            briefs.push_back(brief(JSON::newUUID(), QStringLiteral("Pinned %1").arg(i), "nothing alike", 60));
            ids << briefs.back().id;
        }
        briefs.push_back(brief(JSON::newUUID(), QStringLiteral("Payments rollout"), "payments rollout", 60));
        // Five pinned briefs exceed the limit of 4 and are all returned. The limit holds back only
        // the matching "Payments rollout" brief, which finds no place left.
        QCOMPARE(ContextIndex::pick(QStringLiteral("payments"), ids, briefs, 4, now).size(), std::size_t(5));
        // Words that occur in no brief: the pinned ones only.
        QCOMPARE(ContextIndex::pick(QStringLiteral("zebra"), ids.mid(0, 1), briefs, 4, now).size(), std::size_t(1));
        // One pinned brief plus the one that matches. The four other "Pinned" briefs share no word
        // with the query and are not used to fill up to the limit.
        QCOMPARE(ContextIndex::pick(QStringLiteral("payments"), ids.mid(0, 1), briefs, 4, now).size(), std::size_t(2));
    }

    void statusWordsPreferNewerBriefs_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("newerFirst");
        QTest::newRow("status") << "payments status" << true;
        // Words end at a digit, so "status2" still yields "status", whereas "statuses" is a
        // different word and has no effect.
        QTest::newRow("digit separates") << "payments status2" << true;
        QTest::newRow("statuses is another word") << "payments statuses" << false;
    }
    void statusWordsPreferNewerBriefs() {
        QFETCH(QString, query);
        QFETCH(bool, newerFirst);
        // The two briefs have the same title, text and gathering time, so they match a query
        // equally well and only `about` tells them apart. The older one is passed first and wins
        // when no status word asks for recent news. The limit of 1 makes the order visible.
        const ContextBrief older = brief(JSON::newUUID(), "Payments", "payments migration", 60, now.addDays(-9));
        const ContextBrief newer = brief(JSON::newUUID(), "Payments", "payments migration", 60, now.addDays(-1));
        const auto picked = ContextIndex::pick(query, {}, {older, newer}, 1, now);
        QCOMPARE(picked.size(), std::size_t(1));
        QCOMPARE(picked[0].id, newerFirst ? newer.id : older.id);
    }

    void formatShowsKindDateAndAge() {
        // Ages are cut down to whole hours: 59 minutes is "under an hour", and 2 h 59 min is "2
        // h". Without an `about` date the heading goes straight from the title to the age.
        ContextBrief topic{JSON::newUUID(), ContextBrief::Kind::Topic, "K8s", "Body one.", now.addSecs(-59 * 60), {}};
        ContextBrief meeting{JSON::newUUID(), ContextBrief::Kind::Meeting, "Sync", "Body two.",
                             now.addSecs(-(2 * 3600 + 59 * 60)), now.addDays(-1)};
        const QString text = ContextIndex::format({topic, meeting}, now);
        QVERIFY(text.startsWith(QStringLiteral("### Topic: K8s (gathered under an hour ago)\nBody one.\n\n### Meeting: Sync, ")));
        QVERIFY(text.endsWith(QStringLiteral(" (gathered 2 h ago)\nBody two.")));
        QCOMPARE(ContextIndex::format({}, now), QString());
    }

    // "context-index.json": one bad brief makes the whole file unreadable; it
    // is kept aside before the next save replaces it.
    void listFile() {
        test::TestEnv env;
        const ContextBrief b = brief(JSON::newUUID(), "T", "B", 60, now);
        QJsonObject bad = b.toJson();
        // "person" is not a kind the decoder accepts, so the valid brief next to it is lost to
        // `load` as well.
        bad.insert(QStringLiteral("kind"), QStringLiteral("person"));
        env.writeFile("context-index.json", QJsonDocument(QJsonArray{b.toJson(), bad}).toJson());
        const auto store = JSONListStore<ContextBrief>::onFile(env.path("context-index.json"));
        QVERIFY(store.load().empty());
        // The save must succeed although the existing file could not be read. Afterwards the new
        // list loads normally and exactly one copy of the unreadable file lies beside it.
        QVERIFY(store.save({b}));
        QCOMPARE(store.load(), std::vector<ContextBrief>{b});
        QCOMPARE(QDir(env.root()).entryList({"context-index.json.unreadable-*"}).size(), 1);
    }

    void briefJSON() {
        ContextBrief b = brief(JSON::newUUID(), "T", "B", 60);
        QCOMPARE(ContextBrief::fromJson(b.toJson()), b);
        // A missing date leaves the key out altogether instead of writing a null.
        QVERIFY(!b.toJson().contains(QStringLiteral("about")));
        QJsonObject bad = b.toJson();
        bad.insert(QStringLiteral("kind"), QStringLiteral("person"));
        // An unknown kind throws instead of falling back to some default kind.
        QVERIFY_THROWS_EXCEPTION(DecodeError, ContextBrief::fromJson(bad));
    }
};

// The test class is declared in a .cpp file, so the generated .moc must be included after it.
DODUVADIV_TEST_GUILESS_MAIN(TestContextIndex)
} // namespace tst_contextindex

#include "tst_contextindex.moc"
