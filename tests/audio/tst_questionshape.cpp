/*
 * Pins down how QuestionShape tells questions from statements by wording alone. One table pairs
 * each text with the expected verdict, and a single test body checks both isQuestion and
 * punctuated against it, so the two cannot drift apart. Many rows come in near pairs that share an
 * opening or an ending but differ in verdict; a rule changed for one side has to be tried against
 * the other. A separate test covers text that already has its mark or has spaces around it.
 */
#include "support/TestMain.h"
#include "audio/QuestionShape.h"

#include <QTest>

using namespace doduvadiv;

// Recognised speech without punctuation: what gets its "?" and what stays a
// statement, including sentences that open like questions and are not.
class TestQuestionShape : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");
        // questions
        QTest::newRow("what is") << "what is the rollback plan for the ledger migration" << true;
        // A noun after "what" still asks something, while "what a day" and "what we need is more
        // time" further down do not.
        QTest::newRow("what noun") << "what time does the train leave" << true;
        QTest::newRow("how long") << "how long will the migration take" << true;
        QTest::newRow("how do") << "how do we roll it back" << true;
        QTest::newRow("why") << "why did churn go up in march" << true;
        QTest::newRow("when is") << "when is the next release train" << true;
        QTest::newRow("where does") << "where does the warehouse get its numbers" << true;
        QTest::newRow("who owns") << "who owns the api gateway now" << true;
        QTest::newRow("which of") << "which of the two plans do you prefer" << true;
        QTest::newRow("can you") << "can you share the link with the team" << true;
        QTest::newRow("could you") << "could you ask priya about the budget" << true;
        QTest::newRow("do we") << "do we have a root cause analysis" << true;
        QTest::newRow("does it") << "does it include the new region" << true;
        QTest::newRow("is there") << "is there a plan for the outage" << true;
        QTest::newRow("are we") << "are we moving the billing service" << true;
        QTest::newRow("will you") << "will you be at the review" << true;
        QTest::newRow("should we") << "should we upgrade postgres this quarter" << true;
        QTest::newRow("did anyone") << "did anyone write up the incident review" << true;
        QTest::newRow("is the") << "is the build green again" << true;
        QTest::newRow("negative inversion") << "don't we need a sign off first" << true;
        // The opening "so um" must be passed over before the question word is looked for. Fillers
        // with nothing after them, as in "so um okay", are no question.
        QTest::newRow("after fillers") << "so um what is the status" << true;
        QTest::newRow("capitals and comma") << "Okay, Can you walk us through it" << true;
        // The subject after the verb may be a name, an acronym or a plain noun, not just a
        // pronoun, so a short list of pronouns would not be enough for these rows.
        QTest::newRow("is a name") << "is Kubernetes running in every region" << true;
        QTest::newRow("does an acronym") << "does NRR include the renewals" << true;
        QTest::newRow("did a team") << "did legal approve the contract" << true;
        QTest::newRow("does a team") << "does finance know about the renewal" << true;
        QTest::newRow("is a team") << "is marketing on board" << true;
        QTest::newRow("are the plural") << "are the servers back up" << true;
        QTest::newRow("can the") << "can the team ship it by friday" << true;
        QTest::newRow("will two nouns") << "will legal and finance sign off" << true;
        QTest::newRow("do a plural") << "do customers care about it" << true;
        // Differs from "have a look at the numbers" by what follows the verb: here a subject and
        // "changed", there an order to the listener.
        QTest::newRow("have the plural") << "have the numbers changed" << true;
        QTest::newRow("do our plural") << "do our partners have access yet" << true;
        // Must stay a question although "were we to lose them we would be fine" opens with the
        // same two words. The "to" straight after the subject marks the condition.
        QTest::newRow("were we") << "were we supposed to send it" << true;
        QTest::newRow("any update on") << "any update on the migration" << true;
        QTest::newRow("any news on") << "any news on the hiring plan" << true;
        QTest::newRow("how about") << "how about next tuesday" << true;
        QTest::newRow("what about") << "what about the budget" << true;
        QTest::newRow("is it ok if") << "is it ok if i share the slides" << true;
        QTest::newRow("mind if") << "mind if i join late" << true;
        // From here the opening is a plain statement and the last word or two make it a question,
        // so the end of the text has to be examined as well.
        QTest::newRow("tag right") << "we ship on friday right" << true;
        QTest::newRow("tag correct") << "the budget was approved correct" << true;
        QTest::newRow("tag yeah") << "you sent the invoice yeah" << true;
        QTest::newRow("tag isn't it") << "the deadline is next week isn't it" << true;
        QTest::newRow("tag don't we") << "we need a sign off from legal don't we" << true;
        QTest::newRow("tag no") << "you are coming tomorrow no" << true;
        // Speech recognition can write the tag "no" as "know". The rows ending in "you know" and
        // "let me know" keep this from applying to each final "know".
        QTest::newRow("tag no heard as know") << "you are coming tomorrow know" << true;
        // The name has no capital to give it away, yet "has to be done by friday" must remain a
        // statement.
        QTest::newRow("has a name in lower case") << "has sarah signed the agreement" << true;
        // near-misses: they open like questions and are statements
        QTest::newRow("what a day") << "what a day" << false;
        QTest::newRow("what a clause") << "what we need is more time" << false;
        QTest::newRow("how nice") << "how nice" << false;
        // The subject follows "when" directly, with no verb between them, so this is a clause. In
        // "when is the next release train" the verb comes first.
        QTest::newRow("when clause") << "when we shipped it it broke" << false;
        QTest::newRow("where clause") << "where we ended up was fine" << false;
        QTest::newRow("which is why") << "which is why we changed the order" << false;
        QTest::newRow("do the") << "do the math first" << false;
        QTest::newRow("have a look") << "have a look at the numbers" << false;
        QTest::newRow("have a name") << "have Priya call me back" << false;
        QTest::newRow("can of") << "can of worms that one" << false;
        QTest::newRow("is alone") << "is" << false;
        // Inverted like "should we upgrade postgres this quarter", but a main clause follows,
        // which makes the opening a condition.
        QTest::newRow("should you, then a clause") << "should you need anything let me know" << false;
        QTest::newRow("should it, then we'll") << "should it fail we'll roll back" << false;
        QTest::newRow("had we") << "had we known earlier" << false;
        QTest::newRow("had he") << "had he married her he would have been happy" << false;
        QTest::newRow("were it") << "were it not for the delay" << false;
        QTest::newRow("were we to") << "were we to lose them we would be fine" << false;
        QTest::newRow("exclamation") << "what a great demo that was" << false;
        // The question word stands inside a statement, so finding "what" somewhere in the text is
        // not enough.
        QTest::newRow("reported question") << "I asked what the plan was" << false;
        QTest::newRow("reported whether") << "she wanted to know if we were ready" << false;
        // Here "right" completes the sentence instead of being added to it. The same goes for
        // "correct" and "no" after "is" in the rows below.
        QTest::newRow("that's right") << "that's right" << false;
        QTest::newRow("you're right") << "I think you're right" << false;
        QTest::newRow("all right") << "we will be all right" << false;
        QTest::newRow("is correct") << "the number is correct" << false;
        QTest::newRow("answer is no") << "the answer is no" << false;
        QTest::newRow("you know") << "it was a long week you know" << false;
        QTest::newRow("let me know") << "if anything changes let me know" << false;
        QTest::newRow("has to") << "has to be done by friday" << false;
        // A tag needs a statement in front of it; a filler does not count as one.
        QTest::newRow("tag alone") << "oh yeah" << false;
        QTest::newRow("is to, a clause going on") << "is to ship on friday" << false;
        QTest::newRow("can without subject") << "can be done by friday" << false;
        QTest::newRow("statement") << "we moved the services to kubernetes" << false;
        QTest::newRow("fillers only") << "so um okay" << false;
        QTest::newRow("empty") << "" << false;
    }
    void shapes() {
        QFETCH(QString, text);
        QFETCH(bool, question);
        QCOMPARE(QuestionShape::isQuestion(text), question);
        const QString marked = QuestionShape::punctuated(text);
        // A statement must come back unchanged, so punctuated may not add a full stop or alter
        // capitals.
        QCOMPARE(marked, question ? text + QLatin1Char('?') : text);
    }

    void aQuestionMarkIsNeverDoubled() {
        QCOMPARE(QuestionShape::punctuated("can you hear me?"), QString("can you hear me?"));
        // Outer spaces are dropped before the mark is added, otherwise it would stand apart from
        // the last word.
        QCOMPARE(QuestionShape::punctuated("  can you hear me  "), QString("can you hear me?"));
    }
};

// The .moc file included below holds the meta-object code for the test class. It is needed here
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
DODUVADIV_TEST_GUILESS_MAIN(TestQuestionShape)
#include "tst_questionshape.moc"
