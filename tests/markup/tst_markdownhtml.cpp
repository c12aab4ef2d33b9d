/*
 * Checks the writer that turns Markdown into a complete HTML page, either as one article or as a
 * row of slides. One test compares a whole page with its styles; the others cut out the body and
 * look at blocks or slides alone. Inline formatting is tested by direct calls and also against
 * four regular expressions that define the intended result, on random text. Long input comes last.
 */
#include "support/TestMain.h"
#include "markup/MarkdownHTML.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace doduvadiv;

namespace {

// Returns what stands between the opening and closing body tags. The 7 is the length of "<body>"
// plus its line feed. The line feed before the closing tag is left out as well.
QString body(const QString &html) {
    const qsizetype start = html.indexOf(QStringLiteral("<body>\n")) + 7;
    const qsizetype end = html.lastIndexOf(QStringLiteral("\n</body></html>"));
    return html.mid(start, end - start);
}

// The four replacements as regular expressions, for comparing with the linear writer.
QString regexInline(const QString &text) {
    // Escaping comes first. Done later, it would also escape the tags that the replacements add.
    QString out = MarkdownHTML::escaped(text);
    // Double stars must go before single ones. The single-star pattern would turn **b** into
    // <em>*b</em>* and leave nothing for this one.
    out.replace(QRegularExpression(QStringLiteral("\\*\\*(.+?)\\*\\*")), QStringLiteral("<strong>\\1</strong>"));
    out.replace(QRegularExpression(QStringLiteral("\\*(.+?)\\*")), QStringLiteral("<em>\\1</em>"));
    // Runs after the star patterns, so stars inside backticks have already become tags by now.
    out.replace(QRegularExpression(QStringLiteral("`(.+?)`")), QStringLiteral("<code>\\1</code>"));
    out.replace(QRegularExpression(QStringLiteral("\\[(.+?)\\]\\((https?://[^)\\s]+)\\)")),
                QStringLiteral("<a href=\"\\2\">\\1</a>"));
    return out;
}

} // namespace

