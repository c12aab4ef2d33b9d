/*
 * Draws one frame of the pill from the struct's fields. paint() centres the style's fixed size in
 * the frame, picks the signal colour and hands over to one painter per style; the small maths
 * methods turn time, talking and swell into offsets, angles and amplitudes for them. The disc and
 * the halo are costly to stroke or clip, so their parts are kept as images in PixmapCache and only
 * moved or composed for each frame. The other looks are drawn directly, apart from the mark.
 */
#include "panel/PillGlyph.h"

#include "model/kit/Counted.h"
#include "panel/Wave.h"

#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/paint/PixmapCache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <numbers>

namespace doduvadiv::app {

namespace {
using CardParts::withAlpha;
QPainterPath capsule(const QRectF &r) {
    QPainterPath path;
    // Half the shorter side makes the ends full half circles, whichever way the shape lies.
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}
// A line `width` wide drawn just inside the outline of a capsule.
void innerStrokeCapsule(QPainter &p, const QRectF &r, const QColor &color, qreal width) {
    // A pen is centred on its path, so the path moves in by half the width to keep the whole line
    // inside the shape.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    p.drawPath(capsule(r.adjusted(width / 2, width / 2, -width / 2, -width / 2)));
}
// A picture `size` points wide drawn once per kind, size, colour and pixel ratio.
enum class Picture { TideDisc, TideRim, TideWater, HaloBase, HaloDashes };
QImage cachedImage(Picture kind, QSizeF size, quint32 extra, qreal ratio, const std::function<void(QPainter &)> &draw) {
    // The key must hold everything the picture depends on, since draw isn't called on a hit. What
    // kind, size and ratio don't tell, such as a colour or a state, has to go into extra, or a
    // stale picture would be returned.
    const PaintKey key = PaintKey("pillGlyph") << kind << size.width() << size.height() << extra << ratio;
    if (std::optional<QImage> kept = PixmapCache::findImage(key))
        return *kept;
    // Rounded up so a fractional size isn't cut: 58 points at ratio 1.25 are 72.5 pixels, so the
    // image gets 73.
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that draw works in points and not in pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter d(&image);
    d.setRenderHint(QPainter::Antialiasing);
    draw(d);
    // The painter has to let go first: copying a QImage that is still being painted on duplicates
    // its pixels instead of sharing them.
    d.end();
    PixmapCache::insertImage(key, image);
    return image;
}
QImage cachedImage(Picture kind, qreal side, quint32 extra, qreal ratio, const std::function<void(QPainter &)> &draw) {
    return cachedImage(kind, QSizeF(side, side), extra, ratio, draw);
}
// The phase of a wave whose time counts seconds since 2001: the same angle, brought
// near zero once, so each point's sine needs no slow reduction of a huge argument.
double phaseOf(double radians) { return std::remainder(radians, 2 * std::numbers::pi); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }
} // namespace

// An explicit swell wins over talking and is clamped, so callers get a value from 0 to 1, and
// exactly 0 or 1 at the ends; paintTide compares against those two.
double PillGlyph::mix() const { return swell ? std::clamp(*swell, 0.0, 1.0) : (talking ? 1.0 : 0.0); }

QColor PillGlyph::signal(const QPalette &palette) const {
    // Not being active wins over a question. The tide's rim, the edge badge and the ticker's text
    // choose blue() by themselves, so they show a question even then.
    if (!active)
        return NamedColors::color(NamedColor::SecondaryLabel, palette);
    return question ? blue() : green();
}

QList<PillGlyph::Bar> PillGlyph::bars(double time, bool talking, const QSizeF &area) {
    QList<Bar> out;
    const double waterY = area.height() * 0.62;
    const double slot = area.width() / 7;
    for (int i = 0; i < 7; ++i) {
        // Each bar has its own speed and start, so they don't move in step. While talking, amount
        // runs from 0.35 to 1; when quiet it rests at 0.25.
        const double amount = talking ? std::abs(std::sin((0.9 * i + 4.2) * time + i)) * 0.65 + 0.35 : 0.25;
        // The factor is 6, 10 or 14 by i % 3, so bars differ in reach: up to 9, 13 or 17 high
        // while talking, and 4.5, 5.5 or 6.5 at rest.
        const double b = amount * (6 + 4 * (i % 3)) + 3;
        const double x = slot * 0.5 + slot * i - 1.5;
        // Both parts keep 2 points away from the waterline, which paintWaterline draws at the same
        // 0.62 of the height; change the two together.
        out.append(Bar{QRectF(x, waterY - 2 - b, 3, b), QRectF(x, waterY + 2, 3, b * 0.42)});
    }
    return out;
}

// Runs from 2 to 21, where the 7-point dot just reaches the end of the 28-point track in
// paintEdge. The resting 10.5 is the middle, (28 - 7) / 2.
double PillGlyph::dotOffset() const { return talking ? (std::sin(time * 3.2) * 0.5 + 0.5) * 19 + 2 : 10.5; }

std::pair<double, double> PillGlyph::ring() const {
    // fmod keeps the sign of its argument, so a time before 2001 is lifted into the 1.6-second
    // cycle. At u = 0.8 the ring has scale 1.8 and opacity 0.25.
    const double u = std::fmod(time, 1.6) + (std::fmod(time, 1.6) < 0 ? 1.6 : 0);
    return {1 + u, talking ? (1 - u / 1.6) * 0.5 : 0.0};
}

// 40 degrees a second, a full turn in 9 seconds. When talking stops the angle goes straight to 0.
double PillGlyph::haloAngle() const { return talking ? time * 40 : 0; }

QString PillGlyph::badgeText() const {
    if (question)
        return QStringLiteral("?");
    // With no hints the text is empty, and paintEdge then leaves out the badge and its room.
    if (hints >= 1)
        return QString::number(std::min(hints, 99));
    return {};
}

QString PillGlyph::tickerText() const {
    if (question)
        return QStringLiteral("A question for you");
    if (!lastHint)
        return active ? QStringLiteral("Listening") : QStringLiteral("Doduvadiv");
    // paintTicker puts the same text together again to colour the term apart from the rest, so a
    // change to the separator or the order belongs in both places.
    return lastHint->term.simplified() + QStringLiteral(" · ") + lastHint->explanation.simplified();
}

QString PillGlyph::countText() const {
    return counted(hints, u"hint", u"hints");
}

// These three follow mix(), so a swell between quiet and talking moves them smoothly: at 0.5 they
// give 2.4, 0.62 and 2.45.
double PillGlyph::tideAmplitude() const { return lerp(1.2, 3.6, mix()); }
double PillGlyph::tideLevel() const { return lerp(0.68, 0.56, mix()); }
double PillGlyph::surfaceAmplitude() const { return lerp(0.4, 4.5, mix()); }

void PillGlyph::paintMark(QPainter &p, const QPointF &centre, int size) const {
    // Drawn every frame: Symbols keeps the rendered picture.
    const qreal ratio = p.device()->devicePixelRatioF();
    // The device can be the tide's disc image instead of the widget. That image carries the ratio
    // it was made with, so the mark comes out equally sharp in both.
    const QPixmap mark = Symbols::pixmap(active ? QStringLiteral("MenuBarIconActive") : QStringLiteral("MenuBarIcon"),
                                         size, QColor::fromRgbF(1, 1, 1, 0.92f), ratio);
    p.drawPixmap(QPointF(centre.x() - size / 2.0, centre.y() - size / 2.0), mark);
}

void PillGlyph::paint(QPainter &p, const QRectF &frame, const QPalette &palette) const {
    const QSizeF size = PillStyles::size(style);
    // The look isn't stretched to the frame: a 58-point disc in a 60-point frame starts 1 point in
    // from the left and the top.
    const QRectF r(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const QColor sig = signal(palette);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (style) {
    case PillStyle::Tide: paintTide(p, r, sig); break;
    case PillStyle::Waterline: paintWaterline(p, r, sig); break;
    case PillStyle::Edge: paintEdge(p, r, sig); break;
    case PillStyle::Ticker: paintTicker(p, r, sig); break;
    case PillStyle::Halo: paintHalo(p, r, sig); break;
    case PillStyle::Surface: paintSurface(p, r, sig); break;
    }
    p.restore();
}

void PillGlyph::paintTide(QPainter &p, const QRectF &r, const QColor &sig) const {
    // An antialiased clip path costs more than the rest of the frame: the water
    // is drawn onto a copy of the disc's picture alone, and the rim is a
    // picture too.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const qreal side = r.width();
    const QRectF local(QPointF(0, 0), r.size());
    // The pill colour is constant, so extra can stay 0. The reference keeps the returned image
    // alive to the end of the method.
    const QImage &blank = cachedImage(Picture::TideDisc, side, 0, ratio, [&](QPainter &d) {
        d.setPen(Qt::NoPen);
        d.setBrush(pill());
        d.drawEllipse(local);
    });
    QImage disc = blank; // painted on below: a copy of the blank disc
    {
        QPainter d(&disc);
        d.setRenderHint(QPainter::Antialiasing);
        // SourceAtop paints only where the disc already has coverage, so the water ends at the
        // disc's smooth edge without a clip path.
        d.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const double cycles = 1.5;
        const double phase = phaseOf(time * 2.4);
        const double m = mix();
        // Only the two end values get a stored strip. In between, the amplitude changes from frame
        // to frame, and each one would add another picture to the cache.
        if ((m == 0 || m == 1) && slideTideWave) {
            // At rest the wave only slides sideways as its phase turns: one picture
            // of it, a period wider than the disc, is drawn once and slid across
            // (filling antialiased polygons each frame cost the most of any look).
            const double period = side / cycles;
            // With side 58 the period is 38.67 and the strip 96.67 wide, holding 2.5 waves where
            // the disc shows 1.5, so the wavelength stays the same.
            const QSizeF stripSize(side + period, side);
            // Flipping the lowest bit of the colour for talking gives the quiet and the talking
            // strip of one colour separate keys.
            const QImage &strip = cachedImage(Picture::TideWater, stripSize, sig.rgba() ^ quint32(m == 1), ratio,
                                              [&](QPainter &s) {
                                                  paintTideWater(s, QRectF(QPointF(0, 0), stripSize), sig,
                                                                 Wave{0, tideAmplitude(), tideLevel(), false,
                                                                      cycles * stripSize.width() / side});
                                              });
            // phaseOf returns -π to π, so negative phases gain a full turn. A phase of -π/2
            // becomes 3π/2 and shifts by 0.75 × 38.67 = 29 points. The shift stays within one
            // period, so the strip's right end still covers the disc.
            const double shift = (phase < 0 ? phase + 2 * std::numbers::pi : phase) / (2 * std::numbers::pi) * period;
            d.setRenderHint(QPainter::SmoothPixmapTransform);
            d.drawImage(QPointF(-shift, 0), strip);
        } else {
            paintTideWater(d, local, sig, Wave{phase, tideAmplitude(), tideLevel(), false, cycles});
        }
        d.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintMark(d, local.center() - QPointF(0, 5), 16);
    }
    p.drawImage(r.topLeft(), disc);
    const qreal width = question ? 3 : 1;
    // The question flag as extra keeps the thin and the thick rim apart in the cache. Moving in by
    // half the width stops the stroke from being cut at the picture's edge.
    p.drawImage(r.topLeft(), cachedImage(Picture::TideRim, side, question, ratio,
                                         [&](QPainter &d) {
                                             d.setPen(QPen(question ? blue() : hairline(), width));
                                             d.setBrush(Qt::NoBrush);
                                             d.drawEllipse(local.adjusted(width / 2, width / 2, -width / 2,
                                                                          -width / 2));
                                         }));
}

void PillGlyph::paintTideWater(QPainter &d, const QRectF &r, const QColor &sig, const Wave &wave) {
    // The line once; the water is the line closed under it.
    const QPolygonF line = wave.outline(r);
    QPolygonF water = line;
    // Down the right side, along the bottom and back to the first point. This needs an outline
    // with at least one point.
    water << r.bottomRight() << r.bottomLeft() << line.front();
    d.setPen(Qt::NoPen);
    d.setBrush(withAlpha(sig, 0.3));
    d.drawPolygon(water);
    d.setBrush(Qt::NoBrush);
    d.setPen(QPen(sig, 1.5));
    // Stroked as an open line, so the sides and bottom of the water get no border.
    d.drawPolyline(line);
}

void PillGlyph::paintWaterline(QPainter &p, const QRectF &r, const QColor &sig) const {
    p.fillPath(capsule(r), pill());
    paintMark(p, QPointF(r.left() + 14 + 8, r.center().y()), 16);
    // The mark fills 14 to 30, then a gap of 12, so the bars start at 42. In the 128-point style
    // that leaves 72 for them and a margin of 14 on the right.
    const QRectF area(r.left() + 14 + 16 + 12, r.center().y() - 15, r.width() - 28 - 16 - 12, 30);
    p.save();
    // bars() returns positions relative to the area's own corner.
    p.translate(area.topLeft());
    p.setPen(Qt::NoPen);
    for (const Bar &b : bars(time, talking, area.size())) {
        p.setBrush(sig);
        p.drawRoundedRect(b.bar, 1.5, 1.5);
        p.setBrush(withAlpha(sig, 0.35));
        p.drawRoundedRect(b.reflection, 1.5, 1.5);
    }
    p.fillRect(QRectF(0, area.height() * 0.62 - 0.5, area.width(), 1), withAlpha(sig, 0.65));
    p.restore();
    innerStrokeCapsule(p, r, hairline(), 1);
}

void PillGlyph::paintEdge(QPainter &p, const QRectF &r, const QColor &sig) const {
    // Rounded on the left only: the right side meets the screen edge.
    auto tab = [](const QRectF &t) {
        // 13 is half the tab's width of 26. The outline below passes a rectangle 1 point narrower
        // and gets 12.5, which keeps the two curves parallel.
        const qreal radius = std::min(13.0, t.width() / 2);
        QPainterPath path;
        path.moveTo(t.right(), t.top());
        path.lineTo(t.left() + radius, t.top());
        // Qt's angles run anticlockwise from three o'clock: this arc goes from the top to the left
        // side, and the next one from the left to the bottom.
        path.arcTo(QRectF(t.left(), t.top(), 2 * radius, 2 * radius), 90, 90);
        path.lineTo(t.left(), t.bottom() - radius);
        path.arcTo(QRectF(t.left(), t.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        path.lineTo(t.right(), t.bottom());
        path.closeSubpath();
        return path;
    };
    p.fillPath(tab(r), pill());
    const QString badge = badgeText();
    QFont font = Fonts::system(10, QFont::Bold);
    font.setStyleHint(QFont::Monospace); // digits of equal width
    const QFontMetricsF metrics(font);
    const QSizeF badgeSize(std::max(16.0, metrics.horizontalAdvance(badge) + 8), 14);
    // Track and badge are centred as one block: 28 alone, or 28 + 7 + 14 = 49 with a badge, so the
    // track moves up by 10.5 when a badge appears.
    const double stack = 28 + (badge.isEmpty() ? 0 : 7 + badgeSize.height());
    const double top = r.center().y() - stack / 2;
    const double cx = r.center().x();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(sig, 0.6));
    p.drawRoundedRect(QRectF(cx - 0.75, top, 1.5, 28), 0.75, 0.75);
    p.setBrush(sig);
    p.drawEllipse(QRectF(cx - 3.5, top + dotOffset(), 7, 7));
    if (!badge.isEmpty()) {
        const QRectF box(cx - badgeSize.width() / 2, top + 28 + 7, badgeSize.width(), badgeSize.height());
        p.setBrush(question ? blue() : QColor::fromRgbF(1, 1, 1, 0.16f));
        p.drawRoundedRect(box, 5, 5);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, badge);
    }
    const qreal w = 1;
    p.setPen(QPen(hairline(), w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tab(r.adjusted(w / 2, w / 2, -w / 2, -w / 2)));
}

void PillGlyph::paintTicker(QPainter &p, const QRectF &r, const QColor &sig) const {
    p.fillPath(capsule(r), pill());
    // Count badge at the right.
    const QFont countFont = Fonts::system(11.5, QFont::DemiBold);
    const QFontMetricsF countMetrics(countFont);
    const QString count = countText();
    const QSizeF countSize(countMetrics.horizontalAdvance(count) + 16, countMetrics.height() + 6);
    // Laid out from the right edge inwards, so a longer count takes its room from the text line
    // and not from the dot.
    const QRectF countBox(r.right() - 5 - countSize.width(), r.center().y() - countSize.height() / 2,
                          countSize.width(), countSize.height());
    p.fillPath(capsule(countBox), QColor::fromRgbF(1, 1, 1, 0.09f));
    p.setPen(Qt::white);
    p.setFont(countFont);
    p.drawText(countBox, Qt::AlignCenter, count);
    // The dot and its ripple.
    const QRectF dot(r.left() + 13, r.center().y() - 3.5, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(sig);
    p.drawEllipse(dot);
    const auto [scale, opacity] = ring();
    if (opacity > 0) {
        p.save();
        p.translate(dot.center());
        p.scale(scale, scale);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(sig, opacity), 6));
        p.drawEllipse(QRectF(-3.5, -3.5, 7, 7));
        p.restore();
    }
    // The line of text between them, cut at the end.
    const QFont font = Fonts::system(12.5);
    const QFontMetricsF metrics(font);
    // Starts 9 points after the dot and ends 9 before the count.
    const QRectF text(dot.right() + 9, r.top(), countBox.left() - 9 - dot.right() - 9, r.height());
    p.setFont(font);
    if (question || !lastHint) {
        p.setPen(question ? blue() : QColor::fromRgbF(1, 1, 1, 0.7f));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(tickerText(), Qt::ElideRight, text.width()));
        return;
    }
    // One line: line breaks in model text would break it.
    const QString term = lastHint->term.simplified();
    const QString rest = QStringLiteral(" · ") + lastHint->explanation.simplified();
    // The whole line is cut before it is split, so that both colours together fit the width and at
    // most one ellipsis appears.
    const QString whole = metrics.elidedText(term + rest, Qt::ElideRight, text.width());
    // The term in white, the rest dimmer; the ellipsis falls where the whole line is cut.
    const bool termWhole = whole.size() > term.size() && whole.startsWith(term);
    // If the cut falls inside the term, nothing of the rest is left, and the shortened text is
    // drawn in white alone.
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, termWhole ? term : whole);
    if (termWhole) {
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.55f));
        // Starts where the white term ends, so the two pieces read as one line.
        p.drawText(text.adjusted(metrics.horizontalAdvance(term), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   whole.mid(term.size()));
    }
}

