// The two-column geometry: the split by ratio, stacking below the minimum
// width, and the height the columns take.
#include "support/TestMain.h"

#include "widgets/SplitColumns.h"

#include <QRect>
#include <QTest>

using namespace doduvadiv::app;

namespace tst_splitcolumns {

class TestSplitColumns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitGeometry() {
        const SplitColumns::Geometry g{.ratio = 0.62, .spacing = 32, .minWidth = 760, .stackedSpacing = 28};
        QCOMPARE(g.columns(1000), std::make_pair(600, 368));
        QCOMPARE(g.columns(760), std::make_pair(451, 277));
        // Heights: the child's index and width decide.
        auto heights = [](int i, int w) { return i == 0 ? 100 + w / 100 : 50; };
        const std::vector<QRect> two = g.place(QRect(0, 0, 1000, 0), 2, heights);
        QCOMPARE(two.size(), size_t(2));
        QCOMPARE(two[0], QRect(0, 0, 600, 106));
        QCOMPARE(two[1], QRect(632, 0, 368, 50));
        QCOMPARE(g.height(1000, 2, heights), 106);
        QCOMPARE(g.height(1000, 3, heights), 106); // a third child takes no part
        // Stacked: full width, the second 28 below the first.
        const std::vector<QRect> stacked = g.place(QRect(0, 0, 759, 0), 2, heights);
        QCOMPARE(stacked[0], QRect(0, 0, 759, 107));
        QCOMPARE(stacked[1], QRect(0, 135, 759, 50));
        QCOMPARE(g.height(759, 2, heights), 107 + 28 + 50);
        QCOMPARE(g.height(-1, 2, heights), 100 + 451 / 100); // no width: minWidth, two columns
        QCOMPARE(g.height(1000, 1, heights), 106);
        QCOMPARE(g.height(500, 1, heights), 105);
        QCOMPARE(g.height(1000, 0, heights), 0);
        QCOMPARE(g.height(500, 0, heights), 0);
    }
};

} // namespace tst_splitcolumns

using tst_splitcolumns::TestSplitColumns;
DODUVADIV_TEST_MAIN(TestSplitColumns)
#include "tst_splitcolumns.moc"
