#pragma once

#include <QPolygonF>
#include <QRectF>

namespace doduvadiv::app {

// A sine outline across a rectangle: 49 points from left to right around a
// baseline at `level` of the height; closed under the wave when filled.
struct Wave {
    double phase = 0;     // radians
    double amplitude = 0; // px above and below the baseline
    double level = 0.5;   // 0 top … 1 bottom
    bool filled = false;
    double cycles = 1;

    static constexpr int segments = 48;
    QPolygonF outline(const QRectF &rect) const;
};

} // namespace doduvadiv::app
