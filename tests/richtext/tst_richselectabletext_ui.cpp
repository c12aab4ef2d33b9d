/*
 * Checks how RichSelectableText measures its height for a width, and how it keeps the user's
 * selection when its content is replaced. Content is built by RichText::attributed and handed to
 * setContent, which skips the rebuild when nothing changed; heightFor then answers for a given
 * width. Each test uses its own views and no shared state.
 */
#include "support/TestMain.h"
#include "richtext/RichSelectableText.h"
#include "support/UiShots.h"

#include <QTest>
#include <QTextCursor>

#include <limits>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Block = Markdown::Block;

namespace {
RichText::Content paragraph(const QString &text) { return RichText::attributed({Block::paragraph(text)}, 1.0, NamedColor::Label); }
} // namespace

class TestRichSelectableTextUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measuring() {
        RichSelectableText view;
        view.setContent(RichText::attributed({}, 1.0, NamedColor::Label));
        // Empty content still has a height. A zero or infinite width cannot be laid out, and -1
        // says there is no answer.
        QCOMPARE(view.heightFor(200), 16);
        QCOMPARE(view.heightFor(0), -1);
        QCOMPARE(view.heightFor(std::numeric_limits<qreal>::infinity()), -1);
        view.setContent(paragraph(QStringLiteral("word ").repeated(80)));
        QVERIFY(view.heightFor(120) > view.heightFor(480));
        QCOMPARE(view.sizeHint().width() > 0, true);
    }

    // A shown view answers for its own width from the layout it built on as the
    // text grew; that must match a view measuring the same text afresh.
    void measuringGrownTextAtItsOwnWidth() {
        RichSelectableText grown;
        grown.resize(300, 40);
        grown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grown));
        QString text;
        for (int i = 0; i < 12; ++i) {
            text += QStringLiteral("More words that wrap at three hundred pixels %1. ").arg(i);
            grown.setContent(paragraph(text));
            // The document is laid out at the view's own width, which is what lets heightFor(300)
            // answer from the existing layout.
            QCOMPARE(grown.document()->pageSize().width(), 300.0);
            RichSelectableText fresh;
            // A different width from 300, so this view cannot answer from its own layout and has
            // to measure.
            fresh.resize(500, 40);
            fresh.setContent(paragraph(text));
            QCOMPARE(grown.heightFor(300), fresh.heightFor(300));
        }
        // Asking for another width must not return the height of the current layout.
        QVERIFY(grown.heightFor(300) > grown.heightFor(600));
    }

    void selectionSurvivesUpdates() {
        RichSelectableText view;
        view.resize(300, 100);
        view.setContent(paragraph(QStringLiteral("The quick brown fox")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTextCursor cursor(view.document());
        // Positions 4 to 9 cover "quick".
        cursor.setPosition(4);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        const int builds = view.rebuildCount();
        // Equal content must not rebuild the document, so the count stays and the selection is
        // untouched.
        view.setContent(paragraph(QStringLiteral("The quick brown fox")));
        QCOMPARE(view.rebuildCount(), builds);
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("quick"));
        // Longer text does change the document, and the selection has to be found again at the
        // same positions.
        view.setContent(paragraph(QStringLiteral("The quick brown fox jumps")));
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("quick"));
        QVERIFY(!test::saveShot(&view, QStringLiteral("richselectabletext")).isEmpty());
        // The new text is 3 characters long and the selection began at 4, so nothing of it can be
        // kept.
        view.setContent(paragraph(QStringLiteral("The")));
        QVERIFY(!view.textCursor().hasSelection());
        QVERIFY(view.isReadOnly());
        QTest::keyClicks(&view, QStringLiteral("x"));
        QCOMPARE(view.toPlainText(), QStringLiteral("The"));
    }
};

DODUVADIV_TEST_MAIN(TestRichSelectableTextUI)
#include "tst_richselectabletext_ui.moc"
