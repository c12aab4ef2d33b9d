/*
 * Turns a size and a time in seconds into moving sine lines and a coloured rim, and paints them.
 * The background lines go from `splashWaves` through `drawGraphLine`, which blends them into the
 * image's pixels by hand; the panel's lines go through a QPainter. The rim has two routes that
 * share one stroke helper and one list of gradient stops: `paintTurningEdge` strokes it anew,
 * while `TurningEdgeShape` finds the covered pixels once in its constructor and afterwards just
 * looks up their colours in a table. Nothing carries over from frame to frame here, so a caller
 * that reuses a picture must first put back what the background lines covered.
 */
#include "screens/signin/SplashArt.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>


#include <algorithm>
#include <array>
#include <cmath>

namespace doduvadiv::app {

namespace {

constexpr double splashPi = 3.14159265358979323846;

// `a` scales the swing, `b` divides the phase along the width so that a smaller value packs in
// more waves, and `c` is the phase speed in radians per second. A negative `c` sends the wave the
// other way: the first and third rows drift left, the second right.
struct SplashSoundRow {
    double a, b, c;
    SplashArt::Tint tint;
    qreal opacity, width;
};
constexpr SplashSoundRow splashSoundRows[] = {
    {0.22, 1.1, 0.9, SplashArt::Tint::Indigo, 0.55, 1.6},
    {0.15, 0.7, -1.3, SplashArt::Tint::Teal, 0.5, 1.3},
    {0.1, 1.6, 0.6, SplashArt::Tint::Purple, 0.4, 1.0},
};

// Samples x = 0, step, 2·step, … up to and including W when it falls on a sample.
template <typename F> QPolygonF splashSampled(double width, double step, F y) {
    QPolygonF points;
    points.reserve(qsizetype(width / step) + 2);
    // The small tolerance keeps the sample at `width` despite rounding. A width of 9 with step 3
    // gives 0, 3, 6, 9; a width of 10 also ends at 9, so the line may stop just under one step
    // short of the edge.
    for (double x = 0; x <= width + 1e-9; x += step)
        points.append(QPointF(x, y(x)));
    return points;
}

// sin(start + k·step) for k = 0, 1, 2, …: a unit vector turned by one step
// each time instead of a sine per sample (the lines run many times a second).
class SineWalk {
public:
    SineWalk(double start, double step)
        : m_sin(std::sin(start)), m_cos(std::cos(start)), m_stepSin(std::sin(step)), m_stepCos(std::cos(step)) {}
    double value() const { return m_sin; }
    void next() {
        // Angle addition: sin(p + d) = sin p·cos d + cos p·sin d. The new sine waits in `s`
        // because the cosine's update still needs the old one.
        const double s = m_sin * m_stepCos + m_cos * m_stepSin;
        m_cos = m_cos * m_stepCos - m_sin * m_stepSin;
        m_sin = s;
    }

private:
    double m_sin, m_cos, m_stepSin, m_stepCos;
};

} // namespace

QColor SplashArt::color(Tint tint, qreal opacity) {
    // The platform's indigo, teal and purple.
    QColor c;
    switch (tint) {
    case Tint::Indigo:
        c = QColor(88, 86, 214);
        break;
    case Tint::Teal:
        c = QColor(48, 176, 199);
        break;
    case Tint::Purple:
        c = QColor(175, 82, 222);
        break;
    }
    c.setAlphaF(opacity);
    return c;
}

// Milliseconds become fractional seconds; a date before the epoch gives a negative time.
double SplashArt::timeOf(const QDateTime &date) {
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(date)) / 1000.0;
}

