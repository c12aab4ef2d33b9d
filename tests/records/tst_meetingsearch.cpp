// Meeting ranking and transcript quoting shared by the MCP search tool and Ask.
#include "support/TestMain.h"
#include "records/MeetingSearch.h"
#include "base/JSON.h"
#include "base/Keywords.h"
#include "records/MeetingRecord.h"
#include "records/TestRecords.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace doduvadiv;

namespace {

QDateTime day(int d) { return QDateTime(QDate(2026, 2, d), QTime(9, 0), Qt::UTC); }

MeetingRecord meeting(const QString &title, int d, const QStringList &lines = {}, std::optional<QString> recap = {}) {
    std::vector<MeetingRecord::Line> transcript;
    for (qsizetype i = 0; i < lines.size(); ++i)
        transcript.push_back({double(i * 10), lines.at(i), std::nullopt, std::nullopt});
    std::optional<MeetingSummary> summary;
    if (recap)
        summary = MeetingSummary{*recap, {}, {}, {}, std::nullopt};
    return MeetingRecord(JSON::newUUID(), title, QStringLiteral("zoom"), day(d), day(d).addSecs(600), {}, transcript, {},
                         summary, std::nullopt);
}

// wordsOf as first written: a QSet per meeting, each text cut as a whole.
// The collector must give exactly these words.
void referenceWords(const QString &text, QSet<QString> &out) {
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x300 && c.unicode() != 0x130;
    });
    if (!simple) {
        out.unite(Keywords::words(text));
        return;
    }
    QString word;
    auto flush = [&] {
        if (word.size() >= 3)
            out.insert(word);
        word.clear();
    };
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            word += c.toLower();
        else
            flush();
    }
    flush();
}

QStringList sorted(const QSet<QString> &set) {
    QStringList list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

MeetingSearch::MeetingWords referenceWordsOf(const MeetingRecord &m) {
    QStringList terms;
    for (const Hint &h : m.hints)
        terms.append(h.term);
    const QString description = m.displayTitle() + ' ' + (m.summary ? m.summary->summary : QString()) + ' ' +
                                (m.summary ? m.summary->keyPoints.join(' ') : QString()) + ' ' + terms.join(' ') + ' ' +
                                m.attendees.join(' ');
    QSet<QString> inDescription, inTranscript;
    referenceWords(description, inDescription);
    for (const MeetingRecord::Line &line : m.transcript) {
        if (line.isYou()) {
            referenceWords(QStringLiteral("You"), inTranscript);
        } else if (line.guess) {
            referenceWords(*line.guess, inTranscript);
            referenceWords(QStringLiteral("probably"), inTranscript);
        }
        referenceWords(line.text, inTranscript);
    }
    return {sorted(inDescription), sorted(inTranscript)};
}

QStringList titles(const std::vector<MeetingRecord> &meetings) {
    QStringList out;
    for (const auto &m : meetings)
        out.append(m.title);
    return out;
}

} // namespace

class TestMeetingSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void relevantRanking();
    void transcriptCut();
    void sameWordsAsTheMemoryTokenizer_data();
    void sameWordsAsTheMemoryTokenizer();
    void sameWordsOnRandomText();
    void meetingWordsAsReadPlainly();
    void manyDistinctWords();
    void wordsThatLookAlike();
    void asciiBytesAsTheirText();
};

