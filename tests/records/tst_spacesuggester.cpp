/*
 * Pins the scoring that proposes a space for a meeting, through the space chosen and the wording
 * of the reason. A space earns points for words it shares with the meeting, and for people, terms
 * and titles shared with meetings already filed in it. The best space is returned only if it
 * reaches 4 points and at least one and a half times the score of the runner-up. The tests see no
 * scores, so they bracket them: a rival of known score shows whether a total is high enough.
 */
#include "support/TestMain.h"
#include "records/SpaceSuggester.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace {

Space makeSpace(const QString &name, const QString &about = {}) {
    return Space{JSON::newUUID(), name, about, QStringLiteral("blue")};
}

// Each call makes a new id, so two calls are two meetings even with equal content, while a copy of
// a record keeps its id.
MeetingRecord meeting(const QString &title, const QStringList &attendees = {}, const QStringList &terms = {},
                      const std::optional<QString> &spaceID = std::nullopt) {
    std::vector<Hint> hints;
    for (const QString &t : terms) {
        Hint h;
        h.id = JSON::newUUID();
        h.term = t;
        h.explanation = QStringLiteral("x");
        hints.push_back(h);
    }
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                    std::nullopt, attendees, {}, hints, std::nullopt, std::nullopt);
    m.spaceID = spaceID;
    return m;
}

QStringList numbered(const QString &prefix, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << prefix + QString::number(i);
    return out;
}

} // namespace

// QTest runs all slots on one instance of this class, so the values below must stay unchanged; a
// slot that needs a variant copies one first.
class TestSpaceSuggester : public QObject {
    Q_OBJECT
    test::TestEnv env;

    // The worked example: 3 (mentions) + 2 (a person) + 1 (a term) + 2 (similar title) = 8.
    Space payments = makeSpace("Payments", "billing and invoices");
    // Must stay declared after payments, because members are initialised in declaration order and
    // this one reads payments.id.
    MeetingRecord earlier = meeting("Invoices weekly", {"Ana Lee"}, {"Dunning"}, payments.id);
    MeetingRecord fresh = meeting("Invoices review", {"ana lee", "Bo"}, {"dunning"});

private Q_SLOTS:
    // fresh is passed in the history too, but it has no spaceID and so belongs to no space. The
    // reason lists its parts in the order words, people, terms, title.
    void workedExample() {
        auto s = SpaceSuggester::suggest(fresh, {payments}, {earlier, fresh});
        QVERIFY(s);
        QCOMPARE(s->space, payments);
        QCOMPARE(s->reason, QStringLiteral("Mentions invoices, a person from its meetings, 1 shared term, a similar title"));
    }

    void leadOverTheRunnerUp() {
        // A runner-up of 5: 3 for "review" and 2 for the shared person Bo. 8 >= 7.5 stands.
        Space reviews = makeSpace("Review");
        MeetingRecord withBo = meeting("Unrelated sync", {"bo"}, {}, reviews.id);
        auto s = SpaceSuggester::suggest(fresh, {reviews, payments}, {earlier, withBo});
        QVERIFY(s);
        QCOMPARE(s->space.name, QStringLiteral("Payments"));
        // A runner-up of 6 (two shared words): 8 < 9 gives nothing.
        Space six = makeSpace("Review dunning");
        // The second shared word is "dunning", which fresh holds only as a hint term, so the
        // rival's 6 depends on hint terms counting as words.
        QVERIFY(!SpaceSuggester::suggest(fresh, {six, payments}, {earlier}));
    }

    void noSuggestion() {
        MeetingRecord filed = fresh;
        filed.spaceID = payments.id;
        QVERIFY(!SpaceSuggester::suggest(filed, {payments}, {earlier}));
        QVERIFY(!SpaceSuggester::suggest(fresh, {}, {earlier}));
        QVERIFY(!SpaceSuggester::suggest(meeting("Lunch"), {payments}, {earlier}));
    }

