// The Prep page's round without the page: its pure rules as tables, and the
// round on a real app model whose grading goes through the real
// chat-completions client to a loopback model.
#include "support/TestMain.h"
#include "support/AfterCallRig.h"
#include "model/AppModel.h"
#include "model/prep/PracticeRound.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Drives the practice round in two layers: its static rules run as table rows, and whole rounds
// run on an app model with a scripted grading reply. The rig builds the model first, then hands
// its practice, briefings, known terms, settings and clock to the round. A round starts with begin
// or beginPrep, takes answers through choose, check or giveUp, and moves on with next. Outcomes
// are read twice, from the round itself and from the progress and history that practice keeps. The
// metatypes let table columns carry answers and summaries.
Q_DECLARE_METATYPE(std::vector<doduvadiv::Quiz::Answer>)
Q_DECLARE_METATYPE(doduvadiv::PracticeRound::Summary)

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_practiceround {

using Summary = PracticeRound::Summary;
using Fill = PracticeRound::Fill;

// The key is the lower-cased term, so entry("Kafka") is found under "kafka". Progress maps, marked
// sets and begin() address entries by that key.
TermEntry entry(const QString &term, bool known = false) {
    TermEntry e;
    e.key = term.toLower();
    e.term = term;
    e.explanation = QStringLiteral("what ") + term + QStringLiteral(" means in our team");
    e.known = known;
    return e;
}

// Takes the first n names in this fixed order, so n has to stay between 0 and 6. The expected
// lists of ready terms depend on the order, so moving a name changes what the summary rows must
// say.
std::vector<TermEntry> glossary(int n) {
    static const QStringList names = {"Kafka", "Canary", "Runbook", "Quorum", "Sharding", "Backfill"};
    std::vector<TermEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back(entry(names[i]));
    return out;
}

// Builds a choice answer without a score, under the same lower-cased key that entry() uses, so a
// result can be matched to its glossary entry. The missing text stays absent unless a caller
// passes one.
Quiz::Answer answer(const QString &term, bool right, std::optional<QString> missing = std::nullopt) {
    return Quiz::Answer{.key = term.toLower(), .term = term, .kind = Quiz::Kind::Choice, .right = right,
                        .score = std::nullopt, .missing = std::move(missing)};
}

// Sets attempts, correct and streak to the same number, which describes n right answers and no
// wrong one. The tables use 3 as the first streak that counts as ready and 2 as the last that does
// not.
Quiz::Progress streak(qint64 n) {
    Quiz::Progress p;
    p.attempts = p.correct = p.streak = n;
    return p;
}

// Without a question count the quiz stays unset, while a count of 0 gives a quiz that exists but
// is empty. With questions, the right option is at index 0 and the keys run "prep:event-1:0",
// "prep:event-1:1" and so on, which match no glossary key.
MeetingBriefing briefing(const QString &id, const QString &title, std::optional<int> questions) {
    MeetingBriefing b(id, title, QDateTime::currentDateTimeUtc().addSecs(3600), {}, QStringLiteral("Know the numbers."),
                      QDateTime::currentDateTimeUtc(), false);
    if (questions) {
        std::vector<Quiz::Question> qs;
        for (int i = 0; i < *questions; ++i)
            qs.emplace_back(Quiz::Kind::Choice, QStringLiteral("prep:%1:%2").arg(id).arg(i),
                            QStringLiteral("Topic %1").arg(i), QStringLiteral("Answer %1").arg(i),
                            QStringList{"Answer", "Other", "Third"}, 0, QStringLiteral("Question %1?").arg(i));
        // Assigned even when the vector is empty, so that a count of 0 differs from no count at
        // all.
        b.quiz = qs;
    }
    return b;
}

// Leaves "missing" out of the object when the text is empty instead of sending an empty string.
// gradeReply(82, "Good.") gives an object with just the score and the feedback.
QString gradeReply(int score, const QString &feedback, const QString &missing = {}) {
    QJsonObject o{{"score", score}, {"feedback", feedback}};
    if (!missing.isEmpty())
        o.insert("missing", missing);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A real app model with a loopback model answering every grading call.
struct Rig {
    // Declared before the round so that it is destroyed after it: the round holds on to parts of
    // the model that this rig builds. The moment is fixed here, whereas briefing() takes its times
    // from the wall clock.
    AfterCallRig app{QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC)};
    // The default grade of 82 lies above the pass mark of 70, so a checked answer counts as right
    // unless a test assigns another reply.
    std::function<ScriptedResponse(const ReceivedRequest &)> reply = [](const ReceivedRequest &) {
        return chatCompletionsReply(gradeReply(82, "Good."));
    };
    std::unique_ptr<PracticeRound> round;
    Rig() {
        // Looks up reply at each request instead of copying it, so a test can replace it after
        // construction. The captured pointer ties the handler to this object, which must therefore
        // not be copied or moved.
        app.llm.setHandler([this](const ReceivedRequest &r) { return reply(r); });
        AppModel &m = app.build();
        // The neighbours are given by position, so their order here has to follow the declaration
        // in PracticeRound.
        round = std::make_unique<PracticeRound>(PracticeRound::Neighbours{
            m.practice(), m.briefings(), m.knownTerms(), m.settings(), m.clock()});
        // Five entries are why an unrestricted round is expected to have five questions.
        round->setEntries(glossary(5));
    }
    PrepPractice *practice() const { return app.model->practice(); }
    // Counts every request the loopback model has received since the rig was built, pregrades
    // included, so a test can prove that no extra call was made.
    int requests() const { return int(app.llm.requests().size()); }
    // Answers every question of the round: choice by the given pick rule, explain by giving up.
    void answerAll(bool right) {
        // A null question ends the loop, so next() has to run on each pass. The wrong pick is the
        // option after the right one, wrapping at the end: with correct 2 of 3 options it is (2 +
        // 1) % 3 = 0. Explain questions are given up even when right is true, so only a choice
        // round can come out all right.
        while (const Quiz::Question *q = round->question()) {
            if (q->kind == Quiz::Kind::Choice)
                round->choose(right ? int(q->correct) : int(q->correct + 1) % int(q->options.size()));
            else
                round->giveUp();
            round->next();
        }
    }
};

class TestPracticeRound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- pure rules ------------------------------------------------------------------------

    void fill_data() {
        // The right option is at position 0 in all rows, because fill() passes that as the last
        // argument. Position is the option being coloured and picked is the one the user chose.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("picked"); // -1: none
        QTest::addColumn<int>("fill");
        QTest::newRow("nothing picked") << 0 << -1 << int(Fill::Untouched);
        // Option 1 was picked, yet option 0 is marked as right: a wrong pick still reveals the
        // answer.
        QTest::newRow("the right one") << 0 << 1 << int(Fill::Right);
        QTest::newRow("the picked wrong one") << 1 << 1 << int(Fill::PickedWrong);
        QTest::newRow("another") << 2 << 1 << int(Fill::Other);
        QTest::newRow("right pick: only the right one marked") << 0 << 0 << int(Fill::Right);
    }
    void fill() {
        QFETCH(int, position);
        QFETCH(int, picked);
        QFETCH(int, fill);
        // A table cell cannot hold an absent pick plainly, so -1 stands for it and becomes an
        // empty optional here. The enum travels as int for the same reason, needing no metatype of
        // its own.
        QCOMPARE(int(PracticeRound::fill(position, picked < 0 ? std::nullopt : std::optional<int>(picked), 0)), fill);
    }

    void pregradeLength_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("wanted");
        // This row and the next pin the limit from both sides: 11 characters are too few for a
        // pregrade and 12 are enough.
        QTest::newRow("11 characters") << "abcdefghijk" << false;
        QTest::newRow("12 characters") << "abcdefghijkl" << true;
        // The eleven letters would pass the limit if the surrounding blanks were counted, so the
        // length has to be taken after trimming.
        QTest::newRow("ends do not count") << "  \n abcdefghijk \n\t" << false;
        // Six thumbs with a skin tone and five letters make 11 graphemes, one short of the limit.
        // In UTF-16 each thumb takes 4 code units, so size() would give 6 * 4 + 5 = 29 and start a
        // grading call too early.
        QTest::newRow("graphemes, not code units") << QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽abcde") << false;
    }
    void pregradeLength() {
        QFETCH(QString, answer);
        QFETCH(bool, wanted);
        QCOMPARE(PracticeRound::wantsPregrade(answer), wanted);
    }

    void grades_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("missing"); // "-": none
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("showsMissing");
        // Neighbouring scores pin both limits: 69 and 70 the pass mark, 89 and 90 the point from
        // which the missing text is no longer shown. A score of 89 passes and still shows it.
        QTest::newRow("69 fails") << 69 << "-" << "69% match · Not yet" << false;
        QTest::newRow("70 passes") << 70 << "-" << "70% match · Passed" << false;
        QTest::newRow("89 shows what is missing") << 89 << "the retention" << "89% match · Passed" << true;
        QTest::newRow("90 does not") << 90 << "the retention" << "90% match · Passed" << false;
        QTest::newRow("an empty missing text never") << 10 << "" << "10% match · Not yet" << false;
    }
    void grades() {
        QFETCH(int, score);
        QFETCH(QString, missing);
        QFETCH(QString, line);
        QFETCH(bool, showsMissing);
        QCOMPARE(PracticeRound::gradeLine(score), line);
        // A dash becomes an absent text, which leaves the empty string free to test a grade whose
        // missing text is there but blank. Both must hide the line.
        const Quiz::Grade g{.score = score, .feedback = {},
                            .missing = missing == "-" ? std::nullopt : std::optional<QString>(missing)};
        QCOMPARE(PracticeRound::showsMissing(g), showsMissing);
    }

    void headers_data() {
        QTest::addColumn<bool>("prep");
        QTest::addColumn<bool>("withBriefing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("header");
        QTest::newRow("choice") << false << false << int(Quiz::Kind::Choice) << "What does it mean?";
        QTest::newRow("explain") << false << false << int(Quiz::Kind::Explain) << "Explain it in your own words";
        // The prep header wins over the one for the question kind. The tags in the title come back
        // unchanged, so whoever displays the header has to treat it as plain text.
        QTest::newRow("prep") << true << true << int(Quiz::Kind::Explain) << "Getting ready for Pricing <b>review</b>";
        QTest::newRow("prep without a briefing") << true << false << int(Quiz::Kind::Choice) << "Getting ready";
    }
    void headers() {
        QFETCH(bool, prep);
        QFETCH(bool, withBriefing);
        QFETCH(int, kind);
        QFETCH(QString, header);
        // The question text is what makes this a prep question; the key and the term are the same
        // in all rows. That is why a prep row without a briefing still gets "Getting ready" and
        // not the header of its kind.
        const Quiz::Question q(Quiz::Kind(kind), "k", "K", "m", {}, 0, prep ? std::optional<QString>("Why?") : std::nullopt);
        const std::optional<MeetingBriefing> b =
            withBriefing ? std::optional(briefing("e1", "Pricing <b>review</b>", std::nullopt)) : std::nullopt;
        QCOMPARE(PracticeRound::header(q, b), header);
    }

    void summaries_data() {
        QTest::addColumn<std::vector<Quiz::Answer>>("results");
        QTest::addColumn<QStringList>("streaks"); // keys at the ready streak
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<Summary>("summary");
        // Answered in the order Canary, Runbook, Kafka, which differs from the glossary order on
        // purpose: a list built in answer order would fail the rows below.
        const std::vector<Quiz::Answer> twoOfThree = {answer("Canary", true), answer("Runbook", false),
                                                      answer("Kafka", true)};
        // With nothing answered the percentage is 0, so the division by the number of answers has
        // to be avoided.
        QTest::newRow("none") << std::vector<Quiz::Answer>{} << QStringList{} << QStringList{} << Summary{};
        // Two of three is 66.67 percent, and the summary keeps 66. Rounding to the nearest number
        // would give 67.
        QTest::newRow("2 of 3 rounds down") << twoOfThree << QStringList{} << QStringList{}
                                            << Summary{2, 3, 66, {}, {}, {"Runbook"}};
        QTest::newRow("ready in glossary order, not answer order")
            << twoOfThree << QStringList{"kafka", "canary"} << QStringList{}
            << Summary{2, 3, 66, {"kafka", "canary"}, {"Kafka", "Canary"}, {"Runbook"}};
        QTest::newRow("marked during the round is not offered again")
            << twoOfThree << QStringList{"kafka", "canary"} << QStringList{"kafka"}
            << Summary{2, 3, 66, {"canary"}, {"Canary"}, {"Runbook"}};
        // Each key fails for its own reason: "known" is flagged known in the glossary, "stranger"
        // has no entry, "quorum" has the streak but was not answered in this round. Kafka was
        // answered right but has no streak.
        QTest::newRow("known, unanswered or unknown keys are not offered")
            << std::vector<Quiz::Answer>{answer("Known", true), answer("Stranger", true), answer("Kafka", true)}
            << QStringList{"known", "stranger", "quorum"} << QStringList{} << Summary{3, 3, 100, {}, {}, {}};
        // Runbook is missed twice and listed once. Capitals sort before small letters, so "Zeta"
        // comes ahead of "runbook"; a sort that ignored case would put it last.
        QTest::newRow("missed once each, sorted case-sensitively")
            << std::vector<Quiz::Answer>{answer("runbook", false), answer("Zeta", false), answer("runbook", false),
                                         answer("Alpha", false)}
            << QStringList{} << QStringList{} << Summary{0, 4, 0, {}, {}, {"Alpha", "Zeta", "runbook"}};
    }
    void summaries() {
        QFETCH(std::vector<Quiz::Answer>, results);
        QFETCH(QStringList, streaks);
        QFETCH(QStringList, marked);
        QFETCH(Summary, summary);
        // Glossary order: Kafka, Canary, Runbook, Quorum, Sharding, then a known term.
        std::vector<TermEntry> entries = glossary(5);
        // A known term that does have an entry, so its row tests the flag and not a failed lookup.
        entries.push_back(entry("Known", true));
        Quiz::ProgressMap progress;
        for (const QString &k : streaks)
            progress[k] = streak(3);
        // One short of the ready streak. Runbook has progress in all rows and must still not
        // appear among the ready keys.
        progress["runbook"] = streak(2);
        const QSet<QString> markedSet(marked.begin(), marked.end());
        const Summary got = PracticeRound::summaryOf(results, progress, markedSet, entries);
        QCOMPARE(got.right, summary.right);
        QCOMPARE(got.answered, summary.answered);
        QCOMPARE(got.percent, summary.percent);
        QCOMPARE(got.readyKeys, summary.readyKeys);
        QCOMPARE(got.readyTerms, summary.readyTerms);
        QCOMPARE(got.missedTerms, summary.missedTerms);
    }

    void verdicts_data() {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("missed");
        // Seven of ten is exactly 70 percent, the lowest share that is ready. Being ready does not
        // hide the missed answers, so three lines are still expected.
        QTest::newRow("7 of 10 is ready") << 7 << 3 << true
                                          << QStringList{"• Topic 7: A7", "• Topic 8: A8", "• Topic 9: A9"};
        // Two of three is about 67 percent, below the mark. The one wrong answer has index 2,
        // hence "Topic 2: A2".
        QTest::newRow("2 of 3 is not") << 2 << 1 << false << QStringList{"• Topic 2: A2"};
        QTest::newRow("no answers is not ready, without a list") << 0 << 0 << false << QStringList{};
        QTest::newRow("all right, no list") << 4 << 0 << true << QStringList{};
    }
    void verdicts() {
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(bool, ready);
        QFETCH(QStringList, missed);
        std::vector<Quiz::Answer> results;
        // The first answers are the right ones and the wrong ones follow, so 7 right and 3 wrong
        // leave topics 7, 8 and 9 in the missed list.
        for (int i = 0; i < right + wrong; ++i)
            results.push_back(answer(QStringLiteral("Topic %1").arg(i), i < right, QStringLiteral("A%1").arg(i)));
        const auto v = PracticeRound::prepVerdict(briefing("e1", "Pricing review", 2), results, right);
        QCOMPARE(v.ready, ready);
        QCOMPARE(v.title, ready ? QStringLiteral("You're ready for Pricing review")
                                : QStringLiteral("Not quite ready for Pricing review"));
        QCOMPARE(v.missed, missed);
        // An answer without a missing text ends after ": ".
        const auto bare = PracticeRound::prepVerdict(briefing("e1", "X", 2), {answer("Pricing", false)}, 0);
        QCOMPARE(bare.missed, QStringList{"• Pricing: "});
    }

    void knownOffers_data() {
        QTest::addColumn<bool>("lastRight");
        QTest::addColumn<int>("streak");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("offer"); // -1 none, else the streak shown
        QTest::newRow("third right in a row") << true << 3 << "kafka" << false << 3;
        QTest::newRow("two are not enough") << true << 2 << "kafka" << false << -1;
        QTest::newRow("a wrong answer never") << false << 5 << "kafka" << false << -1;
        // An entry flagged known in the glossary gets no offer, whereas one marked during the
        // round, as in the last row, keeps its offer with marked set so the page can show a label.
        QTest::newRow("a known entry never") << true << 4 << "known" << false << -1;
        QTest::newRow("a key outside the glossary") << true << 4 << "prep:e:0" << false << -1;
        QTest::newRow("marked already: the label") << true << 3 << "kafka" << true << 3;
    }
    void knownOffers() {
        QFETCH(bool, lastRight);
        QFETCH(int, streak);
        QFETCH(QString, key);
        QFETCH(bool, marked);
        QFETCH(int, offer);
        std::vector<TermEntry> entries = glossary(2);
        entries.push_back(entry("Known", true));
        // Progress is stored under the question's own key, even for "prep:e:0", so that row has a
        // sufficient streak and only the glossary lookup can turn it down. The function needs its
        // namespace because the fetched variable streak hides it.
        Quiz::ProgressMap progress{{key, tst_practiceround::streak(streak)}};
        const Quiz::Question q(Quiz::Kind::Choice, key, "T", "m", {"a", "b"}, 0, std::nullopt);
        const auto got =
            PracticeRound::knownOfferOf(q, lastRight, progress, entries, marked ? QSet<QString>{key} : QSet<QString>{});
        QCOMPARE(got.has_value(), offer >= 0);
        if (got) {
            QCOMPARE(got->streak, qint64(offer));
            QCOMPARE(got->marked, marked);
        }
    }

    // ---- the round on a real model ----------------------------------------------------------

    void aChoiceRoundIsRecordedOnce() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Choice);
        rig.round->begin();
        QCOMPARE(rig.round->questions().size(), size_t(5));
        // A copy, because the checks below still need this question's key and meaning after the
        // round has moved on.
        const Quiz::Question first = *rig.round->question();
        const int wrong = int(first.correct + 1) % int(first.options.size());
        rig.round->choose(wrong);
        rig.round->choose(int(first.correct)); // one pick per question
        QCOMPARE(rig.round->results().size(), size_t(1));
        QVERIFY(!rig.round->results()[0].right);
        // A wrong pick has no grader to say what was missing, so the whole meaning is stored in
        // its place.
        QCOMPARE(rig.round->results()[0].missing, std::optional<QString>(first.meaning));
        // Progress is written as soon as the pick is made, while the round itself reaches the
        // history only when it ends.
        const Quiz::Progress p = rig.practice()->quizProgress().at(first.key);
        QCOMPARE(p.attempts, 1);
        QCOMPARE(p.streak, 0);
        QCOMPARE(p.missing, std::optional<QString>(first.meaning));
        rig.round->next();
        rig.answerAll(true);
        QVERIFY(rig.round->finished());
        QCOMPARE(rig.practice()->quizHistory().size(), size_t(1));
        const Quiz::Round &stored = rig.practice()->quizHistory().back();
        QCOMPARE(stored.answers.size(), size_t(5));
        QCOMPARE(stored.mode, Quiz::Mode::Choice);
        QVERIFY(!stored.isPrep());
        // The first pick was wrong and the other four were right: 4 * 100 / 5 = 80.
        QCOMPARE(rig.round->summary().percent, 80);
        // Back to the start page records nothing more.
        rig.round->done();
        QVERIFY(rig.round->questions().empty());
        QCOMPARE(rig.practice()->quizHistory().size(), size_t(1));
        // The history list has the round at the top.
        QCOMPARE(rig.practice()->rounds()->rowCount(), 1);
    }

    void endingBeforeAnAnswerRecordsNothing() {
        Rig rig;
        rig.round->begin();
        // Ending finishes the round whether or not anything was answered, but a round without
        // answers is not stored, so the history holds no empty rounds.
        rig.round->endPractice();
        QVERIFY(rig.round->finished());
        QCOMPARE(rig.round->summary().answered, 0);
        QVERIFY(rig.practice()->quizHistory().empty());
    }

    void aRoundStartedOverDropsTheHalfAnswer() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        rig.round->setAnswer("the message log we stream through");
        // The text is longer than the 12 characters a pregrade needs, so its timer is running when
        // the round starts over.
        QVERIFY(rig.round->pregradeTimer()->isActive());
        rig.round->begin(QSet<QString>{"gone"}); // no such key: the usual pool
        QCOMPARE(rig.round->questions().size(), size_t(5));
        QVERIFY(rig.round->answer().isEmpty());
        // The timer has to stop with the old round. If it ran on, its pause would end during a
        // question the text was not written for.
        QVERIFY(!rig.round->pregradeTimer()->isActive());
        QVERIFY(!rig.round->pregradeText());
        // A known key narrows the round to that one entry, unlike the unknown key above, which
        // falls back to all five.
        rig.round->begin(QSet<QString>{"canary"});
        QCOMPARE(rig.round->questions().size(), size_t(1));
        QCOMPARE(rig.round->question()->key, QString("canary"));
    }

    void theModeIsASetting() {
        Rig rig;
        // A stored value that names no mode is read as Mixed, so a damaged setting still gives a
        // usable round. Writing goes the other way, straight into the setting as "explain".
        rig.app.model->settings()->setQuizMode("nonsense");
        QCOMPARE(rig.round->mode(), Quiz::Mode::Mixed);
        rig.round->setMode(Quiz::Mode::Explain);
        QCOMPARE(Settings::string("quizMode"), QString("explain"));
    }

    // One grading call per unchanged text: the pause grades, "Check" takes that grade.
    void aPregradeServesTheCheck() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        rig.round->setAnswer("abcdefghijk"); // 11
        QVERIFY(!rig.round->pregradeTimer()->isActive());
        const QString text = "a log of messages";
        rig.round->setAnswer(text);
        QVERIFY(rig.round->pregradeTimer()->isActive());
        // Waits until the pause has sent its call. Checking earlier would make the check send the
        // request itself, and the reuse of a pregrade would go untested.
        QVERIFY(rig.app.llm.waitForRequests(1, 20000));
        QCOMPARE(rig.round->pregradeText(), std::optional<QString>(text));
        // A pause on the same text again asks nothing.
        rig.round->setAnswer(text + "!");
        // The edit is undone before the pause ends, so the timer runs out on text that has already
        // been sent.
        rig.round->setAnswer(text);
        // The second pause has to run out before the requests are counted, or an extra call could
        // come too late to be noticed.
        QTRY_VERIFY(!rig.round->pregradeTimer()->isActive());
        rig.round->check(); // the grade is in at once when the pause's call has answered
        QTRY_VERIFY(rig.round->grade().has_value());
        // One call served the first pause, the repeated pause and the check.
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(rig.round->grade()->score, 82);
        QCOMPARE(rig.round->grade()->feedback, QString("Good."));
        QVERIFY(!rig.round->grading());
        QVERIFY(rig.round->results().back().right);
        QCOMPARE(rig.round->results().back().score, std::optional<qint64>(82));
        // Graded: the field takes no more text and no pregrade starts.
        rig.round->setAnswer("something else entirely");
        QCOMPARE(rig.round->answer(), text);
        QVERIFY(!rig.round->pregradeTimer()->isActive());
    }

    void anEditedAnswerIsGradedAgain() {
        Rig rig;
        // The word "partitions" occurs only in the edited answer, so the score tells which text
        // was graded: 64 for the edited one, 90 for the first.
        rig.reply = [](const ReceivedRequest &r) {
            const bool second = QString::fromUtf8(r.body).contains("partitions");
            return chatCompletionsReply(second ? gradeReply(64, "Half.", "retention") : gradeReply(90, "Yes."));
        };
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        rig.round->setAnswer("a log of messages");
        // The first text has to be sent before the edit; otherwise there would be no older grade
        // that the check could wrongly take.
        QVERIFY(rig.app.llm.waitForRequests(1, 20000));
        rig.round->setAnswer("a log of messages in partitions");
        rig.round->check(); // before the pause ends
        QTRY_VERIFY(rig.round->grade().has_value());
        QCOMPARE(rig.round->grade()->score, 64);
        QCOMPARE(rig.round->grade()->missing, std::optional<QString>("retention"));
        QVERIFY(!rig.round->results().back().right);
        // The grader named something missing, so that text is stored and not the full meaning, as
        // it is for a wrong pick or a given-up question.
        QCOMPARE(rig.practice()->quizProgress().at(rig.round->question()->key).missing,
                 std::optional<QString>("retention"));
    }

    void giveUpIsOffWhileACheckRuns() {
        Rig rig;
        rig.reply = [](const ReceivedRequest &) {
            // A line starting with a colon is a comment in an event stream, so the client receives
            // bytes but no content. The stream then stalls, which keeps the check running for the
            // rest of the test.
            ScriptedResponse stall = ScriptedResponse::events({": waiting\n\n"});
            stall.stallAfterChunks = true;
            return stall;
        };
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        // Eight characters are too few for a pregrade, so the request awaited further down is the
        // one from check().
        rig.round->setAnswer("my guess");
        QVERIFY(rig.round->canGiveUp());
        rig.round->check();
        QVERIFY(rig.round->grading());
        QVERIFY(!rig.round->canGiveUp());
        // Called although canGiveUp() is false: the round itself has to refuse, not just the
        // button. Accepting it would let one question get two answers, this one and the grade
        // still on its way.
        rig.round->giveUp();
        QVERIFY(!rig.round->grade());
        QVERIFY(rig.round->results().empty());
        // The stalled check holds the question, and "End practice" still ends the round.
        QVERIFY(rig.app.llm.waitForRequests(1, 20000));
        rig.round->endPractice();
        QVERIFY(rig.round->finished());
        QVERIFY(rig.practice()->quizHistory().empty());
    }

    void aLateGradeLandsNowhere() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        // Copied before the restart, since question() then refers to the new round.
        const QString key = rig.round->question()->key;
        rig.round->setAnswer("a log of messages");
        rig.round->check();
        // A new round before the grade can have come back.
        rig.round->begin();
        // Waiting for the dropped grade is what gives the checks below their meaning: before the
        // reply arrives they would hold even if late grades were recorded.
        QTRY_COMPARE(rig.round->droppedGrades(), 1);
        QVERIFY(rig.round->results().empty());
        QVERIFY(!rig.round->grade());
        QVERIFY(!rig.round->grading());
        QVERIFY(!rig.practice()->quizProgress().contains(key));
    }

    void givingUp() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Explain);
        rig.round->begin();
        const Quiz::Question q = *rig.round->question();
        // Giving up is graded on the spot with a score of 0 and fixed feedback, so no request goes
        // out. The meaning is stored as what was missing, as after a wrong pick.
        rig.round->giveUp();
        QCOMPARE(rig.round->grade()->score, 0);
        QCOMPARE(rig.round->grade()->feedback, PracticeRound::giveUpFeedback);
        QCOMPARE(rig.round->results().back().missing, std::optional<QString>(q.meaning));
        QCOMPARE(rig.round->results().back().score, std::optional<qint64>(0));
        QCOMPARE(rig.practice()->quizProgress().at(q.key).missing, std::optional<QString>(q.meaning));
        QCOMPARE(rig.requests(), 0);
    }

    void markingKnown() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Choice);
        // Two earlier right answers plus the one in the round bring the streak to 3, where the
        // offer first appears.
        for (int i = 0; i < 2; ++i)
            rig.practice()->recordQuiz("kafka", true, std::nullopt);
        rig.round->begin(QSet<QString>{"kafka"});
        rig.round->choose(int(rig.round->question()->correct));
        QCOMPARE(rig.round->knownOffer(), std::optional(PracticeRound::KnownOffer{false, 3}));
        rig.round->markKnown("kafka");
        QCOMPARE(rig.round->knownOffer(), std::optional(PracticeRound::KnownOffer{true, 3}));
        QVERIFY(rig.app.model->data()->profile().knownTerms.contains(UserProfile::termKey("Kafka")));
        rig.round->next();
        // Kafka has the streak but was marked during the round, so the summary must not offer it a
        // second time.
        QVERIFY(rig.round->summary().readyKeys.isEmpty());
    }

    void theSummaryMarksReadyTermsKnown() {
        Rig rig;
        rig.round->setMode(Quiz::Mode::Choice);
        // Each term starts at a streak of 2, so one right answer per question makes all five ready
        // at once.
        for (const char *k : {"kafka", "canary", "runbook", "quorum", "sharding"})
            for (int i = 0; i < 2; ++i)
                rig.practice()->recordQuiz(k, true, std::nullopt);
        rig.round->begin();
        rig.answerAll(true);
        // Expected in glossary order, whatever order the round asked the questions in.
        QCOMPARE(rig.round->summary().readyTerms, QStringList({"Kafka", "Canary", "Runbook", "Quorum", "Sharding"}));
        rig.round->markReadyKnown();
        QVERIFY(rig.round->summary().readyKeys.isEmpty());
        QCOMPARE(rig.app.model->data()->profile().knownTerms.size(), 5);
    }

    void aPrepRound() {
        Rig rig;
        MeetingBriefing b = briefing("event-1", "Pricing review", 3);
        rig.app.model->briefings()->setBriefings({b});
        // The briefing is open before the quiz starts, so the check after beginPrep() shows that
        // starting closes it.
        rig.app.model->briefings()->setShowingBriefing(QString("event-1"));
        rig.round->beginPrep(b);
        QVERIFY(!rig.app.model->briefings()->showingBriefing());
        QCOMPARE(rig.round->questions().size(), size_t(3));
        QVERIFY(rig.round->questions()[0].id != b.quiz->at(0).id); // copies with their own identity
        rig.answerAll(false);
        QVERIFY(rig.practice()->quizProgress().empty()); // prep answers count in their round only
        // Three wrong answers are still answers, so the round is stored, now with the event id and
        // title that let lastPrep() find it.
        const Quiz::Round stored = rig.practice()->quizHistory().back();
        QCOMPARE(stored.eventID, std::optional<QString>("event-1"));
        QCOMPARE(stored.title, std::optional<QString>("Pricing review"));
        QCOMPARE(rig.practice()->lastPrep("event-1")->answers.size(), size_t(3));
        QVERIFY(!rig.round->verdict().ready);
        // Leaves the round first and then opens the briefing it was for, so the meeting has to be
        // remembered until the round is cleared.
        rig.round->readTheBriefing();
        QVERIFY(rig.round->questions().empty());
        QVERIFY(!rig.round->prepFor());
        QCOMPARE(rig.app.model->briefings()->showingBriefing(), std::optional<QString>("event-1"));
        // A briefing whose quiz is empty starts nothing.
        rig.round->beginPrep(briefing("event-2", "Empty", 0));
        QVERIFY(rig.round->questions().empty());
    }

    void pendingPrepRequests_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("questions");
        QTest::newRow("a briefing with its questions") << "event-1" << 3;
        QTest::newRow("an unknown meeting") << "nobody" << 0;
        QTest::newRow("a briefing without questions") << "event-2" << 0;
    }
    void pendingPrepRequests() {
        QFETCH(QString, id);
        QFETCH(int, questions);
        Rig rig;
        rig.app.model->briefings()->setBriefings({briefing("event-1", "Pricing", 3), briefing("event-2", "Sync", std::nullopt)});
        // The round already exists in the rig and picks up the request that checkReady() leaves
        // behind. The request is cleared even when no round can start, so an unknown id or a
        // missing quiz does not stay pending.
        rig.practice()->checkReady(id);
        QVERIFY(!rig.practice()->pendingPrep());
        QCOMPARE(int(rig.round->questions().size()), questions);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPracticeRound)

} // namespace tst_practiceround

#include "tst_practiceround.moc"
