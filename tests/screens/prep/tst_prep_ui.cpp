// The Prep page on a real app model, offscreen: the start page's sections,
// a round answered by click, digit key and own words graded through the real
// chat-completions client against a loopback model, the summary, a meeting's
// prep round and its briefing, and the score ring where it is drawn.
#include "screens/prep/PrepRig.h"
#include "support/TestMain.h"

#include "model/briefings/Briefings.h"
#include "screens/briefings/BriefingSheet.h"
#include "screens/prep/PracticeBlocks.h"
#include "screens/prep/PrepParts.h"
#include "screens/prep/QuestionCard.h"
#include "screens/prep/RoundSummary.h"
#include "screens/prep/ScoreRing.h"
#include "screens/prep/StudyGuidePanel.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <cmath>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_prep_ui {

using test::PrepRig;

// A picture once the layouts have caught up with the last change.
void shot(QWidget *w, const QString &name) {
    QApplication::processEvents();
    test::saveShot(w, name);
}

// Builds a finished round with the right answers first: round(date, 1, 2) has one right answer for
// Kafka and two wrong ones for Runbook, which makes 33%. Each wrong answer carries "the steps" as
// what was missing. Passing an event id turns it into a prep round for a meeting titled "Pricing".
Quiz::Round round(const QDateTime &date, int right, int wrong, std::optional<QString> event = std::nullopt) {
    std::vector<Quiz::Answer> answers;
    for (int i = 0; i < right + wrong; ++i)
        answers.push_back(Quiz::Answer{.key = i < right ? "kafka" : "runbook",
                                       .term = i < right ? "Kafka" : "Runbook",
                                       .kind = Quiz::Kind::Choice,
                                       .right = i < right,
                                       .score = std::nullopt,
                                       .missing = i < right ? std::nullopt : std::optional<QString>("the steps")});
    return Quiz::Round(date, Quiz::Mode::Choice, answers, event, event ? std::optional<QString>("Pricing") : std::nullopt);
}

// A briefing for a call one hour after the rig's time, with three quiz questions. The right option
// is at index 0 in each, so key 1 answers correctly and key 2 wrongly; the tests rely on that.
MeetingBriefing prepBriefing(const QString &id, const QString &title) {
    MeetingBriefing b(id, title, PrepRig::now.addSecs(3600), {}, QStringLiteral("Know the numbers."), PrepRig::now,
                      false);
    std::vector<Quiz::Question> qs;
    for (int i = 0; i < 3; ++i)
        qs.emplace_back(Quiz::Kind::Choice, QStringLiteral("prep:%1:%2").arg(id).arg(i), QStringLiteral("Topic %1").arg(i),
                        QStringLiteral("Answer %1").arg(i), QStringList{"Answer", "Other", "Third"}, 0,
                        QStringLiteral("What about topic %1?").arg(i));
    b.quiz = qs;
    return b;
}

// Whether the ring draws any of its arc colours at the top of its circle.
bool arcAtTop(ScoreRing *ring) {
    // Looks at five columns around the middle and the top eighth of the rows: for an image 72
    // pixels high, rows 0 to 8. The limits come from the image and not from the widget, so they
    // also fit a scaled display.
    const QImage image = ring->grab().toImage();
    const QColor arc = ring->arcColor();
    for (int x = image.width() / 2 - 2; x <= image.width() / 2 + 2; ++x)
        for (int y = 0; y < image.height() / 8; ++y) {
            const QColor c = image.pixelColor(x, y);
            // The edge of the arc is blended with what is behind it, so each channel may differ by
            // up to 39 from the pure colour.
            if (qAbs(c.red() - arc.red()) < 40 && qAbs(c.green() - arc.green()) < 40 && qAbs(c.blue() - arc.blue()) < 40)
                return true;
        }
    return false;
}

