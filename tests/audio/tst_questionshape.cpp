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
        QTest::newRow("after fillers") << "so um what is the status" << true;
        QTest::newRow("capitals and comma") << "Okay, Can you walk us through it" << true;
        QTest::newRow("is a name") << "is Kubernetes running in every region" << true;
        QTest::newRow("does an acronym") << "does NRR include the renewals" << true;
        // near-misses: they open like questions and are statements
        QTest::newRow("what a day") << "what a day" << false;
        QTest::newRow("what a clause") << "what we need is more time" << false;
        QTest::newRow("how nice") << "how nice" << false;
        QTest::newRow("when clause") << "when we shipped it it broke" << false;
        QTest::newRow("where clause") << "where we ended up was fine" << false;
        QTest::newRow("which is why") << "which is why we changed the order" << false;
        QTest::newRow("do the") << "do the math first" << false;
        QTest::newRow("have a look") << "have a look at the numbers" << false;
        QTest::newRow("have a name") << "have Priya call me back" << false;
        QTest::newRow("can of") << "can of worms that one" << false;
        QTest::newRow("is alone") << "is" << false;
        QTest::newRow("statement") << "we moved the services to kubernetes" << false;
        QTest::newRow("fillers only") << "so um okay" << false;
        QTest::newRow("empty") << "" << false;
    }
    void shapes() {
        QFETCH(QString, text);
        QFETCH(bool, question);
        QCOMPARE(QuestionShape::isQuestion(text), question);
        const QString marked = QuestionShape::punctuated(text);
        QCOMPARE(marked, question ? text + QLatin1Char('?') : text);
    }

    void aQuestionMarkIsNeverDoubled() {
        QCOMPARE(QuestionShape::punctuated("can you hear me?"), QString("can you hear me?"));
        QCOMPARE(QuestionShape::punctuated("  can you hear me  "), QString("can you hear me?"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuestionShape)
#include "tst_questionshape.moc"
