#include "support/TestMain.h"
#include "richtext/SelectableText.h"

#include <QImage>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
QImage drawn(SelectableText &view) {
    view.resize(320, 60);
    return view.grab().toImage();
}
} // namespace

// A view reused for other texts and fonts (list rows are) keeps what its text
// laid out for drawing; what it draws must be what a fresh view draws.
class TestSelectableTextUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reusedDrawsAsFresh_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<qreal>("points");
        const QString shortText = QStringLiteral("What term 12 means for the launch.");
        const QString otherText = QStringLiteral("Another meaning, wider than the first one was");
        const QString longText = QStringLiteral("word ").repeated(260); // past what keeps its glyphs
        QTest::newRow("other text") << shortText << otherText << 13.5;
        QTest::newRow("same text, larger font") << shortText << shortText << 20.0;
        QTest::newRow("other text and font") << shortText << otherText << 9.0;
        QTest::newRow("long then short") << longText << shortText << 13.5;
        QTest::newRow("short then long") << shortText << longText << 13.5;
        QTest::newRow("emptied") << shortText << QString() << 13.5;
    }

    void reusedDrawsAsFresh() {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(qreal, points);
        QFont base;
        base.setPointSizeF(13.5);
        QFont font = base;
        font.setPointSizeF(points);

        SelectableText reused(base, nullptr);
        reused.setText(first);
        drawn(reused); // laid out and drawn with the first text and font
        reused.update(then, font, QColor(), {});

        SelectableText fresh(font, nullptr);
        fresh.setText(then);
        QCOMPARE(drawn(reused), drawn(fresh));

        // A font set afterwards, as a style change sets it, too.
        reused.setFont(base);
        SelectableText freshBase(base, nullptr);
        freshBase.setText(then);
        QCOMPARE(drawn(reused), drawn(freshBase));
    }
};

DODUVADIV_TEST_MAIN(TestSelectableTextUI)
#include "tst_selectabletext_ui.moc"
