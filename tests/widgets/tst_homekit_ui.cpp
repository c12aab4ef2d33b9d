// The home style kit: the palette's two appearances, hover rows and their
// buttons, the ghost button's fills, the section header and the two-column
// layout on real widgets.
#include "support/TestMain.h"

#include "widgets/ClampedText.h"
#include "widgets/GhostButtonStyle.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/HomeSurface.h"
#include "widgets/HoverButton.h"
#include "widgets/HoverRow.h"
#include "widgets/SplitColumns.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_homekit {

// The text up to the end of its `lines`th wrapped line at `width` (all of it
// when shorter), and how many of those lines it has.
std::pair<QString, int> firstLines(const QString &text, const QFont &font, int width, int lines) {
    // `start` is where the current paragraph begins in the whole text, and `laid` counts lines
    // across all paragraphs. Both are needed because QTextLine positions are relative to their own
    // paragraph.
    qsizetype start = 0;
    int laid = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Words too long for a line may break anywhere. The tests set these line counts against
        // ClampedText, so both have to wrap alike.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine() gives an invalid line once the paragraph is used up. The width must be set
        // before textLength() is read, as it decides how much text the line takes.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // For "ab\ncd" and two lines, the second paragraph has start 3 and its line ends at 3
            // + 0 + 2, so all five characters are returned.
            if (++laid == lines)
                return {text.left(start + line.textStart() + line.textLength()), laid};
        }
        layout.endLayout();
        // The extra 1 is the line break that split() removed.
        start += paragraph.size() + 1;
    }
    return {text, laid};
}

// A box of fixed area: its height follows its width.
class AreaBox : public QWidget {
public:
    // The area makes expected heights easy to work out: 60000 at width 600 is 100 high. The
    // division drops fractions, and a width of 0 counts as 1 to avoid dividing by zero.
    explicit AreaBox(int area, QWidget *parent = nullptr) : QWidget(parent), m_area(area) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return m_area / std::max(1, w); }
    QSize sizeHint() const override { return {100, m_area / 100}; }

private:
    int m_area;
};

