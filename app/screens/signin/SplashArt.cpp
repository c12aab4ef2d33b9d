#include "screens/signin/SplashArt.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>


#include <cmath>

namespace doduvadiv::app {

namespace {

constexpr double splashPi = 3.14159265358979323846;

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
    for (double x = 0; x <= width + 1e-9; x += step)
        points.append(QPointF(x, y(x)));
    return points;
}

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
    for (int i = 0; i < 5; ++i) {
        const double amplitude = 0.16 - 0.02 * i, speed = 0.25 + 0.07 * i, density = 2.2 + 0.6 * i;
        out.push_back({splashSampled(w, 3,
                               [&](double x) {
                                   const double theta = splashPi * x / w;
                                   return h * (0.5 + amplitude * std::sin(theta) *
                                                         std::sin(t * speed + density * theta + i));
                               }),
                       color(tints[i], 0.22 - 0.03 * i), 1.4});
    }
    return out;
}

QRectF SplashArt::splashWavesBand(QSizeF size) {
    // The widest wave swings 0.16 of the height about the middle.
    const double reach = size.height() * 0.16 + 2;
    return QRectF(0, size.height() / 2 - reach, size.width(), 2 * reach);
}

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

void SplashArt::paintSplashWaves(QPainter &painter, QSizeF size, double t, qreal opacity) {
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<Stroke> waves = splashWaves(size, t);
    for (Stroke &s : waves)
        s.color.setAlphaF(s.color.alphaF() * opacity);
    splashStrokeAll(painter, waves);
}

void SplashArt::paintTurningEdge(QPainter &painter, const QRectF &rect, qreal cornerRadius, double t) {
    constexpr qreal width = 1.5;
    // Qt's conical angles grow counter-clockwise; the rim turns clockwise on screen.
    QConicalGradient gradient(rect.center(), -turningAngle(t));
    // Stops run counter-clockwise in Qt: listed backwards, they read clockwise.
    gradient.setColorAt(0.0, color(Tint::Indigo));
    gradient.setColorAt(0.25, QColor(Qt::transparent));
    gradient.setColorAt(0.5, color(Tint::Purple, 0.4));
    gradient.setColorAt(0.75, color(Tint::Teal));
    gradient.setColorAt(1.0, color(Tint::Indigo));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(gradient), width));
    const QRectF inside = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(inside, cornerRadius - width / 2, cornerRadius - width / 2);
}

void SplashArt::paintSoundWave(QPainter &painter, QSizeF size, double t) {
    QLinearGradient fill(QPointF(0, 0), QPointF(size.width(), size.height()));
    fill.setColorAt(0, color(Tint::Indigo, 0.22));
    fill.setColorAt(1, color(Tint::Teal, 0.12));
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    painter.setRenderHint(QPainter::Antialiasing);
    splashStrokeAll(painter, soundWaves(size, t));
}

} // namespace doduvadiv::app
