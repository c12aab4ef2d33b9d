/*
 * Checks the step from meetings to a glossary, and from there to a short learning list.
 * TermIndex::build goes through the meetings from oldest to newest and folds hints whose terms
 * share a key into one entry, marked known or not from the user's profile. TermIndex::toLearn then
 * scores entries and keeps the best few. Several tests pass the meetings newest first, so a fold
 * that trusted input order would fail. The scoring test makes its entries by hand, and the last
 * slot runs both steps together.
 */
#include "support/TestMain.h"
#include "records/TermIndex.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace {

// Times are counted in days from this fixed point, so the results do not depend on the clock.
const QDateTime day0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// The default of 70 lies between the rating limits 60 and 80, so a plain hint is rated MaybeNew.
Hint hint(const QString &term, qint64 unfamiliarity = 70, const QString &explanation = QStringLiteral("meaning")) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = explanation;
    h.unfamiliarity = unfamiliarity;
    h.reason = QStringLiteral("r");
    return h;
}

MeetingRecord meeting(int day, std::vector<Hint> hints) {
    return MeetingRecord(JSON::newUUID(), QStringLiteral("m"), QStringLiteral("zoom"), day0.addDays(day), std::nullopt, {}, {},
                         std::move(hints), std::nullopt, std::nullopt);
}

// key and rating are derived with termKey and ratingFor, so a hand-made entry cannot disagree with
// its own term or unfamiliarity.
TermEntry entry(const QString &term, int timesSeen, qint64 unfamiliarity, const QDateTime &lastSeen, bool known = false) {
    TermEntry e;
    e.key = UserProfile::termKey(term);
    e.term = term;
    e.timesSeen = timesSeen;
    e.unfamiliarity = unfamiliarity;
    e.rating = Hint::ratingFor(unfamiliarity);
    e.lastSeen = lastSeen;
    e.known = known;
    return e;
}

// Keeps the order of the entries, so comparing the result also checks the sorting.
QStringList terms(const std::vector<TermEntry> &entries) {
    QStringList out;
    for (const TermEntry &e : entries)
        out << e.term;
    return out;
}

} // namespace

