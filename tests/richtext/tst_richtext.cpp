/*
 * Turns Markdown blocks and message strings into Qt documents, then reads the documents back to
 * compare margins, fonts, colours and links with fixed values. Most cases go through build(),
 * which makes attributed text from blocks and a document from that, and pieces(), which splits a
 * block into its runs. The cases for extending a document need no fixed values: difference()
 * compares the updated document with a freshly built one. The rest check escaped inline HTML and
 * the clipboard flavours of a message, whose RTF also goes through the external unrtf program
 * where that is installed. Each case makes its own documents, so their order doesn't matter.
 */
#include "support/TestMain.h"
#include "richtext/CodeCard.h"
#include "richtext/RichText.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Block = Markdown::Block;
// The data tables carry blocks as QVariant values; this makes the type known to addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Block)

namespace {

// One run of text in a single character format, copied out of the document so that two documents
// can be compared by value.
struct Piece {
    QString text;
    QTextCharFormat format;
};

// A block without text gives an empty list, so callers that take first() or last() need a block
// that has some.
QList<Piece> pieces(const QTextBlock &block) {
    QList<Piece> out;
    // The iterator steps over fragments, and neighbouring characters of equal format share one; a
    // piece therefore ends exactly where the format changes.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        out.append({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

// Scale 1 and the Label colour are the base the expected numbers below are written for. The caller
// owns the document.
std::unique_ptr<QTextDocument> build(const QList<Block> &blocks, qreal scale = 1) {
    return RichText::document(RichText::attributed(blocks, scale, NamedColor::Label));
}

qreal sizeOf(const QTextCharFormat &format) { return Fonts::size(format.font()); }

// Where two documents differ, block by block, format by format; empty when they are alike.
QString difference(const QTextDocument &a, const QTextDocument &b) {
    // The loop below tests only x for its end while y moves along with it, so the counts must be
    // equal first.
    if (a.blockCount() != b.blockCount())
        return QStringLiteral("%1 blocks, %2 expected").arg(a.blockCount()).arg(b.blockCount());
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        // The block's own character format is compared too, because no fragment carries it and an
        // empty block has nothing else to show a difference by.
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat())
            return QStringLiteral("block %1's format").arg(x.blockNumber());
        const QList<Piece> p = pieces(x), q = pieces(y);
        // Equal sizes are needed before q is read with p's index.
        if (p.size() != q.size())
            return QStringLiteral("block %1: %2 pieces, %3 expected").arg(x.blockNumber()).arg(p.size()).arg(q.size());
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i].text != q[i].text || p[i].format != q[i].format)
                return QStringLiteral("block %1, piece '%2'").arg(x.blockNumber()).arg(p[i].text);
        }
    }
    return {};
}

} // namespace

