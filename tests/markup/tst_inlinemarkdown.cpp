/*
 * Checks the parser that turns inline Markdown into a flat list of formatted text runs.
 * Hand-written rows pin down emphasis, code, links, images and references, and a second table
 * covers which addresses may be opened. A random corpus is then read both by this parser and by
 * cmark-gfm, whose tree is flattened into the same run type so that the two lists can be compared
 * directly. Very long or malformed input comes last, where the check is that text comes out and
 * never grows.
 */
#include "support/TestMain.h"
#include "markup/Runs.h"
#include "markup/InlineMarkdown.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

using namespace doduvadiv;
using namespace doduvadiv::test;
using Run = TextRun;
using Runs = QList<Run>;

namespace {

// cmark-gfm with only the strikethrough extension, flattened into runs the way ours are.
Runs referenceRuns(const QString &text) {
    // Looking up an extension by name finds nothing until the core extensions are registered.
    // Repeated calls are harmless, so each parse can make this one.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    // Must come before the text is fed. Tables, bare-address links and the other extensions stay
    // off, so they cannot cause differences.
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("strikethrough"));
    const QByteArray utf8 = text.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *document = cmark_parser_finish(parser);
    Runs runs;
    Run format;
    // A stack with the format that held outside each container still open.
    QList<Run> saved;
    cmark_iter *iter = cmark_iter_new(document);
    // Containers such as emph are visited twice, on entry and on exit. Leaves such as text and
    // code give one enter event, so their literal is emitted once.
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        const QByteArray type = cmark_node_get_type_string(node);
        // Joins text to the previous run when the format is the same. cmark may split plain text
        // into several nodes around characters that could have been markers, and without the
        // joining the lists would differ although they read alike. Empty text adds no run.
        auto emit = [&](const QString &t, bool isCode) {
            Run run = format;
            run.code = isCode;
            run.text = t;
            if (t.isEmpty())
                return;
            if (!runs.isEmpty() && runs.last().sameFormat(run))
                runs.last().text += t;
            else
                runs.append(run);
        };
        // Tags are shown as they were typed, so inline HTML counts as ordinary text.
        if (type == "text" || type == "html_inline") {
            emit(QString::fromUtf8(cmark_node_get_literal(node)), false);
        } else if (type == "code") {
            // The literal comes without its backticks. The surrounding format is kept, so code
            // inside strong text is both code and bold.
            emit(QString::fromUtf8(cmark_node_get_literal(node)), true);
        } else if (type == "softbreak" || type == "linebreak") {
            // Soft and hard breaks both become one line feed, since a run has no way to tell them
            // apart.
            emit(QStringLiteral("\n"), false);
        } else if (type == "emph" || type == "strong" || type == "strikethrough" || type == "link" ||
                   type == "image") { // an image is shown as its description linked
            if (event == CMARK_EVENT_ENTER) {
                // The whole format is saved, not just the flag about to change. In **a **b** c**
                // the inner exit must leave bold on for the outer one, and an image inside a link
                // must give the outer address back afterwards.
                saved.append(format);
                if (type == "emph") format.italic = true;
                if (type == "strong") format.bold = true;
                if (type == "strikethrough") format.strike = true;
                if (type == "link" || type == "image") format.link = QString::fromUtf8(cmark_node_get_url(node));
            } else {
                // Enter and exit events come in pairs, so there is a saved format to take here.
                format = saved.takeLast();
            }
        }
    }
    // The iterator points into the tree and goes first. cmark_parser_finish handed the tree to the
    // caller, so freeing the parser does not free it.
    cmark_iter_free(iter);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return runs;
}

} // namespace

