#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace doduvadiv::app {

// Qt 6.4's raster engine hands a fill of 96 spans or more to its thread pool
// and waits for it: a tall antialiased shape, gradient or line costs a few
// wake-ups of that pool each time it is painted. The one rule for what stays
// below that, and for drawing a tall shape in bands that do. Main thread.
namespace RasterBands {

// Spans from which a fill goes to the pool.
constexpr int poolSpans = 96;
// An antialiased edge on each side makes up to three spans a device row.
constexpr int edgeSpansPerRow = 3;
// Device rows of a band of an antialiased shape: short of the pool's threshold.
constexpr int bandRows = 30;
static_assert(bandRows * edgeSpansPerRow < poolSpans);

// Whether a fill `deviceRows` rows of the device tall, `spansPerRow` spans a
// row, goes to the pool.
constexpr bool fillsOnPool(qreal deviceRows, int spansPerRow = 1) {
    return deviceRows * spansPerRow >= poolSpans;
}

// Draws `draw` clipped to one band of `area` at a time, each short enough to
// be filled on this thread. The pixels are those of drawing it whole.
void paint(QPainter &p, const QRect &area, const std::function<void()> &draw);

} // namespace RasterBands

} // namespace doduvadiv::app
