// Speaking statistics from a stored transcript: echoes dropped, share, pace,
// fillers, turns and tips.
#include "support/TestMain.h"
#include "learning/SpeakingStats.h"

#include "base/JSON.h"
#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace {
using Line = MeetingRecord::Line;

// An own line and a call line differ only in the speaker: Line::you marks your side, while someone
// else's name puts the line on the call's side. The time t is in seconds.
Line you(double t, const QString &text) { return test::line(t, text, Line::you); }
Line call(double t, const QString &text) { return test::line(t, text, QStringLiteral("Dana")); }

MeetingRecord meeting(std::vector<Line> lines, int attendees = 0) {
    MeetingRecord m = test::meeting(JSON::newUUID());
    m.transcript = std::move(lines);
    for (int i = 0; i < attendees; ++i)
        m.attendees << QStringLiteral("P%1").arg(i);
    return m;
}

// Joins n copies with single spaces, so the text holds exactly n words as long as the word itself
// has no blank; n = 0 gives an empty string.
QString words(int n, const QString &word = QStringLiteral("word")) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << word;
    return out.join(QLatin1Char(' '));
}

// Fills a result by hand, so the tip rows can sit exactly on a limit without a transcript that
// measures to it. "um" is listed only when the filler rate is above 0, and a pace left out stays
// nullopt, meaning no pace was measured.
SpeakingStats stats(double share, double minutes, double stretch = 0, double fillersPerMinute = 0,
                    std::optional<qint64> pace = std::nullopt) {
    SpeakingStats s;
    s.talkShare = share;
    s.yourMinutes = minutes;
    s.longestStretch = stretch;
    s.fillersPerMinute = fillersPerMinute;
    s.topFillers = fillersPerMinute > 0 ? QStringList{"um"} : QStringList();
    s.wordsPerMinute = pace;
    return s;
}
} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
// The tests either pass a built transcript through SpeakingStats::measure, which gives nullopt
// when there is too little own speech, or hand ready figures to tipsFor.
class TestSpeakingStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // At least three own lines must remain once echoes and blank lines are gone, or there is no
    // result. Each row leaves either two or fewer, or three.
    void tooLittleOwnSpeech_data() {
        QTest::addColumn<std::vector<Line>>("lines");
        QTest::addColumn<bool>("measured");
        const QString said = QStringLiteral("alpha bravo charlie delta echo");
        QTest::newRow("two own lines") << std::vector{you(1, "ok"), you(2, "no")} << false;
        QTest::newRow("three own lines") << std::vector{you(1, "ok"), you(2, "no"), you(3, "yes")} << true;
        // The own lines at 20 s and 12 s share 3 of 5 and 5 of 5 words with the call line at 10 s,
        // so only "ok" is left. The line at 12 s is also stored after the one at 20 s.
        QTest::newRow("two of three are echoes")
            << std::vector{call(10, said), you(20, "alpha bravo charlie foxtrot golf"), you(12, said), you(30, "ok")}
            << false;
        // Sharing 2 of 5 words is too little for an echo, so the line stays and makes three with
        // "ok" and "no".
        QTest::newRow("2 of 5 shared is no echo")
            << std::vector{call(10, said), you(20, "alpha bravo xray yankee zulu"), you(30, "ok"), you(40, "no")}
            << true;
        // The same 3 of 5 shared words as above, but 16 s after the call line instead of 10 s,
        // which is outside the window.
        QTest::newRow("16 s apart is no echo")
            << std::vector{call(10, said), you(26, "alpha bravo charlie foxtrot golf"), you(40, "ok"), you(41, "no")}
            << true;
        // If the blank line counted there would be three own lines and a result; without it there
        // are two.
        QTest::newRow("blank own line dropped, short ones kept whatever the call said")
            << std::vector{call(1, "ok no"), you(2, "ok"), you(3, "no"), you(4, " \t ")} << false;
    }
    void tooLittleOwnSpeech() {
        QFETCH(std::vector<Line>, lines);
        QFETCH(bool, measured);
        QCOMPARE(SpeakingStats::measure(meeting(lines)).has_value(), measured);
    }

    void echoWithinTheWindowIsDropped() {
        // 3 of 5 words shared with a call line 10 s earlier: the own line is an echo.
        const std::vector<Line> lines{call(10, "alpha bravo charlie delta echo"),
                                      you(20, "alpha bravo charlie foxtrot golf"), you(30, "one two three"),
                                      you(40, "four five six"), you(50, "seven eight nine")};
        const std::optional<SpeakingStats> s = SpeakingStats::measure(meeting(lines));
        QVERIFY(s);
        // Had the echo stayed on your side, the share would be 14 of 19 words.
        QCOMPARE(s->talkShare, 9.0 / 14.0); // 9 own words of 14: the echo counts for neither side
    }

    // Neighbouring own lines merge into one turn, so the lines at 0 s and 1 s make a turn of 4 + 6
    // words. A turn lasts until the next call line, but no longer than words / 1.67 + 3 seconds
    // and no shorter than words / 4. The last turn has no line after it, so words / 2.5 takes the
    // place of the gap.
    void turnsAndStretch() {
        // Own turn of 10 words, then the call 60 s later: capped at 10 / 1.67 + 3.
        // Last own turn of 25 words: min(25 / 1.67 + 3, max(25 / 2.5, 6.25)) = 10 s.
        const std::vector<Line> lines{you(0, words(4)), you(1, words(6)), call(60, "fine"), you(70, "ok"),
                                      call(71, "right"), you(80, words(25))};
        const std::optional<SpeakingStats> s = SpeakingStats::measure(meeting(lines));
        QVERIFY(s);
        // About 8.99 s, far below the 60 s gap, so the cap decides.
        const double first = 10 / 1.67 + 3;
        // The cap is about 3.6 s and the floor 0.25 s, so the real gap of 1 s stands.
        const double middle = std::min(1 / 1.67 + 3, std::max(1.0, 0.25)); // ok, 1 s before the call
        QCOMPARE(s->longestStretch, 10.0);
        // 8.99 + 1 + 10 is about 20 s, or 0.33 minutes.
        QVERIFY(qFuzzyCompare(s->yourMinutes, (first + middle + 10) / 60));
        QCOMPARE(s->wordsPerMinute, std::nullopt); // under 30 s of speaking
    }

    void pace_data() {
        QTest::addColumn<int>("ownWords");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<std::optional<qint64>>("pace");
        // Each turn has 100 words in 40 s, between the floor of 25 s and the cap of about 62.9 s,
        // so the turns add up to 2 minutes and 300 / 2 = 150.
        QTest::newRow("300 words in 120 s") << 300 << 120.0 << std::optional<qint64>(150);
        // Three turns of 30 words in 8 s each, just above the floor of 7.5 s, give 24 s in total.
        // That is too short for a pace, whatever the word count.
        QTest::newRow("under 30 s of speaking") << 90 << 24.0 << std::optional<qint64>();
        QTest::newRow("under 90 words a minute") << 60 << 180.0 << std::optional<qint64>();
    }
    void pace() {
        QFETCH(int, ownWords);
        QFETCH(double, seconds);
        QFETCH(std::optional<qint64>, pace);
        // Three own turns, each ended by a call line after exactly its share of the time,
        // with enough words that the cap never binds.
        const int perTurn = ownWords / 3;
        std::vector<Line> lines;
        double t = 0;
        for (int i = 0; i < 3; ++i) {
            lines.push_back(you(t, words(perTurn)));
            lines.push_back(call(t + seconds / 3, "mm"));
            // The next own turn starts 1 s after the call line; that second belongs to the call
            // and adds nothing to your time.
            t += seconds / 3 + 1;
        }
        const std::optional<SpeakingStats> s = SpeakingStats::measure(meeting(lines));
        QVERIFY(s);
        QCOMPARE(s->wordsPerMinute, pace);
    }

    // Matching ignores case and punctuation but takes whole words, so "umbrella" is no "um". The
    // "like" in "i like it" is not counted either; the two that count are set off by commas.
    void fillers() {
        const std::vector<Line> lines{you(1, "Um, like, you know"), you(2, "i like it, umbrella"),
                                      you(3, "Uh... um? uh!, Like, so"), you(4, "UH, I mean it. Is it?")};
        const std::optional<SpeakingStats> s = SpeakingStats::measure(meeting(lines));
        QVERIFY(s);
        // um 2, uh 3, like 2, you know 1, i mean 1
        QCOMPARE(s->fillerCount, qint64(9));
        // At most three are named, the most frequent first; "like" and "um" tie at 2 and go in
        // alphabetical order.
        QCOMPARE(s->topFillers, (QStringList{"uh", "like", "um"}));
        // "Is it?" closes its line and counts; the mark after "um" in the middle of a line does
        // not.
        QCOMPARE(s->questionsAsked, qint64(1));
        // The divisor is at least 0.1 minute, so a few seconds of speech can't inflate the rate
        // without bound.
        QCOMPARE(s->fillersPerMinute, 9 / std::max(0.1, s->yourMinutes));
    }

    // "um" is said first but "uh" leads, so a tie is settled by the alphabet and not by first use.
    // Three own lines are needed here, since the result is dereferenced without a check.
    void fillerTies() {
        const std::vector<Line> lines{you(1, "um um um"), you(2, "uh uh uh"), you(3, "like, ok")};
        QCOMPARE(SpeakingStats::measure(meeting(lines))->topFillers, (QStringList{"uh", "um", "like"}));
    }

    // Most rows come in pairs around a limit. A share of 0.6 is fine between two people but not
    // among three, and an empty attendee list is treated like a group.
    void tips_data() {
        QTest::addColumn<SpeakingStats>("stats");
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("tips");
        QTest::newRow("0.6 with two people") << stats(0.6, 5) << 2 << QStringList();
        QTest::newRow("0.6 with three people") << stats(0.6, 5) << 3
                                               << QStringList{"You did 60% of the talking. Ask a question and leave room for others."};
        QTest::newRow("0.6 with nobody listed") << stats(0.6, 5) << 0
                                                << QStringList{"You did 60% of the talking. Ask a question and leave room for others."};
        QTest::newRow("little, 1.2 minutes") << stats(0.05, 1.2) << 3
                                             << QStringList{"You said little this time (5% of the talking). Share one view or question early."};
        QTest::newRow("little, 1.5 minutes") << stats(0.05, 1.5) << 3 << QStringList();
        // 121.7 s is cut to 121 whole seconds, 2 * 60 + 1; rounding would show 2:02.
        QTest::newRow("stretch 121.7 s") << stats(0.3, 5, 121.7) << 3
                                         << QStringList{"Your longest stretch ran 2:01. Pause for questions after a minute or so."};
        // Unlike the stretch, the filler rate is rounded: 4.5 becomes 5.
        QTest::newRow("fillers") << stats(0.3, 5, 0, 4.5) << 3
                                 << QStringList{"About 5 filler words a minute, mostly \u201Cum\u201D. A short pause works better."};
        // The paces from 110 to 185 give no tip; the rows test both ends and the first value
        // beyond each.
        QTest::newRow("pace 186") << stats(0.3, 5, 0, 0, 186) << 3
                                  << QStringList{"You spoke fast (about 186 words a minute). Slow down on key points."};
        QTest::newRow("pace 185") << stats(0.3, 5, 0, 0, 185) << 3 << QStringList();
        QTest::newRow("pace 110") << stats(0.3, 5, 0, 0, 110) << 3 << QStringList();
        QTest::newRow("pace 109") << stats(0.3, 5, 0, 0, 109) << 3
                                  << QStringList{"Your pace was slow (about 109 words a minute). Lead with the point."};
        // Tips that apply together keep a fixed order: share, stretch, fillers, pace.
        QTest::newRow("all in order") << stats(0.8, 5, 300, 6, 200) << 1
                                      << QStringList{"You did 80% of the talking. Ask a question and leave room for others.",
                                                     "Your longest stretch ran 5:00. Pause for questions after a minute or so.",
                                                     "About 6 filler words a minute, mostly \u201Cum\u201D. A short pause works better.",
                                                     "You spoke fast (about 200 words a minute). Slow down on key points."};
    }
    void tips() {
        QFETCH(SpeakingStats, stats);
        QFETCH(int, people);
        QFETCH(QStringList, tips);
        QCOMPARE(SpeakingStats::tipsFor(stats, people), tips);
    }

    void emptyLongAndDamagedTranscripts() {
        QVERIFY(!SpeakingStats::measure(meeting({})));
        // Every third line is yours, 2 s from its neighbours. The two sentences have no word in
        // common and each number is used once, so no line is an echo and the share must lie
        // strictly between 0 and 1.
        std::vector<Line> many;
        for (int i = 0; i < 20'000; ++i)
            many.push_back(i % 3 == 0 ? you(i * 2.0, "we should review budget numbers " + QString::number(i))
                                      : call(i * 2.0, "the migration ships on friday " + QString::number(i)));
        const std::optional<SpeakingStats> s = SpeakingStats::measure(meeting(many));
        QVERIFY(s);
        QVERIFY(s->talkShare > 0 && s->talkShare < 1);
        // NaN compares false with every number, which can upset sorting and gap arithmetic. The
        // three lines with real times are enough for a result whether or not the first one counts.
        const std::vector<Line> lines{you(std::nan(""), "ok"), you(1, "a"), you(2, "b"), you(3, "c")};
        QVERIFY(SpeakingStats::measure(meeting(lines)));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSpeakingStats)
#include "tst_speakingstats.moc"
