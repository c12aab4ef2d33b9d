/*
 * Checks the placement arithmetic for the panel and its pill: where each starts on a screen, how a
 * pill's frame changes with its style, and when a frame counts as off screen. Screens and the tray
 * icon are passed in as plain rectangles, so the cases need no real display. Most checks are
 * tables: a _data slot fills rows and the slot of the same name runs once per row, fetching
 * columns by name and type. Expected values are written out as literals, so a changed margin or
 * pill size shows up here as failing rows.
 */
#include "support/TestMain.h"
#include "panel/PanelPlacement.h"

#include <QTest>

using namespace doduvadiv::app;

class TestPanelPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stylesTable() {
        const QList<PillStyle> all = PillStyles::all();
        QCOMPARE(all.size(), 6);
        QStringList raw;
        for (PillStyle s : all)
            raw.append(PillStyles::rawValue(s));
        // Compared as an ordered list, so reordering the styles fails here just as renaming a raw
        // value does.
        QCOMPARE(raw, (QStringList{"tide", "waterline", "edge", "ticker", "halo", "surface"}));
        QCOMPARE(PillStyles::name(PillStyle::Edge), QStringLiteral("Edge tab"));
        QCOMPARE(PillStyles::blurb(PillStyle::Surface), QStringLiteral("Just a thin line that ripples. The quietest."));
        QCOMPARE(PillStyles::size(PillStyle::Ticker), QSize(240, 38));
        QCOMPARE(PillStyles::size(PillStyle::Halo), QSize(62, 62));
        QVERIFY(!PillStyles::fromRaw(QStringLiteral("Tide"))); // raw values are exact
        QVERIFY(!PillStyles::fromRaw(QString()));
    }

    void panelAndPillOrigins_data() {
        // Styles travel as int and are cast back in the test, which spares the enum a metatype
        // registration.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("style");
        QTest::addColumn<QPoint>("panel");
        QTest::addColumn<QPoint>("pill");
        // Top-left coordinates: 16 px in from the top right; the edge tab flush right.
        QTest::newRow("tide") << QRect(0, 0, 1920, 1080) << int(PillStyle::Tide) << QPoint(1524, 16) << QPoint(1846, 16);
        // The left edge is the area's right edge minus margin and width: 1920 - 16 - 380 = 1524
        // for the panel, but 1920 - 26 = 1894 for the edge tab, which has no side margin.
        QTest::newRow("edge") << QRect(0, 0, 1920, 1080) << int(PillStyle::Edge) << QPoint(1524, 16) << QPoint(1894, 16);
        QTest::newRow("ticker below a top bar") << QRect(0, 32, 1920, 1048) << int(PillStyle::Ticker) << QPoint(1524, 48)
                                                << QPoint(1664, 48);
        // The area ends at x = 0, so the panel starts at 0 - 16 - 380 = -396 and the 120 px pill
        // at 0 - 16 - 120 = -136; negative coordinates are valid results.
        QTest::newRow("second screen to the left") << QRect(-1280, 100, 1280, 1024) << int(PillStyle::Surface)
                                                   << QPoint(-396, 116) << QPoint(-136, 116);
    }
    void panelAndPillOrigins() {
        QFETCH(QRect, available);
        QFETCH(int, style);
        QFETCH(QPoint, panel);
        QFETCH(QPoint, pill);
        QCOMPARE(PanelPlacement::panelOrigin(QSize(380, 520), available), panel);
        QCOMPARE(PanelPlacement::pillOrigin(PillStyle(style), available), pill);
    }

    // A top bar that reserves no room (the available area reaches over it):
    // the panel and the pill start below the tray icon they would cover.
    void neverOverTheTrayIcon_data() {
        QTest::addColumn<QRect>("tray");
        QTest::addColumn<QPoint>("panel");
        QTest::addColumn<QPoint>("pill");
        QTest::newRow("icon in the top right corner") << QRect(1896, 0, 24, 24) << QPoint(1524, 40) << QPoint(1846, 40);
        // The icon spans x 1700 to 1724, under the panel (1524 to 1904) but left of the pill (from
        // 1846). Only the panel drops, to 10 + 24 + 16 = 50.
        QTest::newRow("icon under the panel's top") << QRect(1700, 10, 24, 24) << QPoint(1524, 50) << QPoint(1846, 16);
        QTest::newRow("icon elsewhere on the bar") << QRect(900, 0, 24, 24) << QPoint(1524, 16) << QPoint(1846, 16);
        QTest::newRow("icon at the bottom, under a tall panel") << QRect(1896, 1056, 24, 24) << QPoint(1524, 16)
                                                               << QPoint(1846, 16);
    }
    void neverOverTheTrayIcon() {
        QFETCH(QRect, tray);
        QFETCH(QPoint, panel);
        QFETCH(QPoint, pill);
        const QRect available(0, 0, 1920, 1080);
        // Tall enough that a panel at y = 16 reaches 1076 and meets the icon at the bottom, which
        // starts at 1056.
        const QSize size(380, 1060);
        const QPoint p = PanelPlacement::panelOrigin(size, available, tray);
        QCOMPARE(p, panel);
        // An icon in the lower half does not push the panel down, so the last row overlaps it and
        // is left out of this check.
        if (tray.center().y() < available.center().y())
            QVERIFY(!QRect(p, size).intersects(tray));
        QCOMPARE(PanelPlacement::pillOrigin(PillStyle::Tide, available, tray), pill);
    }

    void restyleKeepsTopAndLeft_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("tide to ticker") << QRect(300, 200, 58, 58) << int(PillStyle::Ticker) << true
                                        << QRect(300, 200, 240, 38);
        QTest::newRow("ticker to surface") << QRect(300, 200, 240, 38) << int(PillStyle::Surface) << true
                                           << QRect(300, 200, 120, 26);
        QTest::newRow("to edge: flush right") << QRect(300, 200, 58, 58) << int(PillStyle::Edge) << true
                                              << QRect(1894, 200, 26, 78);
        // With no screen found there is no right edge to align to, so x stays 5000 and only the
        // size changes.
        QTest::newRow("to edge off every screen: left kept") << QRect(5000, 200, 58, 58) << int(PillStyle::Edge) << false
                                                             << QRect(5000, 200, 26, 78);
    }
    void restyleKeepsTopAndLeft() {
        QFETCH(QRect, frame);
        QFETCH(int, style);
        QFETCH(bool, onScreen);
        QFETCH(QRect, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080)};
        const std::optional<QRect> screen = PanelPlacement::screenOf(frame, screens);
        QCOMPARE(screen.has_value(), onScreen);
        QCOMPARE(PanelPlacement::restyled(frame, PillStyle(style), screen), expected);
    }

    void rescueOnlyWhenNoScreenIsMet_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("offScreen");
        QTest::newRow("inside") << QRect(100, 100, 380, 520) << false;
        // Just 20 px of the width (1900 to 1920) is on the screen, and that is enough to count as
        // visible.
        QTest::newRow("partly visible") << QRect(1900, 100, 380, 520) << false;
        QTest::newRow("on the second screen") << QRect(-600, 300, 380, 520) << false;
        QTest::newRow("between the screens' areas") << QRect(0, 1100, 58, 58) << true;
        QTest::newRow("far away") << QRect(-9000, -9000, 58, 58) << true;
    }
    void rescueOnlyWhenNoScreenIsMet() {
        QFETCH(QRect, frame);
        QFETCH(bool, offScreen);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};
        QCOMPARE(PanelPlacement::offScreen(frame, screens), offScreen);
        // Holds for each row, even for frames that the two screens above do contain.
        QVERIFY(PanelPlacement::offScreen(frame, {})); // no screen at all
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPanelPlacement)
#include "tst_panelplacement.moc"