std::vector<SplashArt::Stroke> SplashArt::splashWaves(QSizeF size, double t) {
    std::vector<Stroke> out;
    const double w = size.width(), h = size.height();
    if (w <= 0)
        return out;
    static constexpr Tint tints[] = {Tint::Indigo, Tint::Teal, Tint::Purple, Tint::Indigo, Tint::Teal};
    constexpr double step = 3;
    const double thetaStep = splashPi * step / w;
    for (int i = 0; i < 5; ++i) {
        // From the first line to the last the swing falls from 0.16 to 0.08 of the height, while
        // speed rises from 0.25 to 0.53 and density from 2.2 to 4.6.
        const double amplitude = 0.16 - 0.02 * i, speed = 0.25 + 0.07 * i, density = 2.2 + 0.6 * i;
        // y = h·(0.5 + amplitude·sin θ·sin(t·speed + density·θ + i)), θ = π·x/W.
        SineWalk envelope(0, thetaStep), wave(t * speed + i, density * thetaStep);
        QPolygonF points;
        points.reserve(qsizetype(w / step) + 2);
        // Both walks must advance exactly once per sample to stay in step with x. The envelope is
        // zero at x = 0 and at x = W, which pins the lines to mid-height at the sides.
        for (double x = 0; x <= w + 1e-9; x += step) {
            points.append(QPointF(x, h * (0.5 + amplitude * envelope.value() * wave.value())));
            envelope.next();
            wave.next();
        }
        out.push_back({std::move(points), color(tints[i], 0.22 - 0.03 * i), 1.4});
    }
    return out;
}

QRectF SplashArt::splashWavesBand(QSizeF size) {
    // The widest wave swings 0.16 of the height about the middle.
    const double reach = size.height() * 0.16 + 2;
    return QRectF(0, size.height() / 2 - reach, size.width(), 2 * reach);
}

// At t = 15 the remainder is 3, giving 90 degrees. `fmod` keeps the sign, so a negative time gives
// a negative angle.
double SplashArt::turningAngle(double t) { return std::fmod(t, 12.0) / 12.0 * 360.0; }

std::vector<SplashArt::Stroke> SplashArt::soundWaves(QSizeF size, double t) {
    std::vector<Stroke> out;
    const double w = size.width(), h = size.height();
    if (w <= 0)
        return out;
    for (const SplashSoundRow &row : splashSoundRows)
        out.push_back({splashSampled(w, 2,
                               [&](double x) {
                                   const double theta = splashPi * x / w;
                                   // The lines rest at 0.3 of the height from the top. The largest
                                   // swing is 0.8 · 0.22 = 0.176, so they stay between 0.124 and
                                   // 0.476 of it.
                                   return h * (0.3 - 0.8 * row.a * std::sin(theta) *
                                                         std::sin(row.c * t + 6 * theta / row.b));
                               }),
                       color(row.tint, row.opacity), row.width});
    return out;
}

namespace {
void splashStrokeAll(QPainter &painter, const std::vector<SplashArt::Stroke> &strokes) {
    painter.setBrush(Qt::NoBrush);
    for (const SplashArt::Stroke &s : strokes) {
        painter.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(s.points);
    }
}
} // namespace

void SplashArt::drawGraphLine(QImage &image, QPointF at, const Stroke &stroke, std::vector<Touched> *touched) {
    const qreal ratio = image.devicePixelRatio();
    const int width = image.width(), height = image.height();
    const QPolygonF &points = stroke.points;
    if (points.size() < 2 || width == 0 || height == 0)
        return;
    const double alpha = stroke.color.alphaF();
    const double red = stroke.color.red(), green = stroke.color.green(), blue = stroke.color.blue();
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    // Pixels are addressed as 32-bit values, so the image must have a 32-bit format. `bits()` also
    // detaches an image that shares its data, copying it first.
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Each pixel column is crossed by the line at its centre: the pixels it
    // covers there are those the stroke's vertical extent (its width over the
    // cosine of its slope) overlaps, each by the part it overlaps.
    qsizetype segment = -1, next = 0;
    double slope = 0, half = 0;
    QPointF a, b;
    for (int column = 0; column < width; ++column) {
        const double x = (column + 0.5) / ratio + at.x();
        // `next` only moves forward as x grows, so the whole line is walked once for all columns.
        // It stops at the last segment, which is why points must be ordered by x.
        while (next + 2 < points.size() && points[next + 1].x() < x)
            ++next;
        if (next != segment) { // a segment's slope and reach, once for its columns
            segment = next;
            a = points[segment];
            b = points[segment + 1];
            slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0;
            // Half the vertical extent in device pixels. Width 1.4 at slope 0.75 and ratio 1 gives
            // 0.7 · 1.25 = 0.875.
            half = stroke.width / 2 * std::sqrt(1 + slope * slope) * ratio;
        }
        if (x < a.x() || x > b.x() || b.x() <= a.x())
            continue;
        const double y = ((a.y() + slope * (x - a.x())) - at.y()) * ratio;
        // Clamped to the image; a line wholly above or below it leaves top > bottom, so nothing is
        // recorded or drawn.
        const int top = std::max(0, int(std::floor(y - half))), bottom = std::min(height - 1, int(std::floor(y + half)));
        if (touched && top <= bottom)
            touched->push_back({column, top, bottom});
        for (int row = top; row <= bottom; ++row) {
            // With y = 10.2 and half = 0.7 the stroke spans 9.5 to 10.9: row 9 is covered by 0.5
            // and row 10 by 0.9.
            const double cover = std::min<double>(row + 1, y + half) - std::max<double>(row, y - half);
            if (cover <= 0)
                continue;
            const double a1 = std::min(1.0, cover) * alpha, keep = 1 - a1;
            QRgb &pixel = pixels[row * stride + column];
            // RGB32 has no meaningful alpha, so it counts as opaque and the result stays 255.
            // Premultiplied channels already carry their alpha, so one formula serves both
            // formats.
            const double destAlpha = premultiplied ? qAlpha(pixel) : 255;
            pixel = qRgba(int(qRed(pixel) * keep + red * a1 + 0.5), int(qGreen(pixel) * keep + green * a1 + 0.5),
                          int(qBlue(pixel) * keep + blue * a1 + 0.5), int(destAlpha * keep + 255 * a1 + 0.5));
        }
    }
}