    void threshold() {
        // Two shared people: 4 points, proposed.
        Space team = makeSpace("Team");
        MeetingRecord member = meeting("Standup", {"ana", "bo"}, {}, team.id);
        auto s = SpaceSuggester::suggest(meeting("Sync", {"Ana", "BO"}), {team}, {member});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("2 people from its meetings"));
        // One shared word: 3 points, not enough.
        QVERIFY(!SpaceSuggester::suggest(meeting("Pricing call"), {makeSpace("Pricing")}, {}));
    }

    // m shares alpha and beta with six, for 6 points. five gets 3 for gamma and 2 for p1; four
    // gets 2 each for p1 and p2. A lead over 4 takes 4 * 1.5 = 6, which 5 does not reach.
    void leadFactor() {
        // 6 against 4 is proposed (6 >= 6); 5 against 4 is not; equal tops never are.
        Space six = makeSpace("alpha beta");
        Space five = makeSpace("gamma");
        Space four = makeSpace("Delta");
        MeetingRecord fiveMember = meeting("x", {"p1"}, {}, five.id);
        MeetingRecord fourMember = meeting("y", {"p1", "p2"}, {}, four.id);
        MeetingRecord m = meeting("alpha beta gamma", {"p1", "p2"});
        auto s = SpaceSuggester::suggest(m, {four, six}, {fourMember});
        QVERIFY(s);
        QCOMPARE(s->space, six);
        QCOMPARE(s->reason, QStringLiteral("Mentions alpha, beta"));
        QVERIFY(!SpaceSuggester::suggest(m, {four, five}, {fourMember, fiveMember}));
        Space otherSix = makeSpace("beta alpha");
        QVERIFY(!SpaceSuggester::suggest(m, {six, otherSix}, {}));
    }

    // The copy has the same id as self, so it is left out of the team's history. If it counted,
    // the two people alone would give 4 points and the meeting would vote for its own space.
    void membersExcludeTheMeetingItself() {
        Space team = makeSpace("Team");
        MeetingRecord self = meeting("Standup", {"ana", "bo"}, {"sso"});
        MeetingRecord selfInSpace = self;
        selfInSpace.spaceID = team.id; // by some other path
        QVERIFY(!SpaceSuggester::suggest(self, {team}, {selfInSpace}));
    }

    // Attendees are compared as whole strings with only the case folded; no address is split off
    // the name.
    void peopleMatchCaseFoldedOnly() {
        Space team = makeSpace("Team");
        MeetingRecord member = meeting("Standup", {"Ana Lee (ana@example.com)", "Bo Chen"}, {}, team.id);
        // "bo chen" matches "Bo Chen"; the bare "Ana Lee" does not match the entry with an address.
        auto s = SpaceSuggester::suggest(meeting("z", {"Ana Lee", "bo chen"}), {team, makeSpace("unrelated")}, {member});
        QVERIFY(!s); // a single shared person scores 2, below the threshold
        MeetingRecord both = meeting("z", {"ana lee (ana@example.com)", "bo chen"});
        s = SpaceSuggester::suggest(both, {team}, {member});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("2 people from its meetings"));
    }

    // Seven people at 2 points each would be 14; the cap holds them at 8, the worth of four. The
    // reason still gives the real number.
    void peopleAreCappedButCounted() {
        Space team = makeSpace("Team");
        const QStringList seven = numbered("person ", 7);
        auto s = SpaceSuggester::suggest(meeting("a", seven), {team}, {meeting("b", seven, {}, team.id)});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("7 people from its meetings"));
        // 8 points (capped): a runner-up of 6 blocks only if the cap did not hold (8 < 9).
        Space six = makeSpace("alpha beta");
        QVERIFY(!SpaceSuggester::suggest(meeting("alpha beta", seven), {team, six}, {meeting("b", seven, {}, team.id)}));
    }

    void termsTrimmedAndCapped() {
        Space team = makeSpace("Team");
        // "SSO!" and "sso" are one term; "single sign-on" is another.
        MeetingRecord member = meeting("b", {}, {"SSO!", "single sign-on", "p99", "SCIM", " DPA "}, team.id);
        // Four shared terms at 1 point each just reach the threshold, so losing one match, such as
        // "(p99)" with "p99", would leave no suggestion at all.
        auto s = SpaceSuggester::suggest(meeting("a", {}, {"sso", "SCIM.", "dpa", "(p99)"}), {team}, {member});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("4 shared terms"));
        // Ten shared terms add 5 points but read as ten.
        const QStringList ten = numbered("term", 10);
        s = SpaceSuggester::suggest(meeting("a", {}, ten), {team}, {meeting("b", {}, ten, team.id)});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("10 shared terms"));
        // Terms of punctuation only share nothing.
        s = SpaceSuggester::suggest(meeting("a", {"p1", "p2"}, {"???", "—"}), {team},
                                    {meeting("b", {"p1", "p2"}, {"!!!", "..."}, team.id)});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("2 people from its meetings"));
    }

    // All three words are shared, for 9 points, but the reason names two: the first in
    // alphabetical order, not in title order, where Stripe leads.
    void mentionsListTwoWordsInOrder() {
        Space payments = makeSpace("Payments", "billing, Stripe");
        MeetingRecord m = meeting("Stripe billing payments");
        auto s = SpaceSuggester::suggest(m, {payments}, {});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("Mentions billing, payments"));
        // 9 points: a runner-up of 6 (two words) is just beaten.
        Space six = makeSpace("stripe payments");
        QVERIFY(SpaceSuggester::suggest(m, {six, payments}, {}));
    }

    // The space's own words are all stop words and earn nothing; 4 points for two people and 2 for
    // the title carry it alone.
    void stopWordSpaceWinsThroughItsMeetings() {
        Space odd = makeSpace("The", "of it");
        MeetingRecord member = meeting("Quarterly planning", {"ana", "bo"}, {}, odd.id);
        auto s = SpaceSuggester::suggest(meeting("Planning", {"ana", "bo"}), {odd}, {member});
        QVERIFY(s);
        QCOMPARE(s->reason, QStringLiteral("2 people from its meetings, a similar title"));
    }

    void recapAndDisplayTitleCount() {
        // The display title of an untitled call is "<app> call": "zoom" is then a word.
        MeetingRecord untitled = meeting(QString());
        MeetingSummary recap;
        recap.summary = QStringLiteral("Renewal talk");
        recap.keyPoints = {QStringLiteral("Discount approved")};
        recap.topics = {QStringLiteral("Procurement")};
        untitled.summary = recap;
        // The set is compared whole: words from the summary, key points and topics join those of
        // the title, in lower case.
        const QSet<QString> w = SpaceSuggester::words(untitled);
        QCOMPARE(w, (QSet<QString>{"zoom", "call", "renewal", "talk", "discount", "approved", "procurement"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSpaceSuggester)
#include "tst_spacesuggester.moc"