// Qt Test runs a slot that has a twin ending in _data once for each row of the table the twin
// fills.
class TestRichText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyList() {
        const auto doc = build({});
        QCOMPARE(doc->toPlainText(), QString());
        // A QTextDocument holds at least one block, even with no text in it.
        QCOMPARE(doc->blockCount(), 1);
    }

    void headingSpacing() {
        const auto first = build({Block::heading(1, "Title")});
        const QTextBlock heading = first->begin();
        QCOMPARE(heading.blockFormat().topMargin(), 0.0);
        QCOMPARE(heading.blockFormat().bottomMargin(), 4.0);
        QCOMPARE(sizeOf(pieces(heading).first().format), 22.0);
        QCOMPARE(pieces(heading).first().format.fontWeight(), int(QFont::DemiBold));
        // The same heading as above, now with a block before it: its top margin becomes 6 instead
        // of 0, so the space above a block depends on whether it comes first.
        const auto later = build({Block::paragraph("p"), Block::heading(1, "Title"), Block::label("L")});
        QCOMPARE(later->findBlockByNumber(1).blockFormat().topMargin(), 6.0);
        QCOMPARE(later->findBlockByNumber(2).blockFormat().topMargin(), 4.0);
        QCOMPARE(sizeOf(pieces(later->findBlockByNumber(2)).first().format), 13.5);
        QCOMPARE(pieces(later->findBlockByNumber(2)).first().format.foreground().color(),
                 NamedColors::color(NamedColor::SecondaryLabel));
        QCOMPARE(later->findBlockByNumber(0).blockFormat().bottomMargin(), 8.0);
        // lineHeight() is the bare number; what it measures depends on the block's line height
        // type.
        QCOMPARE(later->findBlockByNumber(0).blockFormat().lineHeight(), 2.0);
    }

    void listIndents_data() {
        QTest::addColumn<Block>("block");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("firstLine");
        QTest::addColumn<qreal>("head");
        QTest::addColumn<QString>("marker");
        // The numbers fit 16 for each level and 18 from marker to text: level 2 starts at 2 * 16 =
        // 32 and its text at 32 + 18 = 50. Scale multiplies both: level 1 at 1.5 gives 24, then 24
        // + 27 = 51.
        QTest::newRow("bullet level 2") << Block::bullet(2, "x") << 1.0 << 32.0 << 50.0 << "\u2022\t";
        QTest::newRow("scale 1.5 level 1") << Block::bullet(1, "x") << 1.5 << 24.0 << 51.0 << "\u2022\t";
        QTest::newRow("number 9") << Block::numbered("9.", "x") << 1.0 << 0.0 << 18.0 << "9.\t";
        // The wider marker "10." pushes the text column from 18 to 26, where one digit still fits
        // in 18.
        QTest::newRow("number 10") << Block::numbered("10.", "x") << 1.0 << 0.0 << 26.0 << "10.\t";
        QTest::newRow("done task") << Block::task(0, true, "x") << 1.0 << 0.0 << 18.0 << "\u2611\t";
        QTest::newRow("open task") << Block::task(0, false, "x") << 1.0 << 0.0 << 18.0 << "\u2610\t";
    }
    void listIndents() {
        QFETCH(Block, block);
        QFETCH(qreal, scale);
        QFETCH(qreal, firstLine);
        QFETCH(qreal, head);
        QFETCH(QString, marker);
        const auto doc = build({block}, scale);
        const QTextBlockFormat format = doc->begin().blockFormat();
        QCOMPARE(format.leftMargin(), head);
        // The left margin places the wrapped lines, and the text indent shifts the first line
        // alone. For the level 2 bullet the margin is 50, so the indent has to be -18 to bring the
        // marker to 32.
        QCOMPARE(format.leftMargin() + format.textIndent(), firstLine);
        QCOMPARE(format.tabPositions().size(), 1);
        // The tab stop lands at the head indent (Qt counts it from the first line's start).
        QCOMPARE(format.leftMargin() + format.textIndent() + format.tabPositions().first().position, head);
        const QList<Piece> parts = pieces(doc->begin());
        QVERIFY(parts.first().text.startsWith(marker));
        QCOMPARE(parts.first().format.foreground().color(), NamedColors::color(NamedColor::SecondaryLabel));
        // 14 is the unscaled text size, so the row with scale 1.5 expects 21.
        QCOMPARE(sizeOf(parts.first().format), 14 * scale);
        // Only a task that is done dims its text to the marker's colour; the open task and the
        // other kinds keep Label.
        const QColor itemColor = block.kind == Block::Kind::Task && block.done ? NamedColors::color(NamedColor::SecondaryLabel)
                                                                               : NamedColors::color(NamedColor::Label);
        QCOMPARE(parts.last().format.foreground().color(), itemColor);
        // A done task is dimmed but not struck through.
        QVERIFY(!parts.last().format.fontStrikeOut());
    }

    void paragraphKeepsSoftBreaks() {
        const auto doc = build({Block::paragraph("one\ntwo")});
        QCOMPARE(doc->blockCount(), 1);
        // The newline becomes U+2028, Qt's line separator inside a block. The block's text() shows
        // it as it is, while toPlainText() would turn it back into a newline.
        QCOMPARE(doc->begin().text(), QStringLiteral("one\u2028two"));
    }

    void otherBlocksLeaveEmptyLines() {
        const auto doc = build({Block::paragraph("a"), Block::code("", "x"), Block::paragraph("b")});
        QCOMPARE(doc->blockCount(), 3);
        // The code block leaves its place as an empty block: its "x" is absent, but the two
        // paragraphs stay apart.
        QCOMPARE(doc->toPlainText(), QStringLiteral("a\n\nb"));
    }

    void inlineFormats() {
        const auto doc = build({Block::paragraph("**b** *i* `c` ~~s~~ [l](https://x.io) # h [j](javascript:x)")});
        // Keyed by the run's text, which works because every run checked here has a text of its
        // own; equal texts would overwrite each other.
        QHash<QString, QTextCharFormat> byText;
        for (const Piece &p : pieces(doc->begin()))
            byText.insert(p.text, p.format);
        QCOMPARE(byText["b"].fontWeight(), int(QFont::DemiBold));
        QCOMPARE(sizeOf(byText["b"]), 14.0);
        QVERIFY(byText["i"].fontItalic());
        QVERIFY(byText["c"].fontFixedPitch());
        // Code is set at 0.92 of the text around it: 14 * 0.92 = 12.88.
        QCOMPARE(sizeOf(byText["c"]), 12.88);
        // QColor stores alpha as an integer, so 0.25 comes back slightly off and needs a
        // tolerance.
        QVERIFY(qAbs(byText["c"].background().color().alphaF() - 0.25f) < 0.01f);
        QVERIFY(byText["s"].fontStrikeOut());
        QCOMPARE(byText["l"].anchorHref(), QStringLiteral("https://x.io"));
        // A "#" in the middle of a line stays plain text, and the javascript link leaves just its
        // label.
        QVERIFY(doc->toPlainText().contains(QStringLiteral("# h j")));
        // Goes over every run, so an address on a run not looked up above would be caught as well.
        for (const Piece &p : pieces(doc->begin()))
            QVERIFY(p.format.anchorHref().isEmpty() || p.format.anchorHref().startsWith(QStringLiteral("https:")));
    }

    // A document built on from the blocks it shares with a new content is
    // the document that content builds; nothing shared, nothing done.
    void extendMatchesBuild_data() {
        QTest::addColumn<QList<Block>>("from");
        QTest::addColumn<QList<Block>>("to");
        QTest::addColumn<bool>("extended");
        const Block h = Block::heading(1, "Plan"), p = Block::paragraph("The **beta** opens\nsoon, see [x](https://e.com)");
        const Block b = Block::bullet(1, "`code` and *more*"), n = Block::numbered("2.", "Two");
        // The old text "The be" is no plain prefix of the new paragraph: there "be" belongs to a
        // bold run, so formats change along with the text.
        QTest::newRow("last paragraph grows") << QList{h, Block::paragraph("The be")} << QList{h, p} << true;
        QTest::newRow("blocks added") << QList{h} << QList{h, p, b, Block::heading(2, "Next"), n} << true;
        QTest::newRow("last block changes kind") << QList{h, p, Block::paragraph("1")} << QList{h, p, n} << true;
        // Extending also covers getting shorter: the two shared blocks stay and the rest goes.
        QTest::newRow("blocks dropped") << QList{h, p, b, n} << QList{h, p} << true;
        // Only the heading is shared here, since the task differs in its done state; the changed
        // task and the added label both come after it.
        QTest::newRow("a label after a task") << QList{h, Block::task(0, false, "a")}
                                             << QList{h, Block::task(0, true, "a"), Block::label("Owners")} << true;
        QTest::newRow("first block differs") << QList{Block::paragraph("Pla")} << QList{h, p} << false;
    }
    void extendMatchesBuild() {
        QFETCH(QList<Block>, from);
        QFETCH(QList<Block>, to);
        QFETCH(bool, extended);
        const auto before = RichText::attributed(from, 1.2, NamedColor::Label);
        const auto after = RichText::attributed(to, 1.2, NamedColor::Label);
        const QPalette palette = QGuiApplication::palette();
        QTextDocument doc;
        RichText::build(doc, before, palette);
        // The document must hold what "before" built when extend() is called, as the shared blocks
        // are kept rather than written again.
        QCOMPARE(RichText::extend(doc, before, after, palette), extended);
        QTextDocument fresh;
        // After a refusal the document must still be the old one, so the comparison is then with
        // "before".
        RichText::build(fresh, extended ? after : before, palette);
        QCOMPARE(difference(doc, fresh), QString());
        // Another scale or colour is built anew.
        QVERIFY(!RichText::extend(doc, after, RichText::attributed(to, 1.0, NamedColor::Label), palette));
        QVERIFY(!RichText::extend(doc, after, RichText::attributed(to, 1.2, NamedColor::SecondaryLabel), palette));
    }

    void cellHTMLIsEscaped() {
        // Literal brackets and quotes are escaped while the marks become tags. In the address this
        // matters most: a bare quote would end the href attribute early.
        QCOMPARE(RichText::inlineHTML(QStringLiteral("**a** <b>\"x\"</b> [l](https://e.com/\"q)")),
                 QStringLiteral("<b>a</b> &lt;b&gt;&quot;x&quot;&lt;/b&gt; <a href=\"https://e.com/&quot;q\">l</a>"));
        // The inner parentheses belong to the address, so no stray bracket follows the label.
        QCOMPARE(RichText::inlineHTML(QStringLiteral("[j](javascript:alert(1))")), QStringLiteral("j"));
    }

    void messageFormatting() {
        // Messages use marks of their own: single stars for bold, underscores for italic and
        // <address|label> for links.
        const auto doc = RichText::document(CodeCard::formatted(QStringLiteral("`code` *`bc`* _it_ <https://a.io|link>"), 14));
        QHash<QString, QTextCharFormat> byText;
        for (const Piece &p : pieces(doc->begin()))
            byText.insert(p.text, p.format);
        QCOMPARE(sizeOf(byText["code"]), 13.0);
        QVERIFY(byText["code"].fontFixedPitch());
        // "*`bc`*" is a bold run whose text holds the backticks (no nesting).
        QVERIFY(byText["`bc`"].font().bold());
        // Still the full 14 and not the 13 of code, which shows that the backticks inside the bold
        // run had no effect.
        QCOMPARE(sizeOf(byText["`bc`"]), 14.0);
        QVERIFY(byText["it"].fontItalic());
        QCOMPARE(byText["link"].anchorHref(), QStringLiteral("https://a.io"));
        QCOMPARE(RichText::document(CodeCard::formatted(QString(), 14))->toPlainText(), QString());
    }

    void copiedFlavours() {
        // Holds characters with a meaning in RTF (braces, backslash) or HTML (ampersand), one
        // outside ASCII, and a link whose address has a query.
        const QString message = QStringLiteral("Ship *it* {now} \u00E9 \\ <https://a.io/it's?x=1&y=2|the plan>");
        std::unique_ptr<QMimeData> data(CodeCard::formattedMimeData(message));
        QCOMPARE(data->text(), QStringLiteral("Ship it {now} \u00E9 \\ the plan (https://a.io/it's?x=1&y=2)"));
        QTextDocument readBack;
        // Parsing the HTML back undoes its escaping, so the test depends on what a reader gets and
        // not on how the markup is spelled.
        readBack.setHtml(data->html());
        // Both start as false, so a run that is missing altogether fails like one with the wrong
        // format.
        bool anchor = false, bold = false;
        for (auto it = readBack.begin().begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text() == QStringLiteral("the plan"))
                anchor = f.charFormat().anchorHref() == QStringLiteral("https://a.io/it's?x=1&y=2");
            if (f.text() == QStringLiteral("it"))
                bold = f.charFormat().font().bold();
        }
        QVERIFY(anchor);
        QVERIFY(bold);
        const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
        QCOMPARE(data->data(QStringLiteral("application/rtf")), rtf);
        // Braces group things in RTF, so literal ones need a backslash; the C++ string stands for
        // \{now\}.
        QVERIFY(rtf.contains("\\{now\\}"));
        // RTF writes the character as a decimal number, 0xE9 = 233, followed by "?" for readers
        // without Unicode.
        QVERIFY(rtf.contains("\\u233?"));
        QVERIFY(rtf.contains("HYPERLINK \"https://a.io/it's?x=1&y=2\""));

        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        // The skip ends the function here, so the checks above have run whether or not the program
        // exists.
        if (unrtf.isEmpty())
            QSKIP("unrtf is not installed");
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(rtf);
        // The other process opens the file by name and sees only what has left this object's write
        // buffer.
        file.flush();
        QProcess reader;
        reader.start(unrtf, {QStringLiteral("--html"), file.fileName()});
        QVERIFY(reader.waitForFinished(10000));
        const QString html = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(html.contains(QStringLiteral("<b>it</b>")), qPrintable(html));
        // An ampersand in the converter's output may be escaped or bare; either form proves that
        // the address came through.
        QVERIFY2(html.contains(QStringLiteral("https://a.io/it's?x=1&amp;y=2")) || html.contains(QStringLiteral("https://a.io/it's?x=1&y=2")),
                 qPrintable(html));
    }
};

// The class is defined in this source file, so its moc output has to be included here as well.
DODUVADIV_TEST_MAIN(TestRichText)
#include "tst_richtext.moc"
