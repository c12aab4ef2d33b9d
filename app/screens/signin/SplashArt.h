#pragma once

#include <QColor>
#include <QDateTime>
#include <QBrush>
#include <QImage>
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

// A line through points of growing x (the graph of a function), blended
// straight into an RGB32 or premultiplied ARGB32 image whose top left shows
// the point `at`: far cheaper than the painter's stroke, which runs many
// times a second here.
// The pixels a line wrote in one column, rows top to bottom inclusive, so
// that the next frame can put back what lay there.
struct Touched {
    int column, top, bottom;
};
void drawGraphLine(QImage &image, QPointF at, const Stroke &stroke, std::vector<Touched> *touched = nullptr);
// The lines of a W × H frame at `opacity` of their own, into an image of part of it.
void drawSplashWaves(QImage &image, QPointF at, QSizeF size, double t, qreal opacity = 1.0,
                     std::vector<Touched> *touched = nullptr);
// The rim's gradient around its centre (Qt's conical order).
QGradientStops turningStops();
// A rounded rectangle stroked inside `rect` with the turning gradient.
void paintTurningEdge(QPainter &painter, const QRectF &rect, qreal cornerRadius, double t);
// The panel: its tinted fill, then its waves.
void paintSoundWave(QPainter &painter, QSizeF size, double t);

} // namespace SplashArt

// The turning rim of one size, measured once (which pixels it covers, and
// how far round the centre each lies), so that each frame only colours them:
// the same picture as `paintTurningEdge`, at a small part of its cost.
class TurningEdgeShape {
public:
    TurningEdgeShape(QSizeF size, qreal ratio, qreal cornerRadius);
    // The rim at t on a clear picture of the view's size.
    QImage frame(double t) const;
    // The rim at t into a picture an earlier `frame` or `drawFrame` of this
    // shape made: only the rim's own pixels change.
    void drawFrame(QImage &picture, double t) const;
    QSizeF size() const { return m_size; }
    qreal ratio() const { return m_clear.devicePixelRatio(); }

private:
    struct Dot {
        qsizetype offset; // in pixels from the first
        float cover;      // 0–1
        float angle;      // degrees counter-clockwise from +x
    };
    std::vector<Dot> m_dots;
    QImage m_clear;
    QSizeF m_size;
};

} // namespace doduvadiv::app
