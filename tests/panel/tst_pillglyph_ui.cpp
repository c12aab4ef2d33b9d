/*
 * Checks the pill glyph's geometry, motion, texts and colours as plain numbers and strings, then
 * paints it off screen and in a small widget. Most tests build a glyph from its fields and call
 * its accessors directly. The picture tests go through draw(), which renders into a transparent
 * image so that two pictures can be compared pixel by pixel. Time is a field of the glyph, not a
 * clock reading, which lets a test repeat or shift a moment exactly. The tide test also flips a
 * static switch shared by all glyphs and has to set it back.
 */
#include "support/TestMain.h"
#include "panel/PillGlyph.h"
#include "panel/Wave.h"

#include "widgets/NamedColors.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <numbers>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
// A fixed hint: the expected ticker lines in texts_data() are spelled from this term and
// explanation, so the two must change together.
Hint sample() {
    Hint h;
    h.id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    h.term = QStringLiteral("Cutover");
    h.explanation = QStringLiteral("switching reads to the new system");
    h.unfamiliarity = 80;
    return h;
}

QImage draw(const PillGlyph &g) {
    const QSize size = PillStyles::size(g.style);
    // Twice the pixels with a device pixel ratio of 2: the glyph still paints in logical units, so
    // a 72 x 30 style gives a 144 x 60 image.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory; without this fill, two draws of the same glyph
    // could differ.
    image.fill(Qt::transparent);
    QPainter p(&image);
    g.paint(p, QRectF(QPointF(0, 0), QSizeF(size)), QApplication::palette());
    return image;
}

// One glyph on a mid-grey backdrop, for looking at.
class GlyphView : public QWidget {
public:
    explicit GlyphView(PillGlyph glyph) : m_glyph(std::move(glyph)) {
        resize(PillStyles::size(m_glyph.style) + QSize(16, 16));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(70, 90, 110));
        // The glyph gets the whole widget as its area, 16 px wider and higher than the style's own
        // size.
        m_glyph.paint(p, QRectF(rect()), palette());
    }

private:
    PillGlyph m_glyph;
};
} // namespace

