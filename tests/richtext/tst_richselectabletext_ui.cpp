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
        QCOMPARE(view.heightFor(200), 16);
        QCOMPARE(view.heightFor(0), -1);
        QCOMPARE(view.heightFor(std::numeric_limits<qreal>::infinity()), -1);
        view.setContent(paragraph(QStringLiteral("word ").repeated(80)));
        QVERIFY(view.heightFor(120) > view.heightFor(480));
        QCOMPARE(view.sizeHint().width() > 0, true);
    }

    void selectionSurvivesUpdates() {
        RichSelectableText view;
        view.resize(300, 100);
        view.setContent(paragraph(QStringLiteral("The quick brown fox")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTextCursor cursor(view.document());
        cursor.setPosition(4);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        const int builds = view.rebuildCount();
        view.setContent(paragraph(QStringLiteral("The quick brown fox")));
        QCOMPARE(view.rebuildCount(), builds);
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("quick"));
        view.setContent(paragraph(QStringLiteral("The quick brown fox jumps")));
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("quick"));
        QVERIFY(!test::saveShot(&view, QStringLiteral("richselectabletext")).isEmpty());
        view.setContent(paragraph(QStringLiteral("The")));
        QVERIFY(!view.textCursor().hasSelection());
        QVERIFY(view.isReadOnly());
        QTest::keyClicks(&view, QStringLiteral("x"));
        QCOMPARE(view.toPlainText(), QStringLiteral("The"));
    }
};

DODUVADIV_TEST_MAIN(TestRichSelectableTextUI)
#include "tst_richselectabletext_ui.moc"