class TestTermIndex : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void emptyInputs() {
        QVERIFY(TermIndex::build({}, UserProfile()).empty());
        QVERIFY(TermIndex::build({meeting(0, {}), meeting(1, {})}, UserProfile()).empty());
    }

    // Case, spaces and hyphens fall out of the key: "Re-Org" and "re org" both become "reorg". The
    // newest spelling is the one shown.
    void spellingsFoldIntoOneEntry() {
        // Given newest first: the fold still runs oldest meeting first.
        MeetingRecord newer = meeting(5, {hint("re org", 40, QString())});
        MeetingRecord older = meeting(1, {hint("Re-Org", 85)});
        auto index = TermIndex::build({newer, older}, UserProfile());
        QCOMPARE(index.size(), size_t(1));
        const TermEntry &e = index[0];
        QCOMPARE(e.key, QStringLiteral("reorg"));
        QCOMPARE(e.term, QStringLiteral("re org"));
        QCOMPARE(e.timesSeen, 2);
        QCOMPARE(e.meetingIDs, (QStringList{older.id, newer.id}));
        QCOMPARE(e.lastSeen, newer.startedAt);
        QCOMPARE(e.latestMeetingID, newer.id);
        QCOMPARE(e.latestHint, newer.hints[0]);
        // The highest unfamiliarity and the last non-empty explanation stay.
        QCOMPARE(e.unfamiliarity, qint64(85));
        QCOMPARE(e.rating, Hint::Rating::LikelyNew);
        QCOMPARE(e.explanation, QStringLiteral("meaning"));
    }

    // The first three hold no letter or digit to build a key from. "C++" survives on its letter
    // alone, with the key "c".
    void termsWithoutLettersOrDigitsAreIgnored() {
        auto index = TermIndex::build({meeting(0, {hint(QString::fromUtf8("—")), hint("???"), hint("  "), hint("C++")})}, UserProfile());
        QCOMPARE(terms(index), QStringList{"C++"});
        QCOMPARE(index[0].key, QStringLiteral("c"));
    }

    void sameMeetingCountsOnce() {
        Hint first = hint("Canary"), second = hint("canary");
        MeetingRecord m = meeting(0, {first, second});
        auto index = TermIndex::build({m}, UserProfile());
        QCOMPARE(index.size(), size_t(1));
        QCOMPARE(index[0].timesSeen, 1);
        QCOMPARE(index[0].meetingIDs, QStringList{m.id});
        // Within one meeting the later hint wins, for its spelling as well as its content.
        QCOMPARE(index[0].latestHint, second);
        QCOMPARE(index[0].term, QStringLiteral("canary"));
        // A copy of a meeting's file is the same meeting, another one between them or not.
        MeetingRecord other = meeting(1, {hint("Canary")});
        MeetingRecord copy = m;
        copy.startedAt = day0.addDays(2);
        MeetingRecord later = meeting(3, {hint("rollout")});
        // By start time the order is m, other, copy, later. copy has m's id, so the canary entry
        // stays at two meetings, but its last date comes from copy and its latest meeting is m
        // again. Because other lies in between, comparing with just the previous meeting would
        // count m twice.
        index = TermIndex::build({later, copy, other, m}, UserProfile());
        QCOMPARE(terms(index), (QStringList{"rollout", "canary"}));
        QCOMPARE(index[1].meetingIDs, (QStringList{m.id, other.id}));
        QCOMPARE(index[1].timesSeen, 2);
        QCOMPARE(index[1].latestMeetingID, m.id);
        QCOMPARE(index[1].lastSeen, copy.startedAt);
    }

    void laterHintsKeepEarlierOptionalValues() {
        Hint rich = hint("SCIM", 60, QStringLiteral("user sync standard"));
        rich.source = QStringLiteral("Wiki");
        rich.heardAs = QStringLiteral("skim");
        rich.research = HintResearch{QStringLiteral("summary"), {}, {}, {}, day0};
        Hint bare = hint("SCIM", 50, QString());
        // bare has no source, heardAs or research and an empty explanation; none of these may
        // erase what rich gave. latestHint is the newest hint as it came, not the merged values.
        auto index = TermIndex::build({meeting(0, {rich}), meeting(1, {bare})}, UserProfile());
        const TermEntry &e = index[0];
        QCOMPARE(e.explanation, QStringLiteral("user sync standard"));
        QCOMPARE(e.source, std::optional<QString>("Wiki"));
        QCOMPARE(e.heardAs, std::optional<QString>("skim"));
        QVERIFY(e.research);
        QCOMPARE(e.research->summary, QStringLiteral("summary"));
        QCOMPARE(e.unfamiliarity, qint64(60));
        QCOMPARE(e.latestHint, bare);

        // Newer present values win.
        Hint newer = hint("SCIM", 10, QStringLiteral("newer"));
        newer.source = QStringLiteral("Docs");
        // Replaces the elements that e refers to, so e must not be used from here on.
        index = TermIndex::build({meeting(0, {rich}), meeting(1, {newer})}, UserProfile());
        QCOMPARE(index[0].explanation, QStringLiteral("newer"));
        QCOMPARE(index[0].source, std::optional<QString>("Docs"));
        QCOMPARE(index[0].heardAs, std::optional<QString>("skim"));
    }

    // The rows sit on both sides of each limit: 80 is the lowest LikelyNew and 60 the lowest
    // MaybeNew.
    void rating_data() {
        QTest::addColumn<qint64>("unfamiliarity");
        QTest::addColumn<int>("rating");
        QTest::newRow("80") << qint64(80) << int(Hint::Rating::LikelyNew);
        QTest::newRow("79") << qint64(79) << int(Hint::Rating::MaybeNew);
        QTest::newRow("60") << qint64(60) << int(Hint::Rating::MaybeNew);
        QTest::newRow("59") << qint64(59) << int(Hint::Rating::ProbablyKnown);
    }
    void rating() {
        QFETCH(qint64, unfamiliarity);
        QFETCH(int, rating);
        QCOMPARE(int(TermIndex::build({meeting(0, {hint("x1", unfamiliarity)})}, UserProfile())[0].rating), rating);
    }

    // Aardvark comes last in spite of its initial, because the date is compared before the term.
    void orderLatestFirstThenTerm() {
        MeetingRecord late = meeting(3, {hint("beta"), hint("Zulu"), hint("alpha")});
        MeetingRecord early = meeting(1, {hint("Aardvark")});
        // Upper-case initials sort before lower-case ones.
        QCOMPARE(terms(TermIndex::build({late, early}, UserProfile())), (QStringList{"Zulu", "alpha", "beta", "Aardvark"}));
    }

    void knownFollowsTheProfile_data() {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("term");
        QTest::newRow("normalized") << QStringList{"canary"} << "Canary.";
        QTest::newRow("spacing and hyphens") << QStringList{"re-org"} << "Re Org";
        QTest::newRow("symbols ignored in the key") << QStringList{"c++"} << "C";
        QTest::newRow("unknown") << QStringList{"canary"} << "SCIM";
        QTest::newRow("empty profile") << QStringList{} << "SCIM";
    }
    void knownFollowsTheProfile() {
        QFETCH(QStringList, known);
        QFETCH(QString, term);
        UserProfile profile;
        for (const QString &k : known)
            profile.markKnown(k);
        auto index = TermIndex::build({meeting(0, {hint(term)})}, profile);
        // The expected value is the profile's own answer, so a row passes when index and profile
        // agree on the term.
        QCOMPARE(index[0].known, profile.knows(term));
    }

    // The score is 6 per meeting for up to 5 meetings, plus the unfamiliarity, minus 1.5 per day
    // since last seen for up to 30 days. The entries "known" and "probably" would come to 130 and
    // 89 and lead the list, so their absence shows that they are filtered out, not outscored.
    void toLearnScores() {
        const QDateTime now = day0.addDays(60);
        std::vector<TermEntry> entries = {
            entry("seen3", 3, 70, now.addDays(-10)),  // 18 + 70 - 15 = 73
            entry("seen9", 9, 62, now.addDays(-10)),  // 30 + 62 - 15 = 77 (5 meetings at most)
            entry("old", 1, 100, now.addDays(-45)),   // 6 + 100 - 45 = 61 (30 days at most)
            entry("future", 1, 60, now.addDays(2)),   // 6 + 60 - 0 = 66
            entry("tie", 3, 70, now.addDays(-10)),    // 73, after seen3
            entry("known", 5, 100, now, true),
            entry("probably", 5, 59, now),
        };
        QCOMPARE(terms(TermIndex::toLearn(entries, now, 10)), (QStringList{"seen9", "seen3", "tie", "future", "old"}));
        QCOMPARE(terms(TermIndex::toLearn(entries, now, 2)), (QStringList{"seen9", "seen3"}));
        QVERIFY(TermIndex::toLearn(entries, now, 0).empty());
    }

    void buildThenLearn() {
        // The two together as the screens use them.
        UserProfile profile;
        profile.markKnown("DPA");
        // "SOC 2" and "soc2" share a key and count as two meetings under the newer spelling; DPA
        // is known and drops out.
        std::vector<MeetingRecord> meetings{meeting(0, {hint("DPA", 90), hint("SOC 2", 85)}), meeting(1, {hint("soc2", 85)})};
        auto learn = TermIndex::toLearn(TermIndex::build(meetings, profile), day0.addDays(1), 5);
        QCOMPARE(terms(learn), QStringList{"soc2"});
        QCOMPARE(learn[0].timesSeen, 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTermIndex)
#include "tst_termindex.moc"
