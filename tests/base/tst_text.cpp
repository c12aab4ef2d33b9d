/*
 * Checks the text helpers on three tables of rows and a few single cases. Characters here are what
 * a reader sees as one, so an emoji family or a letter with its accent counts once and is never
 * split by a prefix. The trim table names a rule in each row and trimRules looks up the function
 * for it, which lets similar edges run through different rules. The search table holds no expected
 * positions, because find() takes them from QString::indexOf.
 */
#include "support/TestMain.h"
#include "base/Text.h"

#include <QHash>
#include <QTest>

#include <functional>

using namespace doduvadiv;

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void graphemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascii") << "hello" << 5 << 3 << "hel";
        QTest::newRow("empty") << "" << 0 << 3 << "";
        QTest::newRow("shorter") << "hi" << 2 << 5 << "hi";
        // Family emoji: one character of many code units.
        QTest::newRow("zwj family") << QString::fromUtf8("a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "b") << 3 << 2
                                    << QString::fromUtf8("a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        // The accent is a code unit of its own, so the text has four units but three characters,
        // and a prefix of one must bring back two units.
        QTest::newRow("combining accent") << QString::fromUtf8("e\xCC\x81te") << 3 << 1 << QString::fromUtf8("e\xCC\x81");
        QTest::newRow("flag") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx") << 2 << 1 << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        QTest::newRow("zero") << "abc" << 3 << 0 << "";
        QTest::newRow("crlf is one character") << "a\r\nb" << 3 << 2 << "a\r\n";
        // Long texts are read in growing heads: characters longer than the first head, and pairs cut by it.
        const QString accented = QStringLiteral("e") + QString(40, QChar(0x0301));
        // One accented letter is 41 code units (the e and 40 marks). Ten of them and "tail" make
        // 14 characters in 414 units, and the prefix of three is 123 units long.
        QTest::newRow("long characters") << accented.repeated(10) + "tail" << 14 << 3 << accented.repeated(3);
        const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        // A flag is two regional indicators, four code units in all. Thirty flags and the x give
        // 31 characters in 121 units; five flags end at unit 20, and nine in the next row at unit
        // 36.
        QTest::newRow("flags within the first head") << flag.repeated(30) + "x" << 31 << 5 << flag.repeated(5);
        QTest::newRow("a flag cut by the first head") << flag.repeated(30) + "x" << 31 << 9 << flag.repeated(9);
        QTest::newRow("long ascii") << QString(5000, QLatin1Char('a')) << 5000 << 400 << QString(400, QLatin1Char('a'));
    }
    void graphemes() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, n);
        QFETCH(QString, prefix);
        QCOMPARE(Text::characterCount(text), count);
        QCOMPARE(Text::prefix(text, n), prefix);
        // The pieces joined again must give the whole text, so splitting may neither drop nor
        // change a code unit.
        QCOMPARE(Text::characters(text).join(QString()), text);
        QCOMPARE(Text::characters(text).size(), count);
    }
    void truncatedAddsEllipsisOnlyWhenCut() {
        QCOMPARE(Text::truncated("abcdef", 3), QString::fromUtf8("abc…"));
        QCOMPARE(Text::truncated("abc", 3), QStringLiteral("abc"));
        QCOMPARE(Text::suffix("abcdef", 2), QStringLiteral("ef"));
    }
    void trims() {
        QCOMPARE(Text::trimmed(QString::fromUtf8(" \n\t x y \u00A0\n")), QStringLiteral("x y"));
        QVERIFY(Text::isBlank(" \n "));
        QCOMPARE(Text::collapsedWhitespace(" a \n\n b "), QStringLiteral("a b"));
    }
    // Each trim rule on the same kinds of edge: what it takes off, what it keeps.
    void trimRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString nbsp = QString::fromUtf8("\u00A0");
        QTest::newRow("white space: breaks and no-break space go") << "trimmed" << "\n\t x y" + nbsp + "\r\n" << "x y";
        // Trimming stops at the first line break from each side: the space and tab outside it go,
        // the break stays.
        QTest::newRow("blanks: line breaks stay") << "blanks" << " \t\nx y\n\t " << "\nx y\n";
        QTest::newRow("blanks: space separators go, others stay")
            << "blanks" << nbsp + QString::fromUtf8("\u2003 x\u3000\u200B") << QString::fromUtf8("x\u3000\u200B");
        QTest::newRow("horizontal: space separators go") << "horizontal" << "\t" + nbsp + QString::fromUtf8("\u3000x y ") << "x y";
        QTest::newRow("horizontal: line breaks stay") << "horizontal" << " \nx\n " << "\nx\n";
        // The marks at the ends go one after another, spaces among them, until a letter is
        // reached. The pluses, the comma and the dot of .NET lie between letters and stay.
        QTest::newRow("punctuation: both ends, inside kept") << "punctuation" << " «C++, .NET!» \n" << "C++, .NET";
        // U+1091F PHOENICIAN WORD SEPARATOR, outside the basic plane.
        QTest::newRow("punctuation: beyond the basic plane") << "punctuation" << QString::fromUtf8("\U0001091Fword\U0001091F") << "word";
        QTest::newRow("punctuation: nothing left") << "punctuation" << " ?! " << "";
        QTest::newRow("key: lower-cased") << "key" << "  Kubernetes. " << "kubernetes";
        // The set is the one passed to trimmedOf in trimRules: space, hyphen, star, backtick and
        // carriage return, taken off in whatever order they come.
        QTest::newRow("given characters") << "of" << "- * `name`\r" << "name";
        QTest::newRow("given characters: others stay") << "of" << "-x-y" << "x-y";
    }
    void trimRules() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QHash<QString, std::function<QString(const QString &)>> rules{
            {"trimmed", [](const QString &t) { return Text::trimmed(t); }},
            {"blanks", [](const QString &t) { return Text::trimmedBlanks(t); }},
            {"horizontal", [](const QString &t) { return Text::trimmedHorizontal(t); }},
            {"punctuation", [](const QString &t) { return Text::trimmedPunctuation(t); }},
            {"key", [](const QString &t) { return Text::normalizedKey(t); }},
            {"of", [](const QString &t) { return Text::trimmedOf(t, u" -*`\r"); }},
        };
        // The rule in a row must be one of the keys above. For another name value() returns an
        // empty std::function, and calling that throws.
        QCOMPARE(rules.value(rule)(text), expected);
    }
    // The same answers as QString::indexOf.
    void find_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("from");
        QTest::newRow("start") << "<connect>x" << "<connect>" << 0;
        // The search has to go on after the partial match at 2 and find the full one at 8.
        QTest::newRow("after a near miss") << "a <conn <connect>" << "<connect>" << 0;
        QTest::newRow("cut off at the end") << "text <conne" << "<connect>" << 0;
        QTest::newRow("absent") << "plain text" << "<remember>" << 0;
        // Starting at 1 skips the match at 0, so the answer is 4, counted from the start of the
        // text and not from the starting point.
        QTest::newRow("from past a match") << "<a> <a>" << "<a>" << 1;
        QTest::newRow("from at the end") << "<a>" << "<a>" << 3;
        QTest::newRow("from past the end") << "<a>" << "<a>" << 9;
        QTest::newRow("repeated first character") << "\n\n\n\n" << "\n\n\n" << 0;
        QTest::newRow("two breaks only") << "a\n\nb\n\nc" << "\n\n\n" << 0;
        QTest::newRow("longer than the text") << "<" << "<task-update>" << 0;
        QTest::newRow("other scripts") << "会議室 🚀 <remember>é" << "<remember>" << 0;
        // An empty needle is found where the search starts, here at 2.
        QTest::newRow("empty needle") << "abc" << "" << 2;
    }
    void find() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, from);
        QCOMPARE(Text::find(text, needle, from), text.indexOf(needle, from));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
