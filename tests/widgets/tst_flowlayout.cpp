/*
 * Checks the arithmetic of a wrapping row layout as pure functions on sizes and rectangles, with a
 * spacing of 6. measure() gives the total size for an optional width, and place() gives one frame
 * per child inside the bounds.
 */
#include "support/TestMain.h"
#include "widgets/FlowLayout.h"

#include <QTest>

using namespace doduvadiv::app;

using Sizes = QList<QSize>;
using Frames = QList<QRect>;

class TestFlowLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measure_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("width"); // -1: none proposed
        QTest::addColumn<QSize>("size");
        QTest::newRow("no children") << Sizes{} << 100 << QSize(0, 0);
        QTest::newRow("one row, no trailing spacing") << Sizes{{30, 10}, {40, 12}} << -1 << QSize(76, 12);
        // 30 + 6 + 40 = 76 fits into 80, but 76 + 6 + 50 does not. The rows are 12 and 8 high, so
        // 12 + 6 + 8 = 26.
        QTest::newRow("wraps") << Sizes{{30, 10}, {40, 12}, {50, 8}} << 80 << QSize(76, 26);
        QTest::newRow("a child wider than the proposal") << Sizes{{200, 10}} << 80 << QSize(200, 10);
        // Three rows: 5 + 6 + 10 + 6 + 5 = 32.
        QTest::newRow("the first of a row always fits") << Sizes{{10, 5}, {200, 10}, {10, 5}} << 80 << QSize(200, 32);
        // 30 + 6 + 44 is exactly 80, which still fits.
        QTest::newRow("right edge tested without spacing") << Sizes{{30, 10}, {44, 10}} << 80 << QSize(80, 10);
    }
    void measure() {
        QFETCH(Sizes, sizes);
        QFETCH(int, width);
        QFETCH(QSize, size);
        QCOMPARE(FlowLayout::measure(sizes, width < 0 ? std::nullopt : std::optional<int>(width), 6), size);
    }

    void place_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<Frames>("frames");
        // The second child starts at 5 + 30 + 6 = 41. The third wraps below the taller one, at 7 +
        // 20 + 6 = 33.
        QTest::newRow("rows share their top edge")
            << Sizes{{30, 10}, {40, 20}, {50, 8}} << QRect(5, 7, 80, 100)
            << Frames{{5, 7, 30, 10}, {41, 7, 40, 20}, {5, 33, 50, 8}};
        QTest::newRow("too wide stays whole at the left")
            << Sizes{{200, 10}, {10, 10}} << QRect(0, 0, 80, 50) << Frames{{0, 0, 200, 10}, {0, 16, 10, 10}};
    }
    void place() {
        QFETCH(Sizes, sizes);
        QFETCH(QRect, bounds);
        QFETCH(Frames, frames);
        QCOMPARE(FlowLayout::place(sizes, bounds, 6), frames);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