void TestMeetingSearch::relevantRanking() {
    const std::vector<MeetingRecord> meetings{
        meeting(QStringLiteral("Budget planning"), 3),
        meeting(QStringLiteral("Weekly sync"), 5, {QStringLiteral("the budget and the hiring plan")}),
        meeting(QStringLiteral("Hiring plan"), 1),
        meeting(QStringLiteral("Retro"), 4, {QStringLiteral("nothing related")}),
    };
    // Title shares one word (3 points) beats a transcript sharing two (2 points).
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("budget hiring"), meetings, 5)),
             QStringList({"Budget planning", "Hiring plan", "Weekly sync"}));
    // Equal scores: newest first; meetings without a shared word are dropped.
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("plan"), meetings, 5)), QStringList({"Hiring plan", "Weekly sync"}));
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("hiring"), meetings, 5)), QStringList({"Hiring plan", "Weekly sync"}));
    // Hiring plan 3 + 3; Weekly sync 1 + 1 + 1 ties with Budget planning 3 and is newer.
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("budget plan hiring"), meetings, 5)),
             QStringList({"Hiring plan", "Weekly sync", "Budget planning"}));
    // Recency words give the newest meetings whatever their words.
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("What happened YESTERDAY?"), meetings, 2)),
             QStringList({"Weekly sync", "Retro"}));
    // No usable words: the first meetings in the order given.
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("what is it to be?"), meetings, 2)),
             QStringList({"Budget planning", "Weekly sync"}));
    QVERIFY(MeetingSearch::relevant(QStringLiteral("kubernetes"), meetings, 5).empty());
    // The transcript's "You: " prefix is part of its words.
    MeetingRecord mine = meeting(QStringLiteral("Mine"), 2, {QStringLiteral("hello")});
    mine.transcript[0].speaker = QStringLiteral("You");
    QCOMPARE(titles(MeetingSearch::relevant(QStringLiteral("you"), {mine}, 5)), QStringList({"Mine"}));
}

void TestMeetingSearch::transcriptCut() {
    MeetingRecord m = meeting(QStringLiteral("T"), 1,
                              {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("budget talk"), QStringLiteral("three"),
                               QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("Budget again")});
    m.transcript[2].time = 75.9;
    m.transcript[6].time = 3725;
    QCOMPARE(MeetingSearch::transcript(m, QStringLiteral("budget"), false),
             QStringLiteral("[0:10] one\n[1:15] budget talk\n[0:30] three\n[0:50] five\n[62:05] Budget again"));
    QCOMPARE(MeetingSearch::transcript(m, QStringLiteral("kubernetes"), false), QStringLiteral("(no matching lines)"));
    QCOMPARE(MeetingSearch::transcript(m, QStringLiteral("the"), false), QStringLiteral("(no matching lines)"));
    QVERIFY(MeetingSearch::transcript(m, QStringLiteral("x"), true).startsWith(QStringLiteral("[0:00] zero\n[0:10] one\n")));

    MeetingRecord longOne = meeting(QStringLiteral("L"), 1);
    for (int i = 0; i < 1000; ++i)
        longOne.transcript.push_back({double(i), QStringLiteral("budget ") + QString(60, QLatin1Char('x')), std::nullopt, std::nullopt});
    QCOMPARE(MeetingSearch::transcript(longOne, QStringLiteral("budget"), false).size(), 5000);
    QCOMPARE(MeetingSearch::transcript(longOne, QStringLiteral("budget"), true).size(), 40000);
}

void TestMeetingSearch::sameWordsAsTheMemoryTokenizer_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "budget review" << "The BUDGET is tight";
    QTest::newRow("hyphen cuts") << "follow" << "a follow-up call";
    QTest::newRow("apostrophe cuts") << "didn" << "we didn't ship";
    QTest::newRow("short words") << "is it ok" << "is it ok";
    QTest::newRow("stop words") << "meeting about" << "meeting about nothing";
    QTest::newRow("digits") << "2026 q3" << "plan for 2026";
    QTest::newRow("latin-1") << "café" << "Le CAFÉ est fermé";
    QTest::newRow("decomposed accent") << QString::fromUtf8("cafe\u0301") << QString::fromUtf8("un cafe\u0301 noir");
    QTest::newRow("composed vs decomposed") << "café" << QString::fromUtf8("un cafe\u0301 noir");
    QTest::newRow("dotted capital I") << "istanbul" << QString::fromUtf8("\u0130stanbul office");
    QTest::newRow("greek") << "σοφία" << "ΣΟΦΊΑ λέει";
    QTest::newRow("cjk") << "会議室" << "会議室で";
    QTest::newRow("emoji") << "rocket" << "rocket🚀launch";
    QTest::newRow("no match") << "kubernetes" << "budget";
    QTest::newRow("prefix only") << "budgets" << "budget";
    QTest::newRow("underscore") << "snake" << "snake_case name";
}

