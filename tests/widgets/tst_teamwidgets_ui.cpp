/*
 * Checks the wrapping chip layout, the pile of initials and the row that shows a problem, first by
 * numbers and then in pictures. The chip layout is tested through static functions that take plain
 * sizes, so line breaks, total size and positions need no window. The last test puts the real
 * widgets on one page, waits for the layout to settle and saves it in a light and a dark palette.
 */
#include "support/TestMain.h"
#include "support/UiShots.h"
#include "widgets/ChipFlow.h"
#include "widgets/FacePile.h"
#include "widgets/Initials.h"
#include "widgets/TeamProblemRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamwidgets_ui {

using Sizes = QList<QSize>;
using Frames = QList<QRect>;
using Lines = QList<QList<int>>;

// Builds chips of one height from their widths alone, since only widths decide where a line
// breaks.
Sizes chips(std::initializer_list<int> widths, int height = 20) {
    Sizes out;
    for (int w : widths)
        out << QSize(w, height);
    return out;
}

class TestTeamWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arrange_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QList<qint64>>("widths");
        QTest::newRow("no chips: no lines") << Sizes{} << 100 << Lines{} << QList<qint64>{};
        // With spacing 6, two chips take 50 + 6 + 50 = 106 and three take 162, so 156 is too
        // narrow for the third and 162 just holds it.
        QTest::newRow("156: the third opens a line") << chips({50, 50, 50}) << 156 << Lines{{0, 1}, {2}}
                                                     << QList<qint64>{106, 50};
        QTest::newRow("162: an exact fit stays") << chips({50, 50, 50}) << 162 << Lines{{0, 1, 2}}
                                                 << QList<qint64>{162};
        QTest::newRow("too wide stands alone") << chips({10, 300, 10}) << 100 << Lines{{0}, {1}, {2}}
                                               << QList<qint64>{10, 300, 10};
        // The wide chip opens the first line, with no empty line before it. The two small ones
        // then share the next: 10 + 6 + 10 = 26.
        QTest::newRow("too wide first") << chips({300, 10, 10}) << 100 << Lines{{0}, {1, 2}}
                                        << QList<qint64>{300, 26};
    }
    void arrange() {
        QFETCH(Sizes, sizes);
        QFETCH(int, width);
        QFETCH(Lines, lines);
        QFETCH(QList<qint64>, widths);
        const std::vector<ChipFlow::Line> got = ChipFlow::arrange(sizes, width, 6);
        // Each line lists its chips by index into sizes, and its width counts the gaps between
        // chips but none at the ends.
        Lines items;
        QList<qint64> gotWidths;
        for (const ChipFlow::Line &l : got) {
            items << l.items;
            gotWidths << l.width;
            QVERIFY(!l.items.isEmpty());
        }
        QCOMPARE(items, lines);
        QCOMPARE(gotWidths, widths);
    }

    void sizeThatFits_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("width"); // -1: none offered
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing, nothing offered") << Sizes{} << -1 << QSize(0, 0);
        QTest::newRow("an offered width is kept") << chips({50}) << 300 << QSize(300, 20);
        // 200 + 6 + 190 = 396 fits in 400 and the third chip does not, so it wraps. The answer is
        // the widest line, 396, by 20 + 6 + 20 = 46.
        QTest::newRow("unoffered: 400 wide, widest line")
            << chips({200, 190, 100}) << -1 << QSize(396, 46);
        // Each line is as tall as its tallest chip: 40 and 60 share the first at 30, and the third
        // adds 6 + 10, making 46.
        QTest::newRow("lines of mixed heights") << Sizes{{40, 20}, {60, 30}, {50, 10}} << 110 << QSize(110, 46);
    }
    void sizeThatFits() {
        QFETCH(Sizes, sizes);
        QFETCH(int, width);
        QFETCH(QSize, size);
        QCOMPARE(ChipFlow::sizeThatFits(sizes, width < 0 ? std::nullopt : std::optional<int>(width), 6), size);
    }

    void place() {
        // 40 and 60 fit one line at spacing 8; the third starts the next below the taller.
        QCOMPARE(ChipFlow::place(Sizes{{40, 20}, {60, 30}, {50, 10}}, QRect(0, 0, 120, 100), 8),
                 (Frames{{0, 0, 40, 20}, {48, 0, 60, 30}, {0, 38, 50, 10}}));
        // The rectangle's corner is the origin, and a chip wider than the rectangle keeps its 300
        // instead of being squeezed. The parentheses around Frames stop the macro from splitting
        // the braces at their commas.
        QCOMPARE(ChipFlow::place(Sizes{{300, 10}}, QRect(5, 5, 100, 100), 8), (Frames{{5, 5, 300, 10}}));
        QVERIFY(ChipFlow::place(Sizes{}, QRect(0, 0, 100, 100), 8).isEmpty());
    }

    void facePile() {
        FacePile pile(28, 5);
        pile.setNames({"Ann Lee", "bob@corp.test", "Cid", "Dee Dee Ramone", "Eve", "Fay", "Gus"});
        // Seven names against a limit of five give five faces and "+2" for the rest. "Dee Dee
        // Ramone" shows that the first two words count, not the first and last.
        QCOMPARE(pile.faceTexts(), QStringList({"AL", "B", "C", "DD", "E", "+2"}));
        QCOMPARE(pile.sizeHint().height(), 28);
        pile.setNames({"Ann", "Bob", "Cid", "Dee", "Eve"});
        QCOMPARE(pile.faceTexts().size(), 5); // exactly the limit: no extra face
        QCOMPARE(FacePile::initials("ann lee"), Initials("ann lee").letters());
        pile.setNames({});
        // Without names the pile takes no width.
        QCOMPARE(pile.sizeHint().width(), 0);
    }

    void shots() {
        QWidget page;
        page.setFixedWidth(360);
        auto *c = new QVBoxLayout(&page);
        auto *avatars = new QHBoxLayout;
        // Awkward names on purpose: a ß, whose capital form is two letters, an empty name, markup,
        // and right-to-left Hebrew.
        for (const QString name : {"Ann Lee", "ßen", "", "<b>x</b> y", "\u05D3\u05E0\u05D4 \u05DC\u05D5\u05D9"})
            avatars->addWidget(new Initials(name, &page));
        avatars->addStretch(1);
        c->addLayout(avatars);
        auto *pile = new FacePile(28, 5, &page);
        pile->setNames({"Ann Lee", "Bob", "Cid", "Dee", "Eve", "Fay", "Gus"});
        c->addWidget(pile);
        auto *problem = new TeamProblemRow(QString("The server said <b>no</b>: ") + QString("a long reason ").repeated(8),
                                           &page);
        c->addWidget(problem);
        auto *box = new QWidget(&page);
        auto *flow = new ChipFlow(box, 6);
        for (const QString t : {"ARR", "Churn cohort", "NRR", "Seat expansion", "CAC payback", "Logo churn", "QBR"}) {
            auto *l = new QLabel(t, box);
            l->setStyleSheet("border: 1px solid gray; border-radius: 8px; padding: 2px 6px;");
            flow->addWidget(l);
        }
        c->addWidget(box);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The problem wraps instead of being cut, shown as plain text.
        QTRY_VERIFY_WITH_TIMEOUT(problem->height() > 40, 10000);
        // The first 21 characters run through "<b>no", so the tag must still be in the text.
        QCOMPARE(problem->problem().left(21), QString("The server said <b>no"));
        QVERIFY(box->height() > 40); // the chips took two lines at least
        QVERIFY(!test::saveShot(&page, "team-widgets").isEmpty());
        // The page is already showing, so this also covers widgets that have to follow a change of
        // palette after they were built.
        page.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&page, "team-widgets-dark").isEmpty());
    }
};

} // namespace tst_teamwidgets_ui

using tst_teamwidgets_ui::TestTeamWidgets;
DODUVADIV_TEST_MAIN(TestTeamWidgets)
#include "tst_teamwidgets_ui.moc"
