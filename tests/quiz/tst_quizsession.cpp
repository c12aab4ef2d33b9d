// Choosing a practice round: which terms, in which kinds, with which
// options; and the generator's shuffle, which must give every order alike.
#include "support/TestMain.h"
#include "quiz/Quiz.h"
#include "quiz/QuizFixtures.h"

#include <QTest>

#include <map>

using namespace doduvadiv;
using namespace doduvadiv::test::quiz;

namespace tst_quizsession {
using Kinds = QList<Quiz::Kind>;

// Runs one session with a fixed date and a new generator made from the seed, so equal arguments
// give the same terms, order and options. Tests that need other shuffles pass another seed.
std::vector<Quiz::Question> practice(const std::vector<TermEntry> &entries, Quiz::Mode mode = Quiz::Mode::Mixed,
                                  qsizetype count = 10, const Quiz::ProgressMap &done = {},
                                  std::optional<QSet<QString>> only = std::nullopt, bool canGrade = true,
                                  quint64 seed = 7) {
    Quiz::Random random(seed);
    return Quiz::session(entries, done, mode, count, only, canGrade, day(1), random);
}

// Returns a set so that tests of which terms are asked don't depend on the shuffled order. It also
// hides a term asked twice, so the number of questions needs a check of its own.
QSet<QString> keys(const std::vector<Quiz::Question> &questions) {
    QSet<QString> out;
    for (const Quiz::Question &q : questions)
        out.insert(q.key);
    return out;
}

Kinds kinds(const std::vector<Quiz::Question> &questions) {
    Kinds out;
    for (const Quiz::Question &q : questions)
        out.append(q.kind);
    return out;
}
} // namespace tst_quizsession
using namespace tst_quizsession;

// The rows of kinds_data carry a Mode, which QVariant can hold only as a metatype.
Q_DECLARE_METATYPE(doduvadiv::Quiz::Mode)

class TestQuizSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingToAsk() {
        QVERIFY(practice({}).empty());
        // Spaces of every kind and tabs are no meaning; a line break is kept.
        const std::vector<TermEntry> blank{entry("a", ""), entry("b", " \t"), entry("c", QString::fromUtf8("\u00A0\u3000"))};
        // The no-break space and the ideographic space count as blank just like the ASCII one.
        QVERIFY(practice(blank, Quiz::Mode::Explain).empty());
        QCOMPARE(practice({entry("d", "\n")}, Quiz::Mode::Explain).size(), size_t(1));
        QVERIFY(practice(glossary(6), Quiz::Mode::Mixed, 0).empty());
    }

    void pool_data() {
        QTest::addColumn<std::vector<TermEntry>>("entries");
        QTest::addColumn<std::optional<QSet<QString>>>("only");
        QTest::addColumn<QSet<QString>>("asked");
        std::vector<TermEntry> someKnown = glossary(6);
        for (int i = 0; i < 4; ++i)
            someKnown[size_t(i)].known = true;
        // Ten questions are wanted but only two are asked: known terms don't fill the gap while
        // any term is still unknown.
        QTest::newRow("not known first") << someKnown << std::optional<QSet<QString>>() << QSet<QString>{"t4", "t5"};
        QTest::newRow("only names two") << glossary(6) << std::optional(QSet<QString>{"t1", "t3"}) << QSet<QString>{"t1", "t3"};
        // Naming a term overrides its known mark.
        QTest::newRow("only names a known term") << someKnown << std::optional(QSet<QString>{"t0"}) << QSet<QString>{"t0"};
        // If no name matches, the filter is dropped and the usual pool applies, so a stale name
        // doesn't leave the round empty.
        QTest::newRow("only names nothing there") << someKnown << std::optional(QSet<QString>{"zz"}) << QSet<QString>{"t4", "t5"};
        QTest::newRow("only is empty") << someKnown << std::optional(QSet<QString>()) << QSet<QString>{"t4", "t5"};
        std::vector<TermEntry> allKnown = glossary(3);
        for (TermEntry &e : allKnown)
            e.known = true;
        QTest::newRow("all known: all asked") << allKnown << std::optional<QSet<QString>>() << QSet<QString>{"t0", "t1", "t2"};
    }
    void pool() {
        QFETCH(std::vector<TermEntry>, entries);
        QFETCH(std::optional<QSet<QString>>, only);
        QFETCH(QSet<QString>, asked);
        // Explain questions need no wrong options, so a small glossary can't change which terms
        // are picked.
        QCOMPARE(keys(practice(entries, Quiz::Mode::Explain, 10, {}, only)), asked);
    }

    // Wrong options of the named terms still come from the whole glossary.
    void onlyKeepsWholeGlossaryForOptions() {
        const auto questions = practice(glossary(8), Quiz::Mode::Choice, 10, {}, QSet<QString>{"t1"});
        QCOMPARE(questions.size(), size_t(1));
        // Only one term is named, so the three wrong options have to come from the terms that were
        // not.
        QCOMPARE(questions[0].options.size(), 4);
        for (const QString &o : questions[0].options)
            QVERIFY(o == "meaning 1" || !o.endsWith(" 1"));
    }

    // Least practised first: lower streak, then older (never answered oldest of all).
    void leastPractisedFirst_data() {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QSet<QString>>("asked");
        QTest::newRow("one") << qsizetype(1) << QSet<QString>{"never"};
        QTest::newRow("two") << qsizetype(2) << QSet<QString>{"never", "lastWeek"};
        QTest::newRow("three") << qsizetype(3) << QSet<QString>{"never", "lastWeek", "yesterday"};
    }
    void leastPractisedFirst() {
        QFETCH(qsizetype, count);
        QFETCH(QSet<QString>, asked);
        const std::vector<TermEntry> entries{entry("streak", "m0"), entry("yesterday", "m1"), entry("lastWeek", "m2"),
                                             entry("never", "m3")};
        // "streak" has the oldest date but a streak of 2, so it comes after both terms with a
        // streak of 0: the date decides only between equal streaks. "never" has no record at all
        // and counts as streak 0 with no date.
        const Quiz::ProgressMap done{{"streak", progress(5, 5, 2, day(1))},
                                     {"yesterday", progress(2, 1, 0, day(20))},
                                     {"lastWeek", progress(2, 1, 0, day(14))}};
        QCOMPARE(keys(practice(entries, Quiz::Mode::Explain, count, done)), asked);
    }

    void tenNeverAnsweredOfTwelve() {
        const std::vector<TermEntry> entries = glossary(12);
        const Quiz::ProgressMap done{{"t3", progress(1, 1, 0, day(2))}, {"t8", progress(4, 1, 0, day(1))}};
        // Asking for all twelve gives every key; without the two practised ones exactly ten
        // remain, as many as the next call asks for. Both practised terms have a streak of 0, so
        // only their dates put them behind.
        QSet<QString> expected = keys(practice(entries, Quiz::Mode::Explain, 12));
        expected -= QSet<QString>{"t3", "t8"};
        QCOMPARE(keys(practice(entries, Quiz::Mode::Explain, 10, done)), expected);
    }

    void kinds_data() {
        QTest::addColumn<Quiz::Mode>("mode");
        QTest::addColumn<bool>("canGrade");
        QTest::addColumn<int>("usable");
        QTest::addColumn<Kinds>("expected");
        using K = Quiz::Kind;
        QTest::newRow("mixed alternates") << Quiz::Mode::Mixed << true << 5 << Kinds{K::Choice, K::Explain, K::Choice, K::Explain, K::Choice};
        // A choice question needs four options, and three terms can't supply them, so every
        // question becomes an explain one.
        QTest::newRow("mixed, three terms") << Quiz::Mode::Mixed << true << 3 << Kinds{K::Explain, K::Explain, K::Explain};
        QTest::newRow("mixed, no grading") << Quiz::Mode::Mixed << false << 4 << Kinds{K::Choice, K::Choice, K::Choice, K::Choice};
        // Neither kind is possible: too few terms for choices and nobody to grade explanations.
        // The round is empty.
        QTest::newRow("mixed, no grading, three terms") << Quiz::Mode::Mixed << false << 3 << Kinds{};
        QTest::newRow("choice") << Quiz::Mode::Choice << true << 4 << Kinds{K::Choice, K::Choice, K::Choice, K::Choice};
        QTest::newRow("choice, three terms") << Quiz::Mode::Choice << true << 3 << Kinds{K::Explain, K::Explain, K::Explain};
        // Unlike mixed mode above, choice mode falls back to explain questions even when they
        // can't be graded.
        QTest::newRow("choice, no grading, three terms") << Quiz::Mode::Choice << false << 3 << Kinds{K::Explain, K::Explain, K::Explain};
        QTest::newRow("explain") << Quiz::Mode::Explain << true << 4 << Kinds{K::Explain, K::Explain, K::Explain, K::Explain};
        // Without grading, explain mode turns to choice questions, provided that four terms are
        // usable.
        QTest::newRow("explain, no grading") << Quiz::Mode::Explain << false << 4 << Kinds{K::Choice, K::Choice, K::Choice, K::Choice};
        QTest::newRow("explain, no grading, three terms") << Quiz::Mode::Explain << false << 3 << Kinds{};
    }
    void kinds() {
        QFETCH(Quiz::Mode, mode);
        QFETCH(bool, canGrade);
        QFETCH(int, usable);
        QFETCH(Kinds, expected);
        std::vector<TermEntry> entries = glossary(usable);
        // With three usable terms this makes four entries, which would allow choice questions if
        // blank ones were counted.
        entries.push_back(entry("blank", "  ")); // never counts toward four
        const auto questions = practice(entries, mode, 10, {}, std::nullopt, canGrade);
        // Inside the class the plain name means this slot, which hides the helper, so the
        // namespace has to be written out.
        QCOMPARE(tst_quizsession::kinds(questions), expected);
        for (const Quiz::Question &q : questions) {
            QVERIFY(!q.asked);
            if (q.kind == Quiz::Kind::Explain) {
                QVERIFY(q.options.isEmpty());
                QCOMPARE(q.correct, 0);
            } else {
                QCOMPARE(q.options.size(), 4);
                // The right meaning may appear only once, otherwise two options would look equally
                // right.
                QCOMPARE(q.options.count(q.meaning), 1);
                QCOMPARE(q.options.at(q.correct), q.meaning);
            }
        }
    }

    // Another term with the same meaning: the first equal option is right.
    void sameMeaningElsewhere() {
        std::vector<TermEntry> entries{entry("a", "same"), entry("b", "same"), entry("c", "other c"), entry("d", "other d"),
                                       entry("e", "other e")};
        // Twenty-nine seeds put the right option in different places, so an index that is correct
        // only by luck shows up.
        for (quint64 seed = 1; seed < 30; ++seed)
            for (const Quiz::Question &q : practice(entries, Quiz::Mode::Choice, 10, {}, std::nullopt, true, seed))
                QCOMPARE(q.correct, q.options.indexOf(q.meaning));
    }

    // The meaning goes out as written, untrimmed, and every question is new.
    void questionFields() {
        const std::vector<TermEntry> entries{entry("a", " spaced meaning \n")};
        const auto first = practice(entries, Quiz::Mode::Explain);
        // Spaces decide whether a meaning is blank, but they aren't removed from one that is
        // asked.
        QCOMPARE(first.at(0).meaning, QStringLiteral(" spaced meaning \n"));
        QCOMPARE(first.at(0).term, QStringLiteral("A"));
        // Both calls use the same seed and still differ, so the ID doesn't come from the seeded
        // generator.
        QVERIFY(first.at(0).id != practice(entries, Quiz::Mode::Explain).at(0).id);
    }

    void seededRoundsRepeat() {
        const auto a = practice(glossary(40), Quiz::Mode::Mixed, 10, {}, std::nullopt, true, 99);
        const auto b = practice(glossary(40), Quiz::Mode::Mixed, 10, {}, std::nullopt, true, 99);
        QCOMPARE(a.size(), size_t(10));
        // Compares keys and options one by one, which covers their order too. Whole questions
        // would never be equal, because each gets a new ID.
        for (size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].key, b[i].key);
            QCOMPARE(a[i].options, b[i].options);
        }
        // Another seed must change either the set of terms or the first question. Each alone could
        // coincide by chance.
        QVERIFY(keys(practice(glossary(40), Quiz::Mode::Mixed, 10, {}, std::nullopt, true, 100)) != keys(a) ||
                practice(glossary(40), Quiz::Mode::Mixed, 10, {}, std::nullopt, true, 100)[0].key != a[0].key);
    }

    // Every order of four items equally likely: chi-square over 24 orders
    // (23 degrees of freedom; 49.7 is the 0.1 % bound). A biased draw such as
    // a modulo of a small range, or a naive swap with any position, fails it.
    void shuffleIsUniform() {
        // With a fixed seed the counts below are the same in every run, so this statistical test
        // can't fail now and then by chance.
        Quiz::Random random(2026);
        std::map<QString, int> seen;
        const int draws = 48000;
        for (int i = 0; i < draws; ++i) {
            QStringList items{"a", "b", "c", "d"};
            random.shuffle(items);
            ++seen[items.join(QString())];
        }
        // Has to be checked before the sum: an order that never came up has no entry in the map
        // and would add nothing to it.
        QCOMPARE(seen.size(), size_t(24));
        // Each order is expected 48000 / 24 = 2000 times. One seen 2100 times adds 100 * 100 /
        // 2000 = 5.
        double chi = 0;
        for (const auto &[order, n] : seen)
            chi += (n - draws / 24.0) * (n - draws / 24.0) / (draws / 24.0);
        QVERIFY2(chi < 49.7, qPrintable(QString::number(chi)));
        // A bound that does not divide 2^64 evenly still gives each value its share.
        std::map<quint64, int> values;
        for (int i = 0; i < 30000; ++i)
            ++values[random.below(3)];
        // Each value is expected 10000 times with a standard deviation of about 82, so a margin of
        // 400 is nearly five deviations.
        for (const auto &[v, n] : values)
            QVERIFY2(v < 3 && std::abs(n - 10000) < 400, qPrintable(QString::number(n)));
        // An empty range gives 0; a remainder by zero would be undefined.
        QCOMPARE(random.below(0), quint64(0));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestQuizSession)
#include "tst_quizsession.moc"
