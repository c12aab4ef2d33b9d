/*
 * Checks MessageMarkup in both directions: parse() turns message text into a list of styled runs,
 * and markup() writes runs back as text, in the chat form when its second argument is true and in
 * the email form when it is false. Each function ending in _data fills a table of named rows, and
 * the test of the same name runs once per row and fetches its columns by name. The round trip
 * feeds what parse() returns into markup(), and plainText() is compared with fixed strings. The
 * last table gives parse() very long input, where only its finishing and returning some text
 * count.
 */
#include "support/TestMain.h"
#include "markup/Runs.h"
#include "markup/MessageMarkup.h"

#include <QElapsedTimer>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;
using Run = TextRun;
using Runs = QList<Run>;

class TestMessageMarkup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("chat bold") << "Hi *there*!" << Runs{plain("Hi "), bold("there"), plain("!")};
        QTest::newRow("markdown bold") << "**bold**" << Runs{bold("bold")};
        QTest::newRow("italic") << "_it_" << Runs{italic("it")};
        QTest::newRow("strike") << "~old~" << Runs{strike("old")};
        QTest::newRow("code") << "`x = 1`" << Runs{code("x = 1")};
        // An opener with a letter or digit before it, or a closer with one after it, stays text,
        // so a*b*c, snake_case_name and 2*3*4 pass through unstyled.
        QTest::newRow("inside words") << "a*b*c snake_case_name 2*3*4" << Runs{plain("a*b*c snake_case_name 2*3*4")};
        QTest::newRow("space after opener") << "* item *" << Runs{plain("* item *")};
        QTest::newRow("space before closer") << "*a *" << Runs{plain("*a *")};
        QTest::newRow("closed on next line") << "*a\nb*" << Runs{plain("*a\nb*")};
        QTest::newRow("letter after closer") << "*bold*s" << Runs{plain("*bold*s")};
        // The first ~ opens and the second cannot close an empty span, so the content runs on to
        // the first ~ after "gone". That gives a struck "~gone" and leaves the last ~ as plain
        // text.
        QTest::newRow("double tilde") << "~~gone~~" << Runs{strike("~gone"), plain("~")};
        QTest::newRow("no nesting") << "*a _b_ c*" << Runs{bold("a _b_ c")};
        QTest::newRow("angle link with label") << "see <https://x.com/a|the page>."
                                               << Runs{plain("see "), linkTo("the page", "https://x.com/a"), plain(".")};
        QTest::newRow("angle link without label") << "<https://x.com>" << Runs{linkTo("https://x.com", "https://x.com")};
        QTest::newRow("leading bars") << "<||http://a.b|c|d>" << Runs{linkTo("c|d", "http://a.b")};
        QTest::newRow("mention stays") << "<@U123> and <mailto:a@b.c|mail>" << Runs{plain("<@U123> and <mailto:a@b.c|mail>")};
        // The scheme has to be exactly http or https; comparing only the first four letters would
        // turn both of these into links.
        QTest::newRow("httpx stays") << "<httpx://evil|x> [y](httpx://evil)" << Runs{plain("<httpx://evil|x> [y](httpx://evil)")};
        QTest::newRow("angle across lines") << "<https://a\n.com>" << Runs{plain("<https://a\n.com>")};
        QTest::newRow("bracket link") << "[docs](https://d.io/x)" << Runs{linkTo("docs", "https://d.io/x")};
        QTest::newRow("space before paren") << "[a] (https://b.c)" << Runs{plain("[a] (https://b.c)")};
        QTest::newRow("non-web address") << "[a](ftp://b.c)" << Runs{plain("[a](ftp://b.c)")};
        QTest::newRow("empty label") << "[](https://b.c)" << Runs{linkTo("", "https://b.c")};
        QTest::newRow("javascript") << "[a](javascript:alert(1))" << Runs{plain("[a](javascript:alert(1))")};
        // Star one opens, star two cannot close an empty span and becomes the content, star three
        // closes, and star four is left over.
        QTest::newRow("empty bold content") << "****" << Runs{bold("*"), plain("*")};
        QTest::newRow("emoji word") << "\U0001F600*x*" << Runs{plain("\U0001F600"), bold("x")};
        // The accent is a separate code point after the e, yet it counts as part of the word, so
        // the star behind it cannot open.
        QTest::newRow("combining mark") << "e\u0301*x*" << Runs{plain("e\u0301*x*")};
        QTest::newRow("crlf ends scan") << "*a\r\nb*" << Runs{plain("*a\r\nb*")};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        QCOMPARE(MessageMarkup::parse(text), expected);
    }

    void markup_data() {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("email");
        QTest::newRow("plain and bold") << Runs{plain("Hello "), bold("world")} << "Hello *world*" << "Hello **world**";
        // Spaces at the ends move outside the markers, because parse() does not accept a marker
        // with a space on its inner side.
        QTest::newRow("spaces outside") << Runs{bold(" world ")} << " *world* " << " **world** ";
        // Bold is closed and opened again around each line, since parse() does not look for a
        // closer past a line break.
        QTest::newRow("two lines") << Runs{bold("a\nb")} << "*a*\n*b*" << "**a**\n**b**";
        QTest::newRow("empty line kept") << Runs{italic("a\n\nb")} << "_a_\n\n_b_" << "_a_\n\n_b_";
        QTest::newRow("bold italic") << Runs{{.text = "x", .bold = true, .italic = true}} << "*_x_*" << "**_x_**";
        // With the row above, this fixes the nesting order: strike outside bold, and bold outside
        // italic.
        QTest::newRow("bold strike") << Runs{{.text = "x", .bold = true, .strike = true}} << "~*x*~" << "~**x**~";
        // Code wins over the link: the address is dropped in both forms.
        QTest::newRow("code with link") << Runs{{.text = "x", .code = true, .link = "https://a.b"}} << "`x`" << "`x`";
        QTest::newRow("link") << Runs{linkTo("text", "https://a.b/c")} << "<https://a.b/c|text>" << "[text](https://a.b/c)";
        QTest::newRow("link is its text") << Runs{linkTo("https://a.b/c", "https://a.b/c")} << "https://a.b/c" << "https://a.b/c";
        // Neighbours of the same style are joined before markers are written, and empty runs
        // vanish; otherwise the chat form would be *a**b*.
        QTest::newRow("merged") << Runs{bold("a"), bold("b"), plain(""), bold("")} << "*ab*" << "**ab**";
        QTest::newRow("only spaces") << Runs{bold("  ")} << "  " << "  ";
    }
    void markup() {
        QFETCH(Runs, runs);
        QFETCH(QString, chat);
        QFETCH(QString, email);
        QCOMPARE(MessageMarkup::markup(runs, true), chat);
        QCOMPARE(MessageMarkup::markup(runs, false), email);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("chat") << "Hi *team*, see <https://x.io/p|the plan> and `make` _now_ ~not~";
        QTest::newRow("plain") << "nothing special here";
    }
    void roundTrip() {
        QFETCH(QString, text);
        QCOMPARE(MessageMarkup::markup(MessageMarkup::parse(text), true), text);
    }

    void plainText() {
        QCOMPARE(MessageMarkup::plainText(QStringLiteral("Read *this*: <https://a.io/x|the doc>")),
                 QStringLiteral("Read this: the doc (https://a.io/x)"));
        // An address that serves as its own label is written once, without the parentheses.
        QCOMPARE(MessageMarkup::plainText(QStringLiteral("<https://a.io>")), QStringLiteral("https://a.io"));
        QCOMPARE(MessageMarkup::plainText(QString()), QString());
    }

    void hostileInput_data() {
        QTest::addColumn<QString>("text");
        // Each marker here can open, but the next of its kind follows a space. A parser that
        // searched to the end from each opener would do work that grows with the square of these
        // 600,000 characters.
        QTest::newRow("open markers") << QStringLiteral("*a *a _b ~c `d ").repeated(40'000);
        QTest::newRow("angles") << QString(200'000, u'<');
        QTest::newRow("brackets") << QStringLiteral("[a](").repeated(50'000);
        QTest::newRow("stars") << QString(200'000, u'*');
        QTest::newRow("bars") << u'<' + QString(200'000, u'|') + u'>';
    }
    void hostileInput() {
        QFETCH(QString, text);
        QString joined;
        for (const Run &run : MessageMarkup::parse(text))
            joined += run.text;
        // Only asks that some text comes back. A parse() that hangs would be stopped by Qt Test's
        // own time limit for a test function.
        QVERIFY(!joined.isEmpty() || text.isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMessageMarkup)
#include "tst_messagemarkup.moc"
