// Whether a saved meeting belongs to another workspace: the signals taken from
// a workspace's memory, the score of a meeting against them, the clear winner.
#include "support/TestMain.h"
#include "memory/MeetingPlacement.h"

#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace {
const QString kMeetingA = QStringLiteral("11111111-1111-1111-1111-111111111111");

using test::meeting;

// Each term is the prefix followed by one letter three times: terms("cur", 3, "c") holds caaa,
// cbbb and cccc. The count must stay within 26, or other characters follow z.
MeetingPlacement::Signals terms(const QString &id, int count, const QString &prefix) {
    MeetingPlacement::Signals s;
    s.id = id;
    for (int i = 0; i < count; ++i)
        s.terms.insert(prefix + QString(QChar('a' + i)).repeated(3));
    return s;
}
// A meeting that mentions the first n terms of `prefix`.
QString mentionsOf(const QString &prefix, int n) {
    // The words are spelled as terms() spells them, so n mentions score n; 0 gives an empty text.
    QStringList words;
    for (int i = 0; i < n; ++i)
        words << prefix + QString(QChar('a' + i)).repeated(3);
    return words.join(" and ");
}
} // namespace

// Signals reduce a workspace's memory to terms and first names, score() counts how many of them a
// meeting mentions, and better() compares those scores to name another workspace, or none when the
// lead is too small.
class TestMeetingPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsFromMemory() {
        LearnedMemory memory;
        // Two letters are too few for a signal: "ok" is dropped, "okr" stays.
        for (const QString t : {"ok", "okr", "a/b testing"})
            memory.terms.insert(t, {});
        for (const QString &p : QStringList{"nora", "Nora Lind", "tim.berg@corp.com", "Ann Lee (Acme Corp)", "Al", "(Acme) Bea", "zed",
                                 "Zoe", QString::fromUtf8("\u00c9mile Roy")})
            memory.people.insert(p, 1);
        const MeetingPlacement::Signals s("w1", memory, "Nora Lind");
        QCOMPARE(s.terms, (QSet<QString>{"okr", "a/b testing"}));
        QCOMPARE(s.people, (QSet<QString>{"tim", "ann", "zoe", "acme)", QString::fromUtf8("\u00e9mile")}));
    }

    void scoreCountsWholeWords() {
        MeetingPlacement::Signals s("w1", {"a/b testing", "okr", "roadmap"}, {"tim"});
        MeetingRecord m = meeting(kMeetingA, {"We ran A B testing on the OKRs", "Tim said so"});
        QCOMPARE(MeetingPlacement::score(m, s), 2); // "okrs" is not "okr"
        // "Roadmap" in the summary adds one; "timeline" does not count as "tim".
        m.summary = MeetingSummary{"The Roadmap.", {"timeline"}, {}, {}, std::nullopt};
        QCOMPARE(MeetingPlacement::score(m, s), 3);
        // The term of a hint counts like spoken text and supplies the "okr" still to be found.
        Hint h;
        h.term = "OKR";
        m.hints.push_back(h);
        QCOMPARE(MeetingPlacement::score(m, s), 4);
    }

    // Terms and the meeting's words are split alike at anything but letters
    // and digits, outside the basic plane too.
    void scoreSplitsWords_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hits");
        const QString script = QString::fromUtf8("\xF0\x9D\x92\x9C"); // a letter of four UTF-8 bytes, two UTF-16 units
        QTest::newRow("punctuation") << "a/b testing" << "Some A-B...testing!" << 1;
        QTest::newRow("digits") << "q3 plan" << "the Q3/plan" << 1;
        QTest::newRow("letter beyond the basic plane") << script + "lpha" << "say " + script + "lpha." << 1;
        // The script letter is part of the word, so "lpha" alone is a different word.
        QTest::newRow("only part of a word") << script + "lpha" << "say lpha" << 0;
        QTest::newRow("emoji separates") << "foo bar" << QString::fromUtf8("foo\xF0\x9F\x98\x80" "bar") << 1;
        QTest::newRow("lone surrogate separates") << "foo bar" << "foo" + QString(QChar(0xD800)) + "bar" << 1;
        // If the stray surrogate were simply removed, "foobar" would match here.
        QTest::newRow("lone surrogate is no letter") << "foobar" << "foo" + QString(QChar(0xDC00)) + "bar" << 0;
        QTest::newRow("separators at both ends") << "--roadmap--" << "(roadmap)" << 1;
        // Nothing is left of such a term once it is split, and it must not match every meeting.
        QTest::newRow("no letters") << "---" << "--- and more" << 0;
    }
    void scoreSplitsWords() {
        QFETCH(QString, term);
        QFETCH(QString, text);
        QFETCH(int, hits);
        const MeetingPlacement::Signals s("w1", {term}, {});
        QCOMPARE(MeetingPlacement::score(meeting(kMeetingA, {text}), s), hits);
    }

    // In these rows the winner leads both the current workspace and the runner-up by at least 4: 6
    // against 2 wins and 5 against 2 does not, 9 against 5 wins and 9 against 6 does not.
    void better_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("others");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 mentions") << 0 << QList<int>{3} << "";
        QTest::newRow("4 mentions") << 0 << QList<int>{4} << "o0";
        QTest::newRow("2 vs 5") << 2 << QList<int>{5} << "";
        QTest::newRow("2 vs 6") << 2 << QList<int>{6} << "o0";
        QTest::newRow("9 and 6") << 0 << QList<int>{9, 6} << "";
        QTest::newRow("9 and 5") << 0 << QList<int>{9, 5} << "o0";
        QTest::newRow("5 then 9") << 0 << QList<int>{5, 9} << "o1";
        QTest::newRow("equal best") << 0 << QList<int>{7, 7} << "";
        QTest::newRow("none") << 0 << QList<int>{} << "";
    }
    void better() {
        QFETCH(int, current);
        QFETCH(QList<int>, others);
        QFETCH(QString, expected);
        // Each workspace has its own terms; the meeting mentions as many of each as its score.
        QStringList text{mentionsOf("c", current)};
        std::vector<MeetingPlacement::Signals> list;
        for (int i = 0; i < others.size(); ++i) {
            // The index in the prefix keeps the vocabularies apart, so a mention counts for one
            // workspace.
            const QString prefix = QString("o%1x").arg(i);
            list.push_back(terms(QString("o%1").arg(i), 12, prefix));
            text << mentionsOf(prefix, others[i]);
        }
        const MeetingRecord m = meeting(kMeetingA, text);
        // value_or() turns the absence of a winner into the empty string used in the rows.
        QCOMPARE(MeetingPlacement::better(m, terms("cur", 12, "c"), list).value_or(QString()), expected);
    }

    void betterIgnoresCurrentId() {
        const MeetingRecord m = meeting(kMeetingA, {mentionsOf("x", 6)});
        // Carries the current workspace's id and is therefore passed over; under another id its 6
        // hits against 0 would win.
        auto same = terms("cur", 12, "x");
        QVERIFY(!MeetingPlacement::better(m, terms("cur", 3, "c"), {same}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingPlacement)
#include "tst_meetingplacement.moc"