void TestMeetingSearch::sameWordsAsTheMemoryTokenizer() {
    QFETCH(QString, question);
    QFETCH(QString, line);
    const MeetingRecord m = meeting(QStringLiteral("T"), 1, {line});
    const bool expected = Keywords::words(question).intersects(Keywords::words(line));
    QCOMPARE(MeetingSearch::transcript(m, question, false) != QStringLiteral("(no matching lines)"), expected);
    if (!Keywords::words(question).isEmpty())
        QCOMPARE(!MeetingSearch::relevant(question, {m}, 1).empty(), expected);
}

void TestMeetingSearch::sameWordsOnRandomText() {
    // Random texts from a small alphabet of letters, digits, separators and
    // marks: the line matches exactly when the shared tokenizer says so.
    const QList<QString> pieces{"a", "b", "c", "A", "B", "1", " ", "-", "'", "é", "E", "\u0301", "ß", "İ", "_", ".", "ab", "abc", "bca", "you", "Prob", "ably"};
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 3000; ++round) {
        auto text = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i)
                s += pieces.at(int(rng.bounded(pieces.size())));
            return s;
        };
        const QString question = text(6);
        const QString line = text(12);
        MeetingRecord m = meeting(QStringLiteral("T"), 1, {line, text(5)});
        if (round % 3 == 1)
            m.transcript[1].speaker = QStringLiteral("You");
        else if (round % 3 == 2)
            m.transcript[1].guess = text(4);
        const QSet<QString> words = Keywords::words(question);
        const bool expected = words.intersects(Keywords::words(line)) ||
                              words.intersects(Keywords::words(m.transcript[1].text));
        const bool matched = MeetingSearch::transcript(m, question, false) != QStringLiteral("(no matching lines)");
        if (matched != expected)
            QFAIL(qPrintable(QStringLiteral("question \"%1\", lines \"%2\"").arg(question, line + QStringLiteral("\" \"") + m.transcript[1].text)));
        // Ranking reads the whole transcript text, speaker prefixes included.
        const bool related = words.intersects(Keywords::words(m.transcriptText()));
        if (!words.isEmpty() && related != !MeetingSearch::relevant(question, {m}, 1).empty())
            QFAIL(qPrintable(QStringLiteral("question \"%1\", transcript \"%2\"").arg(question, m.transcriptText())));
    }
}

// The words search keeps per meeting are every text's words cut one by one
// and sorted, also for texts in other scripts; one collector reused over
// many meetings carries nothing from one to the next.
void TestMeetingSearch::meetingWordsAsReadPlainly() {
    QRandomGenerator rng(20261214);
    MeetingSearch::WordCollector reused;
    for (int round = 0; round < 400; ++round) {
        QStringList lines;
        for (int i = 0; i < 6; ++i)
            lines.append(test::mixedText(rng, int(rng.bounded(1, 16))));
        MeetingRecord m = meeting(test::mixedText(rng, 3), 1, lines, test::mixedText(rng, 6));
        m.summary->keyPoints = {test::mixedText(rng, 4), test::mixedText(rng, 2)};
        m.hints = {test::hint(test::mixedText(rng, 2), 1), test::hint(QStringLiteral("SLA"), 2)};
        m.attendees = {test::mixedText(rng, 2), QStringLiteral("Ana <ana@example.com>")};
        if (round % 2 == 0) { // the description in plain ASCII, cut part by part
            m.title = QStringLiteral("Plain sync");
            m.summary->summary = QStringLiteral("We met.");
            m.summary->keyPoints = {QStringLiteral("budget")};
            m.hints.front().term = QStringLiteral("API");
            m.attendees.front() = QStringLiteral("Bo");
        }
        m.transcript[1].speaker = MeetingRecord::Line::you;
        m.transcript[2].guess = test::mixedText(rng, 2);
        m.transcript[3].speaker = QStringLiteral("Dana"); // a speaker other than you adds nothing
        const MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(m);
        const MeetingSearch::MeetingWords expected = referenceWordsOf(m);
        if (words.description != expected.description || words.transcript != expected.transcript)
            QFAIL(qPrintable(QStringLiteral("round %1: title \"%2\", lines \"%3\"")
                                 .arg(round)
                                 .arg(m.title, lines.join(QStringLiteral("\" \"")))));
        for (const MeetingRecord::Line &l : m.transcript) {
            const QByteArray text = l.text.toUtf8();
            const QByteArray guess = l.guess.value_or(QString()).toUtf8();
            reused.addLine(std::string_view(text.constData(), size_t(text.size())), l.isYou(),
                           l.guess ? std::optional<std::string_view>(std::string_view(guess.constData(), size_t(guess.size())))
                                   : std::nullopt);
        }
        QCOMPARE(reused.take(), expected.transcript);
    }
}

