// The practice report: percentages, the trend windows, the explain match
// and the weak terms with their order.
#include "support/TestMain.h"
#include "quiz/Quiz.h"
#include "quiz/QuizFixtures.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test::quiz;

namespace tst_quizreport {
// Rounds whose right answers out of 10 are given, dated by their place in
// the list; stored in the reverse order to show that dates decide.
std::vector<Quiz::Round> scoredRounds(const QList<int> &rightOutOfTen) {
    std::vector<Quiz::Round> out;
    // Place i is dated day 1 + i, so a list may have at most 31 entries before March runs out.
    // Inserting at the front leaves the newest round first.
    for (qsizetype i = 0; i < rightOutOfTen.size(); ++i)
        out.insert(out.begin(), round(day(1 + int(i)), rightOutOfTen[i], 10 - rightOutOfTen[i]));
    return out;
}
QStringList weakKeys(const Quiz::Report &r) {
    QStringList out;
    for (const Quiz::WeakTerm &w : r.weak)
        out.append(w.key);
    return out;
}
} // namespace tst_quizreport
using namespace tst_quizreport;

class TestQuizReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noPracticeAnswers() {
        // The event ID alone turns this into a prep round; its four answers then don't count as
        // practice, and there is nothing to report.
        Quiz::Round prep = round(day(1), 3, 1);
        prep.eventID = "evt";
        QVERIFY(!Quiz::report({prep}, {}, {}, 5));
        QVERIFY(!Quiz::report({round(day(1), 0, 0), round(day(2), 0, 0)}, {}, {}, 5));
        // Progress by itself makes no report either: at least one practice answer in a round is
        // needed.
        QVERIFY(!Quiz::report({}, {{"a", progress(2, 0, 0)}}, {entry("a", "m")}, 5));
    }

    // n rounds give a trend over the last k against the k before, k = 5 from
    // ten rounds, n / 2 from four; rounds ordered by date.
    void trend_data() {
        QTest::addColumn<QList<int>>("rightOutOfTen");
        QTest::addColumn<std::optional<qint64>>("trend");
        QTest::newRow("three: none") << QList<int>{1, 5, 9} << std::optional<qint64>();
        // Two rounds against two: 16 of 20 is 80 %, 6 of 20 is 30 %, and the difference is 50
        // points.
        QTest::newRow("four: 3-4 against 1-2") << QList<int>{2, 4, 7, 9} << std::optional<qint64>(50);
        // 7 / 2 gives windows of three: 15 of 30 against 6 of 30, or 50 % against 20 %. The first
        // round, 10 out of 10, falls outside both.
        QTest::newRow("seven: 5-7 against 2-4") << QList<int>{10, 1, 2, 3, 4, 5, 6} << std::optional<qint64>(30);
        QTest::newRow("twelve: 8-12 against 3-7")
            << QList<int>{0, 0, 9, 9, 9, 9, 9, 5, 5, 5, 5, 5} << std::optional<qint64>(-40);
        // A trend of 0 is a value of its own, distinct from the absent trend of too few rounds.
        QTest::newRow("no change is 0") << QList<int>{5, 5, 5, 5} << std::optional<qint64>(0);
    }
    void trend() {
        QFETCH(QList<int>, rightOutOfTen);
        QFETCH(std::optional<qint64>, trend);
        // The rounds arrive newest first, so a report that trusted their order would turn the 50
        // of the second row into -50.
        const auto r = Quiz::report(scoredRounds(rightOutOfTen), {}, {}, 5);
        QVERIFY(r);
        QCOMPARE(r->trend, trend);
        QCOMPARE(r->rounds, rightOutOfTen.size());
    }

    void percentages() {
        Quiz::Round prep = round(day(9), 0, 4); // prep rounds never count
        prep.eventID = "evt";
        std::vector<Quiz::Round> rounds{round(day(1), 7, 3), round(day(2), 2, 3, Quiz::Kind::Explain), prep,
                                        round(day(3), 0, 0)};
        rounds[1].answers[0].score = 80;
        rounds[1].answers[1].score = 65;
        const auto r = Quiz::report(rounds, {}, {}, 5);
        QVERIFY(r);
        // 7 of 10 choice and 2 of 5 explain answers make 9 of 15, which is 60 %. The prep round's
        // four wrong answers would have pulled it down to 47.
        QCOMPARE(r->overall, 60);
        QCOMPARE(r->choice, 70);
        QCOMPARE(r->explain, 40);
        QCOMPARE(r->explainMatch, 72); // (80 + 65) / 2, the unscored ones aside
        QCOMPARE(r->answers, 15);
        // The round without answers is counted, the prep round is not. Three rounds are also one
        // too few for a trend.
        QCOMPARE(r->rounds, 3);
        QVERIFY(!r->trend);
        const auto choiceOnly = Quiz::report({round(day(1), 1, 1)}, {}, {}, 5);
        // With no explain answers both values are absent, not 0, which would read as all wrong.
        QVERIFY(!choiceOnly->explain && !choiceOnly->explainMatch);
    }

    void weakTerms() {
        std::vector<TermEntry> entries{entry("always", "m"), entry("ready", "m"), entry("known", "m", true),
                                       entry("fifty0", "m"), entry("fifty1", "m"), entry("yesterday", "m"),
                                       entry("lastweek", "m"), entry("undated", "m"), entry("worst", "m"),
                                       entry("fifty0", "a later duplicate")};
        entries.back().term = "NOT THIS ONE";
        // The local map hides the helper of the same name, so the rows call ::progress, which the
        // using directive at file scope makes reachable.
        const Quiz::ProgressMap progress{
            {"always", ::progress(4, 4, 4, day(1))},
            {"ready", ::progress(6, 3, 3, day(1))},
            {"known", ::progress(4, 0, 0, day(1))},
            {"prep:evt:0", ::progress(3, 0, 0, day(1))},
            {"fifty1", ::progress(4, 2, 1, day(9))},
            {"fifty0", ::progress(4, 2, 0, day(1), QStringLiteral("the owner"))},
            {"yesterday", ::progress(6, 4, 2, day(20))},
            {"lastweek", ::progress(3, 2, 2, day(14))},
            {"undated", ::progress(3, 2, 2)},
            {"worst", ::progress(5, 0, 0, day(3))},
        };
        const std::vector<Quiz::Round> rounds{round(day(1), 1, 0)};
        const auto r = Quiz::report(rounds, progress, entries, 10);
        QVERIFY(r);
        // The share right rises along the list: 0 of 5, twice 2 of 4, then 4 of 6 and twice 2 of
        // 3. Dates don't settle ties: sorting oldest first would swap yesterday and lastweek,
        // newest first the two fifties. Left out are the term without a miss, the one with a
        // streak of 3, the known one and the prep key, which has no glossary entry.
        QCOMPARE(weakKeys(*r), (QStringList{"worst", "fifty0", "fifty1", "yesterday", "lastweek", "undated"}));
        // Of two entries with the same key the first supplies the term, and the key is listed
        // once.
        QCOMPARE(r->weak[1], (Quiz::WeakTerm{"fifty0", "FIFTY0", 4, 2, QStringLiteral("the owner")}));
        QCOMPARE(r->weak[0].percent(), 0);
        // The limit is applied after sorting, so it keeps the weakest terms.
        QCOMPARE(weakKeys(*Quiz::report(rounds, progress, entries, 2)), (QStringList{"worst", "fifty0"}));
        const auto none = Quiz::report(rounds, progress, entries, 0);
        QVERIFY(none->weak.empty());
        // The overall share comes from the one round, 1 of 1, and not from the counts in the
        // progress map.
        QCOMPARE(none->overall, 100);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuizReport)
#include "tst_quizreport.moc"