void SplashArt::drawSplashWaves(QImage &image, QPointF at, QSizeF size, double t, qreal opacity,
                                std::vector<Touched> *touched) {
    // Spans of all the lines are appended to `touched` without clearing it, so the caller empties
    // it between frames.
    for (Stroke &s : splashWaves(size, t)) {
        s.color.setAlphaF(s.color.alphaF() * opacity);
        drawGraphLine(image, at, s, touched);
    }
}

QGradientStops SplashArt::turningStops() {
    // Stops run counter-clockwise in Qt: listed backwards, they read clockwise.
    return {{0.0, color(Tint::Indigo)},
            {0.25, QColor(Qt::transparent)},
            {0.5, color(Tint::Purple, 0.4)},
            {0.75, color(Tint::Teal)},
            {1.0, color(Tint::Indigo)}};
}

namespace {
constexpr qreal turningWidth = 1.5;

void strokeTurningEdge(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QBrush &brush) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, turningWidth));
    // A stroke straddles its path, so the path moves in by half the width to keep the outer edge
    // on `rect`. The radius shrinks by the same 0.75 to keep the corners concentric.
    const QRectF inside = rect.adjusted(turningWidth / 2, turningWidth / 2, -turningWidth / 2, -turningWidth / 2);
    painter.drawRoundedRect(inside, cornerRadius - turningWidth / 2, cornerRadius - turningWidth / 2);
}
} // namespace

void SplashArt::paintTurningEdge(QPainter &painter, const QRectF &rect, qreal cornerRadius, double t) {
    // Qt's conical angles grow counter-clockwise; the rim turns clockwise on screen.
    QConicalGradient gradient(rect.center(), -turningAngle(t));
    gradient.setStops(turningStops());
    strokeTurningEdge(painter, rect, cornerRadius, QBrush(gradient));
}

TurningEdgeShape::TurningEdgeShape(QSizeF size, qreal ratio, qreal cornerRadius) : m_size(size) {
    m_clear = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_clear.setDevicePixelRatio(ratio);
    m_clear.fill(Qt::transparent);
    // Shares `m_clear`'s data until the painter writes, which detaches the mask and leaves
    // `m_clear` transparent.
    QImage mask = m_clear;
    {
        QPainter painter(&mask);
        strokeTurningEdge(painter, QRectF(QPointF(0, 0), size), cornerRadius, Qt::white);
    }
    const QPointF centre(size.width() / 2, size.height() / 2);
    const qsizetype stride = mask.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (int y = 0; y < mask.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            // Stroked in white, a pixel's alpha is its coverage, including the soft antialiased
            // edges.
            if (const int cover = qAlpha(line[x])) {
                // Where a conical gradient samples it: the pixel's centre, counter-clockwise from +x.
                const double dx = (x + 0.5) / ratio - centre.x(), dy = (y + 0.5) / ratio - centre.y();
                double degrees = std::atan2(-dy, dx) * 180.0 / splashPi;
                if (degrees < 0)
                    degrees += 360;
                // The offset relies on the mask's row stride, so it fits only pictures of the same
                // size and format.
                m_dots.push_back({y * stride + x, float(cover / 255.0), float(degrees)});
            }
        }
    }
}

