// A meeting's coaching tab on a real app model whose AI is a loopback
// chat-completions server: what it shows in each state, the review it starts
// when shown, a failed review, and the score and review cards with their
// colour tables. Pictures go to ui-shots/.
#include "support/TestMain.h"
#include "screens/meetings/MeetingsRig.h"

#include "screens/review/CoachingList.h"
#include "screens/review/ReviewCard.h"
#include "screens/review/ScoreCard.h"

#include "base/Settings.h"
#include "model/review/Coaching.h"
#include "richtext/RichSelectableText.h"
#include "widgets/ScoreBadge.h"

#include <QPushButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_coaching_ui {

using test::MeetingsRig;
using State = CoachingList::State;

// The canned AI reply for the successful path. Its score of 82 and its question text are what
// showingStartsADueReviewAndShowsItsResult looks for later, so changing either here means changing
// the checks there too.
const QString reviewed = QStringLiteral(
    R"({"reviews":[{"question":"When does the rollout finish?","verdict":"strong","yourAnswer":"By Friday.",)"
    R"("wentWell":["Gave a date"],"improve":["Name the risk"],"betterAnswer":"Friday, if the canary holds."}],)"
    R"("overall":{"score":82,"isInterview":false,"summary":"Clear and short.","focus":["Say what could slip"]}})");

// Builds a meeting with one line from Bob, then myLines lines from "You". The count of own lines
// is what decides whether a review is possible: 2 gives NeedsMic, 3 gives CanReview. The meeting
// is made from MeetingsRig::plain whatever the count, so upserting spoken(2) after spoken(3)
// updates the same meeting instead of adding a second one.
MeetingRecord spoken(int myLines) {
    MeetingRecord m = MeetingsRig::meeting(MeetingsRig::plain, QStringLiteral("Rollout sync"), 1, 30);
    std::vector<MeetingRecord::Line> lines{MeetingsRig::line(1, QStringLiteral("When does it finish?"), std::nullopt,
                                                             QStringLiteral("Bob"))};
    // Numbering starts at 10, so these lines get 10, 11, 12 and do not collide with Bob's 1.
    for (int i = 0; i < myLines; ++i)
        lines.push_back(MeetingsRig::line(10 + i, QStringLiteral("By Friday, I think."), QStringLiteral("You")));
    m.transcript = lines;
    return m;
}

// Makes a review with a fixed question, so a test can compare the card's text exactly, and a fresh
// id per call. Empty strings and lists stand for parts the AI left out, which the bare card test
// relies on.
AnswerReview review(AnswerReview::Verdict verdict, const QString &yourAnswer, QStringList well, QStringList improve,
                    const QString &better) {
    AnswerReview r;
    r.id = JSON::newUUID();
    r.question = QStringLiteral("Why did the migration slip by two weeks when the plan had a buffer?");
    r.verdict = verdict;
    r.yourAnswer = yourAnswer;
    r.wentWell = std::move(well);
    r.improve = std::move(improve);
    r.betterAnswer = better;
    return r;
}

