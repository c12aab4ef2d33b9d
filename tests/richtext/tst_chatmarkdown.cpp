/*
 * Checks how chat text is made ready for display in two steps. First prepare rewrites the source
 * line by line, turning list markers into bullets and headings into bold, and then render applies
 * the inline styles. Tables stay as typed text. The rows compare prepared strings, while the
 * second test follows one text through render into a QTextDocument and looks at its fragments.
 */
#include "support/TestMain.h"
#include "richtext/ChatMarkdown.h"

#include <QTest>
#include <QTextDocument>
#include <QTextBlock>

using namespace doduvadiv::app;

class TestChatMarkdown : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prepare_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prepared");
        QTest::newRow("dash") << "- word" << "• word";
        QTest::newRow("asterisk") << "* word" << "• word";
        QTest::newRow("plus") << "+ word" << "• word";
        QTest::newRow("indent kept") << "   - word" << "   • word";
        QTest::newRow("tab dropped") << "\t- word" << "• word";
        QTest::newRow("no space after the marker") << "-word" << "-word";
        QTest::newRow("numbered") << "1. word" << "1. word";
        // With nothing after the space there is no item, so the marker stays as typed.
        QTest::newRow("only an asterisk and a space") << "* " << "* ";
        QTest::newRow("heading") << "# Title" << "**Title**";
        QTest::newRow("deep heading, no space") << "###Title" << "**Title**";
        QTest::newRow("indented heading loses its indent") << "  ## Title  " << "**Title**";
        // An empty title still gets its pair of bold marks, hence four asterisks.
        QTest::newRow("only hashes") << "###" << "****";
        QTest::newRow("lines kept") << "a\n- b\r\nc" << "a\n• b\r\nc";
        QTest::newRow("table stays text") << "| a | b |\n|---|---|" << "| a | b |\n|---|---|";
    }
    void prepare() {
        QFETCH(QString, text);
        QFETCH(QString, prepared);
        QCOMPARE(ChatMarkdown::prepare(text), prepared);
    }

    void renderStylesInlineOnly() {
        const auto document = RichText::document(ChatMarkdown::render(QStringLiteral("# Plan\n- **ship** `v2`\n| a |")));
        QCOMPARE(document->toPlainText(), QStringLiteral("Plan\n• ship v2\n| a |"));
        // toPlainText shows a line break and a new paragraph alike as a newline, so the comparison
        // above can't tell them apart. If "Plan" became its own paragraph, this first block would
        // hold neither styled word and both flags would stay false.
        const QTextBlock bullet = document->begin(); // line breaks stay inside the one paragraph
        bool bold = false, code = false;
        for (auto it = bullet.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            bold = bold || (f.text() == QStringLiteral("ship") && f.charFormat().fontWeight() >= QFont::DemiBold);
            code = code || (f.text() == QStringLiteral("v2") && f.charFormat().fontFixedPitch());
        }
        QVERIFY(bold);
        QVERIFY(code);
    }
};

DODUVADIV_TEST_MAIN(TestChatMarkdown)
#include "tst_chatmarkdown.moc"