// Qt Test runs the private slots in order and calls a slot once for each row that its _data
// partner adds.
class TestInlineMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("plain") << "just text" << Runs{plain("just text")};
        QTest::newRow("strong and emphasis") << "a **b** *c* _d_ __e__"
                                             << Runs{plain("a "), bold("b"), plain(" "), italic("c"), plain(" "), italic("d"),
                                                     plain(" "), bold("e")};
        // Three stars on each side give one run with both flags, not two nested runs.
        QTest::newRow("nested") << "***both***" << Runs{{.text = "both", .bold = true, .italic = true}};
        // An underscore between letters neither opens nor closes emphasis, while a star in the
        // same place does, as the next row shows.
        QTest::newRow("intraword underscore") << "snake_case_name" << Runs{plain("snake_case_name")};
        QTest::newRow("intraword star") << "a*b*c" << Runs{plain("a"), italic("b"), plain("c")};
        QTest::newRow("code span") << "run `ls -l` now" << Runs{plain("run "), code("ls -l"), plain(" now")};
        QTest::newRow("code keeps stars") << "`*x*`" << Runs{code("*x*")};
        // The single backtick inside is shorter than the two that opened the span, so it does not
        // close it. One space is stripped from each end.
        QTest::newRow("double backticks") << "`` a ` b ``" << Runs{code("a ` b")};
        // Two backticks need two to close them. With just one at the end the markers stay as text.
        QTest::newRow("unclosed backticks") << "``a`" << Runs{plain("``a`")};
        QTest::newRow("strike double") << "~~gone~~ ok" << Runs{strike("gone"), plain(" ok")};
        QTest::newRow("strike single") << "~gone~" << Runs{strike("gone")};
        // Strikethrough takes one or two tildes. A run of three is left alone.
        QTest::newRow("three tildes") << "~~~x~~~" << Runs{plain("~~~x~~~")};
        QTest::newRow("link") << "see [the docs](https://example.com/a?b=1&c=2) now"
                              << Runs{plain("see "), linkTo("the docs", "https://example.com/a?b=1&c=2"), plain(" now")};
        QTest::newRow("link with title") << "[x](http://a.b \"T\")" << Runs{linkTo("x", "http://a.b")};
        QTest::newRow("bold link label") << "[**b** c](mailto:a@b.c)"
                                         << Runs{{.text = "b", .bold = true, .link = "mailto:a@b.c"}, linkTo(" c", "mailto:a@b.c")};
        // Here and in the next three rows the label survives but the link is dropped, together
        // with its brackets and address.
        QTest::newRow("javascript link is text") << "[click](javascript:alert(1))" << Runs{plain("click")};
        QTest::newRow("file link is text") << "[f](file:///etc/passwd)" << Runs{plain("f")};
        QTest::newRow("data link is text") << "[d](data:text/html,x)" << Runs{plain("d")};
        QTest::newRow("relative link is text") << "[r](docs/x)" << Runs{plain("r")};
        // The address is held as plain characters, with no HTML or percent escaping applied to it.
        QTest::newRow("quote in address") << "[q](https://a.com/\"><script>)"
                                          << Runs{linkTo("q", "https://a.com/\"><script>")};
        QTest::newRow("autolink") << "<https://x.org/a>" << Runs{linkTo("https://x.org/a", "https://x.org/a")};
        // The mailto: prefix goes into the address but not into the visible text.
        QTest::newRow("mail autolink") << "<me@x.org>" << Runs{linkTo("me@x.org", "mailto:me@x.org")};
        QTest::newRow("html stays literal") << "<b>*x*</b>" << Runs{plain("<b>"), italic("x"), plain("</b>")};
        // The stars belong to the tag, so they do not format anything. In the row above they stand
        // between two tags and do.
        QTest::newRow("html attribute not read") << "<a title=*x*>" << Runs{plain("<a title=*x*>")};
        QTest::newRow("escapes") << "\\*not\\* \\[x\\]" << Runs{plain("*not* [x]")};
        // Decimal and hexadecimal references are decoded: 65 is A. An unknown name stays as typed,
        // with its ampersand and semicolon.
        QTest::newRow("entities") << "&amp; &lt;b&gt; &#65; &#x263A; &bogus;"
                                  << Runs{plain("& <b> A \u263A &bogus;")};
        // Block markers mean nothing at this level, so headings, lists and quotes keep theirs.
        QTest::newRow("block syntax literal") << "# not a heading\n- nor a list\n> nor a quote"
                                              << Runs{plain("# not a heading\n- nor a list\n> nor a quote")};
        // Leading spaces and the two before the line feed survive, where a full Markdown parser
        // would trim them.
        QTest::newRow("spaces kept") << "  two  spaces  \nnext" << Runs{plain("  two  spaces  \nnext")};
        QTest::newRow("reference syntax literal") << "[x]: http://y" << Runs{plain("[x]: http://y")};
        // Links do not nest. The inner one is complete first, which turns the outer brackets and
        // address into text.
        QTest::newRow("no link in link") << "[a [b](http://x) c](http://y)"
                                         << Runs{plain("[a "), linkTo("b", "http://x"), plain(" c](http://y)")};
        QTest::newRow("unbalanced") << "**a *b" << Runs{plain("**a *b")};
        // An image becomes its description, linked to the image address.
        QTest::newRow("image") << "![chart](https://x.org/c.png)" << Runs{linkTo("chart", "https://x.org/c.png")};
        QTest::newRow("image in text") << "see ![a *b*](http://x) now"
                                       << Runs{plain("see "), linkTo("a ", "http://x"),
                                               {.text = "b", .italic = true, .link = "http://x"}, plain(" now")};
        QTest::newRow("image at a relative address") << "![logo](img/logo.png)" << Runs{plain("logo")};
        QTest::newRow("bang before a link") << "wow! [x](http://y)" << Runs{plain("wow! "), linkTo("x", "http://y")};
        // The escaped mark no longer belongs to the bracket, so an ordinary link follows it.
        QTest::newRow("escaped bang") << "\\![x](http://y)" << Runs{plain("!"), linkTo("x", "http://y")};
        QTest::newRow("unfinished image") << "![x] y!" << Runs{plain("![x] y!")};
        // Unlike a link, an image may contain a link. The inner address wins for b, and the image
        // address returns for the text after it.
        QTest::newRow("link in image") << "![a [b](http://x) c](http://y)"
                                       << Runs{linkTo("a ", "http://y"), linkTo("b", "http://x"), linkTo(" c", "http://y")};
        QTest::newRow("image in link") << "[![b](http://i) c](http://y)"
                                       << Runs{linkTo("b", "http://i"), linkTo(" c", "http://y")};
        // References are decoded after the end of the address is found. So &#41; gives a closing
        // parenthesis inside the address without ending the link.
        QTest::newRow("numeric references in an address") << "[p](https://a.com/x&#41;y&#x28;&amp;)"
                                                          << Runs{linkTo("p", "https://a.com/x)y(&")};
        // Text and address are both decoded, and &#50; becomes the digit 2.
        QTest::newRow("references in an autolink") << "<https://a.com/?a=1&amp;b=&#50;>"
                                                   << Runs{linkTo("https://a.com/?a=1&b=2", "https://a.com/?a=1&b=2")};
    }
    void runs() {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        QCOMPARE(InlineMarkdown::runs(text), expected);
    }

    void openableSchemes_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << "http://a" << true;
        // The case of the scheme does not matter.
        QTest::newRow("HTTPS") << "HTTPS://a" << true;
        QTest::newRow("mailto") << "mailto:x@y" << true;
        QTest::newRow("javascript") << "javascript:x" << false;
        QTest::newRow("file") << "file:///x" << false;
        // The whole scheme has to match. Merely starting with http is not enough.
        QTest::newRow("httpx") << "httpx://a" << false;
        QTest::newRow("no scheme") << "//a" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openableSchemes() {
        QFETCH(QString, destination);
        QFETCH(bool, openable);
        QCOMPARE(InlineMarkdown::isOpenable(destination), openable);
    }

    // A seeded corpus of short lines, ours against cmark-gfm run by run.
    void matchesReferenceParser() {
        // Space, star, underscore and exclamation mark are listed twice, so each is drawn 2 times
        // in 26 and markers meet more often.
        static const QStringList pieces{"a", "b", "c", "d", " ", " ", "*", "*", "_", "_", "~", "`", "[", "]", "(", ")",
                                        "\\", "<", ">", "http://x", "!", "!", "&", "&#41;", "&amp;", "&#x5D;"};
        // The fixed seed gives the same texts on each run, so a mismatch can be reproduced.
        QRandomGenerator random(20240611);
        int compared = 0;
        QStringList mismatches;
        for (int i = 0; i < 4000; ++i) {
            // The letters at both ends keep cmark from reading a list, quote or heading at the
            // start and from trimming spaces at the edges. What is left to compare is inline
            // parsing.
            QString text = QStringLiteral("a");
            // bounded(14) gives 0 to 13, so a text has 2 to 15 pieces between its end letters.
            const int length = 2 + int(random.bounded(14));
            for (int k = 0; k < length; ++k)
                text += pieces[random.bounded(pieces.size())];
            text += QStringLiteral("z");
            // The reference keeps whatever address cmark found. Links::Any is needed to match it,
            // as the default drops links such as relative ones.
            const Runs ours = InlineMarkdown::runs(text, InlineMarkdown::Links::Any);
            const Runs reference = referenceRuns(text);
            ++compared;
            // Stops collecting after 15 to keep the message readable. The loop goes on, and one
            // mismatch is enough to fail.
            if (ours != reference && mismatches.size() < 15)
                mismatches.append(text + QStringLiteral("\n   ours: ") + QString::fromUtf8(QTest::toString(ours)) +
                                  QStringLiteral("\n   cmark: ") + QString::fromUtf8(QTest::toString(reference)));
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
        QCOMPARE(compared, 4000);
    }

    // Long runs of openers that never close, where searching to the end of the text again for each
    // opener would take quadratic time.
    void hostileInput_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("stars") << QString(200'000, u'*');
        QTest::newRow("brackets") << QString(200'000, u'[');
        QTest::newRow("image openers") << QStringLiteral("![").repeated(100'000);
        QTest::newRow("angles") << QString(200'000, u'<');
        QTest::newRow("backticks") << QString(200'000, u'`');
        QTest::newRow("closing angles") << QString(200'000, u'>');
        QTest::newRow("alternating backtick runs") << QStringLiteral("` `` ``` ").repeated(20'000);
        QTest::newRow("open emphasis") << QStringLiteral("*a _b ").repeated(40'000);
        // If each of the 20,000 links walked back over the 50,000 open brackets, that would be a
        // billion steps.
        QTest::newRow("links in brackets") << QString(50'000, u'[') + QStringLiteral("[a](http://x)").repeated(20'000);
        QTest::newRow("unclosed destinations") << QStringLiteral("[a](x").repeated(40'000);
        QTest::newRow("unclosed tags") << QStringLiteral("<a b=\"x").repeated(40'000);
        QTest::newRow("unclosed comments") << QStringLiteral("<!--x").repeated(40'000);
        // Emphasis nested 50,000 deep, which would exhaust the stack if each level were a
        // recursive call.
        QTest::newRow("deep emphasis") << QStringLiteral("*a ").repeated(50'000) + QStringLiteral("a* ").repeated(50'000);
        QTest::newRow("1 MB line") << QStringLiteral("word *x* ").repeated(120'000);
        // The NUL is added separately because fromUtf16 without a length stops at the first zero.
        QTest::newRow("NUL, surrogates, rtl, emoji")
            << QString(QChar(0)) + QString::fromUtf16(u"*\xD800*\xDC00 \u05E9\u05DC*\u05D5*\u05DD \U0001F600**\U0001F600**");
    }
    void hostileInput() {
        QFETCH(QString, text);
        QString joined;
        for (const Run &run : InlineMarkdown::runs(text))
            joined += run.text;
        // Nothing is lost: at most the markers go.
        QVERIFY(!joined.isEmpty());
        // Markers vanish and references shrink, so the runs together can be at most as long as the
        // input.
        QVERIFY(joined.size() <= text.size());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included here after
// it.
DODUVADIV_TEST_GUILESS_MAIN(TestInlineMarkdown)
#include "tst_inlinemarkdown.moc"
