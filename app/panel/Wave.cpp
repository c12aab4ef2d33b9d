/*
 * Computes a wave's points in the rectangle's own coordinates and leaves the painting to the
 * caller.
 */
#include "panel/Wave.h"

#include <cmath>
#include <numbers>

namespace doduvadiv::app {

QPolygonF Wave::outline(const QRectF &rect) const {
    QPolygonF points;
    // 48 segments need 49 points; a filled wave adds two corners and its first point again, 52 in
    // all.
    points.reserve(segments + 4);
    const double y0 = rect.top() + rect.height() * level;
    for (int i = 0; i <= segments; ++i) {
        const double f = double(i) / segments;
        points.append(QPointF(rect.left() + rect.width() * f,
                              y0 + amplitude * std::sin(phase + cycles * f * 2 * std::numbers::pi)));
    }
    if (filled) {
        points.append(rect.bottomRight());
        points.append(rect.bottomLeft());
        points.append(points.front());
    }
    return points;
}

} // namespace doduvadiv::app
