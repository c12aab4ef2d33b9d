// The sign-in screens' drawings as functions of size and time, and their
// timeline: in phase everywhere, still with reduce motion, silent while hidden.
#include "support/TestMain.h"
#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SplashArt.h"
#include "screens/signin/SplashCanvas.h"

#include "base/Clock.h"
#include "support/UiShots.h"

#include <QPainter>
#include <QTest>
#include <cmath>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_splashart {


// Checks the splash drawings as functions of size and seconds, then the widgets that play them.
// The first tests compare points, angles and colours with formulas written out here, and the next
// ones draw one shape in two ways and compare the pixels. The last two put a ManualClock behind
// the shared Clock and override ReduceMotion, so time moves by hand, and give both back at their
// end. SplashCanvas::framesDrawn() is one running count for the canvases together, so a test reads
// it before a change and looks for a rise.
class TestSplashArt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timeCountsFrom2001() {
        QCOMPARE(SplashArt::timeOf(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), 0.0);
        // One minute, 2 seconds and 500 ms are 60 + 2 + 0.5 = 62.5, so milliseconds must survive
        // as a fraction.
        QCOMPARE(SplashArt::timeOf(QDateTime(QDate(2001, 1, 1), QTime(0, 1, 2, 500), Qt::UTC)), 62.5);
        // A zone other than UTC names the same moment.
        QCOMPARE(SplashArt::timeOf(QDateTime(QDate(2001, 1, 1), QTime(1, 0), QTimeZone(3600))), 0.0);
    }

    void backgroundWaves_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("samples");  // per wave
        QTest::addColumn<double>("lastX");
        // The expected counts imply a step of 3 across the width: 300 / 3 + 1 = 101 points, with
        // the last one at x = 300.
        QTest::newRow("width on a sample") << QSizeF(300, 200) << 0.0 << 101 << 300.0;
        // 301 leaves a rest of 1 after 100 steps, so the points are the same and the line stops 1
        // short of the edge.
        QTest::newRow("width between samples") << QSizeF(301, 200) << 0.0 << 101 << 300.0;
        QTest::newRow("moving") << QSizeF(600, 400) << 12345.678 << 201 << 600.0;
        // Narrower than one step: the point at x = 0 is left alone, and first() and last() are the
        // same point.
        QTest::newRow("narrow") << QSizeF(2, 50) << 7.0 << 1 << 0.0;
    }
    void backgroundWaves() {
        QFETCH(QSizeF, size);
        QFETCH(double, t);
        QFETCH(int, samples);
        QFETCH(double, lastX);
        const std::vector<SplashArt::Stroke> waves = SplashArt::splashWaves(size, t);
        QCOMPARE(waves.size(), size_t(5));
        // acos(-1) yields pi without M_PI, which standard C++ does not promise.
        const double pi = std::acos(-1.0);
        for (int i = 0; i < 5; ++i) {
            const QPolygonF &p = waves[size_t(i)].points;
            // The count is checked before last() and first() are read; a failed QCOMPARE leaves
            // the test, so an empty line is not indexed.
            QCOMPARE(p.size(), samples);
            QCOMPARE(p.last().x(), lastX); // never extended to the edge
            // Pinned to the middle at the left edge; the formula in between.
            QCOMPARE(p.first().y(), size.height() / 2);
            for (const QPointF &q : p) {
                // theta runs from 0 at the left edge to pi at the right, so sin(theta) holds the
                // wave still at the edges and lets it swing most in the middle.
                const double theta = pi * q.x() / size.width();
                // Later waves are flatter and faster: wave 0 swings up to 0.16 of the height, wave
                // 4 up to 0.16 - 0.02 * 4 = 0.08. For a height of 200 wave 0 stays between 68 and
                // 132.
                const double y = size.height() * (0.5 + (0.16 - 0.02 * i) * std::sin(theta) *
                                                            std::sin(t * (0.25 + 0.07 * i) + (2.2 + 0.6 * i) * theta + i));
                QVERIFY2(std::abs(q.y() - y) < 1e-6, qPrintable(QString::number(i)));
            }
            QCOMPARE(waves[size_t(i)].width, 1.4);
            // Within the band a frame redraws.
            for (const QPointF &q : p)
                QVERIFY(SplashArt::splashWavesBand(size).contains(q));
            // Alpha falls from 0.22 for wave 0 to 0.22 - 0.12 = 0.10 for wave 4. The tolerance
            // covers rounding to 8 bits, at most half of 1/255 or about 0.002.
            QVERIFY(std::abs(waves[size_t(i)].color.alphaF() - (0.22 - 0.03 * i)) < 0.005);
        }
        // rgb() leaves the alpha out, which differs between waves 0 and 3 (0.22 and 0.13), so the
        // comparison is about the colour alone.
        QCOMPARE(waves[0].color.rgb(), waves[3].color.rgb()); // indigo, teal, purple, indigo, teal
        QCOMPARE(waves[1].color.rgb(), waves[4].color.rgb());
    }

    // The angle along a wave is x divided by the width, which at width 0 would be 0 / 0, so the
    // answer there has to be an empty list.
    void zeroWidthDrawsNothing() {
        QVERIFY(SplashArt::splashWaves(QSizeF(0, 100), 5).empty());
        QVERIFY(SplashArt::soundWaves(QSizeF(0, 64), 5).empty());
        // A painter needs something to paint on; the pixels start uninitialised and are not looked
        // at.
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter painter(&image);
        SplashArt::paintSoundWave(painter, QSizeF(0, 10), 1); // no division by zero
    }

    void turningAngle_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("angle");
        // The rows describe 30 degrees a second, a full turn in 12 seconds.
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("a quarter") << 3.0 << 90.0;
        // 15 seconds are one turn and 3 seconds more, so the angle is 3 * 30 = 90 again.
        QTest::newRow("a turn later") << 15.0 << 90.0;
        // About 25 years of seconds: 787,000,003 leaves 7 when divided by 12, so the angle is 210.
        // Large times must not cost the angle its precision.
        QTest::newRow("today") << 787'000'003.0 << std::fmod(787'000'003.0, 12.0) * 30.0;
    }
    void turningAngle() {
        QFETCH(double, t);
        QFETCH(double, angle);
        // The angles are compared as plain numbers, so the answer has to lie within one turn: 450
        // for t = 15 would fail.
        QVERIFY(std::abs(SplashArt::turningAngle(t) - angle) < 1e-6);
    }

    void soundWaves() {
        const QSizeF size(301, 64);
        const std::vector<SplashArt::Stroke> rows = SplashArt::soundWaves(size, 2.5);
        QCOMPARE(rows.size(), size_t(3));
        // In the formula below a sets how high a row swings, b how many waves fit the width and c
        // how fast it moves. Row 0 reaches 0.8 * 0.22 = 0.176 of the height, and the negative c
        // makes row 1 travel the other way.
        const double a[] = {0.22, 0.15, 0.1}, b[] = {1.1, 0.7, 1.6}, c[] = {0.9, -1.3, 0.6}, width[] = {1.6, 1.3, 1.0};
        const double pi = std::acos(-1.0);
        for (int r = 0; r < 3; ++r) {
            const QPolygonF &p = rows[size_t(r)].points;
            QCOMPARE(p.size(), 151); // 0, 2, … 300: short of 301
            // At x = 0 sin(theta) is 0, so each row starts on its middle line: 0.3 * 64 = 19.2.
            QCOMPARE(p.first().y(), 64 * 0.3);
            // With a step of 2, point 40 lies at x = 80, far enough from the edge for the swing to
            // show.
            const QPointF q = p[40];
            const double theta = pi * q.x() / size.width();
            QVERIFY(std::abs(q.y() - 64 * (0.3 - 0.8 * a[r] * std::sin(theta) * std::sin(c[r] * 2.5 + 6 * theta / b[r]))) <
                    1e-6);
            QCOMPARE(rows[size_t(r)].width, width[r]);
        }
    }

    // The frames' own drawing matches the painter's: the rim coloured from its
    // measured pixels, the lines blended column by column.
    void rimMatchesThePainter_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("t");
        QTest::newRow("start") << QSizeF(420, 560) << qreal(1) << 0.0;
        QTest::newRow("a quarter turn") << QSizeF(420, 560) << qreal(1) << 3.0;
        QTest::newRow("late, sharp screen") << QSizeF(300, 200) << qreal(2) << 7777.7;
    }
    void rimMatchesThePainter() {
        QFETCH(QSizeF, size);
        QFETCH(qreal, ratio);
        QFETCH(double, t);
        // The image is sized in device pixels, 300 x 200 at ratio 2 giving 600 x 400, while the
        // painter goes on working in logical units.
        QImage painted((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        {
            // The painter has its own block so that painting has ended before the pixels are read.
            QPainter painter(&painted);
            SplashArt::paintTurningEdge(painter, QRectF(QPointF(0, 0), size), 26, t);
        }
        // Size, ratio, 26 and t are those of the painted picture, so a difference can come only
        // from the way of drawing.
        const QImage drawn = TurningEdgeShape(size, ratio, 26).frame(t);
        QCOMPARE(drawn.size(), painted.size());
        int worst = 0;
        qint64 ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = painted.pixel(x, y);
                ink += qAlpha(b);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // Two blank pictures would match perfectly; this makes sure that something was painted.
        QVERIFY(ink > 0);
        // The largest difference in a single channel of a single pixel may be 6 of 255, which
        // leaves room for the two ways to round differently.
        QVERIFY2(worst <= 6, qPrintable(QString::number(worst)));
    }

    void linesMatchThePainter_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("t");
        QTest::newRow("window") << QSizeF(1100, 760) << qreal(1) << 0.0;
        QTest::newRow("moving, sharp screen") << QSizeF(500, 300) << qreal(2) << 4321.5;
    }
    void linesMatchThePainter() {
        QFETCH(QSizeF, size);
        QFETCH(qreal, ratio);
        QFETCH(double, t);
        // Grows the band outwards to whole pixels (10.2 to 20.7 becomes 10 to 21), so that no part
        // of it is cut off.
        const QRect band = SplashArt::splashWavesBand(size).toAlignedRect();
        auto blank = [&] {
            QImage image(band.size() * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        // Line by line, in black to see it well: per column as much ink, in the same place.
        for (SplashArt::Stroke s : SplashArt::splashWaves(size, t)) {
            // The loop takes each stroke by value, so the colour can be changed here.
            s.color = Qt::black;
            QImage painted = blank(), drawn = blank();
            {
                QPainter painter(&painted);
                // The picture holds just the band, so its corner is moved to the origin;
                // drawGraphLine is told the same corner.
                painter.translate(-band.topLeft());
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
                painter.drawPolyline(s.points);
            }
            SplashArt::drawGraphLine(drawn, band.topLeft(), s);
            double inkPainted = 0, inkDrawn = 0, worstShift = 0;
            for (int x = 2; x < drawn.width() - 2; ++x) {
                double a = 0, b = 0, ya = 0, yb = 0;
                for (int y = 0; y < drawn.height(); ++y) {
                    // On white paper 255 minus the grey is the amount of ink: 0 where nothing was
                    // drawn, 255 for full black.
                    const double pa = 255 - qGray(painted.pixel(x, y)), pb = 255 - qGray(drawn.pixel(x, y));
                    a += pa;
                    b += pb;
                    ya += pa * y;
                    yb += pb * y;
                }
                inkPainted += a;
                inkDrawn += b;
                // ya / a is the height at which a column's ink is centred: 100 at y = 10 and 300
                // at y = 11 give 10.75. A column without ink has no centre and would divide by 0.
                if (a > 0 && b > 0)
                    worstShift = std::max(worstShift, std::abs(ya / a - yb / b));
            }
            QVERIFY(inkPainted > 0);
            QVERIFY2(std::abs(inkDrawn / inkPainted - 1) < 0.1, qPrintable(QString::number(inkDrawn / inkPainted)));
            // Half a logical pixel, which at ratio 2 is one pixel of the picture.
            QVERIFY2(worstShift < 0.5 * ratio, qPrintable(QString::number(worstShift)));
        }
    }

    // A rim drawn again into the picture of an earlier moment is the rim of the new one.
    void rimRedrawnInPlace() {
        const TurningEdgeShape shape(QSizeF(320, 240), 1, 26);
        // Starts as a null image, so the first drawFrame has to give it its size, and the later
        // calls meet the rim of an earlier moment.
        QImage kept;
        for (double t : {0.0, 4.2, 9.9})
            shape.drawFrame(kept, t);
        QCOMPARE(kept, shape.frame(9.9));
    }

    // The background's frames are drawn into kept pictures that put back the
    // backdrop where the last lines lay: after many frames the picture is the
    // one a fresh canvas draws at the same moment, no trace of older lines.
    void keptFramesLeaveNoTrace() {
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC));
        Clock::setShared(clock);
        // Forces motion on, whatever the desktop running the test prefers.
        ReduceMotion::setOverride(false);
        QWidget host;
        host.resize(400, 300);
        SplashCanvas *moving = makeSplashWaves(&host);
        moving->setGeometry(0, 0, 400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Waits for a frame after each step, so that different moments are really drawn into the
        // kept pictures; one jump of 6 * 0.7 = 4.2 seconds could leave a single frame.
        for (int i = 0; i < 6; ++i) {
            const quint64 before = SplashCanvas::framesDrawn();
            clock->advance(0.7);
            QTRY_VERIFY(SplashCanvas::framesDrawn() > before);
        }
        QWidget other;
        other.resize(400, 300);
        // Its window is not shown, so grab() makes it draw with no earlier frames behind it.
        SplashCanvas *fresh = makeSplashWaves(&other);
        fresh->setGeometry(0, 0, 400, 300);
        QTRY_COMPARE(moving->grab().toImage(), fresh->grab().toImage());
        ReduceMotion::setOverride(std::nullopt);
        Clock::setShared(std::make_shared<Clock>());
    }

    // Frames follow the shared clock; two canvases show one phase; hidden ones draw nothing.
    void canvasTimeline() {
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC));
        Clock::setShared(clock);
        ReduceMotion::setOverride(false);
        QWidget host;
        host.resize(400, 300);
        SplashCanvas *a = makeSplashWaves(&host);
        SplashCanvas *b = makeSoundWave(&host);
        a->setGeometry(0, 0, 400, 200);
        b->setGeometry(0, 200, 400, 64);
        // The time can be read before the canvas is shown, while the timeline runs only once it is
        // visible.
        QCOMPARE(a->now(), SplashArt::timeOf(clock->now()));
        QCOMPARE(a->now(), b->now());
        QVERIFY(!a->running());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(a->running() && b->running());
        // Each new moment of the clock is drawn.
        for (int i = 0; i < 5; ++i) {
            const quint64 before = SplashCanvas::framesDrawn();
            clock->advance(0.1);
            QTRY_VERIFY(SplashCanvas::framesDrawn() > before);
        }
        // Frames of one moment are the same picture.
        const QImage one = a->grab().toImage(), two = a->grab().toImage();
        QCOMPARE(one, two);
        clock->advance(1.5);
        QVERIFY(a->grab().toImage() != one);
        for (double t : {0.0, 3.0, 6.0}) {
            // Set back to the start of 2001, so t is exactly the seconds added and the pictures
            // are the same on each run.
            clock->set(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(t * 1000)));
            test::saveShot(&host, QStringLiteral("splashart-frame-t%1").arg(t));
        }

        host.hide();
        QVERIFY(!a->running() && !b->running());
        // Read after hide(), so that frames drawn while the window was still visible do not count.
        const quint64 hidden = SplashCanvas::framesDrawn();
        QTest::qWait(300);
        QCOMPARE(SplashCanvas::framesDrawn(), hidden);

        // Reduce motion: no timeline, the t = 0 picture.
        ReduceMotion::setOverride(true);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!a->running());
        // The clock still stands at t = 6 from the loop above, so the 0 can come only from reduce
        // motion.
        QCOMPARE(a->now(), 0.0);
        ReduceMotion::setOverride(std::nullopt);
        Clock::setShared(std::make_shared<Clock>());
    }
};

DODUVADIV_TEST_MAIN(TestSplashArt)

} // namespace tst_splashart

#include "tst_splashart.moc"
