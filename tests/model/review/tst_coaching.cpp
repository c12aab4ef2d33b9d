// Coaching reviews of a real app model: meetings on the disk, the real
// chat-completions client on a loopback model.
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "model/AppModel.h"

#include "records/MeetingStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_coaching {

const QString spaceA = QStringLiteral("11111111-1111-4111-8111-111111111111");
// Marks a request as a coaching one. The Rig's handler and coachCalls() both search request bodies
// for it, so a change to the coach's prompt that drops these words would leave reviews answered
// with "{}" and counted as 0.
const QByteArray coachPrompt = "You coach ";

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

MeetingRecord meeting(const QString &title, int yourLines, int minutesAgo = 60) {
    std::vector<MeetingRecord::Line> transcript;
    for (int i = 0; i < 6; ++i)
        transcript.push_back(MeetingRecord::Line::of(
            10.0 * i, QStringLiteral("line %1").arg(i),
            i < yourLines ? std::optional<QString>(MeetingRecord::Line::you) : std::nullopt, std::nullopt));
    const QDateTime start = now().addSecs(-60 * minutesAgo);
    return MeetingRecord(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), {},
                         std::move(transcript), {}, std::nullopt, std::nullopt);
}

AnswerReview review(const QString &question) {
    AnswerReview r;
    r.id = JSON::newUUID();
    r.question = question;
    return r;
}