class TestMarkdownHTML : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeDocument() {
        const QString markdown = QStringLiteral("# Plan\n- a\n- b\nDone.");
        const QString expected = QStringLiteral(
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\">\n"
            "<title>R&amp;D &lt;plan&gt; &quot;Q3&quot;</title>\n"
            "<style>\n"
            "body{font:16px/1.6 -apple-system,BlinkMacSystemFont,\"Helvetica "
            "Neue\",sans-serif;color:#1d1d1f;margin:0;background:#f5f5f7}\n"
            "article{max-width:760px;margin:48px auto;background:#fff;padding:48px 56px;border-radius:14px}\n"
            "h1{font-size:30px;letter-spacing:-.02em;margin:0 0 18px} h2{font-size:21px;margin:28px 0 8px} "
            "h3{font-size:17px}\n"
            "table{border-collapse:collapse;width:100%;margin:12px 0} td,th{border-bottom:1px solid "
            "#e5e5ea;padding:8px;text-align:left}\n"
            ".slide{width:960px;height:540px;margin:32px auto;background:#fff;border-radius:14px;padding:56px "
            "64px;box-sizing:border-box;\n"
            "       box-shadow:0 10px 30px rgba(0,0,0,.08);page-break-after:always;overflow:hidden}\n"
            ".slide h1{font-size:40px} .slide h2{font-size:32px;margin-top:0} .slide li{font-size:22px;margin:10px "
            "0}\n"
            "@media print{body{background:#fff}.slide{box-shadow:none;margin:0 auto}}\n"
            "</style></head><body>\n"
            "<article><h1>Plan</h1><ul><li>a</li><li>b</li></ul><p>Done.</p></article>\n"
            "</body></html>");
        // The title holds an ampersand, angle brackets and quotes, so this also checks that it is
        // escaped in the head.
        const QString html = MarkdownHTML::html(QStringLiteral("R&D <plan> \"Q3\""), markdown, false);
        QCOMPARE(html, expected);
        // The line feeds come from the frame and the style sheet. Blocks are written one after
        // another with none between them.
        QCOMPARE(html.count(u'\n'), 13);
    }

    void blocks_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        // The numbers are not carried over; numbered items share the plain list element with
        // bullets.
        QTest::newRow("numbered is unordered") << "1. x\n2. y" << "<ul><li>x</li><li>y</li></ul>";
        // The box is a character in front of the text, not a form control.
        QTest::newRow("tasks") << "- [x] done\n- [ ] open" << "<ul><li>\u2611 done</li><li>\u2610 open</li></ul>";
        // Indented items go into the same list, with no list inside a list.
        QTest::newRow("nested levels flat") << "- a\n    - b" << "<ul><li>a</li><li>b</li></ul>";
        // The first row becomes header cells. A block of another kind closes the list before it.
        QTest::newRow("list then table") << "- a\n| h | i |\n|---|---|\n| 1 | 2 |"
                                         << "<ul><li>a</li></ul><table><tr><th>h</th><th>i</th></tr><tr><td>1</td><td>2</td></tr></table>";
        // Written as a bold paragraph, without the colon that made it a label.
        QTest::newRow("label") << "**Owners:**" << "<p><strong>Owners</strong></p>";
        QTest::newRow("headings") << "## Two\n### Three" << "<h2>Two</h2><h3>Three</h3>";
        // Code is escaped but its stars stay, and the language name is not written.
        QTest::newRow("code is escaped, not formatted") << "```js\nif (a < b && *c*) {}\n```"
                                                        << "<pre>if (a &lt; b &amp;&amp; *c*) {}</pre>";
        // A line feed inside a quote becomes a line break element.
        QTest::newRow("quote") << "> one\n> two" << "<blockquote>one<br>two</blockquote>";
        QTest::newRow("rule") << "a\n\n---" << "<p>a</p><hr>";
        QTest::newRow("html shown literally") << "<script>alert(1)</script>"
                                              << "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>";
    }
    void blocks() {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(body(MarkdownHTML::html(QString(), markdown, false)), QStringLiteral("<article>") + expected + QStringLiteral("</article>"));
    }

    void inlineFormatting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all four") << "**b** *i* `c` [l](https://x.com/?a=1&b=2)"
                                  << "<strong>b</strong> <em>i</em> <code>c</code> <a href=\"https://x.com/?a=1&amp;b=2\">l</a>";
        // Follows from the order of the replacements: emphasis is applied before code.
        QTest::newRow("em inside code") << "`a *b* c`" << "<code>a <em>b</em> c</code>";
        QTest::newRow("non-web link stays") << "[x](ftp://y) [j](javascript:alert(1))"
                                            << "[x](ftp://y) [j](javascript:alert(1))";
        // White space cannot be part of an address, so the whole construct stays text.
        QTest::newRow("space in address") << "[x](https://a b)" << "[x](https://a b)";
        // A quote in a model-written address cannot leave the attribute.
        QTest::newRow("quote in address") << "[x](https://a.com/\"onmouseover=alert(1))"
                                          << "<a href=\"https://a.com/&quot;onmouseover=alert(1\">x</a>)";
        QTest::newRow("apostrophe") << "it's" << "it&#39;s";
        // A pair of markers has to close before the line feed.
        QTest::newRow("no line feed inside") << "*a\nb*" << "*a\nb*";
    }
    void inlineFormatting() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(MarkdownHTML::inlineHTML(text), expected);
    }

    // The linear writer gives what the four regular expressions give.
    void sameAsRegularExpressions() {
        static const QStringList pieces{"a", " ", "*", "**", "`", "[", "]", "(", ")", "](", "http://", "https://x",
                                        "\n", "\r", "\t", "&"};
        // A fixed seed, so a failing text turns up again on the next run.
        QRandomGenerator random(7);
        for (int i = 0; i < 5000; ++i) {
            QString text;
            const int length = 1 + int(random.bounded(16));
            for (int k = 0; k < length; ++k)
                text += pieces[random.bounded(pieces.size())];
            // QCOMPARE leaves the test at the first difference and shows both results.
            QCOMPARE(MarkdownHTML::inlineHTML(text), regexInline(text));
        }
    }

    void slides_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two slides") << "A\n---\nB"
                                    << "<section class=\"slide\"><p>A</p></section>\n<section class=\"slide\"><p>B</p></section>";
        // Separators at the start and end, or directly after one another, add no empty slide.
        // Spaces around the dashes are allowed.
        QTest::newRow("outer separators") << "---\nA\n --- \n---\nB\n---"
                                          << "<section class=\"slide\"><p>A</p></section>\n<section class=\"slide\"><p>B</p></section>";
        // Stars are a rule within the slide. Just the dashes start a new one.
        QTest::newRow("stars do not split") << "A\n***\nB" << "<section class=\"slide\"><p>A</p><hr><p>B</p></section>";
        QTest::newRow("one slide") << "# T\n- x" << "<section class=\"slide\"><h1>T</h1><ul><li>x</li></ul></section>";
        QTest::newRow("empty") << "" << "";
        // A blank line between two separators is enough to make an empty slide, unlike separators
        // that touch.
        QTest::newRow("blank piece stays") << "A\n---\n\n---\nB"
                                           << "<section class=\"slide\"><p>A</p></section>\n<section class=\"slide\"></section>\n"
                                              "<section class=\"slide\"><p>B</p></section>";
    }
    void slides() {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        const QString html = MarkdownHTML::html(QStringLiteral("Deck"), markdown, true);
        QCOMPARE(body(html), expected);
        // The title belongs to the head of the page and must not show up on a slide.
        QVERIFY(!body(html).contains(QStringLiteral("Deck")));
    }

    void hostileInput_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("brackets") << QString(200'000, u'[');
        QTest::newRow("stars") << QString(200'000, u'*');
        // Each address is cut off by a space, so 20,000 links begin and none is completed. Looking
        // ahead for the end from each bracket must not become quadratic.
        QTest::newRow("open links") << QStringLiteral("[a](http://x ").repeated(20'000);
        QTest::newRow("backticks") << QString(200'000, u'`');
    }
    void hostileInput() {
        QFETCH(QString, text);
        const QString html = MarkdownHTML::html(QStringLiteral("t"), text, false);
        // The closing tags show that the page was written to its end.
        QVERIFY(html.endsWith(QStringLiteral("</article>\n</body></html>")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMarkdownHTML)
#include "tst_markdownhtml.moc"