// The page tests each build their own rig, put settings and practice records into the model, open
// the page, and drive it with clicks and keys. They then check the widgets and the model side by
// side. A card is valid for one question, so tests ask the page for it again after moving on.
// Plain QVERIFY marks changes that must happen within the call itself; QTRY_VERIFY marks those
// that arrive through the event loop.
class TestPrepUI : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anEmptyGlossary() {
        PrepRig rig;
        rig.seeded(0);
        auto v = rig.view();
        QVERIFY(v->practiceTitle()->isVisibleTo(v.get()));
        QVERIFY(v->newRound()->isVisibleTo(v.get()));
        // isVisibleTo() asks whether the widget would show when the page does, so it finds panels
        // hidden on their own or through a parent, whatever the state of the window.
        for (QWidget *w : {v->meetingsPlace(), v->studyGuidePlace(), v->overviewPanel(), v->weakPanel(), v->historyPanel()})
            QVERIFY(!w->isVisibleTo(v.get()));
        // The intro below is also the one for a glossary whose terms are all known. What differs
        // is this button: with no terms there is nothing to ask, so it is off.
        QVERIFY(!v->newRound()->startButton()->isEnabled());
        QCOMPARE(v->newRound()->intro()->text(),
                 QString("You know every term so far. Practice them all anyway to stay sharp."));
        QVERIFY(v->newRound()->note()->isVisibleTo(v.get()));
        shot(v.get(), "prep-empty");
    }

    void theStartPage() {
        PrepRig rig;
        AppModel &m = rig.seeded();
        PrepPractice *practice = m.practice();
        // Six rounds, from seven days ago to two days ago, with 2 to 7 right and 3 wrong each.
        // That is 27 right and 18 wrong. The share right climbs from 2 of 5 (40%) to 7 of 10
        // (70%), which gives the trend its plus sign.
        for (int i = 0; i < 6; ++i)
            practice->recordRound(round(PrepRig::now.addDays(i - 7), 2 + i, 3));
        // A prep round for a meeting. It is listed in the history but left out of the overview,
        // which would otherwise count 48 answers in 7 rounds.
        practice->recordRound(round(PrepRig::now.addDays(-1), 1, 2, QString("event-1")));
        // Progress per term is recorded by its own call. One miss and no right answer gives
        // Runbook its 0% among the weak terms, and the text passed here is shown as what was
        // missed last time.
        practice->recordQuiz("runbook", false, QString("the steps"));
        auto v = rig.view();
        QVERIFY(v->overviewPanel()->isVisibleTo(v.get()));
        // 27 right of 45 answers, better lately.
        QCOMPARE(v->overview()->answers()->text(), QString("45 answers in 6 rounds"));
        QCOMPARE(v->overview()->ring()->text(), QString("60%"));
        QVERIFY(v->overview()->trend()->text().startsWith("+"));
        QCOMPARE(v->overview()->trend()->tone(), NamedColor::Green);
        // All the ordinary rounds were multiple choice, so there is one mode to list and its
        // figure equals the total.
        QCOMPARE(v->overview()->figures(), QStringList({"Multiple choice", "60%"}));
        QVERIFY(v->weakPanel()->isVisibleTo(v.get()));
        const QList<QStringList> weak = v->weakTerms()->rows();
        QVERIFY(std::any_of(weak.begin(), weak.end(), [](const QStringList &row) {
            return row == QStringList({"0%", "Runbook", "Missed last time: the steps"});
        }));
        // Something got wrong: the study guide's place shows its panel, and follows it.
        auto *guide = v->studyGuidePlace()->findChild<StudyGuidePanel *>();
        QVERIFY(guide);
        QVERIFY(v->studyGuidePlace()->isVisibleTo(v.get()));
        guide->hide();
        QVERIFY(!v->studyGuidePlace()->isVisibleTo(v.get()));
        guide->show();
        // Seven rounds: the newest five, then "Show all 7".
        QCOMPARE(v->history()->rows().size(), 5);
        // The newest row is yesterday's prep round, 1 right of 3. mid(1) skips the row's first
        // cell, which is not compared here.
        QCOMPARE(v->history()->rows().first().mid(1), QStringList({"Multiple choice", "1 of 3", "33%"}));
        QCOMPARE(v->history()->moreButton()->text(), QString("Show all 7"));
        shot(v.get(), "prep-start");
        v->setPalette(test::darkPalette());
        shot(v.get(), "prep-start-dark");
        QTest::mouseClick(v->history()->moreButton(), Qt::LeftButton);
        QCOMPARE(v->history()->rows().size(), 7);
        QCOMPARE(v->history()->moreButton()->text(), QString("Show less"));
        // A round recorded while the page shows is at the top at once.
        practice->recordRound(round(PrepRig::now, 3, 0));
        // This round is dated after all the others, so it takes the first row; 3 right of 3 gives
        // the 100% in the last cell.
        QCOMPARE(v->history()->rows().first().last(), QString("100%"));
    }

    void onlyPrepRoundsShowAHistoryButNoOverview() {
        PrepRig rig;
        // The only record is a prep round, so the history has a row while the overview has no
        // ordinary round to add up.
        rig.seeded().practice()->recordRound(round(PrepRig::now, 2, 1, QString("event-1")));
        auto v = rig.view();
        QVERIFY(v->historyPanel()->isVisibleTo(v.get()));
        QVERIFY(!v->overviewPanel()->isVisibleTo(v.get()));
    }

    void aChoiceRoundByClickAndKeys() {
        PrepRig rig;
        AppModel &m = rig.seeded();
        auto v = rig.view();
        QTest::mouseClick(v->newRound()->modeButton(Quiz::Mode::Choice), Qt::LeftButton);
        // Picking a mode is stored in the settings at once. Other tests set the same value there
        // before opening the page and skip this click.
        QCOMPARE(m.settings()->quizMode(), QString("choice"));
        QCOMPARE(v->newRound()->caption()->text(), QString("Pick the right meaning from four."));
        QTest::mouseClick(v->newRound()->startButton(), Qt::LeftButton);
        QVERIFY(v->roundPage()->isVisibleTo(v.get()));
        QVERIFY(!v->startPage()->isVisibleTo(v.get()));
        QCOMPARE(v->progress()->text()->text(), QString("Question 1 of 6"));
        QCOMPARE(v->progress()->bar()->value(), 0);
        QuestionCard *card = v->card();
        QCOMPARE(card->header()->text(), QString("WHAT DOES IT MEAN?"));
        QCOMPARE(card->options().size(), 4);
        const int right = int(card->question().correct);
        // The place of the right option is read from the question, not assumed. The next one,
        // wrapping round, is then sure to be wrong: with the right one at 3, (3 + 1) % 4 picks 0.
        const int wrong = (right + 1) % 4;
        // The digit of the wrong option picks it; a second digit does nothing.
        QTest::keyClick(v.get(), Qt::Key(Qt::Key_1 + wrong));
        QTest::keyClick(v.get(), Qt::Key(Qt::Key_1 + right));
        QCOMPARE(v->round()->results().size(), size_t(1));
        QCOMPARE(v->round()->picked(), std::optional<int>(wrong));
        // Compares channels instead of an exact colour: the right option must be tinted green even
        // though another one was picked. The wrong pick gets a fill of 10% opacity.
        QCOMPARE(card->optionFill(right).green() > card->optionFill(right).red(), true);
        QCOMPARE(qRound(card->optionFill(wrong).alphaF() * 100), 10);
        // An answered card takes no further answer by mouse either, so the result count stays at
        // one.
        QTest::mouseClick(card->options()[right], Qt::LeftButton);
        QCOMPARE(v->round()->results().size(), size_t(1));
        QVERIFY(card->afterTexts().contains("Not quite"));
        shot(v.get(), "prep-choice-answered");
        // Return moves on; the next card is a new one.
        QTest::keyClick(v.get(), Qt::Key_Return);
        QCOMPARE(v->round()->index(), 1);
        // `card` pointed to the first question's card. From here on the card is fetched from the
        // page each time.
        QVERIFY(v->card() != nullptr);
        QCOMPARE(v->progress()->text()->text(), QString("Question 2 of 6"));
        QTest::mouseClick(v->card()->options()[int(v->card()->question().correct)], Qt::LeftButton);
        QVERIFY(v->card()->afterTexts().contains("Right"));
        QCOMPARE(v->card()->nextButton()->text(), QString("Next"));
        // "End practice": the summary, the round recorded with its two answers.
        QTest::mouseClick(v->progress()->endButton(), Qt::LeftButton);
        QVERIFY(v->summary()->isVisibleTo(v.get()));
        // Only answered questions count, not the six that were planned: one wrong and one right
        // give 1 of 2 and 50%.
        QCOMPARE(v->summary()->count()->text(), QString("1 of 2 right"));
        QCOMPARE(v->summary()->ring()->text(), QString("50%"));
        QVERIFY(v->summary()->practiceAgainLine()->text().startsWith("To practice again: "));
        QVERIFY(v->summary()->practiceAgainButton()->isVisibleTo(v.get()));
        // The briefing button belongs to prep rounds; an ordinary round offers to practice again
        // instead.
        QVERIFY(!v->summary()->readBriefingButton()->isVisibleTo(v.get()));
        QCOMPARE(m.practice()->quizHistory().size(), size_t(1));
        shot(v.get(), "prep-summary");
        QTest::mouseClick(v->summary()->doneButton(), Qt::LeftButton);
        QVERIFY(v->startPage()->isVisibleTo(v.get()));
        // The round was already recorded when it ended, so leaving the summary must not add it a
        // second time.
        QCOMPARE(m.practice()->quizHistory().size(), size_t(1));
        QCOMPARE(v->history()->rows().size(), 1);
    }

    // Own words through the real client: the model's grade, an unreadable reply, a stall.
    void anOwnWordsAnswerIsGraded_data() {
        QTest::addColumn<QString>("reply"); // "stall": no answer
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("missing"); // "" when no line
        QTest::newRow("the model's grade") << PrepRig::gradeReply(82, "Good.", "ordering") << "82% match · Passed"
                                           << "Good." << "Missing: ordering";
        QTest::newRow("69 is not yet") << PrepRig::gradeReply(69, "Close.") << "69% match · Not yet" << "Close." << "";
        QTest::newRow("an unreadable reply, graded locally")
            << "Great answer!" << "" << "Close to the meaning in your glossary." << "";
        // No grade ever arrives in this row, so the test returns early and the other columns stay
        // unused.
        QTest::newRow("a stall") << "stall" << "" << "" << "";
    }
    void anOwnWordsAnswerIsGraded() {
        QFETCH(QString, reply);
        QFETCH(QString, line);
        QFETCH(QString, feedback);
        QFETCH(QString, missing);
        PrepRig rig;
        // The reply is captured by value, because the handler runs later, when a request comes in.
        rig.llm.setHandler([reply](const test::ReceivedRequest &) {
            if (reply == "stall") {
                // In an event stream a line that starts with a colon is a comment and carries no
                // data. The client sees the stream open, then waits with nothing to grade from.
                test::ScriptedResponse silent = test::ScriptedResponse::events({": waiting\n\n"});
                silent.stallAfterChunks = true;
                return silent;
            }
            return test::chatCompletionsReply(reply);
        });
        AppModel &m = rig.seeded();
        // Set before the page is built, so that the round starts with explain questions without a
        // click on the mode.
        m.settings()->setQuizMode("explain");
        auto v = rig.view();
        QTest::mouseClick(v->newRound()->startButton(), Qt::LeftButton);
        QuestionCard *card = v->card();
        QCOMPARE(card->header()->text(), QString("EXPLAIN IT IN YOUR OWN WORDS"));
        QVERIFY(!card->checkButton()->isEnabled());
        // The answer: the meaning itself, so the local grade passes.
        QTest::keyClicks(card->answerField(), card->question().meaning);
        QVERIFY(card->checkButton()->isEnabled());
        // Typing alone sends the request once it pauses. Waiting for it before the click on Check
        // makes certain that Check finds a grade already asked for, which the request count
        // further down depends on.
        QVERIFY(rig.llm.waitForRequests(1, 20000)); // the pause graded it
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        if (reply == "stall") {
            QCOMPARE(card->checkButton()->text(), QString("Checking…"));
            QVERIFY(!card->giveUpButton()->isEnabled());
            // A click on a disabled button does nothing, so no result may appear while the check
            // is still running.
            QTest::mouseClick(card->giveUpButton(), Qt::LeftButton);
            QVERIFY(v->round()->results().empty());
            shot(v.get(), "prep-explain-checking");
            return;
        }
        // The grade comes back through the event loop, so this has to poll; the checks after it
        // can then read the card directly.
        QTRY_VERIFY(card->afterAnswer()->isVisibleTo(v.get()));
        QCOMPARE(int(rig.llm.requests().size()), 1); // Check took the pause's grade
        QVERIFY(card->answerField()->isReadOnly());
        QVERIFY(!card->checkButton()->isVisibleTo(v.get()));
        const QStringList texts = card->afterTexts();
        if (!line.isEmpty())
            QVERIFY2(texts.contains(line), qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(feedback), qPrintable(texts.join(" | ")));
        // Works in both directions. A row with a missing text must show it; for the other rows the
        // text is "", so this proves that the card has no blank line in its place.
        QCOMPARE(texts.contains(missing), !missing.isEmpty());
        QVERIFY(texts.contains("Meaning"));
        // Holds for the model's grade and the local one alike: the ring takes its number from the
        // grade kept in the round.
        QCOMPARE(card->gradeRing()->score(), v->round()->grade()->score);
        QCOMPARE(card->nextButton()->text(), QString("Next"));
        if (QTest::currentDataTag() == QByteArray("the model's grade")) {
            shot(v.get(), "prep-explain-graded");
            v->setPalette(test::darkPalette());
            shot(v.get(), "prep-explain-graded-dark");
        }
    }

    void ctrlReturnChecksAndIDontKnowGivesTheMeaning() {
        PrepRig rig;
        rig.llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply(PrepRig::gradeReply(91, "Yes.")); });
        AppModel &m = rig.seeded();
        m.settings()->setQuizMode("explain");
        auto v = rig.view();
        QTest::mouseClick(v->newRound()->startButton(), Qt::LeftButton);
        QTest::keyClicks(v->card()->answerField(), "logs");
        // With Ctrl held, Return checks the answer instead of being typed into the field; the text
        // is compared afterwards to show that no line break was added.
        QTest::keyClick(v->card()->answerField(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(v->round()->grade().has_value());
        QCOMPARE(v->card()->answerField()->toPlainText(), QString("logs")); // no new line
        // Sent to the page this time: once the question is graded, Return means the next one.
        QTest::keyClick(v.get(), Qt::Key_Return);
        QCOMPARE(v->round()->index(), 1);
        const Quiz::Question second = v->card()->question();
        QTest::mouseClick(v->card()->giveUpButton(), Qt::LeftButton);
        // Read without waiting: giving up fills in the 0%, the feedback and the meaning within the
        // click, with no reply from the model needed.
        const QStringList texts = v->card()->afterTexts();
        QVERIFY(texts.contains("0% match · Not yet"));
        QVERIFY(texts.contains(PracticeRound::giveUpFeedback));
        QVERIFY(texts.contains(second.meaning));
        QVERIFY(std::none_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith("Missing:"); }));
        QCOMPARE(v->card()->gradeRing()->text(), QString("0%"));
        // At 0% no arc may be drawn, not even a dot where it would begin. The ring test further
        // down checks the opposite for scores above zero.
        QVERIFY(!arcAtTop(v->card()->gradeRing()));
        shot(v.get(), "prep-explain-gave-up");
    }

    void countsReadInTheSingularForOne_data() {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("intro");
        QTest::newRow("one of each") << 1 << 1 << "1 answer in 1 round" << "1 term to learn.";
        QTest::newRow("many") << 12 << 3 << "12 answers in 3 rounds" << "12 terms to learn.";
    }
    void countsReadInTheSingularForOne() {
        QFETCH(int, answers);
        QFETCH(int, rounds);
        QFETCH(QString, line);
        QFETCH(QString, intro);
        Quiz::Report report;
        report.rounds = rounds;
        report.answers = answers;
        // Needs no page, as the texts are made from plain numbers. Both nouns follow their own
        // count, so 1 and 1 must give "1 answer in 1 round".
        QCOMPARE(PracticeTexts::answersLine(report), line);
        // The `answers` column is used a second time here, as the number of terms to learn.
        QVERIFY(PracticeTexts::intro(answers).startsWith(intro + " Answer each one right"));
    }

    void theScoreRing_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("colour");
        // 69 and 70 lie on either side of the change from orange to green. 100 is the widest text,
        // so it is tried at all three sizes, where it comes closest to the ring.
        QTest::newRow("69, on a prep card") << 69 << 46 << "orange";
        QTest::newRow("70, in the overview") << 70 << 72 << "green";
        QTest::newRow("100, on the summary") << 100 << 84 << "green";
        QTest::newRow("100, on a prep card") << 100 << 46 << "green";
        QTest::newRow("100, in the overview") << 100 << 72 << "green";
    }
    void theScoreRing() {
        QFETCH(int, score);
        QFETCH(int, size);
        QFETCH(QString, colour);
        ScoreRing ring(score, size);
        QCOMPARE(ring.text(), QString::number(score) + "%");
        QCOMPARE(ring.arcColor(), NamedColors::color(colour == "orange" ? NamedColor::Orange : NamedColor::Green,
                                                     ring.palette()));
        // The ring's text size, or less where the number would reach the ring.
        QVERIFY(ring.textSize() <= size / 3.6);
        QVERIFY(ring.textSize() >= size / 3.6 * 0.75);
        const QFontMetricsF metrics(Fonts::system(ring.textSize(), QFont::DemiBold));
        const qreal w = metrics.horizontalAdvance(ring.text()), h = metrics.capHeight();
        // The corners of the text are its farthest points from the centre, at half the diagonal. A
        // number 40 wide and 14 high reaches about 21.2, and it fits if that is less than the
        // inner radius.
        QVERIFY2(std::hypot(w / 2, h / 2) < ring.innerRadius(), qPrintable(ring.text()));
        QVERIFY(arcAtTop(&ring));
        shot(&ring, QStringLiteral("prep-score-ring-%1-%2").arg(score).arg(size));
    }

    void aMeetingPrepRoundFromAReadinessRequest() {
        PrepRig rig;
        AppModel &m = rig.seeded();
        m.briefings()->setBriefings({prepBriefing("event-1", "Pricing review")});
        auto v = rig.view();
        // The page is already open, so it takes the request during this call: nothing is left
        // pending and the first question shows without a wait.
        m.practice()->checkReady("event-1");
        QVERIFY(!m.practice()->pendingPrep());
        QVERIFY(v->roundPage()->isVisibleTo(v.get()));
        QCOMPARE(v->card()->header()->text(), QString("GETTING READY FOR PRICING REVIEW"));
        QCOMPARE(v->card()->title()->text(), QString("What about topic 0?"));
        // One right, two wrong: not ready, with what to go over.
        for (int i = 0; i < 3; ++i) {
            // Key 1 is right for the first topic and key 2 is wrong for the other two. Return
            // moves on each time, and after the third question it opens the summary.
            QTest::keyClick(v.get(), i == 0 ? Qt::Key_1 : Qt::Key_2);
            QTest::keyClick(v.get(), Qt::Key_Return);
        }
        QVERIFY(v->summary()->isVisibleTo(v.get()));
        // Only the missed topics are listed, each with its answer; topic 0 was right and is left
        // out.
        QCOMPARE(v->summary()->verdictTexts(),
                 QStringList({"Not quite ready for Pricing review", "Go over these before the call:",
                              "• Topic 1: Answer 1", "• Topic 2: Answer 2"}));
        QVERIFY(!v->summary()->practiceAgainLine()->isVisibleTo(v.get()));
        QVERIFY(!v->summary()->practiceAgainButton()->isVisibleTo(v.get()));
        // Answers in a prep round do not change the progress kept per glossary term. The result is
        // stored under the event instead, 1 of 3 as 33.
        QVERIFY(m.practice()->quizProgress().empty());
        QCOMPARE(m.practice()->lastPrep("event-1")->percent(), 33);
        shot(v.get(), "prep-verdict");
        QTest::mouseClick(v->summary()->readBriefingButton(), Qt::LeftButton);
        QVERIFY(v->startPage()->isVisibleTo(v.get()));
        // The button leaves the round at once, but the sheet opens a little later, so it is waited
        // for.
        QTRY_VERIFY(qobject_cast<BriefingSheet *>(v->briefingSheet()) != nullptr);
        v->briefingSheet()->close();
        // Closing the sheet must also clear the model's record of the briefing being shown, or the
        // two would disagree.
        QTRY_VERIFY(!m.briefings()->showingBriefing());
    }

    void aRequestBeforeThePageIsTakenWhenItShows() {
        PrepRig rig;
        AppModel &m = rig.seeded();
        m.briefings()->setBriefings({prepBriefing("event-1", "Pricing review")});
        // Both wishes are in the model before there is a page: show the briefing and start its
        // round. The round wins, and the page clears the briefing as it takes the request.
        m.briefings()->setShowingBriefing(QString("event-1"));
        m.practice()->checkReady("event-1");
        auto v = rig.view();
        QVERIFY(!m.practice()->pendingPrep());
        QVERIFY(!m.briefings()->showingBriefing()); // no sheet over the first question
        QVERIFY(!v->briefingSheet());
        // Three questions are the briefing's own quiz; a round from the glossary would have had
        // six.
        QCOMPARE(v->round()->questions().size(), size_t(3));
    }

    void theBriefingSheetOnlyOnThePrepSection() {
        PrepRig rig;
        AppModel &m = rig.seeded();
        m.briefings()->setBriefings({prepBriefing("event-1", "Pricing review")});
        // Replaces the Prep section set by the rig's constructor, before the page is built.
        rig.nav.setSection(MainNavigation::Section::Home);
        auto v = rig.view();
        m.briefings()->setShowingBriefing(QString("event-1"));
        QVERIFY(!v->briefingSheet());
        // The request for the sheet stays in the model while another section is open, and
        // switching to Prep is enough to open it.
        rig.nav.setSection(MainNavigation::Section::Prep);
        QTRY_VERIFY(v->briefingSheet() != nullptr);
    }

    void readyTermsAreMarkedKnownFromTheSummary() {
        PrepRig rig;
        // With four terms the round has four questions, so each of them is about a term prepared
        // in the loop below.
        AppModel &m = rig.seeded(4);
        for (const char *term : {"Kafka", "Canary", "Runbook", "Quorum"})
            for (int i = 0; i < 2; ++i)
                m.practice()->recordQuiz(UserProfile::termKey(term), true, std::nullopt);
        m.settings()->setQuizMode("choice");
        auto v = rig.view();
        QTest::mouseClick(v->newRound()->startButton(), Qt::LeftButton);
        // The third right answer in a row offers the term.
        QTest::mouseClick(v->card()->options()[int(v->card()->question().correct)], Qt::LeftButton);
        QVERIFY(v->card()->markKnownButton()->isVisibleTo(v.get()));
        QVERIFY(v->card()->afterTexts().contains("3 right in a row"));
        // Question 1 is answered above, so this does 2 to 4: Return leaves the answered card, and
        // the click picks the right option of the new one.
        for (int i = 1; i < 4; ++i) {
            QTest::keyClick(v.get(), Qt::Key_Return);
            QTest::mouseClick(v->card()->options()[int(v->card()->question().correct)], Qt::LeftButton);
        }
        QCOMPARE(v->card()->nextButton()->text(), QString("See results"));
        QTest::keyClick(v.get(), Qt::Key_Return);
        QVERIFY(v->summary()->readyBlock()->isVisibleTo(v.get()));
        QStringList glossaryOrder;
        for (const TermEntry &e : v->round()->entries())
            glossaryOrder << e.term;
        // The summary lists the terms in the order of the round's glossary entries, whatever order
        // the questions came in.
        QCOMPARE(v->summary()->readyTerms()->text(), glossaryOrder.join(", "));
        // Nothing was answered wrongly, so there is nothing to suggest for another go.
        QVERIFY(!v->summary()->practiceAgainLine()->isVisibleTo(v.get()));
        shot(v.get(), "prep-summary-ready");
        QTest::mouseClick(v->summary()->markThemKnown(), Qt::LeftButton);
        QVERIFY(!v->summary()->readyBlock()->isVisibleTo(v.get()));
        QCOMPARE(m.data()->profile().knownTerms.size(), 4);
        // The glossary comes back with the terms known.
        QTRY_VERIFY(v->round()->learning().empty());
        QTest::mouseClick(v->summary()->doneButton(), Qt::LeftButton);
        QCOMPARE(v->newRound()->intro()->text(),
                 QString("You know every term so far. Practice them all anyway to stay sharp."));
        // The intro matches that of an empty glossary, but here known terms are left to practice,
        // so the button stays on.
        QVERIFY(v->newRound()->startButton()->isEnabled());
    }
};

DODUVADIV_TEST_MAIN(TestPrepUI)

} // namespace tst_prep_ui

#include "tst_prep_ui.moc"
