/*
 * Puts marked-up text into a FormattedMessageEditor, changes it by key presses, cursor formatting
 * or dropped-in data, and checks the markup read back. Text goes in through setMessage and comes
 * out through the editor's runs, written() or the messageEdited signal, so the checks follow the
 * round trip from markup to rich text and back. Each test makes its own editor and leaves nothing
 * for the next.
 */
#include "support/TestMain.h"
#include "richtext/FormattedMessageEditor.h"
#include "support/UiShots.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestFormattedMessageEditorUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editsComeBackAsMarkup() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *editor = new FormattedMessageEditor(&window);
        layout->addWidget(editor);
        window.resize(420, 160);
        editor->setSlack(true);
        editor->setMessage(QStringLiteral("Thanks *all*, notes: <https://a.io/n|here> ~old~ `code`"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!test::saveShot(&window, QStringLiteral("formatted-editor")).isEmpty());

        bool boldShown = false;
        // Walks the fragments of the first block. A run with its own character format is a
        // fragment of its own, so the bold word is found by its exact text, without the asterisks.
        for (auto it = editor->document()->begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == QStringLiteral("all"))
                boldShown = it.fragment().charFormat().font().bold();
        }
        QVERIFY(boldShown);
        // The same runs are written in both dialects: with true, bold takes single asterisks and a
        // link is <address|label>; with false they become double asterisks and [label](address).
        QCOMPARE(MessageMarkup::markup(editor->runs(), true),
                 QStringLiteral("Thanks *all*, notes: <https://a.io/n|here> ~old~ `code`"));
        QCOMPARE(MessageMarkup::markup(editor->runs(), false),
                 QStringLiteral("Thanks **all**, notes: [here](https://a.io/n) ~old~ `code`"));

        // Set up after setMessage, so the count below covers the key press alone.
        QSignalSpy edits(editor, &FormattedMessageEditor::messageEdited);
        editor->setFocus();
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        // The cursor is a copy, so moving it does nothing to the editor until it is set back.
        editor->setTextCursor(cursor);
        QTest::keyClicks(editor, QStringLiteral("!"));
        QCOMPARE(edits.size(), 1);
        const QString markup = edits.last().first().toString();
        QVERIFY(markup.startsWith(QStringLiteral("Thanks *all*")));
        QCOMPARE(editor->written(), markup);
        // The owner hands the same markup back: nothing is rendered again and the caret stays.
        const int renders = editor->renderCount();
        const int caret = editor->textCursor().position();
        editor->setMessage(markup);
        QCOMPARE(editor->renderCount(), renders);
        QCOMPARE(editor->textCursor().position(), caret);
        editor->setMessage(QStringLiteral("Other"));
        QCOMPARE(editor->renderCount(), renders + 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("Other"));
    }

    void fontCommandsAndIgnoredAttributes() {
        FormattedMessageEditor editor;
        editor.setSlack(false);
        editor.setMessage(QStringLiteral("make this bold"));
        QTextCursor cursor(editor.document());
        // Positions 10 to 14 hold "bold": "make this " takes up 0 to 9.
        cursor.setPosition(10);
        cursor.setPosition(14, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Merging through a cursor changes the document without a key press, and written() must
        // still pick it up.
        cursor.mergeCharFormat(bold);
        QCOMPARE(editor.written(), QStringLiteral("make this **bold**"));
        // Underline and colour have no counterpart in the markup, so putting them on "make" must
        // leave the written text as it was.
        QTextCharFormat decoration;
        decoration.setFontUnderline(true);
        decoration.setForeground(Qt::red);
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(decoration);
        QCOMPARE(editor.written(), QStringLiteral("make this **bold**"));
        QTextCharFormat badLink;
        badLink.setAnchor(true);
        badLink.setAnchorHref(QStringLiteral("not a url"));
        cursor.mergeCharFormat(badLink);
        QCOMPARE(editor.written(), QStringLiteral("make this **bold**"));
        // This sets the strike-out property explicitly to false. Its presence alone must not be
        // read as struck text, or "make" would gain tildes.
        QTextCharFormat noStrike;
        noStrike.setFontStrikeOut(false);
        cursor.mergeCharFormat(noStrike);
        QCOMPARE(editor.written(), QStringLiteral("make this **bold**"));
    }

    void noImagesNoAutoLinks() {
        FormattedMessageEditor editor;
        editor.setMessage(QString());
        QMimeData image;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        image.setImageData(picture);
        QVERIFY(!editor.canInsertFromMimeData(&image));
        // Called directly as well, since refusing in canInsertFromMimeData does not by itself stop
        // a caller from inserting.
        editor.insertFromMimeData(&image);
        QCOMPARE(editor.toPlainText(), QString());
        editor.setFocus();
        // A typed address has to stay plain text; had it become a link, written() would wrap it in
        // link markup.
        QTest::keyClicks(&editor, QStringLiteral("see https://a.io now"));
        QCOMPARE(editor.written(), QStringLiteral("see https://a.io now"));
    }
};

DODUVADIV_TEST_MAIN(TestFormattedMessageEditorUI)
#include "tst_formattedmessageeditor_ui.moc"
