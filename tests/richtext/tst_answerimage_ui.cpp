// An answer drawn as a light card: size at twice the points, the plain text
// of tables, code, quotes and rules, black on white in a dark desktop, and no
// picture past the tallest image the platform takes.
#include "support/TestMain.h"
#include "richtext/AnswerImage.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_answerimage_ui {

using Block = Markdown::Block;

// How many pixels are near black, and whether the corners are white.
int darkPixels(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 60)
                ++n;
    return n;
}

class TestAnswerImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plain_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table") << 0 << "A  |  B\n1  |  2";
        QTest::newRow("code without fence") << 1 << "let x = 1";
        QTest::newRow("quote") << 2 << "quoted";
        QTest::newRow("rule") << 3 << "";
    }
    void plain() {
        QFETCH(int, which);
        QFETCH(QString, expected);
        const QList<Block> blocks{Block::table({{"A", "B"}, {"1", "2"}}), Block::code("swift", "let x = 1"),
                                  Block::quote("quoted"), Block::rule()};
        QCOMPARE(AnswerImage::plain(blocks.at(which)), expected);
        // The parser feeds it the same blocks.
        if (which == 0) {
            const QList<Block> parsed = Markdown::blocks("| A | B |\n|---|---|\n| 1 | 2 |", true);
            QCOMPARE(parsed.size(), 1);
            QCOMPARE(AnswerImage::plain(parsed.first()), expected);
        }
    }

    void rendersAtTwiceTheWidth() {
        const QString answer = "# Launch\n\n- Book the venue\n- Send **invites**\n\nAll set.\n\n| A | B |\n|---|---|\n"
                               "| 1 | 2 |\n\n```swift\nlet x = 1\n```\n\n---\n";
        const std::optional<QImage> image = AnswerImage::render(answer, 560);
        QVERIFY(image);
        QCOMPARE(image->width(), 1120);
        QCOMPARE(image->devicePixelRatio(), 2.0);
        QVERIFY(image->height() > 2 * 44);
        QCOMPARE(QColor(image->pixel(2, 2)), QColor(Qt::white));
        QVERIFY(darkPixels(*image) > 50);
        QLabel shot;
        shot.setPixmap(QPixmap::fromImage(*image));
        shot.adjustSize();
        test::saveShot(&shot, "ask-answer-image");

        // A dark desktop changes nothing: black text on white.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(test::darkPalette());
        const std::optional<QImage> dark = AnswerImage::render(answer, 560);
        QApplication::setPalette(before);
        QVERIFY(dark);
        QCOMPARE(dark->size(), image->size());
        QCOMPARE(QColor(dark->pixel(2, 2)), QColor(Qt::white));
        QVERIFY(darkPixels(*dark) > darkPixels(*image) / 2);
    }

    void tooTallGivesNoImage() {
        QStringList lines;
        for (int i = 0; i < 2500; ++i)
            lines << QStringLiteral("Paragraph %1 of a very long answer.").arg(i);
        QVERIFY(!AnswerImage::render(lines.join("\n\n"), 560));
        QVERIFY(AnswerImage::render(QString(), 560)); // an empty answer is an empty card
    }
};

} // namespace tst_answerimage_ui

using tst_answerimage_ui::TestAnswerImage;
DODUVADIV_TEST_MAIN(TestAnswerImage)
#include "tst_answerimage_ui.moc"