// Qt Test runs the private slots and feeds each _data table to the slot of the same name, one row
// per run. The tests that need a model build their own rig, so no meeting or setting handler is
// carried over in a member.
class TestCoachingUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and pins the locale, so text and pictures do not depend on the
    // machine's language settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Pairs the state on display with whether a review is due when the list is shown. The two are
    // judged apart: reviewsWhenShown gets the record alone, so the "no AI" and "running" rows
    // still say true. It is the caller that must hold back in those cases.
    void stateFor_data() {
        QTest::addColumn<int>("myLines");
        QTest::addColumn<int>("reviews"); // -1: never reviewed
        QTest::addColumn<bool>("scored");
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("reviewsWhenShown");
        QTest::newRow("two lines") << 2 << -1 << false << false << true << int(State::NeedsMic) << false;
        QTest::newRow("three lines") << 3 << -1 << false << false << true << int(State::CanReview) << true;
        QTest::newRow("three lines, no AI") << 3 << -1 << false << false << false << int(State::NeedsAI) << true;
        QTest::newRow("running") << 3 << -1 << false << true << true << int(State::Reviewing) << true;
        QTest::newRow("nobody asked") << 3 << 0 << false << false << true << int(State::NoQuestions) << false;
        // A review without a score still counts as due, although the reviews are already on
        // display. Once the score is there too, as in the next row, nothing more is due.
        QTest::newRow("reviews, no score") << 3 << 1 << false << false << true << int(State::Reviews) << true;
        QTest::newRow("reviews and score") << 3 << 1 << true << false << true << int(State::Reviews) << false;
        // Existing reviews win over the line count: two own lines would give NeedsMic, but the
        // stored review is still shown. With too few lines, the missing score does not make a new
        // review due.
        QTest::newRow("reviews, two lines") << 2 << 1 << false << false << true << int(State::Reviews) << false;
    }
    void stateFor() {
        QFETCH(int, myLines);
        QFETCH(int, reviews);
        QFETCH(bool, scored);
        QFETCH(bool, reviewing);
        QFETCH(bool, configured);
        QFETCH(int, state);
        QFETCH(bool, reviewsWhenShown);
        MeetingRecord m = spoken(myLines);
        // Leaving reviews unset at -1 differs from storing an empty list at 0. Unset means never
        // reviewed and gives CanReview; empty means reviewed with no questions found and gives
        // NoQuestions.
        if (reviews >= 0)
            m.reviews = std::vector<AnswerReview>(size_t(reviews), review(AnswerReview::Verdict::Okay, {}, {}, {}, {}));
        if (scored)
            m.answerScore = AnswerScore(80, false, std::nullopt, {}, {});
        QCOMPARE(int(CoachingList::stateFor(m, reviewing, configured)), state);
        QCOMPARE(CoachingList::reviewsWhenShown(m), reviewsWhenShown);
    }

    // Badge and pill use different cut-offs, so the rows sit on both sides of them. The badge is
    // green from 75, orange from 60 and red below. The pill turns to "Excellent" at 85 and to
    // "Poor" below 55. A score of 74 therefore has an orange badge beside a blue "Good" pill.
    void scoreTables_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("outlook"); // -1: none
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("pillColor");
        QTest::newRow("100") << 100 << -1 << int(NamedColor::Green) << "Excellent" << int(NamedColor::Green);
        QTest::newRow("85") << 85 << -1 << int(NamedColor::Green) << "Excellent" << int(NamedColor::Green);
        QTest::newRow("84") << 84 << -1 << int(NamedColor::Green) << "Good" << int(NamedColor::Blue);
        QTest::newRow("75") << 75 << -1 << int(NamedColor::Green) << "Good" << int(NamedColor::Blue);
        QTest::newRow("74") << 74 << -1 << int(NamedColor::Orange) << "Good" << int(NamedColor::Blue);
        QTest::newRow("69") << 69 << -1 << int(NamedColor::Orange) << "Could be better" << int(NamedColor::Orange);
        QTest::newRow("60") << 60 << -1 << int(NamedColor::Orange) << "Could be better" << int(NamedColor::Orange);
        QTest::newRow("59") << 59 << -1 << int(NamedColor::Red) << "Could be better" << int(NamedColor::Orange);
        QTest::newRow("55") << 55 << -1 << int(NamedColor::Red) << "Could be better" << int(NamedColor::Orange);
        QTest::newRow("54") << 54 << -1 << int(NamedColor::Red) << "Poor" << int(NamedColor::Red);
        QTest::newRow("0") << 0 << -1 << int(NamedColor::Red) << "Poor" << int(NamedColor::Red);
        // An outlook replaces the score in the pill's text and colour, but not in the badge. Here
        // 95 keeps its green badge while the pill is orange, where the score alone would have said
        // "Excellent".
        QTest::newRow("borderline at 95") << 95 << int(AnswerScore::Outlook::Borderline) << int(NamedColor::Green)
                                          << "Could go either way" << int(NamedColor::Orange);
        QTest::newRow("likely at 40") << 40 << int(AnswerScore::Outlook::Likely) << int(NamedColor::Red)
                                      << "Likely to move forward" << int(NamedColor::Green);
        QTest::newRow("unlikely") << 70 << int(AnswerScore::Outlook::Unlikely) << int(NamedColor::Orange)
                                  << "Unlikely to move forward" << int(NamedColor::Red);
    }
    void scoreTables() {
        QFETCH(int, score);
        QFETCH(int, outlook);
        QFETCH(int, badge);
        QFETCH(QString, pill);
        QFETCH(int, pillColor);
        // The -1 in the table becomes an empty optional and a score that is not an interview. The
        // cast to Outlook is reached just for values from 0 up.
        const AnswerScore s(score, outlook >= 0, outlook >= 0 ? std::optional(AnswerScore::Outlook(outlook)) : std::nullopt,
                            {}, {});
        QCOMPARE(int(ScoreBadge::colorFor(s.score)), badge);
        QCOMPARE(ScoreCard::pillText(s), pill);
        QCOMPARE(int(ScoreCard::pillColor(s)), pillColor);
    }

    void theCardsShowWhatTheReviewHolds() {
        // With nothing but a question and a verdict, the card must leave out the headings of the
        // empty parts too. The exact list comparison catches a stray "You said:" or "Next time,
        // try".
        ReviewCard bare(review(AnswerReview::Verdict::Missed, {}, {}, {}, {}));
        QCOMPARE(bare.texts(), (QStringList{"\u201CWhy did the migration slip by two weeks when the plan had a buffer?\u201D",
                                            "Not answered"}));
        QCOMPARE(ReviewCard::color(AnswerReview::Verdict::Missed), NamedColor::Red);
        // An empty better answer yields a null pointer, so callers have to check before using it.
        // The full card below has the text, which is why it can be dereferenced there.
        QVERIFY(!bare.betterAnswer());

        ReviewCard full(review(AnswerReview::Verdict::Weak, QStringLiteral("The vendor was late."),
                               {QStringLiteral("Owned it")}, {QStringLiteral("Say what you changed")},
                               QStringLiteral("We lost a week to the vendor; we now order earlier.")));
        full.resize(520, 300);
        const QStringList texts = full.texts();
        QVERIFY(texts.contains("Could be better"));
        QVERIFY(texts.contains("You said: The vendor was late."));
        QVERIFY(texts.contains("Owned it"));
        QVERIFY(texts.contains("Say what you changed"));
        QVERIFY(texts.contains("Next time, try"));
        QCOMPARE(full.betterAnswer()->toPlainText(), "We lost a week to the vendor; we now order earlier.");
        // Selectable, and not a transcript: no fix item in its menu.
        QVERIFY(full.betterAnswer()->isReadOnly());
        QVERIFY(!full.betterAnswer()->source.correctable);

        ScoreCard plain(AnswerScore(74, false, std::nullopt, {}, {}));
        QCOMPARE(plain.texts(), (QStringList{"Meeting score", "Good"}));
        // A score of 90 would read "Excellent" in a plain meeting; the Borderline outlook takes
        // its place. The "To improve" heading appears because the focus list has an entry, unlike
        // in the plain card above.
        ScoreCard interview(AnswerScore(90, true, AnswerScore::Outlook::Borderline, QStringLiteral("Solid."),
                                        {QStringLiteral("Shorter answers")}));
        QCOMPARE(interview.texts(), (QStringList{"Interview score", "Could go either way", "Solid.", "To improve",
                                                 "Shorter answers"}));
    }

    void showingStartsADueReviewAndShowsItsResult() {
        MeetingsRig rig;
        AppModel &model = rig.build();
        // The handler has to be in place before show(), since showing the list is what sends the
        // request.
        rig.llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply(reviewed); });
        model.meetings()->upsert(spoken(3));
        CoachingList list(model, *model.meetings()->find(MeetingsRig::plain));
        // Constructing the list starts nothing; the review waits until the list is shown.
        QCOMPARE(list.state(), State::CanReview);
        list.resize(620, 700);
        list.show();
        // Checked without waiting: show() moves to Reviewing before it returns. The reply needs
        // the event loop, which QTRY_COMPARE below runs, so the state cannot skip past Reviewing
        // here.
        QCOMPARE(list.state(), State::Reviewing);
        QVERIFY(list.texts().contains("Reviewing your answers\u2026"));
        QTRY_COMPARE(list.state(), State::Reviews);
        // Looked up again after the review, so the score is read from what the model now stores.
        // The 82 falls between the 75 and 84 rows of the score table, hence "Good".
        const MeetingRecord *m = model.meetings()->find(MeetingsRig::plain);
        QCOMPARE(m->answerScore->score, 82);
        QVERIFY(list.texts().contains("Good"));
        QVERIFY(list.texts().contains("\u201CWhen does the rollout finish?\u201D"));
        QVERIFY(list.texts().contains("Review again"));
        MeetingsRig::settle(list);
        test::saveShot(&list, "coaching-reviews");
        list.setPalette(test::darkPalette());
        MeetingsRig::settle(list);
        test::saveShot(&list, "coaching-reviews-dark");

        // Shown again with reviews and a score: nothing starts.
        CoachingList again(model, *m);
        // A due review would start inside show(), as it did for the first list, so the running set
        // can be checked at once.
        again.show();
        QVERIFY(!model.coaching()->coaching().contains(MeetingsRig::plain));
    }

    void aFailedReviewOffersTheButtonNotASpinner() {
        MeetingsRig rig;
        AppModel &model = rig.build();
        // The request itself succeeds; it is the text inside the reply that is not JSON, so this
        // exercises the failure to read a review.
        rig.llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply("Sorry, no JSON here."); });
        model.meetings()->upsert(spoken(3));
        CoachingList list(model, *model.meetings()->find(MeetingsRig::plain));
        list.show();
        QCOMPARE(list.state(), State::Reviewing);
        // The state returns to CanReview and not NoQuestions, which shows that a failure leaves
        // the meeting without reviews instead of storing an empty list.
        QTRY_COMPARE(list.state(), State::CanReview);
        QVERIFY(list.reviewButton());
        QVERIFY(!list.texts().contains("Reviewing your answers\u2026"));
        QTRY_VERIFY(rig.logText().contains("error: coaching failed"));

        // The button runs it again; an empty result says nobody asked.
        rig.llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply(R"({"reviews":[]})"); });
        // The handler was swapped first, because the click starts the new request. The reply has
        // an empty reviews list and no overall part, which is still a valid result and ends in
        // NoQuestions.
        QTest::mouseClick(list.reviewButton(), Qt::LeftButton);
        QTRY_COMPARE(list.state(), State::NoQuestions);
        QVERIFY(list.texts().contains("No questions for you"));
        QVERIFY(list.texts().contains("Review again"));
    }

    void withoutAnAINoReviewStarts() {
        MeetingsRig rig;
        // Removed before rig.build(), so the model is built with no provider set.
        Settings::remove(QStringLiteral("aiProvider"));
        AppModel &model = rig.build();
        model.meetings()->upsert(spoken(3));
        CoachingList list(model, *model.meetings()->find(MeetingsRig::plain));
        list.show();
        QCOMPARE(list.state(), State::NeedsAI);
        QVERIFY(list.texts().contains("Connect an AI first (Profile & Settings \u203A AI)."));
        // Three own lines make a review due, yet showing the list must not start one without an
        // AI.
        QVERIFY(model.coaching()->coaching().isEmpty());

        // Replaces the meeting while the list is open, and the list has to follow. The AI is still
        // missing, so this also shows that too few own lines take priority: NeedsMic, not NeedsAI.
        model.meetings()->upsert(spoken(2));
        QTRY_COMPARE(list.state(), State::NeedsMic);
    }
};

DODUVADIV_TEST_MAIN(TestCoachingUi)

} // namespace tst_coaching_ui

#include "tst_coaching_ui.moc"
