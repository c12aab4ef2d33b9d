#pragma once

#include "panel/PillStyle.h"

#include "records/Hint.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <optional>

class QPainter;

namespace doduvadiv::app {

struct Wave;

// One frame of the pill: everything it draws follows from these inputs, the
// frame's time included, so equal inputs draw equal pictures. The maths is
// public so it can be checked without pixels. Main thread (painting).
struct PillGlyph {
    PillStyle style = PillStyle::Tide;
    bool talking = false;
    bool question = false;
    double time = 0; // seconds since 2001-01-01 00:00:00 UTC
    int hints = 0;
    std::optional<Hint> lastHint;
    bool active = false;
    // How far the swell has moved towards talking (0 quiet … 1 talking); follows `talking` when absent.
    std::optional<double> swell;

    static QColor pill() { return QColor::fromRgbF(0.075f, 0.075f, 0.075f); }
    static QColor green() { return QColor::fromRgbF(0.2f, 0.83f, 0.6f); }
    static QColor blue() { return QColor::fromRgbF(0.38f, 0.65f, 0.98f); }
    static QColor hairline() { return QColor::fromRgbF(1, 1, 1, 0.12f); }
    // Blue for a question and green while live; the dimmed secondary colour when not live.
    QColor signal(const QPalette &palette) const;

    struct Bar {
        QRectF bar;
        QRectF reflection;
    };
    // The waterline's seven bars in a drawing area of the given size.
    static QList<Bar> bars(double time, bool talking, const QSizeF &area);
    // The edge tab's dot: its distance from the top of the track.
    double dotOffset() const;
    // The ticker's ripple: scale factor and opacity of the ring.
    std::pair<double, double> ring() const;
    // The halo's dashed ring turn, in degrees.
    double haloAngle() const;
    static inline const QList<qreal> haloDashes{12, 8, 5, 8, 17, 8, 4, 8, 9, 8, 20, 8};
    // The edge badge: "?" for a question, else the count up to 99; empty: no badge.
    QString badgeText() const;
    // The ticker's line: the question, "Listening"/"Doduvadiv", or the hint's term and explanation.
    QString tickerText() const;
    // "1 hint", else "<n> hints".
    QString countText() const;
    double tideAmplitude() const;
    double tideLevel() const;
    double surfaceAmplitude() const;

    // Test seam: the tide's wave at rest is a picture slid across; off, it is filled afresh each frame.
    static inline bool slideTideWave = true;

    // Draws the style's look into `frame` (the style's size, centred).
    void paint(QPainter &painter, const QRectF &frame, const QPalette &palette) const;

private:
    double mix() const;
    void paintTide(QPainter &p, const QRectF &r, const QColor &signal) const;
    static void paintTideWater(QPainter &p, const QRectF &r, const QColor &signal, const Wave &wave);
    void paintWaterline(QPainter &p, const QRectF &r, const QColor &signal) const;
    void paintEdge(QPainter &p, const QRectF &r, const QColor &signal) const;
    void paintTicker(QPainter &p, const QRectF &r, const QColor &signal) const;
    void paintHalo(QPainter &p, const QRectF &r, const QColor &signal) const;
    void paintSurface(QPainter &p, const QRectF &r, const QColor &signal) const;
    void paintMark(QPainter &p, const QPointF &centre, int size) const;
};

} // namespace doduvadiv::app
