// Grading explain answers: the two prompts, exact, and the local word-overlap score.
#include "support/TestMain.h"
#include "quiz/Golden.h"
#include "quiz/Quiz.h"

#include <QTest>

using namespace doduvadiv;

// Fixes the wording of the grading prompts and the score that is worked out locally by comparing
// words. Prompts and stop words are compared with golden files, so a change of wording means
// changing those files too. The scores come from a table of meaning, answer and result. Its rows
// fit one rule: the share of the meaning's counted words found in the answer, times 130, cut to a
// whole number and held to 100.
class TestQuizGrading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prompts() {
        const Quiz::Question glossary(Quiz::Kind::Explain, "sla", "SLA", "Service level agreement: the uptime we promise",
                                      {}, 0, std::nullopt);
        // An empty answer sits between its label and the closing part.
        DODUVADIV_COMPARE_GOLDEN(Quiz::gradePrompt(glossary, QString()), "quiz/golden/grade-glossary.txt");
        // For a glossary question both overloads must build the same text, so neither can change
        // alone.
        QCOMPARE(Quiz::gradePrompt(glossary, "x"), Quiz::gradePrompt("SLA", glossary.meaning, "x"));

        const Quiz::Question prep(Quiz::Kind::Explain, "prep:evt:3", "Pilot deadline", "By 30 April, owned by Dana", {},
                                  0, QStringLiteral("When is the pilot due?"));
        const QString prompt = Quiz::gradePrompt(prep, "end of april  ");
        DODUVADIV_COMPARE_GOLDEN(prompt, "quiz/golden/grade-prep.txt");
        // A prep question is graded on its question text, and its term must not slip into the
        // prompt.
        QVERIFY(!prompt.contains("Pilot deadline"));
    }

    void stopWords() {
        QFile f(test::goldenPath("quiz/golden/stop-words.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The trim drops the last line break, which would otherwise give an extra empty word. The
        // lists are compared in order.
        QCOMPARE(Quiz::stopWords(), QString::fromUtf8(f.readAll()).trimmed().split('\n'));
    }

    void roughScore_data() {
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("score");
        const QString containers = "A tool used for deploying and scaling containers";
        // Four words of the meaning count: tool, deploying, scaling and containers. Two are found,
        // and 2 / 4 * 130 is 65.
        QTest::newRow("half the words: 65") << containers << "Used for deploying containers" << 65;
        QTest::newRow("three of four: 97") << containers << "deploying, scaling and containers" << 97;
        QTest::newRow("all and more: 100") << containers << "a tool for deploying, scaling containers on many hosts" << 100;
        // 7 * 130 / 13 is exactly 70, the pass mark. A result a hair below would be cut to 69 and
        // fail.
        QTest::newRow("seven of thirteen passes: 70")
            << "alpha bravo charlie delta echoes foxtrot golfer hotel india juliet kilo lima mike"
            << "alpha bravo charlie delta echoes foxtrot golfer" << 70;
        QTest::newRow("16 of 20 capped at 100")
            << "aa1 bb2 cc3 dd4 ee5 ff6 gg7 hh8 ii9 jj0 kk1 ll2 mm3 nn4 oo5 pp6 qq7 rr8 ss9 tt0"
            << "aa1 bb2 cc3 dd4 ee5 ff6 gg7 hh8 ii9 jj0 kk1 ll2 mm3 nn4 oo5 pp6" << 100;
        QTest::newRow("case and punctuation") << "API-Gateway!" << "api gateway" << 100;
        // The words differ after "integr", and agreement in the first six characters is enough.
        QTest::newRow("six characters: integration, integrated") << "integration" << "integrated" << 100;
        QTest::newRow("empty answer") << containers << "" << 0;
        QTest::newRow("punctuation only") << containers << "?!, --" << 0;
        // No word of the meaning counts, so there is no share to take; the score is 0 even though
        // the texts are equal.
        QTest::newRow("meaning of stop words and short words") << "the and of a to" << "the and of a to" << 0;
        // Six characters are six user-perceived characters: the accent is part
        // of its letter, so "cafe\u0301s" and "cafés" are one word each.
        QTest::newRow("combining accent stays in the word")
            << QString::fromUtf8("cafe\u0301 ne\u0301gociation") << QString::fromUtf8("cafe\u0301 ne\u0301gocier") << 100;
        QTest::newRow("an accented word is not the bare one")
            << QString::fromUtf8("re\u0301sume\u0301") << "resume" << 0;
        QTest::newRow("other scripts") << QString::fromUtf8("Развертывание контейнеров") << QString::fromUtf8("развертывание") << 65;
        // One of three words is found: 130 / 3 is 43.3, cut to 43.
        QTest::newRow("digits are numbers") << "port 8080 open" << "8080" << 43;
    }
    void roughScore() {
        QFETCH(QString, meaning);
        QFETCH(QString, answer);
        QFETCH(int, score);
        // The answer goes first here, the reverse of the column order. Both are QString, so the
        // compiler wouldn't notice a swap.
        QCOMPARE(Quiz::roughScore(answer, meaning), score);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuizGrading)
#include "tst_quizgrading.moc"
