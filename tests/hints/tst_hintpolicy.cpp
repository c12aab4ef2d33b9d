/*
 * Checks how a candidate's rating becomes a score and how scored candidates become the picks for
 * one reply. Two table-driven tests feed rows to `score` and `select`, and two plain tests cover
 * spellings that fold to one key. One shared policy serves the tests that don't vary the
 * threshold. Times are plain numbers passed in as arguments, so nothing here waits on a clock.
 */
#include "support/TestMain.h"
#include "hints/HintPolicy.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_hintpolicy {
// Fills the fields these tests never vary with fixed values, so a row differs from another just by
// term and rating.
TermCandidate candidate(const QString &term, qint64 rating) {
    return TermCandidate(term, rating, QStringLiteral("r"), QStringLiteral("e"), false, std::nullopt);
}
// Flattens picks to strings such as "term1=90", so one list comparison checks which terms were
// picked, their scores and their order together.
QStringList terms(const std::vector<HintPolicy::Scored> &picked) {
    QStringList out;
    for (const auto &p : picked)
        out.append(p.candidate.term + QLatin1Char('=') + QString::number(p.score));
    return out;
}
// The rows below show the roles of the three numbers: scores from 60 up qualify, 8 is the gap
// after the last hint, and 45 is taken off a term the glossary marks as known.
const HintPolicy policy{60, 8, 45};

class TestHintPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void score_data() {
        QTest::addColumn<QString>("term");
        // QTest matches each value against its column's type, so the rows must write qint64(70); a
        // bare 70 is an int and would stop the run.
        QTest::addColumn<qint64>("rating");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<bool>("inGlossaryKnown");
        QTest::addColumn<int>("expected");

