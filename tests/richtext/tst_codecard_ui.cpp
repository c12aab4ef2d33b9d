/*
 * Checks a card that shows either a message or code, the choice resting on its language label.
 * Pressing the copy button puts a message on the clipboard as plain text, HTML and RTF together,
 * but code as bare text. The button reads "Copied" for a short time and then returns to "Copy".
 * The tests share the application's clipboard, so what one copies is there until the next replaces
 * it.
 */
#include "support/TestMain.h"
#include "richtext/CodeCard.h"
#include "richtext/RichSelectableText.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestCodeCardUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Case is ignored and a missing label counts as a message. The label must match as a whole,
    // since "texts" is treated as code.
    void messageOrCode_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("message");
        QTest::newRow("Slack") << "Slack" << true;
        QTest::newRow("EMAIL") << "EMAIL" << true;
        QTest::newRow("none") << "" << true;
        QTest::newRow("draft") << "draft" << true;
        QTest::newRow("json") << "json" << false;
        QTest::newRow("texts") << "texts" << false;
    }
    void messageOrCode() {
        QFETCH(QString, language);
        QFETCH(bool, message);
        QCOMPARE(CodeCard::isMessage(language), message);
    }

    void copiesMessageWithFormatting() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *message = new CodeCard(QStringLiteral("slack"), QStringLiteral("Hi *team*, read <https://a.io/x|the plan> and `make ship`."), 1.0);
        auto *code = new CodeCard(QStringLiteral("json"), QStringLiteral("{\n  \"ok\": true\n}"), 1.0);
        layout->addWidget(message);
        layout->addWidget(code);
        layout->addStretch(1);
        window.resize(480, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(message->title(), QStringLiteral("Copy-ready"));
        QCOMPARE(code->title(), QStringLiteral("JSON"));
        QCOMPARE(message->copyButton()->text(), QStringLiteral("Copy"));
        QCOMPARE(message->copyButton()->toolTip(),
                 QStringLiteral("Copy the message with its formatting, ready to paste into Slack or email"));

        QTest::mouseClick(message->copyButton(), Qt::LeftButton);
        QVERIFY(message->copied());
        QCOMPARE(message->copyButton()->text(), QStringLiteral("Copied"));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // The plain form drops the marks for bold and code and writes the link <address|label> as
        // the label followed by the address in brackets, so a target without formatting keeps the
        // link.
        QCOMPARE(data->text(), QStringLiteral("Hi team, read the plan (https://a.io/x) and make ship."));
        QVERIFY(data->hasHtml());
        QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
        QVERIFY(!test::saveShot(&window, QStringLiteral("codecard")).isEmpty());
        // A second press within the time keeps the first timer's end.
        QTest::qWait(700);
        QTest::mouseClick(message->copyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!message->copied(), 1500);
        QCOMPARE(message->copyButton()->text(), QStringLiteral("Copy"));

        QTest::mouseClick(code->copyButton(), Qt::LeftButton);
        QVERIFY(code->copied());
        // Code is copied character for character, with its line breaks and indent, and without
        // HTML that could bring styling into an editor.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{\n  \"ok\": true\n}"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
        // Either the caret's format or that of the first piece of text may carry the fixed-pitch
        // font, so one of them is enough.
        QVERIFY(code->textView()->currentCharFormat().fontFixedPitch() || code->textView()->document()->begin().begin().fragment().charFormat().fontFixedPitch());
    }

    void emptyMessageStillCopies() {
        // An empty message counts as a successful copy and replaces the clipboard. In a full run
        // the JSON from the test before may still be there, so the empty text shows that it was
        // overwritten.
        QVERIFY(CodeCard::copyFormatted(QString()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }
};

DODUVADIV_TEST_MAIN(TestCodeCardUI)
#include "tst_codecard_ui.moc"
