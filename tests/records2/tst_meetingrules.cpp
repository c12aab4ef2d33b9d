// Rules over a stored meeting: addressee of a question, tasks from a recap,
// the task-work request and the workspace placement.
#include "base/Json.h"
#include "records/MeetingPlacement.h"
#include "records/QuestionDetector.h"
#include "records/TaskWork.h"

#include <QTest>

using namespace doduvadiv;
using Addressee = SuggestedAnswer::Addressee;
using OptText = std::optional<QString>;
using OptBool = std::optional<bool>;
using OptAddressee = std::optional<Addressee>;
// Checks the rules that decide something about a meeting: whom a question was put to, which
// extracted tasks become work items, how the request to work on a task is worded, and whether
// another workspace suits a meeting better than its current one. The placement tests follow the
// steps of that last rule: signals are drawn from learned memory, score counts how many of them a
// meeting mentions, and better compares the scores. Two helpers build terms and matching text from
// the same pattern, so a test can set any score it needs. The metatype declarations allow
// optionals as table columns.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptBool)
Q_DECLARE_METATYPE(OptAddressee)

namespace {
const QString kUser = QStringLiteral("Nora Lind");
const QString kMeetingA = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kMeetingB = QStringLiteral("22222222-2222-2222-2222-222222222222");

// The time is raised before it is used, so the lines stand at 5, 10, 15 seconds and so on, with
// neither speaker nor guess. Start and end are fixed at 9:00 and 9:45 UTC, which gives merge an
// exact creation time.
MeetingRecord meeting(const QString &id, const QStringList &lines = {}) {
    std::vector<MeetingRecord::Line> transcript;
    double t = 0;
    for (const QString &l : lines)
        transcript.push_back({t += 5, l, std::nullopt, std::nullopt});
    return MeetingRecord(id, "Weekly sync", "zoom", QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC),
                         QDateTime(QDate(2026, 12, 1), QTime(9, 45), Qt::UTC), {}, transcript, {}, std::nullopt,
                         std::nullopt);
}

// With prefix "c" and a count of 3 the terms are "caaa", "cbbb" and "cccc". The count must stay
// within 26 to remain in the letters a to z.
MeetingPlacement::Signals terms(const QString &id, int count, const QString &prefix) {
    MeetingPlacement::Signals s;
    s.id = id;
    for (int i = 0; i < count; ++i)
        s.terms.insert(prefix + QString(QChar('a' + i)).repeated(3));
    return s;
}
// A meeting that mentions the first n terms of `prefix`.
QString mentionsOf(const QString &prefix, int n) {
    // Has to form words just as terms() does, or nothing would match: prefix "x" and 2 give "xaaa
    // and xbbb". For 0 the text is empty.
    QStringList words;
    for (int i = 0; i < n; ++i)
        words << prefix + QString(QChar('a' + i)).repeated(3);
    return words.join(" and ");
}
} // namespace

class TestMeetingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressee_data() {
        QTest::addColumn<OptText>("askedTo");
        QTest::addColumn<OptText>("askedName");
        QTest::addColumn<OptBool>("directed");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("active");
        QTest::addColumn<OptAddressee>("expected");
        const OptText none;
        const OptBool unknown;
        // The value is matched without regard to case, and the first name alone is enough to find
        // "Nora Lind" in the latest words.
        QTest::newRow("YOU named") << OptText("YOU") << none << unknown << "Nora, thoughts?" << false << OptAddressee(Addressee::you);
        // When the user is not named, the active flag decides: false gives unclear, true gives
        // you, as the next row shows.
        QTest::newRow("you not named, idle") << OptText("you") << none << unknown << "thoughts?" << false << OptAddressee(Addressee::unclear);
        QTest::newRow("you not named, active") << OptText("you") << none << unknown << "thoughts?" << true << OptAddressee(Addressee::you);
        QTest::newRow("everyone") << OptText("everyone") << none << unknown << "thoughts?" << true << OptAddressee(Addressee::everyone);
        QTest::newRow("room, named") << OptText("room") << none << unknown << "nora?" << false << OptAddressee(Addressee::you);
        // Here the name does not help: "someone else" stands even though Nora is mentioned. For
        // "room" in the row above, the name did turn the answer into you.
        QTest::newRow("someone else, named") << OptText("someone else") << none << unknown << "Nora and Tim?" << false << OptAddressee(Addressee::other);
        QTest::newRow("unclear") << OptText("unclear") << none << unknown << "hm?" << false << OptAddressee(Addressee::unclear);
        // Another person's name overrides "you", even with the active flag set. In the next row
        // the latest words also name the user, and that wins again.
        QTest::newRow("asked another person") << OptText("you") << OptText(" Tim ") << unknown << "Tim?" << true << OptAddressee(Addressee::other);
        QTest::newRow("asked another, latest names user") << OptText("you") << OptText("Tim") << unknown << "Tim, Nora?" << false << OptAddressee(Addressee::you);
        // "user" is treated like "you", and an asked name equal to the user's is not another
        // person. What remains is the idle case, so unclear.
        QTest::newRow("asked name is the user") << OptText("user") << OptText("nora lind") << unknown << "so?" << false << OptAddressee(Addressee::unclear);
        // With no askedTo, only directed = true leads to an answer; unset and false both give
        // none, whatever the latest words say.
        QTest::newRow("absent, not directed") << none << none << unknown << "Nora?" << true << OptAddressee();
        QTest::newRow("absent, directed false") << none << none << OptBool(false) << "Nora?" << true << OptAddressee();
        QTest::newRow("absent, directed") << none << none << OptBool(true) << "so?" << false << OptAddressee(Addressee::unclear);
        // The value is not trimmed, so " you" is not recognised and is handled as if absent: the
        // directed flag then decides whether there is an answer.
        QTest::newRow("blank before you") << OptText(" you") << none << OptBool(false) << "Nora?" << true << OptAddressee();
        QTest::newRow("blank before you, directed") << OptText(" you") << none << OptBool(true) << "Nora?" << false << OptAddressee(Addressee::you);
    }
    void addressee() {
        QFETCH(OptText, askedTo);
        QFETCH(OptText, askedName);
        QFETCH(OptBool, directed);
        QFETCH(QString, latest);
        QFETCH(bool, active);
        QFETCH(OptAddressee, expected);
        QCOMPARE(QuestionDetector::addressee(askedTo, askedName, directed, latest, kUser, active), expected);
    }

    void mergeSkipsTitlesOfTheSameMeeting() {
        MeetingRecord a = meeting(kMeetingA);
        a.spaceID = "33333333-3333-3333-3333-333333333333";
        // The list of existing tasks is empty, so this one is added and takes its meeting id,
        // title and space from the record.
        auto items = WorkItem::merge({ExtractedTask("Send the deck", std::nullopt, QString("High"), QString("promised"))}, a, {});
        QCOMPARE(items.size(), size_t(1));
        const WorkItem &w = items.front();
        QCOMPARE(w.priority, WorkItem::Priority::High);
        QCOMPARE(w.context, QString("promised"));
        QCOMPARE(w.meetingID, std::optional<QString>(kMeetingA));
        QCOMPARE(w.meetingTitle, std::optional<QString>("Weekly sync"));
        QCOMPARE(w.spaceID, a.spaceID);
        QCOMPARE(w.createdAt, *a.endedAt);
        QVERIFY(!w.done && !w.stage && !w.doneAt && Json::isUUID(w.id));

        // The existing list is passed back in. Case and the full stop are ignored in the
        // comparison, and the size stays at one.
        items = WorkItem::merge({ExtractedTask("send the deck.", std::nullopt, std::nullopt, std::nullopt)}, a, items);
        QCOMPARE(items.size(), size_t(1));
        MeetingRecord b = meeting(kMeetingB);
        b.endedAt.reset();
        // The same title counts again for a different meeting. That meeting has no end, so the
        // task is dated from its start.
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
        QTest::newRow("spaces due") << "a" << OptText("   ") << OptText("urgent") << 1 << OptText() << false;
        // The due text loses its leading space but not the line break, and the priority with a
        // space in front is not recognised as high.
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
        // Rows that add nothing have no first item to look at.
        if (added) {
            QCOMPARE(items[0].due, storedDue);
            QCOMPARE(items[0].priority == WorkItem::Priority::High, high);
            QCOMPARE(items[0].title, task.trimmed());
        }
    }

    void mergeKeepsTwinsOfOneReply() {
        const auto items = WorkItem::merge({ExtractedTask("Call Ann", std::nullopt, std::nullopt, std::nullopt),
                                            ExtractedTask("call ann!", std::nullopt, std::nullopt, std::nullopt)},
                                           meeting(kMeetingA), {});
        // Only tasks already in the list count as duplicates, and that list is empty here, so both
        // stay.
        QCOMPARE(items.size(), size_t(2));
    }

    void taskWorkMinimal() {
        WorkItem w(Json::newUUID(), "Draft the plan", "", std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                   std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), false, std::nullopt);
        const QString text = TaskWork::request(w, std::nullopt, {}, {});
        // The whole text is compared, so any change in wording has to be made here as well. An
        // empty context, no due text, Normal priority and no meeting add no lines of their own.
        // Without sources the list reads "none", while the names to choose from are simply empty.
        QCOMPARE(text, QString::fromUtf8(
            "Help me get this task done: \u201CDraft the plan\u201D.\n\n"
            "Start the work now. Gather what's needed from my meetings, memory and connected sources, then produce the "
            "result itself, ready for me to use: a draft message or reply, a document, a plan or checklist, or the answer. "
            "Your sources are read-only, so anything that has to be sent, posted or changed, write out for me to do.\n"
            "If you need details only I know, finish with up to 3 short questions under \"To finish this, I need:\".\n"
            "Connected sources: none.\n"
            "If the task needs a source that isn't connected, say which one and why, and add a line <connect>Name</connect> "
            "for it (choose from: )."));
    }

    void taskWorkFull() {
        WorkItem w(Json::newUUID(), "Send deck", "Ann asked", QString("friday"), WorkItem::Priority::High, kMeetingA,
                   std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), false, std::nullopt);
        QStringList available;
        // Five more names than the request will list: the text must end with S40, and S41 to S45
        // are left out.
        for (int i = 1; i <= 45; ++i)
            available << QString("S%1").arg(i);
        MeetingRecord m = meeting(kMeetingA);
        // Noon UTC is 1 December in every zone less than twelve hours away, so the expected date
        // does not hinge on the local zone.
        m.startedAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
        // The locale is passed in so that "Dec 1, 2026" does not depend on the settings of the
        // machine.
        const QString text = TaskWork::request(w, m, {"Slack", "Drive"}, available, QLocale(QLocale::English));
        const QStringList lines = text.split('\n');
        // The optional lines come in a fixed order: reason, due, priority, meeting. The sixth
        // entry is the empty line that closes this part.
        QCOMPARE(lines.mid(0, 6), QStringList({QString::fromUtf8("Help me get this task done: \u201CSend deck\u201D."),
                                               "Why it's needed: Ann asked", "Due: friday.", "It's high priority.",
                                               QString::fromUtf8("It came from the meeting \u201CWeekly sync\u201D on Dec 1, 2026."), ""}));
        QVERIFY(text.contains("Connected sources: Slack, Drive.\n"));
        QVERIFY(text.endsWith("S39, S40)."));
    }

    void signalsFromMemory() {
        LearnedMemory memory;
        for (const QString &t : {"ok", "okr", "a/b testing"})
            memory.terms.insert(t, {});
        for (const QString &p : QStringList{"nora", "Nora Lind", "tim.berg@corp.com", "Ann Lee (Acme Corp)", "Al", "(Acme) Bea", "zed",
                                 "Zoe", QString::fromUtf8("\u00c9mile Roy")})
            memory.people.insert(p, 1);
        const MeetingPlacement::Signals s("w1", memory, "Nora Lind");
        // Two letters are too few for a term: "ok" is dropped, "okr" stays.
        QCOMPARE(s.terms, (QSet<QString>{"okr", "a/b testing"}));
        // People are reduced to a first name in lower case: "Ann Lee (Acme Corp)" gives "ann", and
        // the address gives "tim", the part before the dot. The user's own name is left out, "Al"
        // is too short, and a single word in lower case such as "zed" is not taken while "Zoe" is.
        QCOMPARE(s.people, (QSet<QString>{"tim", "ann", "zoe", "acme)", QString::fromUtf8("\u00e9mile")}));
    }

    void scoreCountsWholeWords() {
        MeetingPlacement::Signals s("w1", {"a/b testing", "okr", "roadmap"}, {"tim"});
        MeetingRecord m = meeting(kMeetingA, {"We ran A B testing on the OKRs", "Tim said so"});
        // The two points are the term "a/b testing", found in "A B testing" since slash and case
        // do not matter, and the person "tim".
        QCOMPARE(MeetingPlacement::score(m, s), 2); // "okrs" is not "okr"
        // The summary is searched along with the transcript: "Roadmap." matches despite its
        // capital and full stop, which makes three.
        m.summary = MeetingSummary{"The Roadmap.", {"timeline"}, {}, {}, std::nullopt};
        QCOMPARE(MeetingPlacement::score(m, s), 3);
        // Hints count as well. The term "OKR" is now there as a whole word, which the plural in
        // the transcript was not, so the score is four.
        Hint h;
        h.term = "OKR";
        m.hints.push_back(h);
        QCOMPARE(MeetingPlacement::score(m, s), 4);
    }

    void better_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("others");
        QTest::addColumn<QString>("expected");
        // The rows all fit one rule: the best workspace must lead by at least four, over both the
        // current one and the runner-up. So 3 against 0 fails and 4 passes, 5 against 2 fails and
        // 6 passes, and 9 with a second at 6 fails while 9 with a second at 5 passes.
        QTest::newRow("3 mentions") << 0 << QList<int>{3} << "";
        QTest::newRow("4 mentions") << 0 << QList<int>{4} << "o0";
        QTest::newRow("2 vs 5") << 2 << QList<int>{5} << "";
        QTest::newRow("2 vs 6") << 2 << QList<int>{6} << "o0";
        QTest::newRow("9 and 6") << 0 << QList<int>{9, 6} << "";
        QTest::newRow("9 and 5") << 0 << QList<int>{9, 5} << "o0";
        // The best one is found wherever it stands in the list.
        QTest::newRow("5 then 9") << 0 << QList<int>{5, 9} << "o1";
        QTest::newRow("equal best") << 0 << QList<int>{7, 7} << "";
        QTest::newRow("none") << 0 << QList<int>{} << "";
    }
    void better() {
        QFETCH(int, current);
        QFETCH(QList<int>, others);
        QFETCH(QString, expected);
        // Each workspace has its own terms; the meeting mentions as many of each as its score.
        QStringList text{mentionsOf("c", current)};
        std::vector<MeetingPlacement::Signals> list;
        for (int i = 0; i < others.size(); ++i) {
            // The number in the prefix keeps the words of each workspace apart, as in "o0xaaa" and
            // "o1xaaa", so a mention counts for one workspace only.
            const QString prefix = QString("o%1x").arg(i);
            // Twelve terms are more than the highest score in the table, 9, so each row can be
            // reached.
            list.push_back(terms(QString("o%1").arg(i), 12, prefix));
            text << mentionsOf(prefix, others[i]);
        }
        const MeetingRecord m = meeting(kMeetingA, text);
        // better() returns nothing when no workspace qualifies; the empty string in the table
        // stands for that.
        QCOMPARE(MeetingPlacement::better(m, terms("cur", 12, "c"), list).value_or(QString()), expected);
    }

    void betterIgnoresCurrentId() {
        const MeetingRecord m = meeting(kMeetingA, {mentionsOf("x", 6)});
        // Six mentions against none would be a clear lead, so the shared id "cur" is what keeps
        // this entry from being proposed.
        auto same = terms("cur", 12, "x");
        QVERIFY(!MeetingPlacement::better(m, terms("cur", 3, "c"), {same}));
    }
};

// Starts the tests on a QCoreApplication, so nothing they reach may need a GUI.
QTEST_GUILESS_MAIN(TestMeetingRules)
#include "tst_meetingrules.moc"
