// Coaching on the user's answers: when a meeting can be reviewed, what the
// prompt carries, and how the model's reply becomes reviews and a score.
#include "support/TestMain.h"
#include "learning/AnswerCoach.h"

#include "base/Async.h"
#include "base/JSON.h"
#include "records/TestRecords.h"
#include "support/FakeRunner.h"

#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;
using test::Reply;

namespace {
// Adds the given number of the user's own lines after two that must not count: one by Dana, and
// one whose speaker is "you" in lower case. The second shows that the speaker is compared with
// case.
MeetingRecord withYouLines(int you) {
    MeetingRecord m = test::meeting(JSON::newUUID());
    m.transcript.push_back(test::line(5, QStringLiteral("Tell me about the rollout."), QStringLiteral("Dana")));
    m.transcript.push_back(test::line(6, QStringLiteral("lower case"), QStringLiteral("you")));
    for (int i = 0; i < you; ++i)
        m.transcript.push_back(test::line(10 + i, QStringLiteral("We ship in March."), MeetingRecord::Line::you));
    return m;
}

// Prose stands before the JSON, so the reader has to find the object inside the text. The second
// review has an unknown verdict and an improve that is no list, to show that one bad member does
// not sink the reply.
QString goodReply() {
    return QStringLiteral(
        "Sure! {\"reviews\": [{\"question\": \"When do you ship?\", \"at\": \"0:10\", \"yourAnswer\": \"March\", "
        "\"verdict\": \"Strong\", \"wentWell\": [\"clear\"], \"improve\": [\"add a date\"], \"betterAnswer\": \"March "
        "3.\"}, {\"verdict\": \"brilliant\", \"improve\": \"not a list\"}], \"overall\": {\"score\": 87.5, "
        "\"isInterview\": true, \"outlook\": \"Likely\", \"summary\": \"Good.\", \"focus\": [\"dates\"]}}");
}
} // namespace

