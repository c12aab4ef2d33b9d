/*
 * Checks the small building blocks that the screens share, mostly against an independent
 * reference: a plain QLabel, a button without a menu, a list of recorded URLs, or the pixels
 * actually drawn. A function ending in _data fills a table, and the test of the same name runs
 * once for each row. The link tests swap the opener behind LinkOpener, which is shared by the
 * whole process, and set an empty one when done. The tests that lay symbols out on a widget also
 * save a picture of it.
 */
#include "support/TestMain.h"
#include "calendar/UpcomingMeeting.h"
#include "support/UiShots.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/LinkOpener.h"
#include "widgets/MenuButton.h"
#include "widgets/NamedColors.h"
#include "widgets/ScreenSymbols.h"
#include "widgets/Symbols.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A card title measures and draws as the word-wrapped QLabel it stands
    // for, texts it leaves to QLabel included, also once reused for another text.
    void titlesAreLabels_data() {
        // The names and types of the columns have to match the QFETCH lines in titlesAreLabels,
        // which look them up by name at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("short") << QStringLiteral("Term 1234") << 17.0 << true;
        QTest::newRow("words") << QStringLiteral("Quarterly revenue recognition policy for multi-year deals") << 17.0
                               << true;
        QTest::newRow("a third of the width") << QStringLiteral("Revenue recognition for multi-year deals") << 17.0
                                              << true;
        QTest::newRow("long word") << QStringLiteral("Supercalifragilisticexpialidocious-framework v2") << 13.5
                                   << false;
        QTest::newRow("spaces") << QStringLiteral("  two  spaces  ") << 11.0 << false;
        // The reference label is set to plain text, so the tags and the ampersand are drawn as
        // typed, and the title has to do the same.
        QTest::newRow("markup shows") << QStringLiteral("<b>Q3</b> & co") << 17.0 << true;
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD") << 17.0
                                       << true;
        QTest::newRow("line break") << QStringLiteral("first\nsecond") << 13.5 << false;
        QTest::newRow("empty") << QString() << 13.5 << false;
    }

    void titlesAreLabels() {
        QFETCH(QString, text);
        QFETCH(qreal, points);
        QFETCH(bool, bold);
        QFont font = Fonts::system(points);
        if (bold)
            font.setWeight(QFont::DemiBold);
        // The reference gets its format, alignment and wrapping here, while the title below gets
        // only a font. Plain text, top left alignment and word wrap must therefore be what
        // TitleLabel does by itself.
        QLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label.setWordWrap(true);
        label.setFont(font);
        TitleLabel title;
        title.setFont(font);
        // Both with a history, which QLabel's size for an empty text follows.
        for (QLabel *l : {&label, static_cast<QLabel *>(&title)}) {
            l->setText(QStringLiteral("An earlier title, measured and drawn"));
            l->resize(150, l->heightForWidth(150));
            // grab() renders at once, so the earlier text has really been measured and drawn
            // before setText replaces it. A size or layout wrongly kept from it would show in the
            // comparisons below.
            l->grab();
            l->setText(text);
        }

        QCOMPARE(title.sizeHint(), label.sizeHint());
        QCOMPARE(title.minimumSizeHint(), label.minimumSizeHint());
        for (const int width : {0, 40, 90, 200, 600}) {
            QCOMPARE(title.heightForWidth(width), label.heightForWidth(width));
            // Each width is drawn at the full height the reference asks for and again at 12
            // pixels, where the text has to be clipped in the same way.
            for (const int height : {label.heightForWidth(width), 12}) { // and cut short
                // Width 0 is only measured, since a widget without width has no picture to
                // compare.
                if (width == 0)
                    continue;
                label.resize(width, height);
                title.resize(width, height);
                // Measured at another width in between, as a layout does: drawn at its own.
                title.heightForWidth(width / 2);
                QCOMPARE(title.grab().toImage(), label.grab().toImage());
            }
        }
        // Asked again at widths already measured, in another order.
        for (const int width : {600, 40, 200, 90})
            QCOMPARE(title.heightForWidth(width), label.heightForWidth(width));
    }

    // A button that opens a menu draws no corner arrow once hidden: its
    // corner matches the same button without a menu. Hiding keeps the style
    // sheet the button had, and hiding twice changes nothing.
    void menuArrowHides() {
        const QString sheet = QStringLiteral("QToolButton { color: red; }");
        // Returns the bottom right 10 by 10 pixels of the button's picture. At a pixel ratio of 1
        // the button is 120 by 28, so that is x 110 to 119 and y 18 to 27. Text, size and popup
        // mode are the same in every call, which leaves the menu and the hiding as the only
        // differences.
        const auto corner = [&](bool menu, bool hide) {
            QToolButton button;
            button.setStyleSheet(sheet);
            button.setText(QStringLiteral("All meetings"));
            button.setPopupMode(QToolButton::InstantPopup);
            if (menu)
                button.setMenu(new QMenu(&button));
            if (hide) {
                hideMenuArrow(&button);
                hideMenuArrow(&button);
                // QVERIFY and QCOMPARE return without a value when they fail, which does not
                // compile in a lambda that returns a QImage. This inner lambda returns nothing, so
                // they can be used here.
                [&] {
                    QVERIFY(button.styleSheet().startsWith(sheet));
                    // One match after two calls shows that the second call did not append the rule
                    // again.
                    QCOMPARE(button.styleSheet().count(QStringLiteral("menu-indicator")), 1);
                }();
            }
            button.resize(120, 28);
            const QImage shot = button.grab().toImage();
            return shot.copy(shot.width() - 10, shot.height() - 10, 10, 10);
        };
        // Shows first that the arrow does draw in this corner. Without that, the next comparison
        // would pass even if hideMenuArrow did nothing.
        QVERIFY(corner(true, false) != corner(false, false));
        QCOMPARE(corner(true, true), corner(false, false));
    }

    void linkOpenerSchemes_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("mailto") << "mailto:someone@example.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("custom scheme") << "doduvadiv://sso?code=1" << false;
        // Has no scheme at all, so there is nothing to match against the permitted ones.
        QTest::newRow("relative") << "docs/readme" << false;
        // Parses with the path /x and an empty host: the right scheme alone is not enough.
        QTest::newRow("http without host") << "http:/x" << false;
    }
    void linkOpenerSchemes() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QList<QUrl> recorded;
        // The recorder refers to a local list, so it must not stay installed once this function
        // has returned; the empty opener on the last line replaces it.
        LinkOpener::setOpener([&](const QUrl &u) {
            recorded.append(u);
            return true;
        });
        QCOMPARE(LinkOpener::open(QUrl(url)), opened);
        // Checks the call apart from the returned answer: a refused URL must never reach the
        // opener, and a permitted one reaches it exactly once.
        QCOMPARE(recorded.size(), opened ? 1 : 0);
        LinkOpener::setOpener({});
    }

    // A calendar's join link is kept exactly as the calendar gave it; only
    // the one opener decides whether it may open.
    void calendarJoinLinksOpenOnlyThroughTheOpener() {
        const std::vector<UpcomingMeeting> events = UpcomingMeeting::parse(QStringLiteral(
            "{\"events\": [{\"title\": \"a\", \"start\": \"2026-03-02T10:00:00Z\", \"link\": \"javascript:alert(1)\"},"
            " {\"title\": \"b\", \"start\": \"2026-03-02T11:00:00Z\", \"link\": \"https://corp.zoom.us/j/1\"}]}"));
        QCOMPARE(events.size(), std::size_t(2));
        // The parser passes the script link on unchanged, so the refusal below is the opener's
        // work and not the parser's.
        QCOMPARE(events[0].joinURL, std::optional<QString>("javascript:alert(1)"));
        QList<QUrl> recorded;
        LinkOpener::setOpener([&](const QUrl &u) {
            recorded.append(u);
            return true;
        });
        QVERIFY(!LinkOpener::open(QUrl(*events[0].joinURL)));
        QVERIFY(LinkOpener::open(QUrl(*events[1].joinURL)));
        LinkOpener::setOpener({});
        // Two links were tried and one was recorded, so the refused one never got through.
        QCOMPARE(recorded, QList<QUrl>{QUrl("https://corp.zoom.us/j/1")});
    }

    void colorsFollowTheWindowLightness() {
        QPalette light, dark;
        // Only the Window role is set. The other roles are equal in both palettes, so different
        // answers below can come only from the window colour.
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QVERIFY(!NamedColors::isDark(light));
        QVERIFY(NamedColors::isDark(dark));
        QCOMPARE(NamedColors::color(NamedColor::Label, light).red(), 0);
        QCOMPARE(NamedColors::color(NamedColor::Label, dark).red(), 255);
        // The secondary label is told apart by being more transparent than the label in the same
        // palette.
        QVERIFY(NamedColors::color(NamedColor::SecondaryLabel, light).alphaF() <
                NamedColors::color(NamedColor::Label, light).alphaF());
        QVERIFY(NamedColors::color(NamedColor::Link, light) != NamedColors::color(NamedColor::Link, dark));
    }

    void fontsKeepFractionalSizes() {
        // An integer point size would turn 13.5 into 13 and 12.88 into 12, so these values catch a
        // size that passes through an int.
        QCOMPARE(Fonts::size(Fonts::system(13.5)), 13.5);
        QCOMPARE(Fonts::size(Fonts::monospaced(12.88)), 12.88);
        QVERIFY(Fonts::monospaced(12).fixedPitch());
        QCOMPARE(Fonts::system(14, QFont::DemiBold).weight(), QFont::DemiBold);
        QCOMPARE(Fonts::size(Fonts::resized(Fonts::system(10), 22)), 22.0);
    }

    // A card asks for the same symbol again and again: it is drawn once for each
    // tint, size and pixel ratio, and every look keeps its own picture.
    void symbolsAreDrawnOnceForEachLook() {
        const QString name = QStringLiteral("xmark");
        const QColor red(200, 30, 40), blue(20, 40, 220);
        const QPixmap first = Symbols::pixmap(name, 14, red);
        // Equal cache keys mean that the two pixmaps share the same data. A second drawing would
        // have its own key even if its pixels were identical.
        QCOMPARE(Symbols::pixmap(name, 14, red).cacheKey(), first.cacheKey());
        QCOMPARE(Symbols::icon(name, red).cacheKey(), Symbols::icon(name, red).cacheKey());
        QVERIFY(Symbols::icon(name, red).cacheKey() != Symbols::icon(name, blue).cacheKey());

        // Gives the first fully opaque pixel, row by row, and skips the half covered edges. If
        // there is none it returns 0, which cannot equal either tint because QColor::rgb() sets
        // the alpha to 255.
        const auto inkOf = [](const QPixmap &p) {
            const QImage image = p.toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() == 255)
                        return image.pixelColor(x, y).rgb();
            return QRgb(0);
        };
        QCOMPARE(inkOf(first), red.rgb());
        QCOMPARE(inkOf(Symbols::pixmap(name, 14, blue)), blue.rgb());
        // Red is asked for again after blue, to show that the later tint did not replace the
        // stored picture.
        QCOMPARE(inkOf(Symbols::pixmap(name, 14, red)), red.rgb());
        // The same colour with another alpha is another look.
        QColor faint = red;
        faint.setAlphaF(0.5f);
        QVERIFY(Symbols::pixmap(name, 14, faint).cacheKey() != first.cacheKey());

        const QPixmap sharp = Symbols::pixmap(name, 14, red, 2.0);
        // QPixmap::size() counts device pixels: 14 at a ratio of 2 gives 28.
        QCOMPARE(sharp.size(), QSize(28, 28));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(Symbols::pixmap(name, 14, red).size(), QSize(14, 14));
        QCOMPARE(Symbols::pixmap(name, 20, red).size(), QSize(20, 20));
    }

    void symbolsAreTinted() {
        const QColor tint(200, 30, 40);
        for (const QString &name : {QStringLiteral("doc.on.doc"), QStringLiteral("checkmark"), QStringLiteral("text.bubble"),
                                    QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                    QStringLiteral("exclamationmark.triangle")}) {
            const QImage image = Symbols::pixmap(name, 24, tint).toImage();
            QVERIFY2(!image.isNull(), qPrintable(name));
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Only full opacity is compared, because rounding in partly transparent edge
                    // pixels can shift their colour slightly.
                    if (c.alpha() == 255) {
                        ++inked;
                        QCOMPARE(c.rgb(), tint.rgb());
                    }
                }
            }
            // A blank picture would go through the loop without a single colour comparison, so a
            // minimum of ink is required too.
            QVERIFY2(inked > 10, qPrintable(name));
        }
        // An unknown name gives a null pixmap, not a substitute picture.
        QVERIFY(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, tint).isNull());
        QCOMPARE(Symbols::freedesktopName(QStringLiteral("doc.on.doc")), QStringLiteral("edit-copy"));

        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        for (const QString &name : {QStringLiteral("doc.on.doc"), QStringLiteral("checkmark"), QStringLiteral("text.bubble"),
                                    QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                    QStringLiteral("exclamationmark.triangle")}) {
            auto *label = new QLabel(&strip);
            label->setPixmap(Symbols::pixmap(name, 32, NamedColors::color(NamedColor::Accent)));
            row->addWidget(label);
        }
        // Five symbols of 32 pixels take 160, which leaves 100 for margins and spacing.
        strip.resize(260, 60);
        strip.show();
        QVERIFY(!test::saveShot(&strip, QStringLiteral("symbols")).isEmpty());
    }

    // The screens' headers, menus and rows draw these without any icon theme
    // (a bare desktop, a sandbox): each is bundled and draws something.
    void screenSymbolsNeedNoIconTheme_data() {
        QTest::addColumn<QString>("name");
        for (const char *name : {"folder", "square.dashed", "arrow.right.square", "bubble.left.and.text.bubble.right",
                                 "trash", "plus", "gearshape", "calendar", "clock", "tag", "chevron.right",
                                 "arrow.up.right", "exclamationmark.triangle.fill", "video.fill", "server.rack", "lightbulb"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void screenSymbolsNeedNoIconTheme() {
        QFETCH(QString, name);
        // Asked separately, because the pixels alone could not tell a bundled picture from one
        // found in an icon theme.
        QVERIFY(Symbols::isBundled(name));
        const QImage image = Symbols::pixmap(name, 24, Qt::black).toImage();
        int inked = 0, clear = 0;
        // Each pixel adds to exactly one counter, so the two sum to 576 for a 24 by 24 picture. An
        // alpha of exactly 128 counts as clear.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                (image.pixelColor(x, y).alpha() > 128 ? inked : clear)++;
        // Both bounds matter: an empty picture fails the first and a solid square fails the
        // second.
        QVERIFY2(inked > 10 && clear > 10, qPrintable(QStringLiteral("%1 inked, %2 clear").arg(inked).arg(clear)));
    }

    void screenSymbolsSheet() {
        QWidget sheet;
        auto *grid = new QGridLayout(&sheet);
        int i = 0;
        for (const QString &name : screenSymbols().keys()) {
            auto *label = new QLabel(&sheet);
            label->setPixmap(Symbols::pixmap(name, 28, NamedColors::color(NamedColor::Label)));
            label->setToolTip(name);
            // Ten symbols to a row: number 23 lands in row 2, column 3, both counted from 0.
            grid->addWidget(label, i / 10, i % 10);
            ++i;
        }
        sheet.show();
        QVERIFY(!test::saveShot(&sheet, QStringLiteral("symbols-screens")).isEmpty());
    }
};

DODUVADIV_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