class TestPillGlyph : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waveOutline() {
        // 48 steps across the width give 49 points. At a width of 96 each step is 2 px, and the
        // centre line lies at level 0.5 of the height of 26, which is 13.
        const Wave wave{0.5, 4, 0.5, false, 2};
        const QRectF r(10, 0, 96, 26);
        const QPolygonF open = wave.outline(r);
        QCOMPARE(open.size(), 49);
        QCOMPARE(open.first().x(), 10.0);
        QCOMPARE(open.last().x(), 106.0);
        // Point 12 is a quarter of the way along; with 2 cycles over the width that is half a
        // cycle, so the sine's argument is 0.5 + pi.
        QVERIFY(qFuzzyCompare(open[12].y(), 13 + 4 * std::sin(0.5 + 2 * (12.0 / 48) * 2 * std::numbers::pi)));
        Wave filled = wave;
        filled.filled = true;
        const QPolygonF closed = filled.outline(r);
        // Filling adds three points to the 49: down to the bottom right, along to the bottom left
        // and back to the start, which closes the shape.
        QCOMPARE(closed.size(), 52);
        QCOMPARE(closed[49], r.bottomRight());
        QCOMPARE(closed[50], r.bottomLeft());
        QCOMPARE(closed.last(), closed.first());
    }

    void waterlineBars() {
        const QList<PillGlyph::Bar> quiet = PillGlyph::bars(123.4, false, QSizeF(72, 30));
        QCOMPARE(quiet.size(), 7);
        // The scales repeat every three bars. A quiet bar takes a quarter of its scale plus 3, so
        // the heights are 4.5, 5.5 and 6.5, whatever the time.
        const double scales[] = {6, 10, 14, 6, 10, 14, 6};
        for (int i = 0; i < 7; ++i) {
            const double b = 0.25 * scales[i] + 3;
            // Each bar is 3 wide and centred in its seventh of the width. The waterline is at 0.62
            // of the height, here 18.6; the bar ends 2 above it and the reflection starts 2 below.
            QCOMPARE(quiet[i].bar, QRectF(72.0 / 7 * 0.5 + 72.0 / 7 * i - 1.5, 30 * 0.62 - 2 - b, 3, b));
            QCOMPARE(quiet[i].reflection, QRectF(quiet[i].bar.x(), 30 * 0.62 + 2, 3, b * 0.42));
        }
        const QList<PillGlyph::Bar> talking = PillGlyph::bars(1.0, true, QSizeF(72, 30));
        // While talking, the factor swings between 0.35 and 1, so a bar never shrinks to its 3 px
        // base. Here it is about 0.99, for a height near 16.9.
        const double amount = std::abs(std::sin((0.9 * 2 + 4.2) * 1.0 + 2)) * 0.65 + 0.35;
        QVERIFY(qFuzzyCompare(talking[2].bar.height(), amount * 14 + 3));
    }

    void motionFollowsTheFrameTime() {
        // The fields go in by position: style, talking, question, time, hints, latest hint,
        // active, swell.
        PillGlyph g{PillStyle::Edge, false, false, 10.0, 0, std::nullopt, true, std::nullopt};
        QCOMPARE(g.dotOffset(), 10.5);
        QCOMPARE(g.haloAngle(), 0.0);
        QCOMPARE(g.ring().second, 0.0); // no ripple while quiet
        g.talking = true;
        // The sine is scaled to 0..1 and then to an offset between 2 and 21.
        QVERIFY(qFuzzyCompare(g.dotOffset(), (std::sin(32.0) * 0.5 + 0.5) * 19 + 2));
        // 40 degrees for each second, not wrapped at 360.
        QCOMPARE(g.haloAngle(), 400.0);
        g.time = 0.4;
        // 0.4 s is a quarter of the 1.6 s ripple: the first value has grown from 1 to 1.4, and the
        // second has faded from 0.5 to 0.375.
        QVERIFY(qFuzzyCompare(g.ring().first, 1.4));
        QVERIFY(qFuzzyCompare(g.ring().second, (1 - 0.4 / 1.6) * 0.5));
        PillGlyph later = g;
        later.time = 0.4 + 1.6; // one ripple period on
        QVERIFY(qFuzzyCompare(later.ring().first, g.ring().first));
        QVERIFY(qFuzzyCompare(later.ring().second, g.ring().second));
        // The swell of the tide and the surface.
        QCOMPARE(g.tideAmplitude(), 3.6);
        QCOMPARE(g.tideLevel(), 0.56);
        QCOMPARE(g.surfaceAmplitude(), 4.5);
        g.talking = false;
        QCOMPARE(g.tideAmplitude(), 1.2);
        QCOMPARE(g.tideLevel(), 0.68);
        // A set swell overrides the talking flag: with talking off, 0.5 still gives 2.4, midway
        // between 1.2 and 3.6.
        g.swell = 0.5; // half-way through the ease
        QCOMPARE(g.tideAmplitude(), 2.4);
    }

    void texts_data() {
        QTest::addColumn<int>("hints");
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("withHint");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("ticker");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing yet") << 0 << false << true << false << "" << "Listening" << "0 hints";
        QTest::newRow("not live") << 0 << false << false << false << "" << "Doduvadiv" << "0 hints";
        QTest::newRow("one") << 1 << false << true << true << "1" << "Cutover · switching reads to the new system"
                             << "1 hint";
        // The badge stops at 99, while the count text keeps the full number.
        QTest::newRow("150") << 150 << false << true << true << "99" << "Cutover · switching reads to the new system"
                             << "150 hints";
        // A question takes precedence over both the number in the badge and the latest hint in the
        // ticker, even when not live.
        QTest::newRow("a question, not live") << 2 << true << false << true << "?" << "A question for you" << "2 hints";
    }
    void texts() {
        QFETCH(int, hints);
        QFETCH(bool, question);
        QFETCH(bool, active);
        QFETCH(bool, withHint);
        QFETCH(QString, badge);
        QFETCH(QString, ticker);
        QFETCH(QString, count);
        PillGlyph g{PillStyle::Ticker, false, question, 0, hints, withHint ? std::optional<Hint>(sample()) : std::nullopt,
                    active, std::nullopt};
        QCOMPARE(g.badgeText(), badge);
        QCOMPARE(g.tickerText(), ticker);
        QCOMPARE(g.countText(), count);
    }

    void signalColour() {
        const QPalette palette = QApplication::palette();
        PillGlyph g;
        g.active = true;
        QCOMPARE(g.signal(palette), PillGlyph::green());
        g.question = true;
        QCOMPARE(g.signal(palette), PillGlyph::blue());
        g.active = false; // a question without a live meeting stays dimmed
        QCOMPARE(g.signal(palette), NamedColors::color(NamedColor::SecondaryLabel, palette));
        QCOMPARE(PillGlyph::pill(), QColor::fromRgbF(0.075f, 0.075f, 0.075f));
        QCOMPARE(PillGlyph::haloDashes, (QList<qreal>{12, 8, 5, 8, 17, 8, 4, 8, 9, 8, 20, 8}));
    }

    void sameInputsDrawTheSamePicture() {
        for (PillStyle style : PillStyles::all()) {
            const PillGlyph g{style, true, false, 812345.25, 4, sample(), true, std::nullopt};
            QCOMPARE(draw(g), draw(g));
            PillGlyph other = g;
            other.time += 0.3;
            // The ticker need not change with time alone; it is held to a new picture only when
            // its ring differs between the two moments.
            if (style != PillStyle::Ticker || g.ring() != other.ring())
                QVERIFY2(draw(g) != draw(other), qPrintable(PillStyles::rawValue(style)));
        }
    }

    // The tide's resting wave is one picture slid sideways; it must look like the
    // wave filled afresh at that phase, at any time.
    void theSlidTideMatchesTheWaveDrawnAfresh_data() {
        QTest::addColumn<bool>("talking");
        QTest::addColumn<double>("time");
        QTest::newRow("quiet, start of a period") << false << 0.0;
        // Large times leave few bits for the fraction of a second, and a negative one gives a
        // negative remainder; either could shift the wave's phase.
        QTest::newRow("quiet, a year in") << false << 3.2e7 + 0.37;
        QTest::newRow("talking, today") << true << 8.2e8 + 0.81;
        QTest::newRow("talking, before 2001") << true << -12.3;
    }
    void theSlidTideMatchesTheWaveDrawnAfresh() {
        QFETCH(bool, talking);
        QFETCH(double, time);
        const PillGlyph g{PillStyle::Tide, talking, false, time, 2, sample(), true, std::nullopt};
        const QImage slid = draw(g);
        PillGlyph::slideTideWave = false;
        const QImage afresh = draw(g);
        // Restored before the first check, since a failing QVERIFY returns at once and would leave
        // the switch off for later tests.
        PillGlyph::slideTideWave = true;
        qint64 total = 0;
        int worst = 0;
        for (int y = 0; y < slid.height(); ++y)
            for (int x = 0; x < slid.width(); ++x) {
                const QRgb a = slid.pixel(x, y), b = afresh.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                total += d;
                worst = std::max(worst, d);
            }
        const double mean = double(total) / (slid.width() * slid.height());
        // The mean catches a wave that is shifted as a whole, while the limit on the worst pixel
        // leaves room for single edge pixels.
        QVERIFY2(mean < 1.0, qPrintable(QString::number(mean)));
        QVERIFY2(worst < 96, qPrintable(QString::number(worst))); // antialiased edges resampled, never a shifted wave
    }

    void badInputsStillDraw() {
        // Markup, an emoji, right-to-left letters, a line break and 10,240 characters without a
        // space, drawn below with a huge negative time and the largest int as hint count.
        Hint wild = sample();
        wild.term = QStringLiteral("<b>Ünïcödé 🚀 עברית\nterm</b>");
        wild.explanation = QString(10 * 1024, QLatin1Char('x'));
        for (PillStyle style : PillStyles::all()) {
            const PillGlyph g{style, true, false, -1e12, std::numeric_limits<int>::max(), wild, true, std::nullopt};
            QVERIFY(!draw(g).isNull());
        }
        PillGlyph g{PillStyle::Ticker, false, false, 0, 1, wild, true, std::nullopt};
        QVERIFY(!g.tickerText().contains(QLatin1Char('\n'))); // one line
    }

    void eachStyleOnScreen() {
        for (PillStyle style : PillStyles::all())
            for (const bool question : {false, true}) {
                GlyphView view(PillGlyph{style, true, question, 3.3, 3, sample(), true, std::nullopt});
                const QString name = QStringLiteral("pill-") + PillStyles::rawValue(style) +
                                     (question ? QStringLiteral("-question") : QString());
                QVERIFY(!test::saveShot(&view, name).isEmpty());
            }
        // Not live and without a hint, the ticker falls back to the program's name.
        GlyphView idle(PillGlyph{PillStyle::Ticker, false, false, 3.3, 0, std::nullopt, false, std::nullopt});
        test::saveShot(&idle, QStringLiteral("pill-ticker-idle"));
    }
};

// The moc output is included after this because a Q_OBJECT class declared in a .cpp needs its
// generated code in the same translation unit.
DODUVADIV_TEST_MAIN(TestPillGlyph)
#include "tst_pillglyph_ui.moc"
