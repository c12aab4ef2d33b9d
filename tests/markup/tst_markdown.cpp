/*
 * Checks the line-based Markdown parser that splits a text into blocks and then groups those
 * blocks into segments. Most rows fix its own dialect, which departs from CommonMark in many
 * places, so a surprising expectation here is usually the rule itself. A second group grows a text
 * piece by piece, feeding each result into the next call, and requires the same outcome as a fresh
 * parse at each step. The remaining tests cover equality, hashing and very large input.
 */
#include "support/TestMain.h"
#include "markup/Markdown.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

using namespace doduvadiv;
using Block = Markdown::Block;
using Segment = Markdown::Segment;
using Blocks = QList<Block>;

// Test rows carry their values through Qt's meta-type system, so the list type has to be known to
// it.
Q_DECLARE_METATYPE(Blocks)

namespace QTest {
// QCOMPARE prints both lists through this when they differ. The specialization must be seen before
// the first comparison that uses it. The result comes from qstrdup because Qt Test releases it
// with delete[].
template <> char *toString(const Blocks &blocks) {
    QString out;
    for (const Block &b : blocks) {
        // The three strings are filled in by one call. Chained calls would treat a %5 inside the
        // block's own text as a placeholder.
        out += QStringLiteral("[%1 l%2 d%3 n'%4' g'%5' t'%6'").arg(int(b.kind)).arg(b.level).arg(b.done).arg(b.number, b.language, b.text);
        // Rows follow the text, so a table of A, B over 1, 2 ends in " (A,B) (1,2)]".
        for (const QStringList &row : b.rows)
            out += QStringLiteral(" (") + row.join(u',') + u')';
        out += u']';
    }
    return qstrdup(out.toUtf8().constData());
}
} // namespace QTest

class TestMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocks_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("softBreaks");
        QTest::addColumn<Blocks>("expected");
        QTest::newRow("empty") << "" << false << Blocks{};
        QTest::newRow("blank lines") << "\n  \n\t\n" << false << Blocks{};
        // Without soft breaks the lines of a paragraph are joined by a space. With them the line
        // feed stays, as in the next row.
        QTest::newRow("joined with space") << "Intro\nmore" << false << Blocks{Block::paragraph("Intro more")};
        QTest::newRow("soft breaks") << "Intro\nmore" << true << Blocks{Block::paragraph("Intro\nmore")};
        QTest::newRow("two paragraphs") << "Intro\n\nmore" << true
                                        << Blocks{Block::paragraph("Intro"), Block::paragraph("more")};
        // Closing hashes are part of the title.
        QTest::newRow("trailing hashes stay") << "## Title ##" << false << Blocks{Block::heading(2, "Title ##")};
        // Heading levels stop at 3, however many hashes there are.
        QTest::newRow("five hashes") << "##### Deep" << false << Blocks{Block::heading(3, "Deep")};
        QTest::newRow("lone hash") << "#" << false << Blocks{Block::heading(1, "")};
        // No space is needed after the hash.
        QTest::newRow("tag is a heading") << "#tag" << false << Blocks{Block::heading(1, "tag")};
        // Two spaces make one level, rounded down: four give level 2, three give level 1. A tab
        // adds no level.
        QTest::newRow("four spaces") << "    - deep" << false << Blocks{Block::bullet(2, "deep")};
        QTest::newRow("tab indent") << "\t- tab" << false << Blocks{Block::bullet(0, "tab")};
        QTest::newRow("three spaces") << "   - three" << false << Blocks{Block::bullet(1, "three")};
        QTest::newRow("markers") << "* a\n+ b\n\u2022 c\n- d  e" << false
                                 << Blocks{Block::bullet(0, "a"), Block::bullet(0, "b"), Block::bullet(0, "c"),
                                           Block::bullet(0, "d  e")};
        QTest::newRow("done task") << "- [X] Ship it" << false << Blocks{Block::task(0, true, "Ship it")};
        // A box needs text after it to be a task. Alone it is the text of a plain bullet.
        QTest::newRow("empty box is a bullet") << "- [ ]" << false << Blocks{Block::bullet(0, "[ ]")};
        QTest::newRow("open task") << "* [ ] call back" << false << Blocks{Block::task(0, false, "call back")};
        // The closing parenthesis is rewritten, so both ways of numbering give "2." as the number.
        QTest::newRow("paren number") << "2) Second" << false << Blocks{Block::numbered("2.", "Second")};
        QTest::newRow("number alone") << "1." << false << Blocks{Block::paragraph("1.")};
        // The dot must be followed by a space, which keeps decimals as text. A number with nothing
        // after it is text too.
        QTest::newRow("decimal") << "1.5 million" << false << Blocks{Block::paragraph("1.5 million")};
        QTest::newRow("two digits") << "10. Ten" << false << Blocks{Block::numbered("10.", "Ten")};
        // Digits of other scripts count and are kept as written, not converted.
        QTest::newRow("arabic-indic digits") << "\u0663. three" << false << Blocks{Block::numbered("\u0663.", "three")};
        // One space after the dot is taken as the separator. A second one belongs to the text.
        QTest::newRow("one space skipped") << "3.  two spaces" << false << Blocks{Block::numbered("3.", " two spaces")};
        // A short line ending in a colon is a label. The bold marks and the colon are removed.
        QTest::newRow("bold label") << "**Next steps:**" << false << Blocks{Block::label("Next steps")};
        QTest::newRow("question label") << "Why now?:" << false << Blocks{Block::paragraph("Why now?:")};
        // A second colon makes the line a paragraph, as the question mark does in the row above.
        QTest::newRow("two colons") << "Step 1: then:" << false << Blocks{Block::paragraph("Step 1: then:")};
        // The limit counts the colon: 60 letters and a colon are one too many, and the next row
        // with 59 letters just fits.
        QTest::newRow("61 characters") << QString(60, u'a') + u':' << false
                                       << Blocks{Block::paragraph(QString(60, u'a') + u':')};
        QTest::newRow("60 characters") << QString(59, u'a') + u':' << false << Blocks{Block::label(QString(59, u'a'))};
        QTest::newRow("colon alone") << ":" << false << Blocks{Block::label("")};
        // List markers are tried before labels, so the colon stays in the bullet's text.
        QTest::newRow("bullet before label") << "- Owner:" << false << Blocks{Block::bullet(0, "Owner:")};
        // The separator row is dropped and its alignment marks are not kept.
        QTest::newRow("table") << "| A | B |\n|---|:-:|\n| 1 | 2 |" << false
                               << Blocks{Block::table({{"A", "B"}, {"1", "2"}})};
        // The closing pipe is optional and short rows are not padded. A row of blank cells
        // disappears.
        QTest::newRow("ragged table") << "|a|b|c\n|1\n| | |" << false << Blocks{Block::table({{"a", "b", "c"}, {"1"}})};
        // When no row is left, no table block is made at all.
        QTest::newRow("only separators") << "|---|---|\n| | |" << false << Blocks{};
        QTest::newRow("table ends paragraph") << "text\n| x |" << false
                                              << Blocks{Block::paragraph("text"), Block::table({{"x"}})};
        QTest::newRow("paragraph ends table") << "| x |\ntext" << false
                                              << Blocks{Block::table({{"x"}}), Block::paragraph("text")};
        // Closing a fence trims the blank lines next to both fence lines.
        QTest::newRow("fence") << "```json\n\n{}\n\n```" << false << Blocks{Block::code("json", "{}")};
        // A line that begins with three backticks closes the block, and the rest of that line is
        // dropped.
        QTest::newRow("fence keeps indent") << "```\n  a\n\tb\n```after" << false << Blocks{Block::code("", "  a\n\tb")};
        // Three backticks open the fence, so the fourth ends up in the language name.
        QTest::newRow("fourth backtick") << "````py\nx\n```" << false << Blocks{Block::code("`py", "x")};
        // With no closing line the content runs to the end of the text and its blank lines are not
        // trimmed.
        QTest::newRow("unclosed fence") << "text\n```sh\n\nls\n\n" << false
                                        << Blocks{Block::paragraph("text"), Block::code("sh", "\nls\n\n")};
        // Quoted lines keep their line feed even without soft breaks, and a line without the mark
        // ends the quote.
        QTest::newRow("quote") << "> a\n> b\nc" << false << Blocks{Block::quote("a\nb"), Block::paragraph("c")};
        // Repeated marks are stripped together, so there is no nesting. The bare mark at the end
        // adds an empty line.
        QTest::newRow("nested quote") << ">> x\n> > y\n>" << false << Blocks{Block::quote("x\ny\n")};
        QTest::newRow("blank ends quote") << "> a\n\n> b" << false << Blocks{Block::quote("a"), Block::quote("b")};
        // Three dashes or three stars make a rule. The spaced form reads as a bullet, and
        // underscores stay text.
        QTest::newRow("rules") << "---\n***\n- - -\n___" << false
                               << Blocks{Block::rule(), Block::rule(), Block::bullet(0, "- -"), Block::paragraph("___")};
        // Dashes under a line do not turn it into a heading.
        QTest::newRow("rule under paragraph") << "Title\n---" << false << Blocks{Block::paragraph("Title"), Block::rule()};
        // Lines are split at the line feed alone, so carriage returns stay in the text.
        QTest::newRow("carriage returns stay") << "a\r\nb\r\n" << true << Blocks{Block::paragraph("a\r\nb\r")};
        QTest::newRow("html is text") << "<b>x</b>" << false << Blocks{Block::paragraph("<b>x</b>")};
        QTest::newRow("no lazy continuation") << "- item\ncontinued" << false
                                              << Blocks{Block::bullet(0, "item"), Block::paragraph("continued")};
        QTest::newRow("no indented code") << "    code?" << false << Blocks{Block::paragraph("code?")};
    }
    void blocks() {
        QFETCH(QString, markdown);
        QFETCH(bool, softBreaks);
        QFETCH(Blocks, expected);
        QCOMPARE(Markdown::blocks(markdown, softBreaks), expected);
    }

    void segments() {
        const Blocks blocks{Block::heading(1, "H"), Block::paragraph("p"), Block::table({{"a"}}),
                            Block::bullet(0, "x"), Block::bullet(0, "y"), Block::rule()};
        // Neighbouring headings, paragraphs and list items share one text segment. A table, rule,
        // code block or quote stands alone, which also separates the text on either side of it.
        const QList<Segment> expected{Segment::text({blocks[0], blocks[1]}), Segment::other(blocks[2]),
                                      Segment::text({blocks[3], blocks[4]}), Segment::other(blocks[5])};
        QCOMPARE(Markdown::segments(blocks), expected);
        QVERIFY(Markdown::segments({}).isEmpty());
        QCOMPARE(Markdown::segments({Block::code("", "x"), Block::quote("q")}),
                 (QList<Segment>{Segment::other(Block::code("", "x")), Segment::other(Block::quote("q"))}));
    }

    // A text that grows a piece at a time (a streamed reply) and is read on
    // from its last segment reads as the whole text would, at every step,
    // whatever the pieces' sizes: fences, tables, rules and labels that change
    // kind as their line grows included.
    void grownTextReadsLikeWhole_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("softBreaks");
        // Cut after three characters, "----x" looks like a rule and only later becomes text. Such
        // lines make the parser take back what it last read.
        QTest::newRow("reply") << QStringLiteral(
            "# Plan\nThe **beta** opens [soon](https://example.com).\nSecond line\n\n**Owners:**\n- Ana\n  - [x] notes\n"
            "1. Ship\n12) Then\n| A | B |\n|---|---|\n| 1 | 2 |\ntext right after\n\n```json\n{\"a\": 1}\n\n```\n"
            "> quoted\n> more\n---\n----x\nwords\n---\n---- more words\n***\n``\n``not a fence\n```\nopen fence to the end\n") << true;
        QTest::newRow("tables and rules, hard breaks") << QStringLiteral(
            "| only |\n|---|\n\n---\nafter the rule\n| t |\n---\n## H\n> q\n| x |\n```\ncode\n```\n"
            "para\n---\n| u |\nafter\n***\n*** more\nlast para\n----") << false;
        QTest::newRow("blank lines and spaces") << QStringLiteral("\n\n  \n- a\n\n\n   text  \n\n|x|\n\n") << true;
    }
    void grownTextReadsLikeWhole() {
        QFETCH(QString, markdown);
        QFETCH(bool, softBreaks);
        // Seed 0 adds one character at a time, so each possible cut is tried. The other seeds add
        // 1 to 24 characters, which lets one step cross several lines.
        for (const int seed : {0, 1, 2, 3}) {
            std::mt19937 random(seed);
            Markdown::Parsed parsed;
            qsizetype end = 0;
            while (end < markdown.size()) {
                end = std::min(markdown.size(), end + (seed == 0 ? 1 : qsizetype(random() % 24 + 1)));
                const QStringView grown = QStringView(markdown).left(end);
                // Each result is the input of the next step, and each text is a longer prefix of
                // the same string with the same softBreaks value.
                parsed = Markdown::parseGrown(parsed, grown, softBreaks);
                const Markdown::Parsed whole = Markdown::parse(grown, softBreaks);
                QCOMPARE(parsed.segments, whole.segments);
                // The start positions must agree as well, since the whole Parsed value is handed
                // to the next step and a wrong one could show up much later.
                QCOMPARE(parsed.starts, whole.starts);
                // Ties parse() to the two separate calls, so the tables above speak for it too.
                QCOMPARE(whole.segments, Markdown::segments(Markdown::blocks(grown.toString(), softBreaks)));
            }
        }
    }

    void equalityAndHashing() {
        QVERIFY(Block::task(1, true, "a") != Block::task(1, false, "a"));
        // The same cells arranged in one row or in two are different tables.
        QVERIFY(Block::table({{"a", "b"}}) != Block::table({{"a"}, {"b"}}));
        QCOMPARE(qHash(Block::bullet(2, "x")), qHash(Block::bullet(2, "x")));
        // Two of the three segments are equal, so the set holds two. This needs equality and the
        // hash to agree.
        QSet<Segment> set{Segment::text({Block::paragraph("a")}), Segment::text({Block::paragraph("a")}),
                          Segment::other(Block::rule())};
        QCOMPARE(set.size(), 2);
    }

    void hostileInputGivesBlocks_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("someBlocks");
        // A line of nothing but pipes counts as a separator row, so no block comes out of it.
        QTest::newRow("200 KB of pipes (a separator row)") << QString(200'000, u'|') << false;
        QTest::newRow("200 KB of stars") << QString(200'000, u'*') << true;
        QTest::newRow("200 KB of quote marks") << QString(200'000, u'>') << true;
        QTest::newRow("200 KB of backtick lines") << QStringLiteral("```\n").repeated(50'000) << true;
        QString levels;
        // 101 bullets whose indent grows by 200 spaces a line. The last has 20,000 spaces, which
        // is level 10,000.
        for (int i = 0; i <= 10'000; i += 100)
            levels += QString(i * 2, u' ') + QStringLiteral("- x\n");
        QTest::newRow("10000 list levels") << levels << true;
        // Ends in a colon but is far beyond the label limit.
        QTest::newRow("1 MB line") << QStringLiteral("word ").repeated(200'000) + u':' << true;
        QTest::newRow("NUL and lone surrogates") << QString::fromUtf16(u"a\u0000b\n- \xD800x\n# \xDC00") << true;
        QTest::newRow("rtl and emoji") << QStringLiteral("# \u05E9\u05DC\u05D5\u05DD\n- \U0001F600 ok") << true;
    }
    void hostileInputGivesBlocks() {
        QFETCH(QString, markdown);
        QFETCH(bool, someBlocks);
        const Blocks blocks = Markdown::blocks(markdown, true);
        QCOMPARE(!blocks.isEmpty(), someBlocks);
        // Segments must exist exactly when blocks do, so grouping neither loses the text nor
        // invents any.
        QCOMPARE(!Markdown::segments(blocks).isEmpty(), someBlocks);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMarkdown)
#include "tst_markdown.moc"
