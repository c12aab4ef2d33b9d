/*
 * Drives a multi-line text field that reports to its owner instead of acting by itself. Return
 * emits sendRequested and leaves the text alone, typing emits textEdited, and the owner clears or
 * fills the field through setText. Pasted files are first offered to the owner's pasteFiles
 * handler. The height follows the wrapped text up to a set number of lines, and a focus request is
 * a flag that stays set until the event loop has served it.
 */
#include "support/TestMain.h"
#include "richtext/ComposerField.h"
#include "support/UiShots.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestComposerFieldUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void returnSendsAndModifiersBreakLines() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new ComposerField(&window);
        field->setPlaceholder(QStringLiteral("Ask about your meetings"));
        layout->addWidget(field);
        layout->addStretch(1);
        window.resize(360, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QSignalSpy sends(field, &ComposerField::sendRequested);
        QSignalSpy edits(field, &ComposerField::textEdited);
        QVERIFY(!test::saveShot(&window, QStringLiteral("composer-empty")).isEmpty());

        QTest::keyClick(field, Qt::Key_Return);
        // Return asks to send even when the field is empty, so refusing an empty message is up to
        // the owner.
        QCOMPARE(sends.size(), 1);
        QCOMPARE(field->text(), QString());

        QTest::keyClicks(field, QStringLiteral("one"));
        QCOMPARE(edits.last().first().toString(), QStringLiteral("one"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("two"));
        QTest::keyClick(field, Qt::Key_Return, Qt::AltModifier);
        QTest::keyClicks(field, QStringLiteral("three"));
        // Key_Enter is the keypad key; with modifiers it breaks the line just as Return does.
        QTest::keyClick(field, Qt::Key_Enter, Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(field->text(), QStringLiteral("one\ntwo\nthree\n"));
        QCOMPARE(sends.size(), 1);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(sends.size(), 2);
        // Sending doesn't clear the field, so the text is still there if the owner can't send it.
        QCOMPARE(field->text(), QStringLiteral("one\ntwo\nthree\n"));
        QVERIFY(!test::saveShot(&window, QStringLiteral("composer-lines")).isEmpty());

        // The owner clears it after sending: empty, caret at 0.
        field->setText(QString());
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->textCursor().position(), 0);
        const int editsBefore = int(edits.size());
        field->setText(QStringLiteral("abc"));
        // setText leaves the caret at the end, here 3 for "abc", so typing continues after the new
        // text.
        QCOMPARE(field->textCursor().position(), 3);
        QCOMPARE(edits.size(), editsBefore); // not the user's edit
    }

    void heightGrowsToMaxLines() {
        ComposerField field;
        field.setMaxLines(5);
        const int line = field.lineHeight();
        // An empty field measures the same as one line of text, so typing the first character
        // doesn't make it jump.
        QCOMPARE(field.sizeFor(200).height(), line);
        field.setText(QStringLiteral("one line"));
        QCOMPARE(field.sizeFor(200).height(), line);
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << QStringLiteral("line %1").arg(i);
        field.setText(twelve.join(u'\n'));
        // Twelve lines are measured as five, the limit set above.
        QCOMPARE(field.sizeFor(200).height(), line * 5);
        // Widths have a floor of 40, so 30 becomes 40, while a negative width counts as not given
        // and yields 300.
        QCOMPARE(field.sizeFor(30).width(), 40);
        QCOMPARE(field.sizeFor(-1).width(), 300);
    }

    // A shown field measures at its own width from its own layout, as the user
    // types: the same heights as a copy laid out afresh, and it fits them.
    void typedTextMeasuredAtTheFieldsWidth() {
        ComposerField field;
        field.setMaxLines(6);
        field.resize(300, field.lineHeight());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // This copy is never shown and gets its text through setText, so it serves as a reference
        // free of the layout changes that typing causes.
        ComposerField fresh;
        fresh.setMaxLines(6);
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(&field, QStringLiteral("some words to wrap "));
            if (i == 4)
                QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
            fresh.setText(field.text());
            const int width = field.viewport()->width();
            QCOMPARE(field.sizeFor(width).height(), fresh.sizeFor(width).height());
            QCOMPARE(field.height(), field.sizeFor(field.width()).height());
        }
        // Without growth past one line the comparisons in the loop would hold for a field that
        // never wraps.
        QVERIFY(field.height() > field.lineHeight());
    }

    void focusRequest() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new ComposerField(&window);
        auto *other = new ComposerField(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Focus starts on the other field, so the request has a real change to make.
        other->setFocus();
        field->requestFocus();
        // The request isn't served inside the call: the flag is still set here and clears only
        // once events run.
        QVERIFY(field->focusRequested());
        QTRY_VERIFY(!field->focusRequested());
        QTRY_VERIFY(field->hasFocus());
        field->requestFocus(); // already focused: the request stays
        // The short wait runs the event loop, giving the flag a chance to clear before the check
        // that it doesn't.
        QTest::qWait(20);
        QVERIFY(field->focusRequested());
    }

    void pastedFilesGoToTheOwner() {
        ComposerField field;
        int offered = 0;
        bool take = true;
        // The handler answers whether it took the files. It captures take by reference, so
        // changing the variable later changes the answer without setting a new handler.
        field.pasteFiles = [&](const QMimeData *) {
            ++offered;
            return take;
        };
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
        field.insertFromMimeData(&files);
        QCOMPARE(offered, 1);
        // The handler returned true, so the field inserts nothing of its own, not even the file's
        // address.
        QCOMPARE(field.text(), QString());

        QMimeData imageWithText;
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        imageWithText.setImageData(image);
        imageWithText.setText(QStringLiteral("caption"));
        field.insertFromMimeData(&imageWithText);
        // Data with both an image and text is pasted as text and the handler isn't asked, so the
        // count stays at 1.
        QCOMPARE(offered, 1);
        QCOMPARE(field.text(), QStringLiteral("caption"));

        // Now the handler declines. It is still asked, which raises the count to 2, before the
        // field deals with the data itself.
        take = false;
        field.setText(QString());
        field.insertFromMimeData(&files);
        QCOMPARE(offered, 2);
        field.pasteFiles = nullptr;
        QMimeData text;
        text.setText(QStringLiteral("plain"));
        field.insertFromMimeData(&text);
        // Only the ending is compared, because the declined file paste may have left text in
        // front. It also shows that pasting works with no handler set.
        QVERIFY(field.text().endsWith(QStringLiteral("plain")));
    }
};

DODUVADIV_TEST_MAIN(TestComposerFieldUI)
#include "tst_composerfield_ui.moc"