class TestHomeKit : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A clamped text shows the first lines of the whole text, the last cut
    // with an ellipsis when more follow, however long the rest is.
    void clampedTextKeepsTheWholeTextsFirstLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        const QString prose = QStringLiteral("We agreed the pricing launch moves to March, pending legal review of the "
                                             "reseller terms and a second look at the discount bands. ");
        QTest::newRow("prose, three lines") << prose.repeated(12) << 3 << 242;
        QTest::newRow("prose, one line") << prose.repeated(12) << 1 << 242;
        QTest::newRow("prose, wide") << prose.repeated(12) << 3 << 600;
        QTest::newRow("narrow letters") << QStringLiteral("il ").repeated(600) << 3 << 242;
        // Narrower than a few lines' guess: laid out again from the whole text.
        QTest::newRow("stacked accents") << QStringLiteral("i\u0301\u0301\u0301").repeated(400) << 3 << 242;
        QTest::newRow("one long word") << QStringLiteral("x").repeated(3000) << 3 << 120;
        // Hebrew words, so that lines start at the right and the ellipsis falls on the other side.
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ").repeated(200)
                                       << 3 << 242;
        QTest::newRow("paragraphs") << (prose + QLatin1Char('\n')).repeated(5) << 3 << 600;
        QTest::newRow("short") << QStringLiteral("Weekly sync") << 3 << 242;
        QTest::newRow("just past the lines") << prose.left(160) << 2 << 242;
    }
    void clampedTextKeepsTheWholeTextsFirstLines() {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, width);
        // Measures and paints a fresh widget. Its size comes from maxLines and not from the
        // measured height, so two pictures have equal dimensions and can be compared even when the
        // text is short.
        auto shot = [&](const QString &shown) {
            ClampedText t(shown);
            t.setMaxLines(maxLines);
            const int h = t.heightForWidth(width);
            t.resize(width, QFontMetrics(t.font()).lineSpacing() * maxLines);
            return std::pair{h, t.grab().toImage()};
        };
        // The whole text's lines and one more: the clamp cuts after the same line and elides the same way.
        const QFont font = ClampedText().font();
        // One line more than the clamp is enough to make the short version elide as well. With
        // exactly maxLines lines it would fit, and its last line would have no ellipsis.
        const auto [shown, lines] = firstLines(text, font, width, maxLines + 1);
        const auto [height, image] = shot(text);
        // For "prose, one line" firstLines() stops at 2 lines and the clamp leaves 1. For "short"
        // it finds 1 line, so the widget is one line high although three are allowed.
        QCOMPARE(height, QFontMetrics(font).lineSpacing() * std::min(lines, maxLines));
        QCOMPARE(image, shot(shown).second);
    }

    // Texts laid out once are shared between widgets: a second widget with the
    // same text but another font, clamp or direction is laid out for its own.
    void clampedTextsShareLayoutsOnlyWhenAlike_data() {
        QTest::addColumn<int>("firstLines");
        QTest::addColumn<int>("secondLines");
        QTest::addColumn<int>("secondPoints");
        QTest::addColumn<bool>("secondRightToLeft");
        QTest::newRow("alike") << 3 << 3 << 0 << false;
        QTest::newRow("fewer lines") << 3 << 2 << 0 << false;
        // The second widget needs more lines than the first one showed, so a layout that stopped
        // at two would be too short for it.
        QTest::newRow("more lines") << 2 << 4 << 0 << false;
        // A maximum of 0 lines means no clamp, and 0 points in the other rows means the default
        // font.
        QTest::newRow("larger font") << 0 << 0 << 20 << false;
        QTest::newRow("right to left") << 3 << 3 << 0 << true;
    }
    void clampedTextsShareLayoutsOnlyWhenAlike() {
        QFETCH(int, firstLines);
        QFETCH(int, secondLines);
        QFETCH(int, secondPoints);
        QFETCH(bool, secondRightToLeft);
        const QString text = QStringLiteral("Pricing review with the reseller team, then the discount bands once more. ").repeated(3);
        constexpr int width = 242;
        ClampedText first(text);
        first.setMaxLines(firstLines);
        first.resize(width, 200);
        // The result is not needed. Measuring and then painting the first widget gets its text
        // laid out before the second one asks for the same text.
        first.heightForWidth(width);
        const QImage firstImage = first.grab().toImage();
        ClampedText second(text);
        second.setMaxLines(secondLines);
        if (secondPoints > 0) {
            QFont font = second.font();
            font.setPointSize(secondPoints);
            second.setFont(font);
        }
        if (secondRightToLeft)
            second.setLayoutDirection(Qt::RightToLeft);
        second.resize(width, 200);
        // The namespace is spelled out because the local variable firstLines hides the function. A
        // limit of 100 is far more than this text needs, so the full line count comes back.
        const int lines = tst_homekit::firstLines(text, second.font(), width, 100).second;
        QCOMPARE(second.heightForWidth(width),
                 QFontMetrics(second.font()).lineSpacing() * (secondLines > 0 ? std::min(lines, secondLines) : lines));
        // Alike, the picture is the same; else it is the second's own.
        const bool alike = firstLines == secondLines && secondPoints == 0 && !secondRightToLeft;
        // Works both ways: equal settings must give the same picture, and any difference must show
        // in it. A layout wrongly taken over from the first widget would fail the second case.
        QCOMPARE(second.grab().toImage() == firstImage, alike);
    }

    void darkColoursAreFixed_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("background") << int(HomeColor::Background) << QColor(24, 25, 29);
        QTest::newRow("surface") << int(HomeColor::Surface) << QColor(32, 34, 40);
        QTest::newRow("hairline") << int(HomeColor::Hairline) << QColor(38, 40, 48);
        QTest::newRow("border") << int(HomeColor::Border) << QColor(46, 48, 58);
        QTest::newRow("muted") << int(HomeColor::Muted) << QColor(138, 143, 158);
        QTest::newRow("accent") << int(HomeColor::Accent) << QColor(169, 155, 255);
        QTest::newRow("recessed") << int(HomeColor::Recessed) << QColor(20, 21, 25);
        QTest::newRow("strong") << int(HomeColor::Strong) << QColor(240, 240, 243);
        QTest::newRow("text") << int(HomeColor::Text) << QColor(212, 214, 223);
    }
    void darkColoursAreFixed() {
        QFETCH(int, role);
        QFETCH(QColor, dark);
        // The role travels through the table as an int and is turned back into a HomeColor here.
        QCOMPARE(HomeColors::color(HomeColor(role), test::darkPalette()), dark);
    }

    void lightColoursFollowThePalette() {
        // Window and Base get different values, so a background taken from the wrong palette role
        // would be noticed.
        QPalette light;
        light.setColor(QPalette::Window, QColor(250, 250, 250));
        light.setColor(QPalette::Base, QColor(255, 255, 255));
        QCOMPARE(HomeColors::color(HomeColor::Background, light), QColor(250, 250, 250));
        QCOMPARE(HomeColors::color(HomeColor::Surface, light), QColor(255, 255, 255));
        // QColor keeps alpha as an integer, so alphaF() returns only a close value. Rounding to
        // whole percent keeps the comparison independent of that.
        QCOMPARE(qRound(HomeColors::color(HomeColor::Hairline, light).alphaF() * 100), 8);
        QCOMPARE(qRound(HomeColors::color(HomeColor::Border, light).alphaF() * 100), 12);
        QCOMPARE(HomeColors::color(HomeColor::Accent, light), QColor(110, 91, 224));
    }

    void hoverButtonsShowWithTheirRow() {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *row = new HoverRow(&window);
        auto *inRow = new QHBoxLayout(row);
        inRow->setContentsMargins(0, 8, 0, 8);
        inRow->addWidget(new QLabel(QStringLiteral("Launch"), row));
        inRow->addStretch(1);
        auto *hide = new HoverButton(QStringLiteral("xmark"), QStringLiteral("Hide this deadline"), row);
        inRow->addWidget(hide);
        // Its parent is the plain window and not a HoverRow, so there is no row to wait for and it
        // stays opaque.
        auto *free = new HoverButton(QStringLiteral("checkmark"), QStringLiteral("Always"), &window);
        column->addWidget(row);
        column->addWidget(free);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Kept to compare after the enter event: the button holds its place while transparent, so
        // nothing in the row moves when it appears.
        const QRect before = hide->geometry();
        QCOMPARE(hide->opacity(), 0.0);
        QVERIFY(hide->isVisible()); // transparent, never hidden
        QCOMPARE(free->opacity(), 1.0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row, &enter);
        QCOMPARE(hide->opacity(), 1.0);
        QCOMPARE(hide->geometry(), before);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
        QCOMPARE(hide->opacity(), 0.0);
        test::saveShot(&window, "home-kit-hover");
    }

    void ghostFills_data() {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("fill");
        QTest::newRow("rest") << false << false << true << 0.0;
        QTest::newRow("hovered") << false << true << true << 0.06;
        // Pressed wins over hovered, and in the next row disabled wins over hovered.
        QTest::newRow("pressed") << true << true << true << 0.12;
        QTest::newRow("disabled, hovered") << false << true << false << 0.0;
    }
    void ghostFills() {
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(bool, enabled);
        QFETCH(double, fill);
        QCOMPARE(GhostButtonStyle::fillOpacity(pressed, hovered, enabled), fill);
    }

    void ghostButtonsAreSmallAndPadded() {
        QPushButton button(QStringLiteral("Prep"));
        GhostButtonStyle::apply(&button);
        // Read after apply(), so that a font set by the style is the one measured. The size hint
        // adds 18 to the text's width and 8 to its height, for both sides together.
        const QFontMetrics fm(button.font());
        QCOMPARE(button.sizeHint(), QSize(fm.horizontalAdvance("Prep") + 18, fm.height() + 8));
        // With this attribute Qt repaints the button when the pointer enters or leaves, which the
        // hover fill relies on.
        QVERIFY(button.testAttribute(Qt::WA_Hover));
        button.setEnabled(false);
        button.show();
        test::saveShot(&button, "home-kit-ghost-disabled");
    }

    void sectionHeaderParts() {
        HomeSectionHeader header(QStringLiteral("Deadlines"));
        QCOMPARE(header.trailing(), std::nullopt);
        QCOMPARE(header.link(), nullptr);
        QCOMPARE(header.layout()->contentsMargins().bottom(), 6);
        int clicks = 0;
        header.setTrailing(QStringLiteral("6 in the next 6 weeks"));
        // The handler refers to the local counter, so it must not be called after this function
        // ends; the header, a local too, goes away with it.
        header.setAction(QStringLiteral("Refresh"), [&] { ++clicks; });
        QCOMPARE(header.trailing(), std::optional<QString>("6 in the next 6 weeks"));
        header.link()->click();
        QCOMPARE(clicks, 1);
        // Passing no title removes the link, and link() is null again as it was at the start.
        header.setAction(std::nullopt);
        QCOMPARE(header.link(), nullptr);
    }

    void splitColumnsOnWidgets() {
        QWidget host;
        // The host is never shown, so no window system resizes it and the layout only gets the
        // rectangles passed to setGeometry().
        auto *split = new SplitColumns(SplitColumns::Geometry{}, &host);
        auto *first = new AreaBox(60000, &host);
        auto *second = new AreaBox(36800, &host);
        split->addWidget(first);
        split->addWidget(second);
        QVERIFY(split->hasHeightForWidth());
        QCOMPARE(split->heightForWidth(1000), 100); // 60000 / 600 and 36800 / 368
        // The columns take 600 and 368 with a gap of 32, which adds up to 1000, so the second one
        // starts at 632.
        split->setGeometry(QRect(0, 0, 1000, 100));
        QCOMPARE(first->geometry(), QRect(0, 0, 600, 100));
        QCOMPARE(second->geometry(), QRect(632, 0, 368, 100));
        QVERIFY(!split->stacked());
        // At 600 wide the columns are stacked, each over the full width. The first is 60000 / 600
        // = 100 high, and after a gap of 28 the second starts at 128.
        split->setGeometry(QRect(0, 0, 600, 400));
        QVERIFY(split->stacked());
        QCOMPARE(first->geometry(), QRect(0, 0, 600, 100));
        QCOMPARE(second->geometry().top(), 128);
        // 36800 / 600 is 61.3, which whole-number division makes 61, for a total of 189.
        QCOMPARE(split->heightForWidth(600), 100 + 28 + 61);
    }

    void surfacePaints() {
        HomeSurface surface(12);
        surface.resize(200, 60);
        surface.show();
        const QImage light = surface.grab().toImage();
        // Samples the centre of the 200 by 60 surface, away from its border and corners.
        QCOMPARE(light.pixelColor(100, 30), HomeColors::color(HomeColor::Surface, surface.palette()));
        // The same widget changes its palette, so the second picture also shows that the colour is
        // looked up again and not kept from the first paint.
        surface.setPalette(test::darkPalette());
        QCOMPARE(surface.grab().toImage().pixelColor(100, 30), QColor(32, 34, 40));
    }
};

} // namespace tst_homekit

using tst_homekit::TestHomeKit;
// The class lives in a namespace that is closed by now, so the using line above makes its plain
// name available here.
DODUVADIV_TEST_MAIN(TestHomeKit)
#include "tst_homekit_ui.moc"