class TestAnswerCoach : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canReview() {
        // Three own lines are the least that can be reviewed. Counting the lower-case speaker as
        // well would already make this meeting reach three.
        QVERIFY(!AnswerCoach::canReview(withYouLines(2)));
        QVERIFY(AnswerCoach::canReview(withYouLines(3)));
    }

    void transcriptText() {
        MeetingRecord m = test::meeting(JSON::newUUID());
        // 75.9 seconds becomes 1:15, with the fraction dropped, and 3,600 becomes 60:00 because
        // minutes are not carried into hours. Lines keep their given order, so the one at 5
        // seconds stays last, and a line without a speaker is labelled Call.
        m.transcript = {test::line(75.9, QStringLiteral("Hi"), MeetingRecord::Line::you),
                        test::line(3'600, QStringLiteral("Next"), QStringLiteral("Dana")),
                        test::line(5, QStringLiteral("Bare"))};
        QCOMPARE(AnswerCoach::transcript(m), QStringLiteral("[1:15] You: Hi\n[60:00] Call: Next\n[0:05] Call: Bare"));

        // 13 + 59,987 is exactly 60,000 characters, the longest transcript that is left uncut.
        m.transcript = {test::line(0, QString(60'000 - 13, QLatin1Char('x')))}; // "[0:00] Call: " is 13
        QCOMPARE(AnswerCoach::transcript(m).size(), 60'000);
        // One character more makes 60,001. The text is cut to 60,000 and a space and an ellipsis
        // are added, which gives 60,002.
        m.transcript = {test::line(0, QString(60'000 - 12, QLatin1Char('x')))};
        QCOMPARE(AnswerCoach::transcript(m), AnswerCoach::transcript(m).left(60'000) + QStringLiteral(" …"));
        QCOMPARE(AnswerCoach::transcript(m).size(), 60'002);
        // Neither time can be converted to an integer as it stands. The first must read as 0:00;
        // for the second it is enough that a bracketed time is still written.
        m.transcript = {test::line(std::nan(""), QStringLiteral("?")), test::line(1e300, QStringLiteral("!"))};
        QVERIFY(AnswerCoach::transcript(m).startsWith(QStringLiteral("[0:00] Call: ?\n[")));
    }

    void review() {
        MeetingRecord m = withYouLines(3);
        SuggestedAnswer ready = test::answer(QStringLiteral("Ready for me?"), 1);
        SuggestedAnswer everyone = test::answer(QStringLiteral("Ready for everyone?"), 2);
        everyone.askedTo = SuggestedAnswer::Addressee::Everyone;
        SuggestedAnswer failed = test::answer(QStringLiteral("Failed one?"), 3);
        failed.status = SuggestedAnswer::Status::Failed;
        // Of the three, only the first may reach the prompt: the second was asked to everyone and
        // the third failed.
        m.answers = std::vector{ready, everyone, failed};
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(Reply::ok(goodReply()));

        const AnswerCoach::Result r =
            doduvadiv::waitFor(AnswerCoach(runner).review(m, UserProfile(), QString(5'000, QLatin1Char('b')) + QStringLiteral("END")));
        const QString prompt = runner->state->fastPrompts.value(0);
        QVERIFY(prompt.contains("[0:10] You: We ship in March."));
        QVERIFY(prompt.contains("Ready for me?"));
        QVERIFY(!prompt.contains("Ready for everyone?") && !prompt.contains("Failed one?"));
        // The last argument is cut to its first 3,000 characters: a run of 3,000 letters is
        // present, a run of 3,001 is not. The END after the 5,000th letter is therefore lost as
        // well.
        QVERIFY(prompt.contains(QString(3'000, QLatin1Char('b'))) && !prompt.contains(QString(3'001, QLatin1Char('b'))));

        QCOMPARE(r.reviews.size(), std::size_t(2));
        QCOMPARE(r.reviews[0].verdict, AnswerReview::Verdict::Strong);
        QCOMPARE(r.reviews[0].improve, QStringList{"add a date"});
        // The reply carries no identifiers, so the coach makes a fresh one for each review.
        QVERIFY(JSON::isUUID(r.reviews[0].id) && r.reviews[0].id != r.reviews[1].id);
        // An unknown verdict falls back to Okay, and an improve of the wrong type becomes an empty
        // list. The review itself is kept.
        QCOMPARE(r.reviews[1].verdict, AnswerReview::Verdict::Okay);
        QCOMPARE(r.reviews[1].improve, QStringList());
        QVERIFY(r.score);
        // 87.5 is rounded up to a whole score.
        QCOMPARE(r.score->score, qint64(88));
        QCOMPARE(r.score->outlook, std::optional(AnswerScore::Outlook::Likely));
    }

    void scoreNeedsReviews_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<bool>("scored");
        // A score with nothing reviewed is dropped, even though the reply offers 90.
        QTest::newRow("empty reviews with an overall") << "{\"reviews\": [], \"overall\": {\"score\": 90}}" << 0 << false;
        QTest::newRow("reviews without an overall") << "{\"reviews\": [{\"question\": \"q\"}]}" << 1 << false;
        // Null counts as absent here, so the result is empty and no error is raised.
        QTest::newRow("null members") << "{\"reviews\": null, \"overall\": null}" << 0 << false;
        // An empty object still counts as a review, which lets the score through. 1e300 fits no
        // integer type and is limited to 100.
        QTest::newRow("score beyond every integer") << "{\"reviews\": [{}], \"overall\": {\"score\": 1e300}}" << 1 << true;
    }
    void scoreNeedsReviews() {
        QFETCH(QString, reply);
        QFETCH(int, reviews);
        QFETCH(bool, scored);
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(Reply::ok(reply));
        const AnswerCoach::Result r = doduvadiv::waitFor(AnswerCoach(runner).review(withYouLines(3), UserProfile(), QString()));
        QCOMPARE(int(r.reviews.size()), reviews);
        QCOMPARE(r.score.has_value(), scored);
        // The fixed 100 fits the one scored row. Another scored row with a different value would
        // need a column for it.
        if (scored)
            QCOMPARE(r.score->score, qint64(100));
    }

    void failures_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("prose") << Reply::ok("No questions were aimed at you.")
                               << "No CoachingOutput JSON in: No questions were aimed at you.";
        // A wrong type for the whole list fails the reply, whereas a wrong type inside a single
        // review is tolerated. The expected text is only a prefix, so the quoted reply can be left
        // out.
        QTest::newRow("reviews not a list") << Reply::ok("{\"reviews\": {\"question\": \"q\"}}")
                                            << "No CoachingOutput JSON in: ";
        QTest::newRow("overall not an object") << Reply::ok("{\"reviews\": [], \"overall\": 80}")
                                               << "No CoachingOutput JSON in: ";
        // The runner's own message comes through without the "No CoachingOutput" prefix.
        QTest::newRow("runner error") << Reply::error("No API key") << "No API key";
    }
    void failures() {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(reply);
        try {
            doduvadiv::waitFor(AnswerCoach(runner).review(withYouLines(3), UserProfile(), QString()));
            // Reached only if no exception was thrown; without it a review that wrongly succeeds
            // would pass unnoticed.
            QFAIL("the review should fail");
        } catch (const Error &e) {
            QVERIFY2(e.description().startsWith(error), qPrintable(e.description()));
        }
    }

    void noModelCallWithoutOwnLines() {
        // No reply is queued, since two own lines are too few and the coach must return an empty
        // result before asking the model.
        auto runner = std::make_shared<test::FakeRunner>();
        const AnswerCoach::Result r = doduvadiv::waitFor(AnswerCoach(runner).review(withYouLines(2), UserProfile(), QString()));
        QVERIFY(r.reviews.empty() && !r.score);
        QVERIFY(runner->state->fastPrompts.isEmpty());
    }

    void manyReviews() {
        QJsonArray list;
        // Each entry holds nothing but a question and there is no overall. All 1,000 must come
        // back, so the number of reviews is not capped at this size.
        for (int i = 0; i < 1'000; ++i)
            list.append(QJsonObject{{"question", QStringLiteral("q%1").arg(i)}});
        auto runner = std::make_shared<test::FakeRunner>();
        runner->state->fast.push_back(
            Reply::ok(QString::fromUtf8(QJsonDocument(QJsonObject{{"reviews", list}}).toJson())));
        QCOMPARE(doduvadiv::waitFor(AnswerCoach(runner).review(withYouLines(3), UserProfile(), QString())).reviews.size(),
                 std::size_t(1'000));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAnswerCoach)
#include "tst_answercoach.moc"
