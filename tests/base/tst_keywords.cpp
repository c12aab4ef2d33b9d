// The shared keyword tokenizer, checked against the plain per-character
// reading it replaced on fixed texts.
#include "support/TestMain.h"
#include "base/Keywords.h"
#include "base/Text.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// The straightforward reading: split into characters, keep letter-or-number runs.
QSet<QString> reference(const QString &text) {
    QSet<QString> out;
    QString piece;
    // Counts characters, not UTF-16 units. An e with a separate accent adds one here but two units
    // to the piece, so piece.size() would be the wrong measure for the floor of three.
    qsizetype count = 0;
    auto flush = [&] {
        if (count >= 3 && !Keywords::stopWords().contains(piece))
            out.insert(piece);
        piece.clear();
        count = 0;
    };
    // Lowering the case first lets "The" match the stop word "the" and makes differently cased
    // words equal in the set.
    for (const QString &ch : Text::characters(text.toLower())) {
        char32_t c = ch.at(0).unicode();
        // A letter beyond U+FFFF comes as two surrogates, which are joined before the letter test.
        // A surrogate on its own stays as it is, is no letter, and so ends the word.
        if (ch.at(0).isHighSurrogate() && ch.size() > 1)
            c = QChar::surrogateToUcs4(ch.at(0), ch.at(1));
        // The first code point decides for the whole character, so combining marks stay with their
        // base letter and do not split a word.
        if (QChar::isLetterOrNumber(c)) {
            piece += ch;
            ++count;
        } else {
            flush();
        }
    }
    // A word at the very end has no separator after it and would be lost without this call.
    flush();
    return out;
}
} // namespace

class TestKeywords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void words() {
        const auto w = Keywords::words(QString::fromUtf8("The Q3 roadmap's API-gateway, café meeting: über x1 ab abc"));
        // "Q3", "x1", "ab" and the "s" after the apostrophe are too short, "abc" just reaches
        // three, and "The" and "meeting" go as stop words.
        QCOMPARE(w, (QSet<QString>{"roadmap", "api", "gateway", QString::fromUtf8("café"), QString::fromUtf8("über"), "abc"}));
        QVERIFY(Keywords::words("").isEmpty());
    }

    void sameAsPerCharacterReading_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("only separators") << QString(" ,.;\n\t-");
        // "12" and "123" stand on either side of the three-character floor.
        QTest::newRow("stop words and short") << QString("The and for with ab a 12 123 meeting MEETING meetings");
        QTest::newRow("ascii sentence") << QString("Shall we move the Q3 launch to Friday? Ann's deck isn't ready.");
        QTest::newRow("word at the very end") << QString("ends with roadmap");
        QTest::newRow("combining marks") << QString::fromUtf8("cafe\u0301 nai\u0308ve Cafe\u0301s");
        QTest::newRow("precomposed and capitals") << QString::fromUtf8("ÜBER Größe ÉCOLE İstanbul");
        QTest::newRow("non-Latin scripts") << QString::fromUtf8("Привет мир, αβγ δέλτα, 東京都 会議, مرحبا بالعالم");
        QTest::newRow("astral letters") << QString::fromUtf8("𝐀𝐁𝐂 and 𐐀𐐁𐐂 words");
        QTest::newRow("emoji between") << QString::fromUtf8("ship👍it now🚀fast 👨‍👩‍👧 family");
        // Put together from QChar because valid UTF-8 cannot carry a lone surrogate. Neither half
        // is a letter or number, so each one ends a word.
        QTest::newRow("lone surrogates") << (QString("abc") + QChar(0xD800) + QString("def") + QChar(0xDC00) + QString("ghi"));
        QTest::newRow("digits and letters") << QString::fromUtf8("x1 abc123 ١٢٣ v2.0.1 2026-03-02");
        QTest::newRow("CR LF") << QString("one\r\ntwo three\rfour");
    }
    void sameAsPerCharacterReading() {
        QFETCH(QString, text);
        QCOMPARE(Keywords::words(text), reference(text));
    }

    // The fields callers change: the length floor, numbers, the stop words.
    void ruleFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minCharacters");
        QTest::addColumn<bool>("numbers");
        // False leaves stop words in the result, which is why "is" and "it" appear in the "every
        // word" row.
        QTest::addColumn<bool>("stopWords");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("length floor") << "The API is down" << 4 << true << false << QStringList{"down"};
        QTest::newRow("every word") << "is it OK?" << 1 << true << false << QStringList{"is", "it", "ok"};
        // With numbers off a digit acts as a separator, so "k8s4ever" comes apart into k, s and
        // ever.
        QTest::newRow("numbers separate") << "k8s4ever Q3" << 1 << false << false << QStringList{"k", "s", "ever", "q"};
        QTest::newRow("stop words kept") << "the meeting about" << 3 << true << false
                                         << QStringList{"the", "meeting", "about"};
        // The first word has four characters in five units and stays. The second also has four
        // units but only two characters, so it is dropped.
        QTest::newRow("marks stay at the floor") << QString::fromUtf8("cafe\u0301 ab\u0301\u0301") << 4 << true << false
                                                 << QStringList{QString::fromUtf8("cafe\u0301")};
    }
    void ruleFields() {
        QFETCH(QString, text);
        QFETCH(int, minCharacters);
        QFETCH(bool, numbers);
        QFETCH(bool, stopWords);
        QFETCH(QStringList, expected);
        const Keywords::Rule rule{.minCharacters = minCharacters, .numbers = numbers, .stopWords = stopWords};
        QCOMPARE(Keywords::words(text, rule), QSet<QString>(expected.begin(), expected.end()));
    }

    // Long texts of mixed scripts, built the same way on every run.
    void sameOnLongMixedText() {
        // Most pieces are not separators, so neighbours run together and words form across the
        // joins, in mixed scripts and with both spellings of é.
        const QStringList pieces{"roadmap", QString::fromUtf8("café"), " ", ", ", QString::fromUtf8("Größe"), "ab",
                                 QString::fromUtf8("東京"), QString::fromUtf8("👍"), "\n", QString::fromUtf8("e\u0301t\u00e9"),
                                 "API", "-", QString::fromUtf8("𝐀𝐁"), "the"};
        QString text;
        quint32 state = 7;
        for (int i = 0; i < 5000; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same
            // everywhere. The upper half is used because the low bits of such a generator repeat
            // quickly. The first step from 7 gives 52332, which modulo 14 picks piece 0,
            // "roadmap".
            state = state * 1103515245u + 12345u;
            text += pieces.at(int((state >> 16) % quint32(pieces.size())));
        }
        QCOMPARE(Keywords::words(text), reference(text));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestKeywords)
#include "tst_keywords.moc"