        QTest::newRow("plain") << QStringLiteral("Kubernetes") << qint64(70) << QStringList{} << false << 70;
        // A term the profile knows scores 0 outright, however high its rating. It isn't merely
        // lowered by 45, which would leave 90 at 45.
        QTest::newRow("profile knows it") << QStringLiteral("Kubernetes") << qint64(90)
                                          << QStringList{QStringLiteral("kubernetes")} << false << 0;
        QTest::newRow("profile knows another spelling") << QStringLiteral("Open Search") << qint64(90)
                                                         << QStringList{QStringLiteral("opensearch")} << false << 0;
        // 70 - 45 = 25: a known mark in the glossary lowers the score but doesn't silence the
        // term.
        QTest::newRow("glossary marks it known") << QStringLiteral("Kubernetes") << qint64(70) << QStringList{} << true
                                                 << 25;
        // 30 - 45 would be -15, so the result is held at 0.
        QTest::newRow("penalty below zero") << QStringLiteral("Kubernetes") << qint64(30) << QStringList{} << true << 0;
        // A two-letter term in lower case falls from 70 to 30, under the threshold of 60. The next
        // two rows bound the rule: upper case escapes it, and so does a third character.
        QTest::newRow("two lower-case letters") << QStringLiteral("ai") << qint64(70) << QStringList{} << false << 30;
        QTest::newRow("two upper-case letters") << QStringLiteral("AI") << qint64(70) << QStringList{} << false << 70;
        QTest::newRow("three lower-case letters") << QStringLiteral("k8s") << qint64(70) << QStringList{} << false << 70;
        QTest::newRow("above 100 clamped") << QStringLiteral("Zanzibar") << qint64(140) << QStringList{} << false
                                           << 100;
        QTest::newRow("negative rating") << QStringLiteral("Zanzibar") << qint64(-5) << QStringList{} << false << 0;
    }
    void score() {
        QFETCH(QString, term);
        QFETCH(qint64, rating);
        QFETCH(QStringList, known);
        QFETCH(bool, inGlossaryKnown);
        QFETCH(int, expected);
        UserProfile profile;
        for (const QString &k : known)
            profile.markKnown(k);
        ContextPack pack;
        if (inGlossaryKnown) {
            // The entry is stored in upper case while the candidate isn't, so these rows also need
            // the glossary lookup to ignore case.
            pack.glossary.push_back(GlossaryEntry(term.toUpper(), QStringLiteral("m"), std::nullopt, true));
        }
        QCOMPARE(policy.score(candidate(term, rating), profile, pack), expected);
    }

    // Only the first glossary entry with the term's key decides.
    void firstGlossaryEntryDecides() {
        // All three spellings fold to the same key. The first entry isn't marked known, so 70
        // stands; if the second one counted, the score would be 70 - 45 = 25.
        ContextPack pack;
        pack.glossary.push_back(GlossaryEntry(QStringLiteral("Blue Bird"), QString(), std::nullopt, false));
        pack.glossary.push_back(GlossaryEntry(QStringLiteral("bluebird"), QString(), std::nullopt, true));
        QCOMPARE(policy.score(candidate(QStringLiteral("BlueBird"), 70), UserProfile(), pack), 70);
    }

    void select_data() {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("ratings");
        QTest::addColumn<double>("sinceLastHint"); // < 0: no hint yet
        QTest::addColumn<QStringList>("expected");

        const QList<int> three{70, 90, 65};
        // Ratings 70, 90 and 65 belong to term0, term1 and term2. All three reach 60, but one
        // reply gives at most two picks, best first, so term2 is left out.
        QTest::newRow("best two of three") << 60 << three << -1.0 << QStringList{"term1=90", "term0=70"};
        QTest::newRow("below threshold dropped") << 75 << three << -1.0 << QStringList{"term1=90"};
        QTest::newRow("threshold is inclusive") << 65 << three << -1.0 << QStringList{"term1=90", "term0=70"};
        QTest::newRow("inside the gap: only a strong one") << 60 << three << 3.0 << QStringList{"term1=90"};
        // Three seconds after a hint the gap of 8 still runs, and reaching the normal threshold
        // isn't enough. 84 gives no pick at all, while 85 in the next row gets through alone.
        QTest::newRow("inside the gap: 84 is not strong") << 60 << QList<int>{70, 84, 65} << 3.0 << QStringList{};
        QTest::newRow("inside the gap: 85 is strong") << 60 << QList<int>{70, 85, 65} << 3.0 << QStringList{"term1=85"};
        // The gap has ended once exactly 8 have passed, so the normal threshold and the limit of
        // two apply again.
        QTest::newRow("gap just over") << 60 << three << 8.0 << QStringList{"term1=90", "term0=70"};
        // With equal scores the earlier candidate must win, so the ordering has to be stable:
        // term0 and term1 stay and term2 is cut.
        QTest::newRow("equal scores keep reply order") << 60 << QList<int>{80, 80, 80} << -1.0
                                                       << QStringList{"term0=80", "term1=80"};
        QTest::newRow("threshold 0 keeps zero scores") << 0 << QList<int>{0} << -1.0 << QStringList{"term0=0"};
    }
    void select() {
        QFETCH(int, threshold);
        QFETCH(QList<int>, ratings);
        QFETCH(double, sinceLastHint);
        QFETCH(QStringList, expected);
        std::vector<TermCandidate> cs;
        for (int i = 0; i < ratings.size(); ++i)
            cs.push_back(candidate(QStringLiteral("term%1").arg(i), ratings[i]));
        const HintPolicy p{threshold, 8, 45};
        const double now = 100;
        // A negative column value becomes an empty optional, meaning no hint so far. Otherwise the
        // last hint is placed before `now`: 3.0 gives 100 - 3 = 97.
        const auto last = sinceLastHint < 0 ? std::optional<double>() : std::optional<double>(now - sinceLastHint);
        QCOMPARE(terms(p.select(cs, UserProfile(), ContextPack(), {}, last, now)), expected);
    }

    // Two spellings of one name in one reply give one pick (the better one),
    // and a key already hinted gives none; empty keys never count.
    void spellingsShareOneKey() {
        // "Data Dog" and "datadog" share a key, so 88 beats 70 and the loser doesn't use up the
        // second place. "--" has no letters or digits to form a key and is passed over in spite of
        // its 99.
        std::vector<TermCandidate> cs{candidate(QStringLiteral("Data Dog"), 70), candidate(QStringLiteral("datadog"), 88),
                                      candidate(QStringLiteral("--"), 99), candidate(QStringLiteral("Zanzibar"), 65)};
        QCOMPARE(terms(policy.select(cs, UserProfile(), ContextPack(), {}, std::nullopt, 0)),
                 (QStringList{"datadog=88", "Zanzibar=65"}));
        // The set holds keys rather than terms as written, so "datadog" blocks both spellings and
        // leaves Zanzibar alone.
        QCOMPARE(terms(policy.select(cs, UserProfile(), ContextPack(), {QStringLiteral("datadog")}, std::nullopt, 0)),
                 (QStringList{"Zanzibar=65"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestHintPolicy)
} // namespace tst_hintpolicy

#include "tst_hintpolicy.moc"
