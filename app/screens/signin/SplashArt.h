#pragma once

#include <QColor>
#include <QDateTime>
#include <QPolygonF>
#include <QSizeF>
#include <vector>

class QPainter;

namespace doduvadiv::app {

// The drawn pieces of the sign-in screens as pure functions of size and time:
// the splash's background waves, the card's turning rim and the provider
// block's wave panel. Time is seconds since 2001-01-01 00:00 UTC, so every
// instance shows the same phase at the same moment. Main thread (painting).
namespace SplashArt {

// The three tints of the sign-in screens.
enum class Tint { Indigo, Teal, Purple };
QColor color(Tint tint, qreal opacity = 1.0);

struct Stroke {
    QPolygonF points; // an open line through them
    QColor color;
    qreal width = 1;
};

// Seconds since 2001-01-01 00:00:00 UTC.
double timeOf(const QDateTime &date);

// The five background lines of a W × H frame at time t (none for a zero width).
std::vector<Stroke> splashWaves(QSizeF size, double t);
// The band of a W × H frame the background lines can reach (their stroke included).
QRectF splashWavesBand(QSizeF size);
// The start angle of the rim's gradient, degrees, growing clockwise: one turn in 12 s.
double turningAngle(double t);
// The panel's three lines at time t.
std::vector<Stroke> soundWaves(QSizeF size, double t);

// The lines at `opacity` of their own.
void paintSplashWaves(QPainter &painter, QSizeF size, double t, qreal opacity = 1.0);
// A rounded rectangle stroked inside `rect` with the turning gradient.
void paintTurningEdge(QPainter &painter, const QRectF &rect, qreal cornerRadius, double t);
// The panel: its tinted fill, then its waves.
void paintSoundWave(QPainter &painter, QSizeF size, double t);

} // namespace SplashArt

} // namespace doduvadiv::app