void PillGlyph::paintHalo(QPainter &p, const QRectF &r, const QColor &sig) const {
    // Stroking the rings is most of a frame's cost: they are drawn once per
    // colour and size, and each frame turns the dashed one.
    const QRectF circle = r.adjusted(4, 4, -4, -4);
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The circle is 2 points in from the picture's edge, and a 3-point stroke reaches 1.5 beyond
    // it, so turning it cuts nothing off.
    const qreal side = circle.width() + 4; // room for the 3-point strokes
    const QRectF inImage(2, 2, circle.width(), circle.height());
    const QImage &base = cachedImage(Picture::HaloBase, side, 0, ratio, [&](QPainter &d) {
        d.setPen(Qt::NoPen);
        d.setBrush(pill());
        d.drawEllipse(inImage);
        d.setBrush(Qt::NoBrush);
        d.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 3));
        d.drawEllipse(inImage);
    });
    const QImage &dashes =
        cachedImage(Picture::HaloDashes, side, sig.rgba(), ratio, [&](QPainter &d) {
            QPen dashed(sig, 3, Qt::CustomDashLine, Qt::RoundCap);
            QList<qreal> pattern;
            for (qreal length : haloDashes)
                pattern.append(length / 3); // Qt measures dashes in pen widths
            dashed.setDashPattern(pattern);
            d.setPen(dashed);
            d.drawEllipse(inImage);
        });
    // With the origin moved to the circle's centre, this corner makes the rotation turn the ring
    // in place.
    const QPointF corner(-side / 2, -side / 2);
    p.save();
    p.translate(circle.center());
    // Drawn before the rotation: the base looks the same at any angle and needn't be resampled.
    p.drawImage(corner, base);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.rotate(haloAngle());
    p.drawImage(corner, dashes);
    p.restore();
    // After restore(), so the mark stays upright while the ring turns.
    paintMark(p, r.center(), 17);
}

void PillGlyph::paintSurface(QPainter &p, const QRectF &r, const QColor &sig) const {
    p.fillPath(capsule(r), pill());
    const Wave wave{phaseOf(time * 3), surfaceAmplitude(), 0.5, false, 2};
    p.setPen(QPen(sig, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // 14 points are left free on both sides, so the wave's round ends stay clear of the capsule's
    // curve.
    p.drawPolyline(wave.outline(r.adjusted(14, 0, -14, 0)));
    innerStrokeCapsule(p, r, hairline(), 1);
}

} // namespace doduvadiv::app