QImage TurningEdgeShape::frame(double t) const {
    QImage picture;
    drawFrame(picture, t);
    return picture;
}

namespace {
// The rim gradient's colours around the circle, premultiplied, a quarter degree apart.
constexpr int turningSteps = 1440;
using TurningTable = std::array<std::array<float, 4>, turningSteps + 1>;

TurningTable makeTurningTable() {
    constexpr int steps = turningSteps;
    const QGradientStops stops = SplashArt::turningStops();
    TurningTable table{};
    for (int i = 0; i <= steps; ++i) {
        const double at = double(i) / steps;
        qsizetype k = 1;
        // Finds the stop at or after `at`. Entry 180 lies at 0.125, halfway from opaque indigo to
        // transparent, and gets an alpha of 127.5.
        while (k + 1 < stops.size() && stops[k].first < at)
            ++k;
        const QColor &c0 = stops[k - 1].second, &c1 = stops[k].second;
        const double span = stops[k].first - stops[k - 1].first;
        const double f = span > 0 ? std::clamp((at - stops[k - 1].first) / span, 0.0, 1.0) : 0.0;
        const double a0 = c0.alphaF(), a1 = c1.alphaF();
        // Colours are multiplied by alpha before mixing; otherwise the transparent stop, which is
        // black, would darken the fade.
        table[size_t(i)] = {float((c0.redF() * a0 * (1 - f) + c1.redF() * a1 * f) * 255),
                            float((c0.greenF() * a0 * (1 - f) + c1.greenF() * a1 * f) * 255),
                            float((c0.blueF() * a0 * (1 - f) + c1.blueF() * a1 * f) * 255),
                            float((a0 * (1 - f) + a1 * f) * 255)};
    }
    return table;
}
} // namespace

void TurningEdgeShape::drawFrame(QImage &picture, double t) const {
    static const TurningTable table = makeTurningTable();
    constexpr int steps = turningSteps;
    // A null or mismatched picture is replaced by a clear one. One that matches is kept as it is,
    // so it must come from this same shape.
    if (picture.size() != m_clear.size() || picture.format() != m_clear.format()) {
        picture = m_clear.copy();
        picture.setDevicePixelRatio(m_clear.devicePixelRatio());
    }
    const double start = -SplashArt::turningAngle(t);
    auto *pixels = reinterpret_cast<QRgb *>(picture.bits());
    for (const Dot &dot : m_dots) {
        // At t = 3 the start is -90, so the dot straight below the centre, at 270 degrees, wraps
        // to position 0 and shows the first stop. That colour was at the right at t = 0: a
        // clockwise quarter turn.
        double position = std::fmod(dot.angle - start, 360.0) / 360.0;
        if (position < 0)
            position += 1;
        // A position just under 1 can round up to 1440, which the table's extra last entry holds.
        const auto &c = table[size_t(std::lround(position * steps))];
        // Overwrites instead of blending, so the previous frame's rim needs no clearing. Scaling
        // all four premultiplied channels by the coverage keeps them consistent.
        pixels[dot.offset] = qRgba(int(c[0] * dot.cover + 0.5f), int(c[1] * dot.cover + 0.5f),
                                   int(c[2] * dot.cover + 0.5f), int(c[3] * dot.cover + 0.5f));
    }
}

void SplashArt::paintSoundWave(QPainter &painter, QSizeF size, double t) {
    QLinearGradient fill(QPointF(0, 0), QPointF(size.width(), size.height()));
    fill.setColorAt(0, color(Tint::Indigo, 0.22));
    fill.setColorAt(1, color(Tint::Teal, 0.12));
    // The fill is translucent, from 0.22 at the top left to 0.12 at the bottom right, so what lies
    // beneath shows through. It must come before the lines, or it would tint them.
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    painter.setRenderHint(QPainter::Antialiasing);
    splashStrokeAll(painter, soundWaves(size, t));
}

} // namespace doduvadiv::app