// Gives one review per question, in the order passed. Without a score the "overall" key is left
// out altogether, which is how a test gets a review that has answers but no score.
QString coachReply(const QStringList &questions, bool withScore) {
    QJsonArray reviews;
    for (const QString &q : questions)
        reviews.append(QJsonObject{{"question", q}, {"yourAnswer", "it"}, {"verdict", "okay"}});
    QJsonObject o{{"reviews", reviews}};
    if (withScore)
        o.insert("overall", QJsonObject{{"score", 72}, {"summary", "Fine."}});
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Save meetings first, then build(), so that the model finds them on the disk. The handler
// captures this, so a Rig has to stay where it was made.
struct Rig {
    AfterCallRig app{now()};
    // Looked up at each coaching request, not when the handler is set, so a test can swap it
    // before or after build() and the next request gets the new reply.
    std::function<ScriptedResponse(const ReceivedRequest &)> coach = [](const ReceivedRequest &) {
        return chatCompletionsReply(coachReply({"Why now?"}, true));
    };
    Rig() {
        app.llm.setHandler([this](const ReceivedRequest &r) {
            return r.body.contains(coachPrompt) ? coach(r) : chatCompletionsReply(QStringLiteral("{}"));
        });
    }
    // QVERIFY leaves only this helper when a save fails: the failure is recorded, but the calling
    // test runs on.
    void save(const std::vector<MeetingRecord> &meetings) const {
        for (const MeetingRecord &m : meetings)
            QVERIFY(MeetingStore(app.env.path(QStringLiteral("meetings"))).save(m));
    }
    Coaching *build() { return app.build().coaching(); }
    // Counts over the whole life of the loopback model, so a review begun by the start-up counts
    // as much as one asked for by the test.
    int coachCalls() const {
        return int(std::count_if(app.llm.requests().begin(), app.llm.requests().end(),
                                 [](const ReceivedRequest &r) { return r.body.contains(coachPrompt); }));
    }
    // Looks the meeting up anew at each call, so a check sees the record as the list holds it
    // then. The result of find() is dereferenced unchecked: the id must be in the list.
    const MeetingRecord &stored(const QString &id) const { return *app.model->meetings()->find(id); }
};

class TestCoaching : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyMeetingsWhereTheUserSpokeEnough_data() {
        QTest::addColumn<int>("yourLines");
        QTest::addColumn<bool>("reviewed");
        QTest::newRow("two lines") << 2 << false;
        QTest::newRow("three lines") << 3 << true;
    }
    void onlyMeetingsWhereTheUserSpokeEnough() {
        QFETCH(int, yourLines);
        QFETCH(bool, reviewed);
        Rig rig;
        const MeetingRecord m = meeting(QStringLiteral("Interview"), yourLines);
        rig.save({m});
        Coaching *coaching = rig.build();
        coaching->review(m.id);
        coaching->review(m.id); // a second call while the first runs starts nothing
        // Read before the event loop runs again: an accepted meeting is in coaching() as soon as
        // review() returns, and one with too few lines of the user's never enters it.
        QCOMPARE(coaching->coaching().contains(m.id), reviewed);
        QTRY_VERIFY(coaching->coaching().isEmpty());
        // Leaves time for a surplus request to arrive; counting at once could miss one still on
        // its way.
        QTest::qWait(20);
        QCOMPARE(rig.coachCalls(), reviewed ? 1 : 0);
        if (!reviewed)
            return;
        QCOMPARE(rig.stored(m.id).reviews->size(), std::size_t(1));
        QCOMPARE(rig.stored(m.id).answerScore->score, 72);
        QVERIFY(rig.app.logText().contains("coaching: 1 answers reviewed for Interview"));
    }

    // The record as it is when the review returns keeps what changed meanwhile;
    // a review without a score clears the earlier one; a deleted meeting stays deleted.
    void theResultGoesIntoTheRecordAsItIsNow() {
        Rig rig;
        MeetingRecord m = meeting(QStringLiteral("Interview"), 3);
        m.reviews = std::vector<AnswerReview>{review("Old question")};
        // With a score in place the start-up leaves this meeting alone, so the only reviews are
        // the two asked for below.
        m.answerScore = AnswerScore(50, false, std::nullopt, QStringLiteral("Old"), {});
        rig.save({m});
        Coaching *coaching = rig.build();
        // Runs while the review waits for its reply, so the rename lands between the request and
        // the storing of the result. Writing back the record as it was at the request would undo
        // the new title.
        rig.coach = [&](const ReceivedRequest &) {
            MeetingRecord renamed = rig.stored(m.id);
            renamed.title = QStringLiteral("Renamed meanwhile");
            rig.app.model->meetings()->upsert(renamed);
            return chatCompletionsReply(coachReply({"New one", "Another"}, false));
        };
        coaching->review(m.id);
        QTRY_VERIFY(coaching->coaching().isEmpty());
        QCOMPARE(rig.stored(m.id).title, QStringLiteral("Renamed meanwhile"));
        // Two, not three: the new reviews replace the old question and are not added to it.
        QCOMPARE(rig.stored(m.id).reviews->size(), std::size_t(2));
        QCOMPARE(rig.stored(m.id).reviews->at(0).question, QStringLiteral("New one"));
        QVERIFY(!rig.stored(m.id).answerScore);
        QVERIFY(rig.app.logText().contains("coaching: 2 answers reviewed for Renamed meanwhile"));

        // Empties the list before the reply goes out, so the result comes back to an id that is no
        // longer there.
        rig.coach = [&](const ReceivedRequest &) {
            rig.app.model->meetings()->setMeetings({});
            return chatCompletionsReply(coachReply({"Gone"}, true));
        };
        coaching->review(m.id);
        QTRY_VERIFY(coaching->coaching().isEmpty());
        QTest::qWait(20);
        QVERIFY(rig.app.model->meetings()->meetings().empty()); // not brought back
        // The one line counted is from the first review, of the renamed meeting.
        QCOMPARE(rig.app.logText().count("answers reviewed"), 1); // dropped without a line
    }

    void aFailedReviewKeepsTheEarlierOne() {
        Rig rig;
        MeetingRecord m = meeting(QStringLiteral("Interview"), 3);
        m.reviews = std::vector<AnswerReview>{review("Old question")};
        rig.save({m});
        // Set before build(), because this record has reviews but no score and the start-up may
        // review it before the call below does. With the default reply that review would succeed
        // and replace the old question.
        rig.coach = [](const ReceivedRequest &) { return chatCompletionsReply(QStringLiteral("not JSON")); };
        Coaching *coaching = rig.build();
        coaching->review(m.id);
        // Waits for the log line, since coaching() is also empty before a review has begun.
        QTRY_VERIFY(rig.app.logText().contains("error: coaching failed: No CoachingOutput JSON in: not JSON"));
        QVERIFY(coaching->coaching().isEmpty());
        QCOMPARE(rig.stored(m.id).reviews->at(0).question, QStringLiteral("Old question"));
    }

    // The limit counts reviews, not meetings: 3 cuts inside the newer meeting's five, while 7 is
    // more than the six there are and gives them all, n1 to n5 and then o1.
    void recentReviews_data() {
        QTest::addColumn<bool>("inSpace");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("the newest meeting's first three") << false << 3 << QStringList{"n1", "n2", "n3"};
        QTest::newRow("across meetings, newest first") << false << 7 << QStringList{"n1", "n2", "n3", "n4", "n5", "o1"};
        QTest::newRow("limit 0") << false << 0 << QStringList{};
        QTest::newRow("a space") << true << 5 << QStringList{"o1"};
    }
    void recentReviews() {
        QFETCH(bool, inSpace);
        QFETCH(int, limit);
        QFETCH(QStringList, questions);
        Rig rig;
        MeetingRecord newest = meeting(QStringLiteral("New"), 3, 10);
        newest.reviews = std::vector<AnswerReview>{};
        for (int i = 1; i <= 5; ++i)
            newest.reviews->push_back(review(QStringLiteral("n%1").arg(i)));
        MeetingRecord older = meeting(QStringLiteral("Old"), 3, 120);
        older.reviews = std::vector<AnswerReview>{review("o1")};
        older.spaceID = spaceA;
        // Both meetings get a score so that the start-up sends neither to the coach, whose reply
        // would replace the questions compared below.
        older.answerScore = AnswerScore(60, false, std::nullopt, QString(), {});
        newest.answerScore = older.answerScore;
        // Saved with the older one first, so the expected order can't come from the order of
        // saving.
        rig.save({older, newest});
        Coaching *coaching = rig.build();
        QStringList got;
        for (const auto &[m, r] : coaching->recentReviews(inSpace ? std::optional<QString>(spaceA) : std::nullopt, limit))
            got << r.question;
        QCOMPARE(got, questions);
    }

    // Reviews with no score yet are reviewed by the start-up; a recap starts a
    // review of a meeting never reviewed.
    void startUpAndRecapsStartReviews() {
        Rig rig;
        MeetingRecord waiting = meeting(QStringLiteral("Waiting"), 3);
        waiting.reviews = std::vector<AnswerReview>{review("Q")};
        MeetingRecord scored = meeting(QStringLiteral("Scored"), 3);
        scored.reviews = waiting.reviews;
        scored.answerScore = AnswerScore(80, false, std::nullopt, QString(), {});
        // Its reviews stay unset, which is not the same as an empty list: the start-up passes it
        // over and only the recap brings it to the coach.
        MeetingRecord never = meeting(QStringLiteral("Never"), 3, 300);
        rig.save({waiting, scored, never});
        Coaching *coaching = rig.build();
        QTRY_COMPARE(rig.coachCalls(), 1);
        // The default reply carries a score, so its arrival shows that the start-up's review is
        // stored before the handler is replaced below.
        QTRY_VERIFY(rig.stored(waiting.id).answerScore);

        QSignalSpy ended(rig.app.model->recap(), &Recap::recapEnded);
        // Replaces the Rig's whole handler, so rig.coach is no longer asked. The recap's own
        // request needs a reply it can parse, which the default "{}" would not give in full.
        rig.app.llm.setHandler([&](const ReceivedRequest &r) {
            if (r.body.contains(coachPrompt))
                return chatCompletionsReply(coachReply({"After recap"}, true));
            return chatCompletionsReply(QStringLiteral("{\"summary\": \"We met.\", \"keyPoints\": [], "
                                                       "\"actionItems\": [], \"topics\": []}"));
        });
        rig.app.model->recap()->summarize(never.id);
        QTRY_COMPARE(ended.size(), 1);
        // One call from the start-up and one after the recap. The count goes on across the change
        // of handler, as it reads the recorded requests.
        QTRY_COMPARE(rig.coachCalls(), 2);
        QTRY_VERIFY(coaching->coaching().isEmpty());
        QCOMPARE(rig.stored(never.id).reviews->at(0).question, QStringLiteral("After recap"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCoaching)

} // namespace tst_coaching

#include "tst_coaching.moc"
