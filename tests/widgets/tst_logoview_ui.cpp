// The service badges: tile and letter colours, what each key draws, and a
// picture of every brand in the light and the dark appearance.
#include "support/TestMain.h"
#include "widgets/LogoView.h"
#include "widgets/NamedColors.h"

#include "mcp/BrandLogos.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

// Qt Test runs a slot once for each row its _data twin adds, so tileColor() sees eight keys while
// letterColor(), kinds() and allBrands() run once.
class TestLogoView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tileColor_data() {
        QTest::addColumn<QString>("hex"); // "-": none
        QTest::addColumn<QColor>("expected");
        // 0.24 of 255 is 61.2, so the fallback grey ends up as 61, 61, 61 once read back in 8
        // bits.
        const QColor grey = QColor::fromRgbF(0.24f, 0.24f, 0.24f);
        QTest::newRow("none") << "-" << grey;
        QTest::newRow("empty") << "" << grey;
        QTest::newRow("not hex") << "12GG00" << grey;
        QTest::newRow("near white cyan") << "6AFDEF" << grey; // L ≈ 0.866
        QTest::newRow("black") << "000000" << grey;
        QTest::newRow("white") << "FFFFFF" << grey;
        // Weighting the raw components as 0.2126 R + 0.7152 G + 0.0722 B gives the 0.866 noted
        // above, and about 0.81 for this yellow, so the two rows hold the upper cut-off between
        // them.
        QTest::newRow("yellow keeps") << "FFD21E" << QColor(0xFF, 0xD2, 0x1E);
        QTest::newRow("linear") << "5E6AD2" << QColor(0x5E, 0x6A, 0xD2);
    }
    void tileColor() {
        QFETCH(QString, hex);
        QFETCH(QColor, expected);
        // "-" becomes nullopt here, which keeps a missing colour apart from an empty string.
        const QColor got = LogoView::tileColor(hex == QLatin1String("-") ? std::nullopt : std::optional<QString>(hex));
        // Compared as 8-bit values, because QColor holds 16 bits a channel and a colour made from
        // floats would differ there from one made from whole numbers.
        QCOMPARE(got.rgb(), expected.rgb());
    }

    void letterColor() {
        const QPalette light = QApplication::palette();
        // Naming the expected colours pins the choice between runs, which a hash seeded anew for
        // each process would not keep.
        QCOMPARE(LogoView::letterColor(QStringLiteral("A"), light), NamedColors::color(NamedColor::Indigo, light));
        QCOMPARE(LogoView::letterColor(QStringLiteral("Zed"), light), NamedColors::color(NamedColor::Purple, light));
        QCOMPARE(LogoView::letterColor(QString(), light), NamedColors::color(NamedColor::Blue, light));
        QCOMPARE(LogoView::letterColor(QStringLiteral("Zed"), light), LogoView::letterColor(QStringLiteral("Zed"), light));
    }

    void kinds() {
        QCOMPARE(LogoView(QStringLiteral("linear"), QStringLiteral("Linear"), 28).kind(), QStringLiteral("glyph"));
        QCOMPARE(LogoView(QStringLiteral("slack"), QStringLiteral("Slack"), 28).kind(), QStringLiteral("logo"));
        QCOMPARE(LogoView(QStringLiteral("nope"), QStringLiteral("Nope"), 28).kind(), QStringLiteral("letter"));
        QCOMPARE(LogoView(std::nullopt, QStringLiteral("Claude AI"), 28).kind(), QStringLiteral("letter"));
        QVERIFY(LogoView::hasArtwork(QStringLiteral("github")));
        QVERIFY(!LogoView::hasArtwork(QStringLiteral("nope")));
    }

    // Every brand, light and dark: look at the pictures.
    void allBrands() {
        QStringList keys = BrandLogos::all().keys();
        // Sorted so that each badge has the same cell in both pictures, whatever order the
        // container gives.
        keys.sort();
        const QPalette light = QApplication::palette();
        for (const bool dark : {false, true}) {
            // Set before the sheet is built, so its widgets start out in the appearance being
            // pictured.
            QApplication::setPalette(dark ? test::darkPalette() : light);
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            auto *grid = new QGridLayout(&sheet);
            grid->setSpacing(8);
            int n = 0;
            for (const QString &key : keys) {
                auto *cell = new QWidget(&sheet);
                auto *column = new QVBoxLayout(cell);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new LogoView(key, key, 32, cell), 0, Qt::AlignHCenter);
                auto *label = new QLabel(key, cell);
                label->setAlignment(Qt::AlignHCenter);
                QFont small = label->font();
                small.setPointSizeF(7);
                label->setFont(small);
                column->addWidget(label);
                // Twelve to a row: the badge with n = 13 goes to row 1, column 1.
                grid->addWidget(cell, n / 12, n % 12);
                ++n;
            }
            // n now equals the number of keys, so the letter badge takes the next free cell.
            grid->addWidget(new LogoView(std::nullopt, QStringLiteral("Weather"), 32, &sheet), n / 12, n % 12);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QVERIFY(!test::saveShot(&sheet, dark ? QStringLiteral("logos-dark") : QStringLiteral("logos-light")).isEmpty());
        }
        // The palette belongs to the whole application and would otherwise stay dark.
        QApplication::setPalette(light);
    }
};

DODUVADIV_TEST_MAIN(TestLogoView)
#include "tst_logoview_ui.moc"
