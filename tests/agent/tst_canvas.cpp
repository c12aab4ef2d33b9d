/*
 * Checks how a model's answer becomes an interactive HTML page and how that page is shown and
 * stored. An answer is first judged worth offering, then a prompt asks for a page, and the page
 * and its title are cut out of the reply. For storing, a page gets a plain doctype and the content
 * policy in front; for showing, it also gets a theme style and two scripts. Stripping takes these
 * additions out again, so the tests hold the inserted texts and the patterns that remove them to
 * each other. Showing a page twice must change nothing.
 */
#include "support/TestMain.h"
#include "agent/Canvas.h"
#include "records/UserProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace doduvadiv;

namespace {

// Data with slashes and braces lives out here, where moc does not read it.

QString lines(const QStringList &list) { return list.join(QLatin1Char('\n')); }

// Counts UTF-16 units, which equal characters for the plain text used here. A text that is already
// long enough comes back unchanged.
QString padded(QString text, int length) {
    while (text.size() < length)
        text += QLatin1Char('x');
    return text;
}

// Has its own style in the head and its own script in the body. Neither carries the data-qv mark,
// so both must survive stripping.
const QString page = QStringLiteral(
    "<!doctype html>\n<html><head><title>Launch plan</title><style>h1{color:red}</style></head>\n"
    "<body><h1>Launch plan</h1><h2>Before Friday <span>0 of 2 done</span></h2>\n"
    "<label><input type=\"checkbox\" id=\"a\"> Book room</label>\n"
    "<script>document.title = 'x';</script>\n</body></html>");

// The naive form lower-cases a copy; "İ" lower-cases to two code units and
// the slice taken from the original would start two places too early.
QString dottedReply() {
    return QString::fromUtf8("İİ note: <!DOCTYPE html><html><body>İ</body></HTML> bye");
}

// Holds an ampersand and double quotes, which would break out of an href attribute if they were
// not escaped.
QString metaLink() { return QStringLiteral("https://example.test/m?a=1&b=\"2\""); }

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exactTexts() {
        // 9 + 15 + 17 characters, line feeds included.
        QCOMPARE(Canvas::saveScriptOpening().size(), 41);
        // This opening has no data-qv mark, so the text itself is what tells a save script from
        // the page's own scripts. Changing it would leave scripts in pages that were stored with
        // the old text.
        QCOMPARE(Canvas::saveScriptOpening(), QStringLiteral("<script>\n(function () {\n  function save()"));
        QVERIFY(Canvas::saveScript().startsWith(Canvas::saveScriptOpening()));
        // Inline style and script may run, and images and fonts may come from data: addresses;
        // other loading is refused by default-src and forms cannot be sent.
        QCOMPARE(Canvas::contentSecurityPolicy(),
                 QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                                "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; "
                                "font-src data:; form-action 'none'\">"));
        // Inserted blocks must be removable by the non-greedy pattern: one closing tag each.
        QCOMPARE(Canvas::themeStyle().count(QStringLiteral("</style>")), 1);
        QCOMPARE(Canvas::saveScript().count(QStringLiteral("</script>")), 1);
        QCOMPARE(Canvas::themeScript({}).count(QStringLiteral("</script>")), 1);
    }

    // Two ways to qualify: four lines that are list or table rows, or a length of 900 characters.
    void worthOffering_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("worth");
        QTest::newRow("four bullets") << lines({"Plan:", "- a", "- b", "* c", QString::fromUtf8("• d")}) << true;
        // Misses both limits by one. The empty last item ends the third bullet's line, so the
        // padding forms a line of its own without a marker.
        QTest::newRow("three bullets, 899 characters")
            << padded(lines({"- a", "- b", "- c", ""}), 899) << false;
        QTest::newRow("plain, 900 characters") << padded(QString(), 900) << true;
        QTest::newRow("plain, 899 characters") << padded(QString(), 899) << false;
        // Blanks and tabs before the marker are ignored, a table row counts like a bullet, and a
        // number needs no blank after its dot.
        QTest::newRow("numbered and table rows, indented")
            << lines({"1. one", "\t2. two", "  | a | b |", "3.three"}) << true;
        // Just one of the four lines counts, the one with a single digit.
        QTest::newRow("two-digit numbers do not count")
            << lines({"10. ten", "11. eleven", "12. twelve", "1. one"}) << false;
        // Bullets do need a blank after the marker, so only the last line counts.
        QTest::newRow("marker without blank does not count") << lines({"-a", "-b", "*c", "- d"}) << false;
        // A pair of carriage return and line feed, and either of them alone, ends a line, which
        // gives four bullets here.
        QTest::newRow("carriage returns split lines") << QStringLiteral("- a\r\n- b\r- c\r\n- d") << true;
        // Length is counted in characters: 450 flags are 900 code units.
        QTest::newRow("characters, not code units")
            << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA").repeated(450) << false;
    }
    void worthOffering() {
        QFETCH(QString, answer);
        QFETCH(bool, worth);
        QCOMPARE(Canvas::worthOffering(answer), worth);
    }

    void prompt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("who");
        QTest::newRow("named") << "Ada" << "Ada";
        // An empty profile name must not leave a gap in the sentence.
        QTest::newRow("no name") << "" << "the user";
    }
    // Pins the parts of the prompt that the rest relies on; wording between them can change
    // without failing here.
    void prompt() {
        QFETCH(QString, name);
        QFETCH(QString, who);
        const QString text = Canvas::prompt("- ship it", "What next?", UserProfile(name, "", {}, std::nullopt));
        // The answer is the first argument and the question the second, but the text gives the
        // question first.
        QVERIFY(text.startsWith("Turn this answer into an interactive canvas: one self-contained HTML page " + who +
                                " can work through and come back to.\n\nWHAT THEY ASKED: What next?\n"
                                "THE ANSWER:\n- ship it\n\nMake it useful, not decorative:\n"));
        QVERIFY(text.contains("\n- Long sections become <details><summary> blocks; the first one open.\n"));
        QVERIFY(text.contains("\n- Comparisons and lists of items with attributes become tables.\n"));
        // The same limits are enforced by the content policy: a page that loads something from
        // outside would show without it.
        QVERIFY(text.contains("\n- Keep every fact, name, date and number from the answer. Add nothing that isn't "
                              "in it.\n\nRules for the page:\n- Everything inline: one <style>, one <script>, no "
                              "external files, fonts, images, links to load or network calls.\n"));
        // Saved ticks can be matched to their boxes only by an id that stays the same.
        QVERIFY(text.contains("\n- Don't open with a sentence about which meeting or date this came from; the app "
                              "shows the source under the title.\n- Every checkbox needs a stable id. Don't store "
                              "state yourself; the app saves ticked boxes and open sections.\n- A <title> and an "
                              "<h1> with a short name for the canvas.\n\n"));
        QVERIFY(text.contains("3 of 7 done"));
        QVERIFY(text.contains("Still to decide"));
        // The doctype asked for here is the start that extractHTML looks for.
        QVERIFY(text.endsWith("\n\nReply with ONLY the HTML, starting with <!doctype html>."));
    }

    void extractHTML_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("html"); // "-" for none
        // The code fence and the talk on both sides are dropped.
        QTest::newRow("fenced, sentence after")
            << "Here it is:\n```html\n<!doctype html><html><body>x</body></html>\n```\nEnjoy!"
            << "<!doctype html><html><body>x</body></html>";
        // Without a doctype the html tag is the start. Tags are found in either case, and the page
        // keeps its own spelling.
        QTest::newRow("upper-case html tag, no doctype")
            << "Sure.\n<HTML><BODY>y</BODY></HTML>" << "<HTML><BODY>y</BODY></HTML>";
        QTest::newRow("neither") << "I cannot make a page." << "-";
        // A reply that was cut short still gives a page.
        QTest::newRow("no closing tag runs to the end") << "<!DocType html><p>z" << "<!DocType html><p>z";
        QTest::newRow("two closing tags: the last")
            << "<html>a</html> b </html> c" << "<html>a</html> b </html>";
        // Unlike a reply with no closing tag at all, this one gives no page: its one closing tag
        // lies before the start.
        QTest::newRow("closing tag only before the start") << "</html> then <html>" << "-";
        QTest::newRow("dotted capital I before the page")
            << dottedReply() << QString::fromUtf8("<!DOCTYPE html><html><body>İ</body></HTML>");
    }
    void extractHTML() {
        QFETCH(QString, reply);
        QFETCH(QString, html);
        const std::optional<QString> result = Canvas::extractHTML(reply);
        if (html == "-")
            QVERIFY(!result);
        else
            QCOMPARE(result.value_or("(none)"), html);
    }

    void title_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("title");
        // The tag is found in either case, and blanks and line feeds around the text are cut.
        QTest::newRow("title element") << "<TITLE>\n Plan \n</TITLE><h1>Other</h1>" << "Plan";
        // A title of nothing but white space counts as none. Tags inside the heading are removed
        // and their text is kept.
        QTest::newRow("blank title falls to h1") << "<title>  \n </title><h1 class=\"x\">Launch <em>now</em></h1>"
                                                 << "Launch now";
        QTest::newRow("neither") << "<p>nothing</p>" << "Fallback";
        // Without its closing tag the title element is passed over, so it does not swallow the
        // heading.
        QTest::newRow("unclosed title falls to h1") << "<title>Open<h1>Head</h1>" << "Head";
        QTest::newRow("cut to 80 characters") << "<title>" + QString(120, 'a') + "</title>" << QString(80, 'a');
    }
    void title() {
        QFETCH(QString, html);
        QFETCH(QString, title);
        QCOMPARE(Canvas::title(html, "Fallback"), title);
    }

    void sealedPutsPolicyFirst_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("rest");
        // Blanks before the old doctype go with it, while the line feed after it stays.
        QTest::newRow("doctype replaced") << "  <!DOCTYPE HTML>\n<html>a</html>" << "\n<html>a</html>";
        QTest::newRow("no doctype") << "<html>a</html>" << "<html>a</html>";
        // A page that has been through this before must not gather a second policy or keep a save
        // script.
        QTest::newRow("old policy and save script go")
            << "<!doctype html>" + Canvas::contentSecurityPolicy() + "<html>a" + Canvas::saveScript() + "</html>"
            << "<html>a</html>";
    }
    void sealedPutsPolicyFirst() {
        QFETCH(QString, html);
        QFETCH(QString, rest);
        // A policy in a meta tag does not cover what stands before it, so nothing but the doctype
        // may come first.
        QCOMPARE(Canvas::sealed(html), "<!doctype html>" + Canvas::contentSecurityPolicy() + rest);
    }

    void stripRemovesOurAdditions_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("stored");
        // The data-qv mark is what singles these out, and their content may run over several
        // lines.
        QTest::newRow("inserted style and script, across lines")
            << "<p>a</p><style data-qv>\nx{}\n</style><script data-qv>\nvar a;\n</script><p>b</p>"
            << "<p>a</p><p>b</p>";
        // Each script is removed up to its own closing tag; a greedy match would take the b
        // between them too.
        QTest::newRow("two save scripts") << "a" + Canvas::saveScript() + "b" + Canvas::saveScript() + "c" << "abc";
        // With no closing tag nothing is removed, so the rest of the page is not lost.
        QTest::newRow("save script without closing tag stays")
            << "a" + Canvas::saveScriptOpening() + " x" << "a" + Canvas::saveScriptOpening() + " x";
        // The policy is recognised by its spelling, whatever its content, so the lower-case tag
        // stays.
        QTest::newRow("policy of any content; other case kept")
            << "<meta http-equiv=\"Content-Security-Policy\" content=\"x\"><meta http-equiv=\"content-security-policy\">"
            << "<meta http-equiv=\"content-security-policy\">";
        QTest::newRow("page's own style and script kept")
            << "<style>p{}</style><script>var a;</script>" << "<style>p{}</style><script>var a;</script>";
    }
    void stripRemovesOurAdditions() {
        QFETCH(QString, html);
        QFETCH(QString, stored);
        QCOMPARE(Canvas::strip(html), stored);
    }

    void preparedIsStableAndReversible_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("hasBody");
        // What stands right before the theme style; empty: it goes beside the scripts.
        QTest::addColumn<QString>("styleAfter");
        QTest::newRow("with body") << page << true << "\n<body>";
        // The style goes into the first body, the scripts before the last closing tag, in either
        // case of the tag.
        QTest::newRow("upper-case body, two of them") << "<html><BODY>a</BODY><body>b</BODY></html>" << true
                                                      << "<html><BODY>";
        // The signs inside both kinds of quotes do not end the tag; a search for the first one
        // would put the style inside an attribute.
        QTest::newRow("body tag with '>' in a quoted value")
            << "<html><body class=\"a\" data-x='>' onload=\"b>c\"><p>a</p></body></html>" << true
            << "onload=\"b>c\">";
        // The page has a sheet in its body, so the theme must come after it: between CSS rules of
        // equal weight the later one wins.
        QTest::newRow("page's own sheet in the body") << "<html><body><p>a</p><STYLE>p{}</STYLE></body></html>"
                                                      << true << "";
        QTest::newRow("page's own link in the body") << "<html><body><link rel=stylesheet href=x></body></html>"
                                                     << true << "";
        // The tag name has to end after body, so this page is handled like one without a body.
        QTest::newRow("<bodyx> is no body") << "<html><bodyx>a</bodyx></html>" << false << "";
        QTest::newRow("without body") << "<!doctype html><p>loose" << false << "";
    }
    void preparedIsStableAndReversible() {
        QFETCH(QString, html);
        QFETCH(bool, hasBody);
        QFETCH(QString, styleAfter);
        // One part without a link and one with, so both forms go through the insertion.
        const QList<Canvas::MetaPart> meta = {{"Mar 4, 2026", std::nullopt}, {"Standup", metaLink()}};
        const QString shown = Canvas::prepared(html, meta);
        QVERIFY(shown.startsWith("<!doctype html>" + Canvas::contentSecurityPolicy()));
        // The style first in the body only when no sheet of the page's own follows it.
        QCOMPARE(shown.count(Canvas::themeStyle()), 1);
        if (!styleAfter.isEmpty())
            QVERIFY(shown.contains(styleAfter + Canvas::themeStyle()));
        // Order at the end of the page: the theme style if it was not placed earlier, then the
        // theme script, then the save script.
        const QString insertion = (styleAfter.isEmpty() ? Canvas::themeStyle() : QString()) +
                                  Canvas::themeScript(meta) + Canvas::saveScript();
        if (hasBody) {
            // The last closing tag counts, and the block must end right before it.
            const qsizetype body = shown.lastIndexOf("</body>", -1, Qt::CaseInsensitive);
            QCOMPARE(shown.mid(body - insertion.size(), insertion.size()), insertion);
        } else {
            QVERIFY(shown.endsWith(insertion));
        }
        // Showing a shown page again adds nothing twice.
        QCOMPARE(Canvas::prepared(shown, meta), shown);
        // What comes back, cleaned, is the stored page behind a plain doctype.
        QCOMPARE(Canvas::strip(shown), Canvas::strip(Canvas::sealed(html)));
        // The one lasting change is the plain doctype in front, which is added when the page had
        // none. The removal here keeps it from being counted twice.
        QCOMPARE(Canvas::strip(shown), "<!doctype html>" + QString(html).remove(QRegularExpression("^<!doctype html>")));
        // Sealing a shown page also takes out the marked style and script.
        QVERIFY(!Canvas::sealed(shown).contains("data-qv"));
    }

    // A closing script tag inside a note's text would end the inserted script early, so the text
    // has to be escaped on its way into it.
    void themeScriptEscapesMeta() {
        const QString script = Canvas::themeScript(
            {{"Notes </script><b>", std::nullopt}, {"A & B", metaLink()}});
        QVERIFY(script.startsWith("<script data-qv>\n"));
        QCOMPARE(script.count("</script>"), 1);
        QVERIFY(script.endsWith("</script>"));
        // META is one JSON string holding the escaped parts.
        const qsizetype from = script.indexOf("var META = ") + 11;
        // The escaped text contains semicolons, but a JSON string cannot hold a bare line feed, so
        // the two together mark the end of the value.
        const qsizetype to = script.indexOf(";\n", from);
        // Inside the script the slash of a closing tag is written with a backslash before it; this
        // puts the plain form back.
        const QString value = QString(script.mid(from, to - from)).replace("<\\/", "</");
        // QJsonDocument holds an object or an array, not a bare string, so the value is wrapped in
        // brackets.
        const QJsonDocument document = QJsonDocument::fromJson(("[" + value + "]").toUtf8());
        QVERIFY(document.isArray());
        QCOMPARE(document.array().at(0).toString(),
                 QString::fromUtf8("<span>Notes &lt;/script&gt;&lt;b&gt;</span>"
                                   "<span><a href=\"https://example.test/m?a=1&amp;b=&quot;2&quot;\">A &amp; B ↗</a></span>"));
        // With no parts the variable is still defined, as an empty string.
        QVERIFY(Canvas::themeScript({}).contains("var META = \"\";"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestCanvas)
#include "tst_canvas.moc"