// More distinct words than a thread keeps shared between meetings: the
// shared words start over, and every meeting still gets all of its own.
void TestMeetingSearch::manyDistinctWords() {
    for (int part = 0; part < 3; ++part) {
        QStringList lines;
        for (int i = 0; i < 800; ++i) {
            QString line;
            for (int j = 0; j < 40; ++j)
                line += QStringLiteral("W%1x%2 ").arg(part).arg(i * 40 + j);
            lines.append(line);
        }
        const MeetingRecord m = meeting(QStringLiteral("Many"), 1, lines);
        const MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(m);
        QCOMPARE(words.transcript.size(), 32000);
        QCOMPARE(words.transcript, referenceWordsOf(m).transcript);
    }
}

// Words kept by the low bytes of their first units and their hash: ones that
// differ only above the low bytes, or only past the eighth unit, and words
// at the eight-unit boundaries stay apart, whichever reader adds them.
void TestMeetingSearch::wordsThatLookAlike() {
    MeetingSearch::WordCollector c;
    c.add(QString::fromUtf8("\u0161bc abcdefgh\u0161 abcdefghijklmnoq abcdefgh"));
    c.addUTF8("abc ABCDEFGHIJKLMNOP abcdefghi abcdefgh xyz abcdefghijklmnoq");
    c.addUTF8("\xc5\xa1" "bc ABC \xc5\xa0" "BC");
    c.add(QStringLiteral("ABCDEFGHI abc"));
    QStringList expected{"abc", "abcdefgh", "abcdefghi", "abcdefghijklmnop", "abcdefghijklmnoq",
                         QString::fromUtf8("abcdefgh\u0161"), QString::fromUtf8("\u0161bc"), "xyz"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(c.take(), expected);
}

// UTF-8 bytes that are all ASCII are cut 64 at a time: words across those
// blocks, at a text's very end, longer than a block, or too short, and texts
// of every length around the blocks give the words of the same text read as
// UTF-16; a text with one byte beyond ASCII, anywhere, adds only its own words.
void TestMeetingSearch::asciiBytesAsTheirText() {
    QRandomGenerator rng(20261219);
    const QByteArray units = "abcxyzABCXYZ0189";
    const QByteArray separators = " .,-_'@`[{/:\t\n~";
    MeetingSearch::WordCollector bytes, text;
    for (int round = 0; round < 600; ++round) {
        const int length = round < 200 ? round : int(rng.bounded(1, 400));
        QByteArray line;
        while (line.size() < length) {
            const int word = rng.bounded(8) == 0 ? int(rng.bounded(60, 140)) : int(rng.bounded(1, 12));
            for (int i = 0; i < word; ++i)
                line += units.at(rng.bounded(int(units.size())));
            for (int i = int(rng.bounded(1, 3)); i > 0; --i)
                line += separators.at(rng.bounded(int(separators.size())));
        }
        line.truncate(length); // often mid-word
        const bool beyondASCII = round % 5 == 4 && length > 0;
        if (beyondASCII)
            line[rng.bounded(length)] = char(0xc3);
        const QString decoded = QString::fromUtf8(line);
        bytes.addUTF8(std::string_view(line.constData(), size_t(line.size())));
        text.add(decoded);
        const QStringList expected = text.take();
        const QStringList got = bytes.take();
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("round %1, text \"%2\": %3 words, expected %4")
                                 .arg(round)
                                 .arg(decoded)
                                 .arg(got.size())
                                 .arg(expected.size())));
    }
}

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingSearch)
#include "tst_meetingsearch.moc"
