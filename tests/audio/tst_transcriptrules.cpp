/*
 * Checks the text rules applied to meeting transcripts: dropping microphone lines that repeat the
 * call, guessing who speaks after a hand-off, reading transcript files and replacing misheard
 * phrases. Most tests take their input from tables and compare the complete result, so lines that
 * must stay untouched are checked along with those that change. Lines are built by small helpers
 * that differ in whether the speaker is set. The last test also writes corrections to disk and
 * reads them back.
 */
#include "support/TestMain.h"
#include "audio/Correction.h"
#include "audio/EchoFilter.h"
#include "audio/SpeakerGuess.h"
#include "audio/TranscriptFile.h"
#include "base/JSON.h"
#include "records/JSONListStore.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using Line = MeetingRecord::Line;

namespace {
// With no speaker set, the line counts as coming from the call. The echo rules compare the user's
// own lines against lines like this one.
Line call(double t, const QString &text) { return Line{t, text, std::nullopt, std::nullopt}; }
Line you(double t, const QString &text) { return Line{t, text, Line::you, std::nullopt}; }

// Each call makes a new id, so two corrections with the same words still differ. The fixed UTC
// time lets the file test compare the saved text exactly.
Correction fix(const QString &heard, const QString &correct) {
    return Correction{JSON::newUUID(), heard, correct, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
}

// Joins the guesses into one string, with "-" for a line that has none. Comparing "-|Anna|-"
// checks every position and the number of lines at once.
QString guessesOf(const std::vector<Line> &lines) {
    QStringList out;
    for (const auto &l : lines)
        out.append(l.guess.value_or(QStringLiteral("-")));
    return out.join(QLatin1Char('|'));
}
} // namespace

class TestTranscriptRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- echo removal ----
    void echoTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("echo");
        // call line at 100 s: "Let's look at the quarterly numbers now"
        QTest::newRow("3 words all heard 3 s later") << "the quarterly numbers" << 103.0 << true;
        QTest::newRow("no call line within 20 s") << "the quarterly numbers" << 125.0 << false;
        QTest::newRow("one word 8 s away") << "numbers" << 108.0 << true;
        // A single word matches by chance more easily, so it gets a shorter reach: 8 s away still
        // counts and 12 s does not, though both lie within the 20 s allowed to longer texts.
        QTest::newRow("one word 12 s away") << "numbers" << 112.0 << false;
        QTest::newRow("short text with a word not heard") << "numbers please" << 101.0 << false;
        // Text without letters or digits has no words to compare and counts as an echo whatever
        // its time, here 400 s from the call line.
        QTest::newRow("only punctuation") << "…" << 500.0 << true;
        QTest::newRow("exclamation") << "!" << 100.0 << true;
        // Heard are "look", "at" and "numbers"; "my" and "idea" are not. That gives 3 / 5 = 0.6,
        // which is enough, while the next row reaches only 0.4.
        QTest::newRow("60 % of the words heard") << "look at numbers my idea" << 104.0 << true;   // 3 of 5
        QTest::newRow("40 % of the words heard") << "look numbers my own idea" << 104.0 << false; // 2 of 5
        // The 20 s limit is inclusive: 120 - 100 is exactly 20.
        QTest::newRow("20 s is still near") << "look at the numbers" << 120.0 << true;
        QTest::newRow("a repeated word counts once") << "numbers numbers numbers" << 108.0 << true;
        QTest::newRow("upper case heard") << "THE QUARTERLY NUMBERS" << 103.0 << true;
    }
    void echoTest() {
        QFETCH(QString, text);
        QFETCH(double, time);
        QFETCH(bool, echo);
        // The second line is the user's own and must not serve as a source. It holds both words of
        // "numbers please", so matching against it would turn that row into an echo.
        const std::vector<Line> lines = {call(100.0, "Let's look at the quarterly numbers now"),
                                         you(103.0, "numbers please my own words")};
        QCOMPARE(EchoFilter::isEcho(text, time, lines), echo);
    }

    void wordsAreLowerCasedLetterAndDigitRuns() {
        QCOMPARE(EchoFilter::words("Let's meet at 10:30!"),
                 (QSet<QString>{"let", "s", "meet", "at", "10", "30"}));
        QCOMPARE(EchoFilter::words("Über-Größe, ÜBER"), (QSet<QString>{"über", "größe"}));
        // The text has seven runs of letters and digits, but "MEET" and "meet" are one word once
        // case is ignored, so six remain.
        QCOMPARE(EchoFilter::wordCount(u"Let's MEET at 10:30! meet"), 6);
        // As many words as a line can hold, past one block of 64 units, as
        // UTF-16 and as a stored line's UTF-8.
        const QString crowded = "a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9";
        // 36 one-character words and the 35 spaces between them make 71 units.
        QCOMPARE(crowded.size(), 71);
        QCOMPARE(EchoFilter::wordCount(crowded), 36);
        // The view below does not own its bytes, so the array needs a name that outlives the call.
        const QByteArray utf8 = crowded.toUtf8();
        QCOMPARE(EchoFilter::wordCount(QUtf8StringView(utf8)), 36);
    }

    void removingEchoes_data() {
        QTest::addColumn<int>("youLines");
        QTest::addColumn<int>("echoes");
        QTest::addColumn<int>("shortOthers");
        QTest::addColumn<int>("kept");
        // Seven of ten lines are echoes, so the two short lines go as well and just the one long
        // line is left. At six of ten, in the next row, the two short and two long lines all stay.
        QTest::newRow("70 % of 10: short others go") << 10 << 7 << 2 << 1;
        QTest::newRow("60 % of 10: others stay") << 10 << 6 << 2 << 4;
        // Six of seven is about 86 %, well over the share that removes short lines above, yet the
        // short line stays because there are too few lines to judge by.
        QTest::newRow("6 of 7: fewer than 8 lines, the seventh stays") << 7 << 6 << 1 << 1;
        QTest::newRow("no echo") << 3 << 0 << 3 << 3;
    }
    void removingEchoes() {
        QFETCH(int, youLines);
        QFETCH(int, echoes);
        QFETCH(int, shortOthers);
        QFETCH(int, kept);
        MeetingRecord r;
        r.title = "Weekly";
        // At 0 s this is within 20 s of each line added below, which start at 1 s and end at 10 s
        // at the latest. Time therefore never decides the outcome, only the words do.
        r.transcript.push_back(call(0, "alpha bravo charlie delta echo foxtrot golf"));
        for (int i = 0; i < youLines; ++i) {
            const double t = 1.0 + i;
            if (i < echoes)
                r.transcript.push_back(you(t, "alpha bravo charlie"));
            else if (i < echoes + shortOthers)
                r.transcript.push_back(you(t, "my own words"));
            else
                r.transcript.push_back(you(t, "here are six distinct words of mine"));
        }
        const MeetingRecord cleaned = EchoFilter::removingEchoes(r);
        // The extra one is the call line, which is never removed.
        QCOMPARE(int(cleaned.transcript.size()), 1 + kept);
        QCOMPARE(cleaned.transcript.front(), r.transcript.front());
        QCOMPARE(cleaned.title, r.title);
    }

    // Call lines out of time order, letters beyond ASCII and beyond the BMP.
    void removingEchoesFromUnorderedMixedText() {
        // The line at 150 s repeats words from the call at 300 s but is too far from it, so it
        // stays. The lines at 302, 101 and 303 s each follow a matching call line closely and go.
        // A search that took the call lines to be sorted by time could miss one of them.
        const std::vector<Line> lines = {call(300, "Über-Größe 𝐀𝐁𝐂 läuft schnell"),
                                         you(302, "ÜBER läuft schnell"),
                                         call(100, "alpha bravo charlie"),
                                         you(150, "über läuft schnell"),
                                         you(101, "Alpha BRAVO"),
                                         you(303, "𝐀𝐁𝐂")};
        const std::vector<Line> kept = EchoFilter::withoutEchoes(lines);
        QCOMPARE(kept.size(), size_t(3));
        // What is kept stays in input order and is not sorted by time: 300, 100, 150.
        QCOMPARE(kept[0], lines[0]);
        QCOMPARE(kept[1], lines[2]);
        QCOMPARE(kept[2], lines[3]);
    }

    // ---- speaker guesses ----
    void handoff_data() {
        QTest::addColumn<QString>("text");
        // 0 means no hand-off, 1 a hand-off to a named person and 2 a hand-off without a name. The
        // numbers must match the order of the kind enum in SpeakerGuess.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("name first") << "Thanks. Anna, go ahead" << 1 << "Anna";
        QTest::newRow("name first with um") << "Ben, um, you're up" << 1 << "Ben";
        QTest::newRow("name last") << "and now over to Ben" << 1 << "Ben";
        QTest::newRow("let's hear from") << "Let's hear from O'Neil about it" << 1 << "O'Neil";
        // "So" is capitalised and stands where a name would, so the capital alone cannot decide.
        QTest::newRow("stop word is no name") << "So, go ahead" << 0 << "";
        QTest::newRow("unnamed") << "You can go ahead" << 2 << "";
        // Gives no hand-off at all rather than an unnamed one, which would wipe out the current
        // guess.
        QTest::newRow("lower-case name") << "over to ben" << 0 << "";
        QTest::newRow("over to you") << "and with that, over to you" << 2 << "";
        QTest::newRow("nothing") << "the numbers look fine" << 0 << "";
        QTest::newRow("any case") << "OK. BEN, YOU'RE UP" << 1 << "BEN";
        QTest::newRow("next up") << "next up is Priya" << 1 << "Priya";
        // The long s is a different character that folds to "s", so the phrase has to be matched
        // by case folding.
        QTest::newRow("long s matches s in any case") << "now we paſs it to Dana" << 1 << "Dana";
    }
    void handoff() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, name);
        const auto h = SpeakerGuess::handoff(text);
        QCOMPARE(int(h.kind), kind);
        QCOMPARE(h.name, name);
    }

    void guesses_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        // "You" is a marker that the test body turns into one of the user's own lines. The
        // two-word line gets no guess, but neither it nor the user's line ends Anna's turn, so the
        // last line is hers again.
        const QStringList afterAnna = {"Thanks. Anna, go ahead", "so this week I finished the importer work",
                                       "short one", "You", "and the tests are green again now"};
        QTest::newRow("named hand-off, long lines only")
            << QStringList{"Anna Smith", "Ben Ode"} << afterAnna << "-|Anna|-|keep|Anna";
        // "Anna" fits two different people here, so no guess is made rather than a random one.
        QTest::newRow("ambiguous first name")
            << QStringList{"Anna Smith", "Anna Jones"} << afterAnna << "-|-|-|keep|-";
        QTest::newRow("repeats and a one-word entry are one person")
            << QStringList{"Anna", "Anna Smith", "Anna Smith"} << afterAnna << "-|Anna|-|keep|Anna";
        // Zed is not among the names, but the floor has clearly passed on, so Anna must not be
        // credited with the last line.
        QTest::newRow("someone unknown clears")
            << QStringList{"Anna Smith"}
            << QStringList{"Anna, go ahead", "one two three four five", "over to Zed", "one two three four five"}
            << "-|Anna|-|-";
        QTest::newRow("unnamed hand-off clears")
            << QStringList{"Anna Smith"}
            << QStringList{"Anna, go ahead", "one two three four five", "You can go ahead", "one two three four five"}
            << "-|Anna|-|-";
    }
    void guesses() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        std::vector<Line> lines;
        for (int i = 0; i < texts.size(); ++i) {
            // Old guesses are planted on purpose. "keep" on the user's line must survive, while
            // "stale" on the other lines must be replaced or cleared, even where no new guess is
            // found.
            if (texts[i] == "You")
                lines.push_back(Line{double(i), "my own line with many words here", Line::you, QStringLiteral("keep")});
            else
                lines.push_back(Line{double(i), texts[i], std::nullopt, QStringLiteral("stale")});
        }
        const auto out = SpeakerGuess::apply(lines, names);
        QCOMPARE(guessesOf(out), expected);
        // Only guesses may change. The comparison above has already settled the number of lines,
        // so the index is valid for both lists.
        for (size_t i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].text, lines[i].text);
            QCOMPARE(out[i].time, lines[i].time);
        }
        // The result must not depend on the order in which the participants are listed.
        QStringList reversed = names;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(guessesOf(SpeakerGuess::apply(lines, reversed)), expected);
    }

    // ---- transcript files ----
    void timestamps_data() {
        QTest::addColumn<QString>("line");
        // A value of -1 stands for a line without a readable timestamp; the test body then expects
        // an empty result and skips the other checks.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("rest");
        QTest::newRow("m:s") << "[01:02] hi" << 62.0 << "hi";
        // 1 * 3600 + 2 * 60 + 3.5 = 3723.5. The rest of the line comes back without its outer
        // spaces.
        QTest::newRow("h:m:s with fraction") << "[1:02:03.5]   text " << 3723.5 << "text";
        QTest::newRow("no range limit") << "[0:75]" << 75.0 << "";
        QTest::newRow("one piece") << "[12] x" << -1.0 << "";
        QTest::newRow("letters") << "[a:b] x" << -1.0 << "";
        QTest::newRow("four pieces") << "[1:2:3:4] x" << -1.0 << "";
        QTest::newRow("no bracket") << "01:02 x" << -1.0 << "";
    }
    void timestamps() {
        QFETCH(QString, line);
        QFETCH(double, seconds);
        QFETCH(QString, rest);
        const auto got = TranscriptFile::leadingTimestamp(line);
        if (seconds < 0) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(got->first, seconds);
        QCOMPARE(got->second, rest);
    }

    void parse() {
        // Nine lines give six segments: the "#" line, the blank line and the speaker label with
        // nothing after it yield none. Both kinds of line ending are mixed in.
        const QString text = "# exported by some tool\r\n"
                             "[00:00:05] Anna: Hello everyone\r\n"
                             "   \r\n"
                             "Good morning\r\n"
                             "[00:00:04] Ben: Thanks\n"
                             "Note: the meeting was moved to Friday because of the holiday\n"
                             "We decided the following things about the launch: two dates\n"
                             "Anna:\n"
                             "[5] Hello\n";
        const auto segs = TranscriptFile::parse(text);
        QCOMPARE(int(segs.size()), 6);
        // The outer parentheses are needed because the preprocessor would split the macro's
        // arguments at the comma inside the braces.
        QCOMPARE(segs[0], (TranscriptSegment{"Hello everyone", 5.0}));
        // A line without a stamp takes the running clock, which moved on by 0.8 s after the two
        // words at 5.0.
        QCOMPARE(segs[1], (TranscriptSegment{"Good morning", 5.8}));
        QCOMPARE(segs[2].text, "Thanks");
        // The clock stands at 5.8 + 0.8 = 6.6, so the stamp of 4 s is passed over. Such sums are
        // not exact in binary, hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(segs[2].time, 6.6)); // a stamp earlier than the clock keeps it
        QCOMPARE(segs[3].text, "the meeting was moved to Friday because of the holiday");
        // The words before this colon are too long for a speaker label, so they stay. "Note:"
        // above was short enough to be taken for one and removed.
        QCOMPARE(segs[4].text, "We decided the following things about the launch: two dates");
        QCOMPARE(segs[5].text, "[5] Hello");
        for (size_t i = 1; i < segs.size(); ++i)
            QVERIFY(segs[i].time >= segs[i - 1].time);
        QVERIFY(TranscriptFile::parse("").empty());
    }

    // ---- corrections ----
    void correctText_data() {
        QTest::addColumn<QList<QStringList>>("corrections");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case-insensitive, replaced as stored")
            << QList<QStringList>{{"cooper netties", "Kubernetes"}} << "we moved to Cooper Netties last year"
            << "we moved to Kubernetes last year";
        QTest::newRow("whole words only") << QList<QStringList>{{"api", "API"}} << "apis and rapid, the api, and"
                                          << "apis and rapid, the API, and";
        // Applied in list order, "cube" would turn the text into "Kube control" and the longer
        // phrase would no longer be found.
        QTest::newRow("longer phrase first")
            << QList<QStringList>{{"cube", "Kube"}, {"cube control", "kubectl"}} << "run cube control now, cube"
            << "run kubectl now, Kube";
        // "$1" and "\1" can mean captured groups in replacement text; here they must come out as
        // typed.
        QTest::newRow("dollar taken literally") << QList<QStringList>{{"price", "$1 \\1"}} << "the price"
                                                << "the $1 \\1";
        QTest::newRow("blank heard ignored") << QList<QStringList>{{"   ", "X"}} << "a b" << "a b";
        // Corrections work on each other's results: the phrase becomes "C++", which the second
        // entry turns into "C++20". The match must also end properly after "+", which is no
        // letter.
        QTest::newRow("symbols in the phrase") << QList<QStringList>{{"c plus plus", "C++"}, {"C++", "C++20"}}
                                               << "we use c plus plus" << "we use C++20";
        QTest::newRow("phrase trimmed") << QList<QStringList>{{" net retention\t", "NRR"}} << "our net retention"
                                        << "our NRR";
        // The accented letter belongs to the word, so the "ap" in "éap" is not a whole word and
        // stays.
        QTest::newRow("other scripts are letters") << QList<QStringList>{{"ap", "AP"}} << "éap ap" << "éap AP";
    }
    void correctText() {
        QFETCH(QList<QStringList>, corrections);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::vector<Correction> list;
        for (const auto &c : corrections)
            list.push_back(fix(c[0], c[1]));
        QCOMPARE(Correction::apply(list, text), expected);
    }

    void correctRecord() {
        MeetingRecord r;
        r.title = "cooper netties sync";
        r.transcript = {Line{3, "cooper netties is down", std::nullopt, QStringLiteral("Anna")}};
        Hint h;
        h.term = "cooper netties";
        h.explanation = "cooper netties runs containers";
        h.reason = "cooper netties";
        r.hints = {h};
        MeetingSummary s;
        s.summary = "cooper netties";
        s.keyPoints = {"cooper netties"};
        s.actionItems = {"Ben: fix cooper netties"};
        s.topics = {"cooper netties"};
        r.summary = s;
        const MeetingRecord out = Correction::apply({fix("cooper netties", "Kubernetes")}, r);
        QCOMPARE(out.transcript[0].text, "Kubernetes is down");
        QCOMPARE(out.transcript[0].guess, std::optional<QString>("Anna"));
        QCOMPARE(out.hints[0].term, "Kubernetes");
        QCOMPARE(out.hints[0].explanation, "Kubernetes runs containers");
        // The reason, the topics and the title keep the misheard words; the transcript, term,
        // explanation, summary, key points and action items are corrected. The same phrase is put
        // in all of them so that a field treated wrongly shows up.
        QCOMPARE(out.hints[0].reason, "cooper netties");
        QCOMPARE(out.summary->summary, "Kubernetes");
        QCOMPARE(out.summary->keyPoints, QStringList{"Kubernetes"});
        QCOMPARE(out.summary->actionItems, QStringList{"Ben: fix Kubernetes"});
        QCOMPARE(out.summary->topics, QStringList{"cooper netties"});
        QCOMPARE(out.title, r.title);
        QCOMPARE(Correction::apply({}, r), r);
    }

    void correctionsFileRoundTripsAndRejectsIncompleteRecords() {
        test::TestEnv env;
        JSONListStore<Correction> store(env.root(), Correction::fileName);
        const std::vector<Correction> list = {fix("cube", "Kube"), fix("api", "API")};
        QVERIFY(store.save(list));
        QCOMPARE(store.load(), list);
        const QJsonObject saved = list[0].toJson();
        // QJsonObject returns its keys sorted, so this list is alphabetical and does not show the
        // order of writing.
        QCOMPARE(saved.keys(), (QStringList{"correct", "createdAt", "heard", "id"}));
        QCOMPARE(saved.value("createdAt").toString(), "2026-03-02T09:00:00Z");
        for (const QString &key : saved.keys()) {
            // A fresh copy for each round leaves exactly one field missing, which shows that each
            // of the four is required on its own.
            QJsonObject missing = saved;
            missing.remove(key);
            QVERIFY_THROWS_EXCEPTION(DecodeError, Correction::fromJson(missing));
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTranscriptRules)
#include "tst_transcriptrules.moc"
